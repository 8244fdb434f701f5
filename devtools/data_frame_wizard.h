#pragma once
// The data-frame wizard ("Data Group Wizard") of the form designer: on a selected panel it
// adds a frame of the records of a child table (rows of a table whose foreign key leads to
// the panel's table), laid out as a small editable grid of data-entry fields under their
// captions, with a navigator that inserts, moves and deletes lines; on anything else it
// adds a tabbed page showing the form's first record again. The designed form is
// changed in memory only; saving it is the designer's. The choices are made from the
// schema: the child tables by their foreign keys, the fields of the child table and of
// the tables its own foreign keys lead to.

#include <QDialog>
#include <QRect>
#include <QStringList>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;

namespace zentra {

class TControl;
class TDForm;
class TDPanel;
class TRdb;

// A field offered for a column: <child>.<field> of the child table itself, or
// <child>.<relation>.<field> of a table a foreign key of the child leads to (`via` that
// key, the relation named by the key's description cut to 30 characters).
struct FrameFieldChoice {
    QString text;
    QString field;
    QString via;    // the child's foreign key; empty for its own field
    QString table;  // the table the field belongs to
};

// "<child table>.<foreign key>" of every field of the schema that leads to `parentTable`.
QStringList ChildTableChoices(const TRdb& schema, const QString& parentTable);
// The fields offered for the columns of a child table (at most 1001); none when the schema
// lacks the table.
std::vector<FrameFieldChoice> FrameFieldChoices(const TRdb& schema, const QString& childTable);

struct DetailFrame {
    QString childTable, foreignKey;
    int rows = 1;
    std::vector<FrameFieldChoice> fields;  // the chosen columns, up to the first empty combo
    QStringList captions;                  // one per column
};

// The places of a frame's captions (one per column) and its data-entry fields (per column,
// one per row): columns 100 pixels apart from 10, captions at top 10, rows 20 pixels apart
// from top 40, every element 100 × 18.
struct FrameLayout {
    std::vector<QRect> captions;
    std::vector<std::vector<QRect>> fields;
};
FrameLayout DetailFrameLayout(int columns, int rows);

// Adds the frame as a child group of the selected panel's group on a panel of its own
// (300 × 200 at the panel's top left), linked by the foreign key to the parent's key, with
// its captions, fields and an editable-grid navigator, all in design mode. Returns its
// panel; none when the selected panel has no group or the parent table has no key.
TDPanel* AddDetailFrame(TDForm& form, TDPanel& selected, const TRdb& schema, const DetailFrame& frame);

// Adds a data group on a page of its own that shows the form's first group's record (its
// caption numbered), the form's groups put on tab pages and the new page shown, in design
// mode. Returns its panel; none for a form without a data group.
TDPanel* AddTabbedFrame(TDForm& form);

class DataGroupWizard : public QDialog {
public:
    static constexpr int kColumns = 10;
    // `childFrame`: a data panel is selected and the frame holds its child records; else
    // the dialog offers only the tabbed frame and hides the child table's choices.
    DataGroupWizard(const TRdb& schema, const QString& parentTable, bool childFrame = true);

    QComboBox* childBox;
    QLineEdit* rowsEdit;
    QLabel* foreignKeyLabel;
    QComboBox* fieldBoxes[kColumns];
    QLineEdit* captionEdits[kColumns];

    // The frame the dialog's choices describe.
    DetailFrame chosen() const;

private:
    void childChosen(const QString& choice);

    const TRdb& m_schema;
    QString m_childTable, m_foreignKey;
    std::vector<FrameFieldChoice> m_choices;
};

// The designer's insert kinds 2 (a detail frame on a data panel, else a tabbed frame) and 16
// (a grid of a query, on a data panel only): the dialog for the first selected control of
// the form under design; the new frame's panel, none when nothing was added (cancelled, or
// a grid asked on a control that is not a data panel: a beep).
TControl* RunDataFrameWizard(int kind, TDForm& form, TControl* first, const TRdb* schema);

}  // namespace zentra
