#pragma once
// The MIS designer ("MIS Reporting"). The query is built with the mouse on "Query Design"
// (mis_query_page.h) over the full schema ("Full Schema", a developer's default) or the
// published tables by their descriptions; "SQL/Data" shows the designed SQL above and the
// final SQL that runs below. With "SQL" checked the developer types the final SQL instead
// and "!" runs it. Either way the query's columns are the available fields on "Cube
// Report", where measures and dimensions are picked with their settings (display, format
// and one of the 21 aggregate words; display, "column" or "row", and the date grouping),
// and the design becomes a cube report: "Create Pivot Cube" tries it out as "_<name>",
// "Publish!" makes it "<name>" with its entry in the action catalogue (cube_generation.h).
// "Create Browser" and "Create Report" make the default browse and report forms of the
// query and open them (reports/default_forms.h). "Open", "Save" and "Save As..." keep the
// design as a ".QD" file (cube_query_design.h), the visual query in its layout text.
// "@NAME" in the SQL or a condition is a parameter: the "Parameters" page, shown while
// there are any, has an edit for each (as many as the query names), and its value is bound
// to the query (a date column's read in the application's date format), in "!", in the
// generated forms and in the generated script, never written into the SQL text.
//
// Only developers and administrators open it. The window frees itself when closed.

#include "cube/cube_query_design.h"
#include "cube/mis_visual_query.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QPushButton;

namespace zentra {

namespace cube {
class MisQueryPage;
}

class FormRuntime;
class TZThread;

class MisDesignerWindow : public QWidget {
public:
    MisDesignerWindow(FormRuntime& runtime, TZThread& session);

    // The design as the window holds it now.
    cube::QueryDesign Design() const;
    void SetDesign(const cube::QueryDesign& design);
    QString DesignPath;  // the ".QD" file; empty until opened or saved

    // "!": the SQL run, its columns listed as the available fields.
    void RunSql();
    // "Create Browser", "Create Report": false when the final SQL is not one they take or
    // the generation failed (told in the final SQL's memo).
    bool CreateBrowser();
    bool CreateReport();

private:
    // The final SQL's query with its parameters bound, opened; its field names, and in
    // `fractional` which of them hold fractional numbers.
    QStringList queryFields(std::vector<bool>* fractional = nullptr);
    void setSqlMode(bool on);
    void setFullSchema(bool on);
    // The builder's view of the schema; the first view without the full schema marks the
    // tables and fields the dictionary publishes.
    cube::MisSchemaView schemaView(bool full);
    // The builder's query changed: designed SQL, final SQL and parameters follow.
    void queryChanged();
    void showAvailableFields();
    // The select list's columns by the names seen, or none in SQL mode.
    QStringList selectListNames() const;
    QString fieldNameOf(const QString& available) const;
    void showPage(QWidget* page, bool shown);
    void reportFailure(const std::exception& e);
    void addMeasure();
    void addDimension();
    void showMeasure();
    void showDimension();
    // The "Parameters" page: an edit for each "@NAME" of the SQL, keeping typed values.
    void fillParameters();
    void openDesign();
    void saveDesign(bool choose);
    template <class F>
    void guarded(const QString& what, F f);

    FormRuntime& m_runtime;
    TZThread& m_session;
    cube::QueryDesign m_design;  // what the window does not show (layout, publish names)
    std::vector<cube::DesignMeasure> m_measures;
    std::vector<cube::DesignDimension> m_dimensions;
    bool m_showing = false;
    bool m_publishedMarked = false;
    QLineEdit* m_title;
    QCheckBox* m_report;
    QCheckBox* m_sqlMode;
    QCheckBox* m_fullSchema;
    QPushButton* m_run;
    cube::MisQueryPage* m_queryPage;
    QWidget* m_sqlPage;
    QWidget* m_cubePage;
    QPlainTextEdit* m_designedSql;
    QPlainTextEdit* m_sql;  // the final SQL
    QTabWidget* m_pages;
    QListWidget* m_available;
    QListWidget* m_measureList;
    QListWidget* m_dimensionList;
    QLineEdit* m_measureDisplay;
    QLineEdit* m_measureFormat;
    QComboBox* m_calcType;
    QLineEdit* m_dimensionDisplay;
    QComboBox* m_dimensionType;
    QComboBox* m_wrapTo;
    QLineEdit* m_cubeName;
    QWidget* m_parametersPage;
    std::map<QString, QLineEdit*> m_parameterEdits;
    std::vector<const TSField*> m_designColumns;
    std::vector<cube::MisParameter> m_queryParameters;  // of the visual query, with their columns
};

// Opens the designer on the session, when it is a developer's or an administrator's;
// false (and a message to the user) otherwise.
bool OpenMisDesigner(FormRuntime& runtime, TZThread& session);

}  // namespace zentra
