#pragma once
// The job executor: the shop-floor screen of one department for one shift day. The model
// holds the day the server sent (job_executor_schedule.h), the context menu of 28 items
// and the pending move, and turns every action into the server's scheduling events: the
// shift events of the tool buttons, the step events of a work item, the six moves of work
// items and resources, and the paste of a copied day's staffing. It updates itself from
// the replies; the widget (job_executor_window.h) only draws it and reports the mouse.

#include "scheduling/view/job_executor_schedule.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace zentra {
class TZThread;
}

namespace zentra::sched {

class SchedulerLayout;

// The context menu's items.
namespace exec_menu {
constexpr int Status = 0, ProcessHistory = 1, StaffingHistory = 2, MovementsHistory = 3, ProductionSheet = 4,
              PerformanceSheet = 5, ApplicationForms = 6, RelatedJobs = 7, AllJobs = 8, Time = 9, StartStartup = 10,
              Start = 11, StartCleanup = 12, Interrupt = 13, BreakStart = 14, Quantity = 15, Job = 16, Percent = 17,
              Finish = 18, FinishStart = 19, PartialFinish = 20, Restart = 21, ToBeUsed = 22, PlaceHere = 23,
              OffDate = 24, ToRemove = 25, ToMove = 26, Exit = 27,
              Arrival = 28,  // the position screen's own
    Count = 29;
}

struct ExecutorMenuEntry {
    QString caption;
    bool edit = false;  // an edit box: `text` is what it holds
    bool visible = false;
    QString text;
};

// What a move carries out (0: nothing pending).
enum class MoveMode { None = 0, Step = 1, Staffing = 2, Waiting = 3, StepOff = 4, StaffingOff = 5, Resource = 6 };

// The event names of the moves by mode.
QString MoveEventName(MoveMode mode);

// What the position screen (the kiosk of one work position) is opened for.
struct PositionSettings {
    QString department, shiftOrder, group, specialGroup;
};

// The tool buttons' shift events.
enum class ShiftButton { Start, Stop, BreakStart, BreakStop, Overtime };

class JobExecutor {
public:
    explicit JobExecutor(TZThread& session);
    ~JobExecutor();

    // --- Where it reaches out; tests put their own in ---
    // A scheduling event to the server agent; the reply from item 2 on (empty: no reply).
    std::function<QStringList(const QStringList& arguments)> Send;
    // One value of a statement with bound values.
    std::function<QString(const QString& sql, const QStringList& values)> Lookup;
    // Every value of the first column of a statement with bound values.
    std::function<QStringList(const QString& sql, const QStringList& values, const QString& column)> Column;
    std::function<double()> Now;  // date and time, days
    std::function<bool(const QString& text)> Confirm;
    std::function<std::optional<QString>(const QString& prompt, const QString& value)> AskTime;
    std::function<void(const QString& text)> Tell;
    std::function<void()> Beep;
    std::function<void(const QString& command)> RunCommand;
    std::function<void()> Changed;  // the model changed: the widget draws it again

    // --- The layout and its script ---
    void SetLayout(SchedulerLayout* layout) { m_layout = layout; }
    SchedulerLayout* Layout() const { return m_layout; }
    bool StaffingMark() const { return m_staffingMark; }
    // Reads AE_DELETE_RIGHT_RESOURCE, "__disable_cleanup", "__disable_setup" of the script.
    void ReadScriptSettings(bool withOnceSettings);
    bool DisableCleanup() const { return m_disableCleanup; }
    bool DisableSetup() const { return m_disableSetup; }

    // --- The day picked ---
    QStringList Departments();
    void SetDepartment(const QString& department);
    const QString& Department() const { return m_department; }
    const QStringList& Shifts() const { return m_shifts; }
    void SetShift(const QString& shift) { m_shift = shift; }
    const QString& Shift() const { return m_shift; }
    void SetDate(double date) { m_date = date; }
    double Date() const { return m_date; }

