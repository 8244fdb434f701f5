#pragma once
// The MIS designer ("MIS Reporting"), in its SQL mode: the developer types the query, "!"
// runs it and lists its columns as available fields, measures and dimensions are picked
// from them with their settings (display, format and one of the 21 aggregate words; display,
// "column" or "row", and the date grouping), and the design becomes a cube report: "Create
// Pivot Cube" tries it out as "_<name>", "Publish!" makes it "<name>" with its entry in the
// action catalogue (cube_generation.h). "Open", "Save" and "Save As..." keep the design as a
// ".QD" file (cube_query_design.h); a design of the visual mode opens with its final SQL.
// "@NAME" in the SQL is a parameter: the "Parameters" page has an edit for each (as many as
// the SQL names), and its value is bound to the query, in "!" and in the generated script,
// never written into the SQL text.
//
// Only developers and administrators open it. The window frees itself when closed.

#include "reports/cube/cube_query_design.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;

namespace zentra {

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

private:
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
    QLineEdit* m_title;
    QPlainTextEdit* m_sql;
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
};

// Opens the designer on the session, when it is a developer's or an administrator's;
// false (and a message to the user) otherwise.
bool OpenMisDesigner(FormRuntime& runtime, TZThread& session);

}  // namespace zentra
