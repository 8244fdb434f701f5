#pragma once
// The planner control of forms, TSchedulerFrame: resources as rows (one row per day of each
// resource group), time as columns, the scheduled work items of OV_STEP_SCHED on them, next
// to a data group whose list shows the steps to plan. A form file places it with record
// 10024; the form's script configures it with SetScheduler. The model here holds the state,
// loads the schedule from the server agent and runs every planning and shop-floor action;
// its peer (scheduler_widget) only shows the model and hands the user's mouse to it, so
// the same actions run with or without a screen.

#include "controls/element_contract.h"
#include "platform/ui/control.h"
#include "scheduling/view/schedule_layout.h"
#include "scheduling/view/schedule_requests.h"
#include "scheduling/view/scheduler_settings.h"

#include <QColor>
#include <QPoint>

#include <array>
#include <functional>

namespace zentra {

class TDataPanel;
class TDForm;
class TPopupMenu;
class TZThread;

// One item on the planner: its record, where it shows and how.
struct PlannerItem {
    sched::StepSched record;
    double startTime = 0, endTime = 0;  // times of day on the row's day
    QColor colour = sched::NewItemColour();
    bool selected = false;
    bool setupMark = false, cleanupMark = false;
};

// An entry of the item menu: plain, a check box, or a caption with an edit box.
struct SchedulerMenuEntry {
    enum Kind { Plain, Check, Edit };
    QString caption;
    Kind kind = Plain;
    int tag = 0;
    bool visible = false;
    bool checked = false;
    QString text;  // an edit entry's box
    QString hint;  // shown greyed in the empty box until the user types
    // The box opened empty with a prompt ("<Sch Min>", translated) as its hint: what the
    // user types is the whole value, never added to the prompt's text.
    void Prompt(const QString& prompt)
    {
        text.clear();
        hint = prompt;
    }
};

// The numbers of the item menu's entries.
namespace sched_menu {
constexpr int Status = 0, ProcessHistory = 1, StaffingHistory = 2, ProductionSheet = 3, PerformanceSheet = 4,
              CostSheet = 5, ApplicationForms = 6, IncludeSetup = 7, IncludeCleanup = 8, BatchQuantity = 9,
              Minutes = 10, Quantity = 11, SubtaskName = 12, MergeJobs = 13, SplitJobs = 14, DeleteJob = 15,
              Schedule = 16, ScheduleRest = 17, Start = 18, StartStartup = 19, StartCleanup = 20, StartBreak = 21,
              Close = 22, Interrupt = 23, Restart = 24, CloseAsScheduled = 25, Exit = 26, Count = 27;
}

class TSchedulerFrame : public TWinControl, public TDesignable {
    ZENTRA_CLASS
public:
    explicit TSchedulerFrame(TComponent* owner);
    ~TSchedulerFrame() override;

    // --- The element ---
    const ElementRecord& Record() const override;
    const ElementInspector& Inspector() const override;
    QString DesignerEntry() const override { return QStringLiteral("Scheduler"); }
    void SetDesigning(bool on) override;

    // --- Configuration ---
    // Applies the options (sched::ApplySchedulerOptions) and builds the control the first
    // time; loads nothing.
    void SetScheduler(const QString& options);
    // The one-time build: the item menu, the owner form's context entries, the planner's
    // settings, the start date on this week's Monday.
    void BuildControl();
    bool Built() const { return m_built; }
    const sched::SchedulerSettings& Settings() const { return m_settings; }

    // --- The range shown ---
    double PickedDate() const { return m_pickedDate; }
    // The date picker: a change after the build loads the schedule again.
    void SetPickedDate(double date);
    const QString& DaysText() const { return m_settings.daysText; }
    // The day-count box (typing is off: the widget's spin box or a script sets it).
    void SetDaysText(const QString& text);
    int DayCount() const { return m_settings.dayCount; }

    // --- Display unit ---
    int DisplayUnit() const { return m_unit; }
    int SlotsPerHour() const { return sched::SlotsPerHour(m_unit); }
    // False when the step would leave 5..30 minutes (the user hears a beep).
    bool ZoomIn();
    bool ZoomOut();
    void ToggleFit();
    bool FitToView() const { return m_fit; }

    // --- Loading ---
    // Reads the schedule of the picked range from the server agent and shows it; nothing
    // without a picked date or without a position and a user group. A reply the reader
    // refuses leaves the planner empty and tells the user why.
    void RefreshView();
    const sched::ScheduleLayout& Layout() const { return m_layout; }
    std::vector<PlannerItem>& Items() { return m_items; }
    const std::vector<PlannerItem>& Items() const { return m_items; }
    int ItemIndexOfKey(const QString& itemKey) const;
    // The planner row of (group from 1, day offset).
    int PositionOf(int group, int day) const { return (group - 1) * m_settings.dayCount + day; }
    // The rotated title of header cell `cell` (0 the corner, rows from 1).
    QString HeaderTitle(int cell) const;