    // The kiosk of one position: today's shift of the order given, one group and one special
    // group; items are worked with a left click, the time is the clock's, arrivals come by
    // personnel number.
    void SetPosition(const PositionSettings& settings);
    bool PositionScreen() const { return m_position.has_value(); }

    // --- Loading ---
    void Load();
    const ExecutorSchedule& Schedule() const { return m_schedule; }
    QString Caption() const;
    const QString& LoadError() const { return m_loadError; }

    // --- The user's mouse ---
    void ItemRightClicked(int item, QPoint at);
    void StaffingRightClicked(int staffing, QPoint at);
    void HeaderRightClicked(int column, QPoint at);
    void CellRightClicked(int column, int row, QPoint at);
    void ResourceRightClicked(int row, QPoint at);
    void WaitingRightClicked(int row, QPoint at);
    void SelectCell(int column, int row);
    // The kiosk's left clicks: on a work item, and on the staffing rows (an arrival).
    void ItemClicked(int item, QPoint at);
    void HeaderClicked(int column, QPoint at);
    int SelectedColumn() const { return m_column; }

    // --- The menu ---
    const std::array<ExecutorMenuEntry, exec_menu::Count>& Menu() const { return m_menu; }
    bool MenuShown() const { return m_menuShown; }
    QPoint MenuPoint() const { return m_menuAt; }
    void SetMenuText(int entry, const QString& text) { m_menu[std::size_t(entry)].text = text; }
    void MenuClicked(int entry);
    void CloseMenu();
    MoveMode PendingMove() const { return m_move; }

    // --- The tool buttons ---
    void ShiftEvent(ShiftButton button);
    void CopyStaffing();
    void PasteStaffing();
    // The shift day copied by any job executor of the process.
    static QString& CopiedShiftDay();
    void ExtraButtonClicked(int number);
    // The shift day's lists and dashboard (nothing before a day is loaded): the activities'
    // times of the day at the position, the staffing of the shift day, the performance
    // sheets of the day at the position, and the metrics summary of the shift day.
    void ViewActivitiesTimes();
    void ViewResourceTimes();
    void ViewPerformances();
    void ShowDashboard();

private:
    QStringList send(const QStringList& arguments);
    QString lookup(const QString& sql, const QStringList& values);
    // The loaded shift's hours ("06:00 - 14:00") when a typed time of day lies outside
    // them; empty when it lies within, or when either cannot be read (nothing to warn of).
    QString shiftHoursMissed(const QString& timeText) const;
    void hideMenu();
    void show(std::initializer_list<int> entries);
    void openMenuAt(QPoint at);
    void stepEvent(int entry);
    void partialFinish();
    void arrival();
    void pick(bool inHeader);
    void removeNow();
    void placeHere();
    void carryOut(int column, double timeOfDay);
    void fire(const QString& name, const QStringList& arguments);
    QString eventTimeText() const;
    QString breakList() const;
    QString staffingPercent() const;
    QString jobOf(const TResGroup& group) const;
    QStringList activityEvent(const QString& category, const QString& event, const QString& dateMarked,
                              const QString& timeText, const QStringList& tail) const;
    double now() const;

    TZThread& m_session;
    std::optional<PositionSettings> m_position;
    SchedulerLayout* m_layout = nullptr;
    bool m_staffingMark = false, m_disableCleanup = false, m_disableSetup = false;
    QString m_department, m_shift;
    QStringList m_shifts;
    double m_date = 0;
    ExecutorSchedule m_schedule;
    QString m_loadError;
    std::array<ExecutorMenuEntry, exec_menu::Count> m_menu;
    bool m_menuShown = false;
    QPoint m_menuAt;
    int m_clickedItem = -1, m_clickedStaffing = -1, m_pickedRow = -1;
    int m_column = -1, m_row = -1;
    MoveMode m_move = MoveMode::None;
    // What a move picked: an item or staffing index, or a side list's row.
    int m_picked = -1;
};

}  // namespace zentra::sched
