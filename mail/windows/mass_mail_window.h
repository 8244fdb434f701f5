#pragma once
// The mass-mail sender ("Mass Mail Sender"): a query designed with the mouse over the
// application's published tables (the MIS designer's query page) chooses the recipients;
// "@NAME" conditions are parameters, typed on "Parameters" (shown while there are any)
// and bound to the query, never written into its text. "SQL/Data" shows the designed query,
// the query as run and its rows. "Send" picks a mail prototype (".eml") and sends it to the
// address (column MAIL or EMAIL) of every row, logging contacts (column OV_CONTACT).
// "Open", "Save" and "Save As..." keep the query in a ".MI" file of the resources (the
// file replaced by a save is copied into RESOURCES\BACKUP first). The window frees itself
// when closed.

#include "cube/mis_visual_query.h"

#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace zentra {

namespace cube {
class MisQueryPage;
}

class TZThread;

class MassMailWindow : public QWidget {
public:
    explicit MassMailWindow(TZThread& session);

    // The rows of the query as run with the typed parameters, shown on "SQL/Data"; false
    // (the error shown) when it fails.
    bool RunQuery();
    // Asks for a prototype and sends it to the query's recipients; false when nothing went.
    bool SendPrototype();
    bool Open();
    bool Save(bool askName);

    cube::MisQueryPage* QueryPage() const { return m_queryPage; }
    QString FileName;

private:
    void queryChanged();
    void showParameters();

    TZThread& m_session;
    QLineEdit* m_title;
    QTabWidget* m_pages;
    cube::MisQueryPage* m_queryPage;
    QWidget* m_parametersPage;
    QWidget* m_sqlPage;
    QPlainTextEdit* m_designed;
    QPlainTextEdit* m_asRun;
    QTableWidget* m_grid;
    std::vector<cube::MisParameter> m_parameters;
    std::vector<QLabel*> m_parameterLabels;
    std::vector<QLineEdit*> m_parameterEdits;
    QStringList m_columns;
    QList<QStringList> m_rows;
};

}  // namespace zentra
