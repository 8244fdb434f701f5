#pragma once
// The task scheduling screen: the planner control of one position above the grid of that
// position's steps, in which a planner corrects a step's figures (each correction is
// written to the step at once). A layout file (".BSCH") adapts it with its script; its
// developers' "Menu" edits, opens, saves and publishes that layout.

#include "forms/dform.h"

#include <functional>
#include <memory>

namespace zentra {

class FormRuntime;
class ScriptEngine;
class TMainMenu;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TSchedulerFrame;
class TSplitter;
class TStepGrid;

namespace sched {
class SchedulerLayout;
}

class TJobSchedulerForm : public TDForm {
    ZENTRA_CLASS
public:
    struct Options {
        QString layoutName;  // in the application's resource folder, or with fullPath anywhere
        bool fullPath = false;
        QString positionName;  // POS_D of OV_POS
        bool readOnlyGrid = false;
        bool developer = false;  // the layout's "Menu" is there
    };
    // `runtime` may be none (a window of its own); the layout's script runs in `engine`.
    TJobSchedulerForm(TComponent* owner, FormRuntime* runtime, ScriptEngine& engine, TZThread& session,
                      const Options& options);
    ~TJobSchedulerForm() override;

    // The planner set on the position (its schedule loaded) and the position's steps read.
    void Start();

    TSchedulerFrame* Scheduler() const { return m_scheduler; }
    TStepGrid* Grid() const { return m_grid; }
    TPanel* GridPanel() const { return m_gridPanel; }
    TPopupMenu* GridPopup() const { return m_gridPopup; }
    sched::SchedulerLayout& Layout() const { return *m_layout; }
    const QString& PositionName() const { return m_position; }

    // A refused correction told to the user (tests put their own in).
    std::function<void(const QString& text)> Tell;

    // Reads the position's steps into the grid again.
    void LoadSteps();
    // The planner's refresh (what LoadActivitiesExecutor asks for).
    void RefreshPlanner();
    // Shows or hides the grid with its splitter.
    void ToggleGrid();
    // The grid's menu: related activities on the planner, all of them, the step's rate form.
    void ShowRelatedActivities();
    void ShowAllActivities();
    void ShowStepParameters();

private:
    void buildDeveloperMenu();
    void cellValidate(int column, int row, const QString& text);
    QString currentStepKey() const;

    ScriptEngine& m_engine;
    TZThread& m_session;
    std::unique_ptr<sched::SchedulerLayout> m_layout;
    QString m_position;
    TPanel* m_panel = nullptr;
    TPanel* m_gridPanel = nullptr;
    TSplitter* m_splitter = nullptr;
    TSchedulerFrame* m_scheduler = nullptr;
    TStepGrid* m_grid = nullptr;
    TPopupMenu* m_gridPopup = nullptr;
};

// OpenJobScheduler(layout name, position name, read-only mark): the screen, not in a
// process without a screen.
TJobSchedulerForm* OpenJobScheduler(FormRuntime& runtime, TZThread& session, const QString& layoutName,
                                    const QString& positionName, bool readOnly);
// The open task scheduling screen, if any.
TJobSchedulerForm* FindJobSchedulerForm();

}  // namespace zentra
