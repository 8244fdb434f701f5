#pragma once
// The grid frame of the form designer ("Data Group Wizard (Grid)"): inside a selected
// panel it adds a frame whose list shows the rows of a query the form's own code makes (a
// named "start_sql" block). "Run Query" finds the query by its name among the form's and
// offers its result fields for the columns; the columns end at the first empty choice.
// The designed form is changed in memory only; saving it is the designer's.

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace zentra {

class TDForm;
class TDPanel;

struct QueryFrame {
    QString query;       // the name of the form's query
    QStringList fields;  // the columns' fields, in order
    QStringList captions;
};

// The result fields of the form's query of that name, in field order; none when the form
// has no such query.
QStringList FormQueryFields(TDForm& form, const QString& query);

// Adds the frame as a child group of the selected panel's group, on a panel of its own
// (300 × 200 at the panel's top left) whose list shows the query's rows in the chosen
// columns (each 100 wide), all in design mode. Returns its panel; none when the selected
// panel has no group, the query has no columns or the form has no such query.
TDPanel* AddQueryFrame(TDForm& form, TDPanel& selected, const QueryFrame& frame);

class QueryFrameWizard : public QDialog {
public:
    static constexpr int kColumns = 10;
    explicit QueryFrameWizard(TDForm& form);

    QLineEdit* queryEdit;
    QPushButton* runButton;
    QComboBox* fieldBoxes[kColumns];
    QLineEdit* captionEdits[kColumns];

    // The query the last "Run Query" found (empty when none), and the columns chosen.
    QueryFrame chosen() const;

private:
    void runQuery();

    TDForm& m_form;
    QString m_query;
};

}  // namespace zentra