    // --- Planner events: what the widget reports of the user's mouse ---
    // A range of cells on a row, as times of day.
    void SelectCells(int position, double startTime, double endTime);
    bool HasCellSelection() const { return m_cellPosition >= 0; }
    int CellPosition() const { return m_cellPosition; }
    // Item selection; refused in view-only mode. Finds the item's step in the step list.
    bool SelectItem(int index, bool addToSelection = false);
    // The user stretched or shortened an item (the planner shows the new span already).
    void ItemSized(int index, double startTime, double endTime);
    // The user dropped an item on another row or time (shown there already).
    void ItemMoved(int index, int position, double startTime, double endTime);
    // The planner's delete request (the Delete key on a selected item).
    void DeleteItem(int index);
    void ItemRightClicked(int index, QPoint at);
    void BackgroundRightClicked(int position, QPoint at);
    void BackgroundLeftClicked();
    // The item's balloon: its times and its text.
    QString ItemHint(int index) const;

    // --- The item menu ---
    const std::array<SchedulerMenuEntry, sched_menu::Count>& Menu() const { return m_menu; }
    bool MenuShown() const { return m_menuShown; }
    QPoint MenuPoint() const { return m_menuAt; }
    void SetMenuChecked(int entry, bool on);
    void SetMenuText(int entry, const QString& text);
    void MenuEntryClicked(int entry);
    void CloseMenu();

    // --- The owner form's context entries and the painting built-ins ---
    void ShowRelatedItems(const QString& stepKey);
    void ShowAllItems();
    void ContextEntryClicked(const QString& caption);

    // --- Where it reaches out; tests put their own in ---
    // Sends a command to the server agent; the reply's items from item 1 (empty: no reply).
    std::function<QStringList(const QStringList& arguments)> Send;
    // One value of a bound statement on the session.
    sched::ValueLookup Lookup;
    // Runs a command text (the forms the item menu opens) in the main session.
    std::function<void(const QString& command)> RunCommand;
    // Tells the user something (a refused action's reason).
    std::function<void(const QString& text)> ShowMessage;
    // The clock of the step events.
    std::function<double()> Now;

protected:
    void BeforeLoad() override;

private:
    TDForm* ownerForm() const;
    // One value of a bound statement: through Lookup when set, else the session's query.
    QString lookupValue(const QString& statement, const QStringList& values) const;
    TZThread* session() const;
    TDataPanel* stepGroup() const;
    bool currentStep(sched::StepFigures& step) const;
    std::optional<sched::StepFigures> locateStep(const sched::StepSched& record);
    // The server changed the step's planned or finished figures: the step list reads its
    // rows again and stays on the step, so its columns show them at once.
    void refreshStepRow(const QString& stepKey);
    sched::RequestHeader header() const;
    QStringList send(const QStringList& arguments);
    bool hookAllows(const QString& hook, const QStringList& arguments);
    void fireEvent(const QString& name, const QStringList& arguments);
    void tell(const QString& text) const;
    double restOf(const sched::StepFigures& step) const;
    void scheduleStep();
    void sendStepEvent(int tag);
    void closeAsScheduled();
    void openSheet(int entry);
    void addContextEntries(TPopupMenu& menu);
    void hideMenuEntries();
    void showMenuAt(QPoint at);
    void repaintView();
    QString quantityMode() const { return sched::QuantityMode(m_settings.mode); }
    QString breakList() const;

    sched::SchedulerSettings m_settings;
    bool m_built = false;
    double m_pickedDate = 0;
    int m_unit = sched::kFirstDisplayUnit;
    bool m_fit = false;
    sched::ScheduleLayout m_layout;
    std::vector<PlannerItem> m_items;
    int m_cellPosition = -1;
    double m_cellStart = 0, m_cellEnd = 0;
    int m_clickPosition = 0;
    int m_clickedItem = -1;
    bool m_listFiltered = false;
    bool m_closeAsScheduled = false;
    QString m_shiftDayId, m_eventDate, m_dayState;
    std::array<SchedulerMenuEntry, sched_menu::Count> m_menu;
    bool m_menuShown = false;
    QPoint m_menuAt;
};

// Registers record 10024 with the form runtime and the built-ins SetScheduler,
// SchedShowRelatedItems and SchedShowAllItems with its engine.
class FormRuntime;
void RegisterSchedulerView(FormRuntime& forms);

}  // namespace zentra
