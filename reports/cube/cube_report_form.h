#pragma once
// The cube report form: a run-time form whose code is a cube report's script. The script's
// "Form_Start" runs a query and feeds the form its facts, dimensions and measures through
// the cube built-ins, then builds the cube; the form shows it in one control that holds
// the pivot table, its chart, the report's commands and its saved views.
//
// The script finds its form as the application's component "PivotCubeForm": the cube form
// opened last holds that name (an older one gives it up).

#include "cube/cube.h"
#include "cube/cube_grid.h"
#include "cube/cube_saved_views.h"
#include "cube/cube_view_settings.h"
#include "forms/dform.h"

#include <memory>

namespace zentra {

namespace db {
class Dataset;
}

class TCubeControl;

class TPivotCubeForm : public TDForm {
    ZENTRA_CLASS
public:
    TPivotCubeForm(TComponent* owner, FormRuntime* runtime);
    ~TPivotCubeForm() override;

    // --- Feeding (the cube built-ins) ---
    // The facts become a copy of the rows' columns and rows, from the first row to the
    // last: text columns as texts, dates by their day, other columns as numbers.
    void SetFactsData(db::Dataset& rows);
    void SetDimension(const QString& field, const QString& options);
    void SetMeasure(const QString& field, const QString& options);
    // Builds the cube over the facts (again, when built before) and lays it out by the
    // dimensions' placements. Raises zentra::Exception as the build does.
    void ActivateCube();
    const cube::Cube* Cube() const { return m_cube.get(); }
    bool Active() const { return m_cube != nullptr; }

    // --- The report file ---
    QString ReportPath;  // full path of the ".MI" file
    QString CubeScript;
    // The caption the script gave the form when it last ran: the cube's name.
    QString CubeName;
    // Reads ReportPath's script and runs it; the form's name becomes the file's name.
    void LoadCubeScript();
    // Compiles and runs the script's "Form_Start" as the form's event.
    void RunCubeScript();
    // Writes the script to ReportPath (nothing without one), the file it replaces copied
    // into the folder "BACKUP" beside it first. The script is code: a session without the
    // developer or administrator right is refused (zentra::Exception).
    void SaveCubeScript();

    // --- Layout and views ---
    const cube::CubeMap& Map() const { return m_map; }
    void SetMap(cube::CubeMap map);
    const cube::GridSettings& Settings() const { return m_settings; }
    void SetSettings(const cube::GridSettings& settings);
    cube::CubeGrid Grid() const;
    // The file name of the report: the key of its saved views.
    QString FormName() const { return m_formName; }
    void SetFormName(const QString& name) { m_formName = name; }
    QString ViewTitle;  // the view applied last; empty: none
    cube::SavedViewPayload CurrentView() const;
    // Applies a view's map and settings; the caption and the view title become `title`.
    void ApplyView(const cube::SavedViewPayload& view, const QString& title);
    // Reads the saved view of that title and applies it; false when there is none.
    bool LoadView(const QString& title);
    // Saves the current layout as the view of that title and makes it the view applied.
    void SaveView(const QString& title);
    // The view applied last into the action catalogue ("<cube name> : <title>"), opening
    // it again; false (and nothing done) when no view was applied.
    bool PublishView();

    TCubeControl* Control() const { return m_control; }
    // Called when the cube, the map or the settings changed, to redraw the control.
    void Refresh();

private:
    std::unique_ptr<cube::FactTable> m_facts;
    std::vector<cube::DimensionSpec> m_dimensions;
    std::vector<cube::MeasureSpec> m_measures;
    std::unique_ptr<cube::Cube> m_cube;
    cube::CubeMap m_map;
    cube::GridSettings m_settings;
    QString m_formName;
    TCubeControl* m_control = nullptr;
};

// The control that shows a cube form's cube: on screen, the report widget
// (cube_report_widget.h); without a screen, nothing.
class TCubeControl : public TWinControl {
    ZENTRA_CLASS
public:
    TCubeControl(TComponent* owner, TPivotCubeForm* form);
    ~TCubeControl() override;
    TPivotCubeForm* Form() const { return m_form; }

private:
    TPivotCubeForm* m_form;
};

// The cube form of that address, or none.
TPivotCubeForm* CubeFormAt(const QString& address);

}  // namespace zentra
