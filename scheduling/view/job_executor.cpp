/*
 * Drives the shop-floor view of one shift day: it loads jobs, staffing, free resources and waiting
 * items, offers the menu entries that fit the current states, and turns a choice into a scheduler
 * event. A click records what was hit and shows entries; MenuClicked then acts at once or picks
 * something up that placeHere and carryOut set down later. Event arguments are laid out by
 * activityEvent and go out through send, and the loaded rows are patched only once the reply
 * accepts the event. Click and pick indexes refer to m_schedule, so Load resets them when it
 * replaces the schedule.
 */
#include "scheduling/view/job_executor.h"

#include "core/command_text.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "platform/format/marked_number.h"
#include "platform/format/number_text.h"
#include "scheduling/schedule_sql.h"
#include "scheduling/scheduler_client.h"
#include "scheduling/scheduler_protocol.h"
#include "scheduling/view/schedule_reply.h"
#include "scheduling/view/scheduler_layout.h"
#include "storage/query/zquery.h"

#include <QDateTime>

#include <cmath>

namespace zentra::sched {

namespace {

// Indexed by exec_menu value, so the order here has to follow that enum; a string out of place
// would label another action. Too many strings do not compile, but too few leave null pointers at
// the end without a warning.
const char* const kCaptions[exec_menu::Count] = {"",
                                                 "Process Histrory",
                                                 "Staffing History",
                                                 "Movements History",
                                                 "Production Sheet",
                                                 "Performance Sheet",
                                                 "View Application Forms",
                                                 "View Related Jobs",
                                                 "View All Jobs",
                                                 "",
                                                 "Start Startup",
                                                 "Start",
                                                 "Start Cleanup",
                                                 "Interrupt",
                                                 "Break Start",
                                                 "",
                                                 "",
                                                 "",
                                                 "Finish",
                                                 "Finish and Start Next",
                                                 "Partial Finish",
                                                 "Restart",
                                                 "To Be Used in Execution",
                                                 "Place Here",
                                                 "",
                                                 "To Remove",
                                                 "To Move",
                                                 "Exit",
                                                 "Arrival"};

// These entries hold typed text instead of an action. A click on one matches no branch in
// MenuClicked, so the menu stays open for typing.
bool isEditEntry(int entry)
{
    using namespace exec_menu;
    return entry == Time || entry == Quantity || entry == Job || entry == Percent || entry == OffDate;
}

bool inState(const QString& state, std::initializer_list<const char*> states)
{
    for (const char* s : states)
        if (state == QLatin1String(s))
            return true;
    return false;
}

// Blank or unreadable text gives 0, the same value as midnight; "12:00" gives 0.5.
double timeOfText(const QString& text)
{
    double value = 0;
    if (text.trimmed().isEmpty() || !TryStrToTime(text, value, AppFormatSettings()))
        return 0;
    return value;
}

QString hhmm(double dateTime)
{
    // "nn" is minutes in this format, as "mm" is the month; 0.75 becomes "18:00".
    return FormatDateTime(QStringLiteral("hh:nn"), dateTime, AppFormatSettings());
}

}  // namespace

// The name goes out as the event argument. arrival() borrows the Resource and Staffing names
// although nothing was picked up there.
QString MoveEventName(MoveMode mode)
{
    switch (mode) {
    case MoveMode::Step: return QStringLiteral("leftstep_to_leftstep");
    case MoveMode::Staffing: return QStringLiteral("leftres_to_leftres");
    case MoveMode::Waiting: return QStringLiteral("rightstep_to_leftstep");
    case MoveMode::StepOff: return QStringLiteral("leftstep_to_rightstep");
    case MoveMode::StaffingOff: return QStringLiteral("left_to_resource");
    case MoveMode::Resource: return QStringLiteral("resource_to_left");
    case MoveMode::None: break;
    }
    return {};
}

QString& JobExecutor::CopiedShiftDay()
{
    // One static for the whole process, so a day copied in one executor can be pasted in another,
    // and a reload does not lose it.
    static QString copied;
    return copied;
}

JobExecutor::JobExecutor(TZThread& session) : m_session(session)
{
    for (int i = 0; i < exec_menu::Count; ++i) {
        m_menu[std::size_t(i)].caption = TranslateText(&session, QString::fromLatin1(kCaptions[i]));
        m_menu[std::size_t(i)].edit = isEditEntry(i);
    }
    // Dates are days counted from 30 December 1899, so 1 January 1900 is 2.
    m_date = std::floor(double(QDate(1899, 12, 30).daysTo(QDate::currentDate())));
}

JobExecutor::~JobExecutor() = default;

// The current moment as a day count with the time as its fraction: noon is 43200000 / 86400000 =
// 0.5. A Now callback, when set, takes the clock's place.
double JobExecutor::now() const
{
    if (Now)
        return Now();
    const QDateTime t = QDateTime::currentDateTime();
    return double(QDate(1899, 12, 30).daysTo(t.date())) + t.time().msecsSinceStartOfDay() / 86400000.0;
}

// An exception from the scheduler call is logged and becomes an empty reply. Callers compare the
// first item with "ok", so a failed call takes the same path as a refusal. An exception from the
// Send callback is not caught here.
QStringList JobExecutor::send(const QStringList& arguments)
{
    if (Send)
        return Send(arguments);
    try {
        return SendSchedulerEvent(m_session, arguments);
    } catch (const std::exception& e) {
        LogError(e);
        return {};
    }
}

// A failed query is logged and reads as empty text, so callers treat it like a value that was not
// found. Values are passed apart from the statement and never joined into it.
QString JobExecutor::lookup(const QString& sql, const QStringList& values)
{
    if (Lookup)
        return Lookup(sql, values);
    try {
        return ScheduleSql(m_session).value(sql, values);
    } catch (const std::exception& e) {
        LogError(e);
        return {};
    }
}

// The staffing mark is read on each call, the two disable switches only when asked for; otherwise
// they keep the values they had. The mark is compared with "TRUE" but the switches with "1".
void JobExecutor::ReadScriptSettings(bool withOnceSettings)
{
    if (!m_layout)
        return;
    m_staffingMark = m_layout->Var(QStringLiteral("AE_DELETE_RIGHT_RESOURCE")) == u"TRUE";
    if (withOnceSettings) {
        m_disableCleanup = m_layout->Var(QStringLiteral("__disable_cleanup")) == u"1";
        m_disableSetup = m_layout->Var(QStringLiteral("__disable_setup")) == u"1";
    }
}

// --- The day picked ---

QStringList JobExecutor::Departments()
{
    const QString sql = QStringLiteral("SELECT POS_D FROM OV_POS ORDER BY POS_D");
    if (Column)
        return Column(sql, {}, QStringLiteral("POS_D"));
    QStringList names;
    try {
        ScheduleSql(m_session).forEach(sql, {}, [&](TZQuery& q) { names.append(Text(q, QStringLiteral("POS_D"))); });
    } catch (const std::exception& e) {
        LogError(e);
    }
    return names;
}

// The shifts are cleared before the lookup, so an unknown department leaves no shift behind from
// the one before, and Load then stops at the empty shift.
void JobExecutor::SetDepartment(const QString& department)
{
    m_department = department;
    m_shifts.clear();
    m_shift.clear();
    const QString position = lookup(QStringLiteral("SELECT OV_POS FROM OV_POS WHERE (POS_D = :P)"), {department});
    if (position.isEmpty())
        return;
    const QString sql = QStringLiteral("SELECT SDESCR FROM OV_POS_SHIFT WHERE (OV_POS = :P) ORDER BY OV_POS_SHIFT");
    if (Column) {
        m_shifts = Column(sql, {position}, QStringLiteral("SDESCR"));
    } else {
        try {
            ScheduleSql(m_session).forEach(sql, {position},
                                           [&](TZQuery& q) { m_shifts.append(Text(q, QStringLiteral("SDESCR"))); });
        } catch (const std::exception& e) {
            LogError(e);
        }
    }
    // The first shift by key is preselected; an empty list gives an empty name.
    m_shift = m_shifts.value(0);
}

// --- Loading ---

void JobExecutor::SetPosition(const PositionSettings& settings)
{
    // Setting this switches the view to position mode. Load then chooses day and shift itself,
    // events carry the current time instead of a typed one, and the script is not asked before a
    // step event.
    m_position = settings;
    m_department = settings.department;
}

// Fetches the schedule for the chosen day and replaces everything held of the old one. The call
// returns early, with the old schedule still in place, when the layout is not loaded or the day,
// department or shift is missing.
void JobExecutor::Load()
{
    if (m_layout && !m_layout->Loaded())
        return;
    // In position mode the date and the shift are worked out again on every load, so a view left
    // open past midnight moves on to the new day with its next load.
    if (m_position) {
        // Today's shift of the order given, of the department's position.
        m_date = std::floor(now());
        const QString position = lookup(QStringLiteral("SELECT OV_POS FROM OV_POS WHERE (POS_D = :P)"), {m_department});
        m_shift = position.isEmpty() ? QString()
                                     : lookup(QStringLiteral("SELECT SDESCR FROM OV_POS_SHIFT WHERE (SHIFT_ORDER = :O) "
                                                             "AND (OV_POS = :P)"),
                                              {m_position->shiftOrder, position});
    }
    if (m_date == 0 || m_department.isEmpty() || m_shift.isEmpty())
        return;
    LoadRequest request;
    request.mode = m_position ? kModeExecPos : kModeExec;
    if (m_position) {
        request.group = m_position->group;
        request.specialGroup = m_position->specialGroup;
    }
    request.startDate = m_date;
    request.days = 1;
    request.position = m_department;
    request.shift = m_shift;
    request.staffingMark = m_staffingMark ? 1 : 0;
    const QStringList reply = send(LoadSchedulerArguments(m_session.SessionKey, m_session.UserName, request));
    // The menu, the move under way and the indexes belong to the old schedule. Kept across the
    // load, an index could point at another job or past the end of the new lists.
    hideMenu();
    m_menuShown = false;
    m_move = MoveMode::None;
    m_picked = m_clickedItem = m_clickedStaffing = -1;
    m_column = m_row = -1;
    m_loadError.clear();
    try {
        m_schedule = ReadExecutorSchedule(reply, m_date, !m_position);
    } catch (const Exception& e) {
        // An unreadable reply leaves an empty schedule, not half of one. Its day key is empty,
        // which is what Caption, ShiftEvent and the view commands test before they use the day.
        m_schedule = ExecutorSchedule();
        m_loadError = e.message();
        if (Tell)
            Tell(e.message());
    }
    if (Changed)
        Changed();
}

QString JobExecutor::Caption() const
{
    QString caption = TranslateText(&m_session, QStringLiteral("Activity Scheduling"));
    if (m_schedule.day.key.isEmpty())
        return caption;
    return caption + QStringLiteral(" : ") + m_department + QStringLiteral(" : ") + m_shift + QStringLiteral(" : ")
           + m_schedule.day.dateText + QStringLiteral(" - ") + TranslateText(&m_session, m_schedule.day.state);
}

// --- The menu ---

void JobExecutor::hideMenu()
{
    for (ExecutorMenuEntry& entry : m_menu)
        entry.visible = false;
}

// Only adds entries, so callers run hideMenu first; otherwise entries of the last click would
// still be offered. Several calls after one another build up one menu.
void JobExecutor::show(std::initializer_list<int> entries)
{
    for (int entry : entries)
        m_menu[std::size_t(entry)].visible = true;
}

void JobExecutor::openMenuAt(QPoint at)
{
    m_menuAt = at;
    m_menuShown = true;
    if (Changed)
        Changed();
}

void JobExecutor::CloseMenu()
{
    // Only the visibility is taken away. The typed texts stay in m_menu, so they can still be read
    // after the menu has closed.
    m_menuShown = false;
    hideMenu();
    if (Changed)
        Changed();
}

void JobExecutor::SelectCell(int column, int row)
{
    m_column = column;
    m_row = row;
}

// Builds the full menu for a job. The day's state decides first: unless the shift is working, the
// job can only be rescheduled, removed or moved. After that the job's own state selects the steps
// that can follow it, and the views at the end are offered in every state.
void JobExecutor::ItemRightClicked(int item, QPoint at)
{
    using namespace exec_menu;
    if (item < 0 || item >= int(m_schedule.items.size()))
        return;
    hideMenu();
    m_clickedItem = item;
    // At most one of the two click indexes is 0 or more at a time; ToMove and ToRemove use this to
    // tell a job from a placement.
    m_clickedStaffing = -1;
    const ExecutorItem& it = m_schedule.items[std::size_t(item)];
    const QString& state = it.record.state;
    m_menu[Status].caption = TranslateText(&m_session, state);
    show({Status});
    const QString placeholderTime = TranslateText(&m_session, QStringLiteral("<Final Time>"));
    // The date offered for taking the job off is the day after the one shown: for the 14th it is
    // the 15th.
    const QString nextDay = DateToStr(StrToDateApp(m_schedule.day.dateText, m_date) + 1, AppFormatSettings());
    if (m_schedule.day.state != u"WORKING") {
        m_menu[OffDate].text = nextDay;
        show({OffDate, ToRemove, ToMove});
    } else if (state == u"NONSTARTED") {
        // The placeholder is not a time on purpose. If nobody types over it, eventTimeText fails
        // to read it and sends an empty time.
        m_menu[Time].text = placeholderTime;
        show({Time, m_disableSetup ? Start : StartStartup, OffDate, ToRemove, ToMove});
        m_menu[OffDate].text = nextDay;
    } else if (state == u"WORKING_STARTUP") {
        m_menu[Time].text = placeholderTime;
        show({Time, Start, Interrupt, BreakStart});
    } else if (state == u"WORKING") {
        m_menu[Time].text = placeholderTime;
        m_menu[Quantity].text = TranslateText(&m_session, QStringLiteral("<Final Quant>"));
        show({Time, Interrupt, Quantity, Finish, FinishStart, PartialFinish, BreakStart});
        // With cleanup disabled this entry is missing, so a working job can be finished but not
        // taken into its cleanup phase from here.
        if (!m_disableCleanup)
            show({StartCleanup});
    } else if (state == u"WORKING_CLEANUP") {
        m_menu[Time].text = placeholderTime;
        m_menu[Quantity].text.clear();
        show({Time, Quantity, Interrupt, BreakStart, Finish, FinishStart});
    } else if (inState(state, {"ON_BREAK", "ON_BREAK_STARTUP", "ON_BREAK_CLEANUP", "ON_INTERRUPT",
                               "ON_INTERRUPT_STARTUP", "ON_INTERRUPT_CLEANUP"})) {
        m_menu[Time].text = placeholderTime;
        show({Time, Restart});
    }
    show({ProcessHistory, StaffingHistory, ProductionSheet, PerformanceSheet, ApplicationForms, RelatedJobs, AllJobs,
          Exit});
    openMenuAt(at - QPoint(0, 100));
}

// The shorter menu of a plain click. It follows the same states as ItemRightClicked but leaves out
// the time field, the off date, moving and removing, and finishing with a start of the next job.
void JobExecutor::ItemClicked(int item, QPoint at)
{
    using namespace exec_menu;
    if (item < 0 || item >= int(m_schedule.items.size()))
        return;
    hideMenu();
    m_clickedItem = item;
    m_clickedStaffing = -1;
    const QString& state = m_schedule.items[std::size_t(item)].record.state;
    m_menu[Status].caption = TranslateText(&m_session, state);
    show({Status});
    if (m_schedule.day.state == u"WORKING") {
        if (state == u"NONSTARTED") {
            show({m_disableSetup ? Start : StartStartup});
        } else if (state == u"WORKING_STARTUP") {
            show({Start, Interrupt, BreakStart});
        } else if (state == u"WORKING") {
            // Emptied so that a number typed for another job or for an arrival is not booked as
            // this job's quantity.
            m_menu[Quantity].text.clear();
            show({Interrupt, Quantity, Finish, PartialFinish, BreakStart});
            if (!m_disableCleanup)
                show({StartCleanup});
        } else if (state == u"WORKING_CLEANUP") {
            m_menu[Quantity].text.clear();
            show({Quantity, Interrupt, BreakStart, Finish});
        } else if (inState(state, {"ON_BREAK", "ON_BREAK_STARTUP", "ON_BREAK_CLEANUP", "ON_INTERRUPT",
                                   "ON_INTERRUPT_STARTUP", "ON_INTERRUPT_CLEANUP"})) {
            show({Restart});
        }
    }
    show({ProcessHistory, StaffingHistory, ProductionSheet, ApplicationForms, Exit});
    openMenuAt(at - QPoint(0, 100));
}

void JobExecutor::HeaderClicked(int column, QPoint at)
{
    using namespace exec_menu;
    hideMenu();
    // A negative column means that no header was hit; the column selected before then stays.
    if (column >= 0)
        m_column = column;
    // The quantity field doubles as the input for the personnel number that arrival() reads, hence
    // the clearing.
    m_menu[Quantity].text.clear();
    show({Quantity, Arrival, Exit});
    openMenuAt(at - QPoint(0, 100));
}

void JobExecutor::StaffingRightClicked(int staffing, QPoint at)
{
    using namespace exec_menu;
    if (staffing < 0 || staffing >= int(m_schedule.staffing.size()))
        return;
    hideMenu();
    m_clickedStaffing = staffing;
    m_clickedItem = -1;
    // The time of a staffing change is sent only while the shift is working, as carryOut tests
    // too, so the field is offered only then, preset to the current time.
    if (m_schedule.day.state == u"WORKING") {
        m_menu[Time].text = hhmm(now());
        show({Time});
    }
    show({MovementsHistory, ToRemove, ToMove, Exit});
    openMenuAt(at);
}

void JobExecutor::HeaderRightClicked(int column, QPoint at)
{
    using namespace exec_menu;
    // A header is a target only for people and resources. Without such a move under way the click
    // does nothing, and an open menu stays as it is.
    if (m_move != MoveMode::Staffing && m_move != MoveMode::Resource)
        return;
    if (column < 0 || column >= int(m_schedule.groups.size()))
        return;
    hideMenu();
    m_column = column;
    if (m_schedule.day.state == u"WORKING") {
        m_menu[Time].text = hhmm(now());
        show({Time});
        // The job field belongs to groups whose flag is "1"; for others jobOf sends an empty job.
        if (m_schedule.groups[std::size_t(column)]->jobFlag == u"1") {
            m_menu[Job].text.clear();
            show({Job});
        }
    }
    // With the staffing mark set the share is fixed at 100 by staffingPercent, so there is nothing
    // to ask.
    if (!m_staffingMark) {
        m_menu[Percent].text = QStringLiteral("100");
        show({Percent});
    }
    show({PlaceHere, Exit});
    openMenuAt(at);
}

// The counterpart of HeaderRightClicked for jobs. The cell gives both the group, through its
// column, and the start time, which placeHere derives from its row.
void JobExecutor::CellRightClicked(int column, int row, QPoint at)
{
    using namespace exec_menu;
    if (m_move != MoveMode::Step && m_move != MoveMode::Waiting)
        return;
    hideMenu();
    SelectCell(column, row);
    show({PlaceHere, Exit});
    openMenuAt(at);
}

void JobExecutor::ResourceRightClicked(int row, QPoint at)
{
    if (m_schedule.day.state == u"FINISHED" || row < 0 || row >= int(m_schedule.resources.size()))
        return;
    hideMenu();
    // The row is only noted here. It becomes the picked row when "To Be Used in Execution" is
    // chosen, so leaving the menu without that choice does not start a move.
    m_pickedRow = row;
    m_clickedItem = -1;
    // -2 here and -3 for a waiting row tell MenuClicked which list m_pickedRow belongs to. Both
    // are negative, so tests for a clicked placement with >= 0 still fail.
    m_clickedStaffing = -2;  // a resource row
    show({exec_menu::ToBeUsed, exec_menu::Exit});
    openMenuAt(at);
}

void JobExecutor::WaitingRightClicked(int row, QPoint at)
{
    if (m_schedule.day.state == u"FINISHED" || row < 0 || row >= int(m_schedule.waiting.size()))
        return;
    hideMenu();
    m_pickedRow = row;
    m_clickedItem = -1;
    m_clickedStaffing = -3;  // a waiting row
    show({exec_menu::ToBeUsed, exec_menu::Exit});
    openMenuAt(at);
}

// Sends an entry to its handler. Entries handled in the switch return from it; those that open
// forms fall through to the comparisons below, where each needs its job or placement to be the
// thing clicked, otherwise nothing happens.
void JobExecutor::MenuClicked(int entry)
{
    using namespace exec_menu;
    switch (entry) {
    case Status:
    case Exit:
        // Leaving the menu also drops a move under way, so whatever was picked up has to be picked
        // again.
        m_move = MoveMode::None;
        m_picked = -1;
        CloseMenu();
        return;
    case StartStartup:
    case Start:
    case StartCleanup:
    case Interrupt:
    case BreakStart:
    case Finish:
    case FinishStart:
    case Restart: stepEvent(entry); return;
    case PartialFinish: partialFinish(); return;
    case Arrival: arrival(); return;
    case ToMove: pick(m_clickedStaffing >= 0); return;
    case ToRemove: removeNow(); return;
    case ToBeUsed:
        // Only marks the row as being carried. Nothing is sent until a target is clicked and
        // "Place Here" chosen.
        m_move = m_clickedStaffing == -2 ? MoveMode::Resource : MoveMode::Waiting;
        m_picked = m_pickedRow;
        CloseMenu();
        return;
    case PlaceHere: placeHere(); return;
    default: break;
    }
    const ExecutorItem* item = m_clickedItem >= 0 && m_clickedItem < int(m_schedule.items.size())
                                   ? &m_schedule.items[std::size_t(m_clickedItem)]
                                   : nullptr;
    const QString dayText = m_schedule.day.dateText;
    auto run = [&](const QString& form, const QStringList& args) {
        // The menu is closed before the command runs, so it does not stay open behind the form.
        CloseMenu();
        if (RunCommand)
            RunCommand(CallCommandText(QStringLiteral("OpenFormTop"), args));
        Q_UNUSED(form);
    };
    const QString browse = QStringLiteral("ptBrowse"), data = QStringLiteral("QRY.DATA"),
                  from = QStringLiteral("FROM_ACT_EXEC");
    if (entry == ProcessHistory && item)
        run({}, {browse, QStringLiteral("OV_STEP_LOG_B1.FM"), data, from, item->record.key});
    else if (entry == StaffingHistory && item)
        run({}, {browse, QStringLiteral("OV_RESOURCE_LOG_B1.FM"), data, from, item->record.key});
    else if (entry == MovementsHistory && m_clickedStaffing >= 0)
        run({}, {browse, QStringLiteral("OV_RESOURCE_LOG_B2.FM"), data, from, dayText,
                 m_schedule.staffing[std::size_t(m_clickedStaffing)].record.resourceKey});
    else if (entry == ProductionSheet && item)
        run({}, {QStringLiteral("ptEdit"), QStringLiteral("OV_STEP_SCHED_E.FM"), QStringLiteral("WORK.OV_STEP_SCHED"),
                 QStringLiteral("1"), item->record.key + QStringLiteral("=OV_STEP_SCHED")});
    else if (entry == PerformanceSheet && item) {
        // The performance sheet has a key of its own, found through the job; the production sheet
        // is opened by the job's key itself.
        const QString perf =
            lookup(QStringLiteral("SELECT OV_STEP_SCHED_PERF FROM OV_STEP_SCHED_PERF WHERE (OV_STEP_SCHED = :I)"),
                   {item->record.key});
        run({}, {QStringLiteral("ptEdit"), QStringLiteral("OV_STEP_SCHED_PERF_E.FM"),
                 QStringLiteral("WORK.OV_STEP_SCHED_PERF"), QStringLiteral("1"),
                 perf + QStringLiteral("=OV_STEP_SCHED_PERF")});
    } else if (entry == ApplicationForms && item) {
        fire(QStringLiteral("Sched_ViewApplForms"), {item->record.key});
        CloseMenu();
    } else if (entry == RelatedJobs || entry == AllJobs) {
        CloseMenu();
    }
}

// --- Events ---

void JobExecutor::fire(const QString& name, const QStringList& arguments)
{
    if (m_layout)
        m_layout->Fire(name, arguments);
}

// Lays out the argument list shared by all events. The ten leading values fill positions 0 to 9,
// with the event at 5 and the shift day at 8, and the tail starts at 10 with list A. The time goes
// out as a fraction of a day, so an empty time text is sent as 0.
QStringList JobExecutor::activityEvent(const QString& category, const QString& event, const QString& dateMarked,
                                       const QString& timeText, const QStringList& tail) const
{
    QStringList args{m_session.SessionKey,
                     kActivityEvent,
                     QStringLiteral("synch"),
                     m_session.UserName,
                     category,
                     event,
                     dateMarked,
                     MarkedNumberText(timeOfText(timeText)),
                     m_schedule.day.key,
                     m_schedule.day.state};
    args += tail;
    // Padded to 18 items so that the write by index below stays inside the list: a tail of one
    // item, as in PasteStaffing, fills position 10 and leaves 11 to 17 blank.
    while (args.size() < 18)
        args.append(QString());
    args[kArgTimeBased] = QStringLiteral("1");
    return args;
}

// In position mode the clock decides, to the second. Otherwise the typed text is used if it reads
// as a time, and empty text stands for no time given.
QString JobExecutor::eventTimeText() const
{
    if (m_position)
        return FormatDateTime(QStringLiteral("hh:nn:ss"), now(), AppFormatSettings());
    const QString text = m_menu[exec_menu::Time].text;
    double value = 0;
    return TryStrToTime(text, value, AppFormatSettings()) ? text : QString();
}

QString JobExecutor::breakList() const
{
    // The number of shifts, then a start and an end for each. A shift without a fixed break still
    // gets its pair, as two zeros, so the pairs keep their places: two shifts always make five
    // fields.
    QString text = QString::number(m_schedule.shifts.size());
    for (const ExecutorShift& shift : m_schedule.shifts)
        text += u';' + MarkedNumberText(shift.fixedBreak ? shift.breakStart : 0) + u';'
                + MarkedNumberText(shift.fixedBreak ? shift.breakEnd : 0);
    return text;
}

// Sends a step event for the clicked job and takes over the state the server answers with. The
// order is staffing check, typed values, script veto, event, then the script's after-event.
// Everything before the send can stop it without a change to the job.
void JobExecutor::stepEvent(int entry)
{
    using namespace exec_menu;
    if (m_clickedItem < 0 || m_clickedItem >= int(m_schedule.items.size()))
        return;
    ExecutorItem& item = m_schedule.items[std::size_t(m_clickedItem)];
    const TResGroup& group = *item.record.group;
    // A special group is staffed through its own key, so its people are counted by that; counting
    // by the ordinary group key would include people of other columns of the same group.
    const bool special = group.specFlag == u"1";
    const QString count = lookup(
        special ? QStringLiteral("SELECT COUNT(OV_RESOURCE) FROM OV_RESOURCE_POS WHERE (OV_POS_SHIFT_DAY = :D) AND "
                                 "(OV_POS_RGROUP_SPEC = :G)")
                : QStringLiteral("SELECT COUNT(OV_RESOURCE) FROM OV_RESOURCE_POS WHERE (OV_POS_SHIFT_DAY = :D) AND "
                                 "(OV_RESOURCE_GROUP = :G)"),
        {m_schedule.day.key, special ? group.specialKey : group.groupKey});
    // An empty count, as a failed query gives, is treated like 0: without proof of staffing the
    // step is not started.
    if (count == u"0" || count.isEmpty()) {
        if (Tell)
            Tell(TranslateText(&m_session, QStringLiteral("The Position is Unstaffed!")));
        return;
    }
    const QString timeText = eventTimeText();
    double quantity = 0;
    TryStrToFloat(m_menu[Quantity].text, quantity, AppFormatSettings());
    CloseMenu();
    QString event;
    switch (entry) {
    case StartStartup: event = QStringLiteral("start_step_startup"); break;
    case Start: event = QStringLiteral("start_step"); break;
    case StartCleanup: event = QStringLiteral("start_step_cleanup"); break;
    case Interrupt: event = QStringLiteral("interrupt_step"); break;
    case BreakStart: event = QStringLiteral("start_step_break"); break;
    case Finish: event = QStringLiteral("finish_step"); break;
    case FinishStart: event = QStringLiteral("finish_start_step"); break;
    // MenuClicked sends eight entries here; seven are named above, so this one stands for Restart.
    default: event = QStringLiteral("restart_step"); break;
    }
    // The script can veto the event, and only the answer "0" does so. Job 512 would be asked as
    // "=Sched_BeforeEventActivity(512,start_step)".
    if (!m_position && m_layout && m_layout->HasEvent(QStringLiteral("Sched_BeforeEventActivity"))
        && m_layout->Evaluate(QStringLiteral("=Sched_BeforeEventActivity(") + item.record.key + u',' + event + u')')
               == u"0")
        return;
    const bool finishing = event == u"finish_step" || event == u"finish_start_step";
    // List A has eight fields: job, resource, percent, old group, new group, old special group,
    // new special group, job text. Here only the job, the old group at 3 and the old special group
    // at 5 are filled. The blanks matter because the fields are told apart by position.
    const QStringList tail{item.record.key + QStringLiteral(";;;") + group.groupKey + QStringLiteral(";;")
                               + group.specialKey + QStringLiteral(";;"),
                           group.groupKey + QStringLiteral(";;;;;"),
                           finishing ? MarkedNumberText(quantity) : QString(),
                           finishing ? item.record.stepKey : QString(),
                           QString(),
                           item.record.shownText,
                           item.record.key};
    const QStringList reply = send(activityEvent(
        kStepEvent, event, MarkedNumberText(StrToDateApp(m_schedule.day.dateText, m_date)), timeText, tail));
    if (reply.value(0) != u"ok") {
        if (Changed)
            Changed();
        return;
    }
    const QString previous = item.record.state;
    // The state comes from the reply and is not worked out here, since one event can lead to
    // different states: a restart may return to startup, work or cleanup.
    item.record.state = reply.value(1);
    if (item.record.state == u"FINISHED") {
        // The quantity is added to what was produced before: 120 with 30 more gives a caption that
        // begins "150 / ".
        item.record.produced += quantity;
        item.caption = QString::number(item.record.produced, 'f', 0) + QStringLiteral(" / ") + item.record.shownText;
    }
    const QString& state = item.record.state;
    const QString key = item.record.key;
    // The new state is tested before the event, so the order counts. A restart that comes back as
    // WORKING fires the start event; the restart event is left for one that comes back in another
    // state, such as WORKING_STARTUP.
    if (state == u"WORKING")
        fire(QStringLiteral("Sched_AfterStartActivity"), {key});
    else if (inState(state, {"ON_INTERRUPT", "ON_INTERRUPT_STARTUP", "ON_INTERRUPT_CLEANUP"}))
        fire(QStringLiteral("Sched_AfterInterruptActivity"),
             {lookup(QStringLiteral("SELECT OV_STEP_LOG FROM OV_STEP_LOG WHERE (OPEN_TIME = '1') AND "
                                    "(OV_STEP_SCHED = :I)"),
                     {key})});
    else if (state == u"FINISHED")
        fire(QStringLiteral("Sched_AfterFinishActivity"),
             {item.record.stepKey, key, FloatToStr(quantity, AppFormatSettings()), m_schedule.day.dateText});
    else if (event == u"restart_step")
        fire(QStringLiteral("Sched_AfterRestartActivity"), {key});
    Q_UNUSED(previous);
    if (Changed)
        Changed();
}

// Books a quantity without ending the job's run through the menu's normal finish. It sends the
// same "finish_step" event as Finish, and the "1" in the tail's fifth place is what sets the two
// apart. The state again comes from the reply.
void JobExecutor::partialFinish()
{
    using namespace exec_menu;
    if (m_clickedItem < 0 || m_clickedItem >= int(m_schedule.items.size()))
        return;
    ExecutorItem& item = m_schedule.items[std::size_t(m_clickedItem)];
    const TResGroup& group = *item.record.group;
    const QString timeText = eventTimeText();
    const QString quantityText = m_menu[Quantity].text;
    double quantity = 0;
    TryStrToFloat(quantityText, quantity, AppFormatSettings());
    CloseMenu();
    const QStringList tail{item.record.key + QStringLiteral(";;;") + group.groupKey + QStringLiteral(";;")
                               + group.specialKey + QStringLiteral(";;"),
                           group.groupKey + QStringLiteral(";;;;;"),
                           MarkedNumberText(quantity),
                           item.record.stepKey,
                           QStringLiteral("1"),
                           item.record.shownText,
                           item.record.key};
    const QStringList reply =
        send(activityEvent(kStepEvent, QStringLiteral("finish_step"),
                           MarkedNumberText(StrToDateApp(m_schedule.day.dateText, m_date)), timeText, tail));
    if (reply.value(0) != u"ok")
        return;
    item.record.state = reply.value(1);
    // The script receives the quantity as it was typed, not the parsed number that went into the
    // event.
    fire(QStringLiteral("Sched_AfterPartialFinishActivity"),
         {m_schedule.day.dateText, item.record.stepKey, item.record.key, quantityText, m_schedule.day.positionKey});
    if (Changed)
        Changed();
}

// Changes the state of the whole shift after a confirmation and a time have been given. Without a
// Confirm or AskTime callback nothing is sent, so a shift cannot change state unasked.
void JobExecutor::ShiftEvent(ShiftButton button)
{
    struct Rule {
        const char* state;
        const char* event;
        const char* confirmation;
    };
    // Indexed by the value of ShiftButton, so the rows must keep the order of that enum. The first
    // column is the state the day must be in; in any other state the button does nothing.
    static const Rule rules[] = {
        {"NONSTARTED", "start_shift_work", "The Shiftwork will be start!"},
        {"WORKING", "stop_shift_work", "The Shiftwork will be finish!"},
        {"WORKING", "start_shift_break", "The Shiftwork break will start!"},
        {"ON_BREAK", "stop_shift_break", "The Shiftwork break will finish!"},
        {"WORKING", "start_shift_overtime", "The Shiftwork overtime will be start!"},
    };
    const Rule& rule = rules[int(button)];
    if (m_schedule.day.key.isEmpty() || m_schedule.day.state != QLatin1String(rule.state))
        return;
    QString confirmation = TranslateText(&m_session, QString::fromLatin1(rule.confirmation));
    if (button == ShiftButton::Stop) {
        // Each job that is not FINISHED counts, including those never started and those on a
        // break, and one such job is enough to change the question.
        int unfinished = 0;
        for (const ExecutorItem& item : m_schedule.items)
            if (item.record.state != u"FINISHED")
                ++unfinished;
        if (unfinished > 0)
            confirmation = TranslateText(&m_session, QStringLiteral("The Shiftwork will be finish and there are (%1)"
                                                                    "unfinished jobs!!")
                                                         .arg(unfinished));
    }
    const QString question =
        TranslateText(&m_session, QStringLiteral("Are you sure?")) + QStringLiteral("\r\n") + confirmation;
    if (!Confirm || !Confirm(question))
        return;
    if (!AskTime)
        return;
    const std::optional<QString> time = AskTime(TranslateText(&m_session, QStringLiteral("Time")), hhmm(now()));
    if (!time)
        return;
    // Only a start is checked against the planned hours. An empty answer from shiftHoursMissed
    // means the time fits or cannot be judged, and then no second question is asked.
    if (button == ShiftButton::Start) {
        const QString hours = shiftHoursMissed(*time);
        if (!hours.isEmpty()
            && !Confirm(TranslateText(&m_session,
                                      QStringLiteral("The time %1 is outside the shift's hours (%2): start the shift "
                                                     "anyway?"))
                            .arg(time->trimmed(), hours)))
            return;
    }
    // Seven semicolons make the eight fields of list A, all blank, because a shift event concerns
    // no single job or resource.
    const QStringList reply = send(activityEvent(kShiftEvent, QString::fromLatin1(rule.event),
                                                 MarkedNumberText(StrToDateApp(m_schedule.day.dateText, m_date)), *time,
                                                 {QStringLiteral(";;;;;;;")}));
    // Unlike the step events, this reply holds the new state in its first item, with no "ok"
    // before it. An empty reply or "error" leaves the state as it was.
    if (!reply.value(0).isEmpty() && reply.value(0) != u"error")
        m_schedule.day.state = reply.value(0);
    if (Changed)
        Changed();
}

// Returns the shift's hours as text when the time lies outside them, and empty text when it lies
// inside or when one of the three times cannot be read.
QString JobExecutor::shiftHoursMissed(const QString& timeText) const
{
    double at = 0, from = 0, to = 0;
    if (!ReadTimeOfDay(timeText.trimmed(), at) || !ReadTimeOfDay(m_schedule.day.time1, from)
        || !ReadTimeOfDay(m_schedule.day.time2, to))
        return {};
    // About 0.00035 of a day; it keeps a time equal to a limit from failing through rounding of
    // the fractions.
    constexpr double kHalfMinute = 0.5 / (24 * 60);
    // A night shift ends on the next day: its hours wrap round midnight.
    const bool within = to < from ? at >= from - kHalfMinute || at <= to + kHalfMinute
                                  : at >= from - kHalfMinute && at <= to + kHalfMinute;
    return within ? QString() : hhmm(from) + QStringLiteral(" - ") + hhmm(to);
}

void JobExecutor::ViewActivitiesTimes()
{
    if (m_schedule.day.key.isEmpty() || !RunCommand)
        return;
    RunCommand(
        CallCommandText(QStringLiteral("OpenFormTop"),
                        {QStringLiteral("ptBrowse"), QStringLiteral("OV_STEP_LOG_B.FM"), QStringLiteral("QRY.DATA"),
                         QStringLiteral("FROM_ACT_EXEC"), m_schedule.day.dateText, m_schedule.day.positionKey}));
}

void JobExecutor::ViewResourceTimes()
{
    if (m_schedule.day.key.isEmpty() || !RunCommand)
        return;
    // The resource log is opened by the shift day's key alone, while the activity and performance
    // lists take the date and the position.
    RunCommand(CallCommandText(QStringLiteral("OpenFormTop"),
                               {QStringLiteral("ptBrowse"), QStringLiteral("OV_RESOURCE_LOG_B.FM"),
                                QStringLiteral("QRY.DATA"), QStringLiteral("FROM_ACT_EXEC"), m_schedule.day.key}));
}

void JobExecutor::ViewPerformances()
{
    if (m_schedule.day.key.isEmpty() || !RunCommand)
        return;
    RunCommand(CallCommandText(QStringLiteral("OpenFormTop"),
                               {QStringLiteral("ptBrowse"), QStringLiteral("OV_STEP_SCHED_PERF_B.FM"),
                                QStringLiteral("QRY.DATA"), QStringLiteral("FROM_ACT_EXEC"), m_schedule.day.dateText,
                                m_schedule.day.positionKey}));
}

void JobExecutor::ShowDashboard()
{
    if (m_schedule.day.key.isEmpty() || !RunCommand)
        return;
    RunCommand(
        CallCommandText(QStringLiteral("OpenMetrics"), {QStringLiteral("OV_AEDASHBOARD_EXPERT"), m_schedule.day.key}));
}

// --- Moves ---

void JobExecutor::pick(bool inHeader)
{
    // Remembers what is being moved and sends nothing yet. The index stays valid because it refers
    // to the loaded lists, and Load clears it when those are replaced.
    m_move = inHeader ? MoveMode::Staffing : MoveMode::Step;
    m_picked = inHeader ? m_clickedStaffing : m_clickedItem;
    CloseMenu();
}

void JobExecutor::removeNow()
{
    const bool inHeader = m_clickedStaffing >= 0;
    m_move = inHeader ? MoveMode::StaffingOff : MoveMode::StepOff;
    m_picked = inHeader ? m_clickedStaffing : m_clickedItem;
    // Removing needs no target, so it is carried out at once. Column -1 gives carryOut a null
    // target group, which the two removal modes never use.
    carryOut(-1, 0);
}

void JobExecutor::placeHere()
{
    // With nothing picked up or no valid column the move is dropped as a whole, so the user starts
    // again from the source.
    if (m_move == MoveMode::None || m_column < 0 || m_column >= int(m_schedule.groups.size())) {
        if (Beep)
            Beep();
        m_move = MoveMode::None;
        CloseMenu();
        return;
    }
    // A click on a header sets no row, so m_row can still be -1 and is raised to 0. Moves of
    // staffing ignore this time and use the edit field's.
    carryOut(m_column, m_schedule.TimeOfRow(qMax(0, m_row)));
}

QString JobExecutor::staffingPercent() const
{
    return m_staffingMark ? QStringLiteral("100") : m_menu[exec_menu::Percent].text;
}

QString JobExecutor::jobOf(const TResGroup& group) const
{
    return group.jobFlag == u"1" ? m_menu[exec_menu::Job].text : QString();
}

// Performs the move held in m_move: it builds the event for that mode, sends it, and on "ok" makes
// the same change in the loaded schedule, so that no reload is needed. Each way out goes through
// done(), directly or by refused(), which ends the move and closes the menu, so no pick is left
// over for the next click.
void JobExecutor::carryOut(int column, double timeOfDay)
{
    using namespace exec_menu;
    const MoveMode mode = m_move;
    const int picked = m_picked;
    const QString event = MoveEventName(mode);
    const QString dayMarked = MarkedNumberText(StrToDateApp(m_schedule.day.dateText, m_date));
    const bool working = m_schedule.day.state == u"WORKING";
    const QString editTime = working ? eventTimeText() : QString();
    // A plain pointer to a group that m_schedule owns. Jobs and placements keep it too, so it must
    // not be used once the schedule has been replaced.
    const TResGroup* target = column >= 0 ? m_schedule.groups[std::size_t(column)].get() : nullptr;
    const QString cellTime = hhmm(timeOfDay);
    QStringList reply;
    auto done = [&] {
        m_move = MoveMode::None;
        m_picked = -1;
        CloseMenu();
    };
    auto refused = [&] {
        // The two staffing modes are refused without a sound; jobs, waiting items and resources
        // beep.
        if (Beep && mode != MoveMode::Staffing && mode != MoveMode::StaffingOff)
            Beep();
        done();
    };

    if (mode == MoveMode::Step || mode == MoveMode::StepOff) {
        if (picked < 0 || picked >= int(m_schedule.items.size()))
            return done();
        ExecutorItem& item = m_schedule.items[std::size_t(picked)];
        const QString oldGroup = item.record.groupKey;
        QStringList tail;
        QString date = dayMarked, time = cellTime;
        if (mode == MoveMode::Step) {
            // Fields 3 and 4 of list A are the old and the new group. The break time and the
            // shifts' breaks go along, and the reply brings the job's span and break back for its
            // new place.
            tail = {item.record.key + QStringLiteral(";;;") + oldGroup + u';' + target->groupKey
                        + QStringLiteral(";;;"),
                    item.record.key + u';' + target->groupKey,
                    MarkedNumberText(item.record.breakTime),
                    breakList(),
                    QString(),
                    item.record.shownText,
                    item.record.key};
        } else {
            const double offDate = StrToDateApp(m_menu[OffDate].text, 0);
            // Blank or unreadable text gives the fallback 0, and the job is refused before
            // anything is sent, so it cannot end up on a day without a date.
            if (offDate == 0)
                return refused();
            date = MarkedNumberText(offDate);
            time = hhmm(now());
            tail = {item.record.key + QStringLiteral(";;;;;;;"), item.record.key + u';',
                    MarkedNumberText(item.record.breakTime), breakList()};
        }
        reply = send(activityEvent(kMoveStep, event, date, time, tail));
        if (reply.value(0) != u"ok")
            return refused();
        if (mode == MoveMode::Step) {
            // The reply is "ok", the span, the break. A job put at 0.25 on day 45000 with a span
            // of 0.125 ends at 45000.375, which is 09:00.
            item.record.span = MarkedTextToFloat(reply.value(1));
            item.record.breakTime = MarkedTextToFloat(reply.value(2));
            item.record.hasBreak = item.record.breakTime > 0;
            const double day = StrToDateApp(m_schedule.day.dateText, m_date);
            item.start = day + timeOfDay;
            item.end = item.start + item.record.span;
            item.column = column;
            item.record.group = target;
            item.record.groupKey = target->groupKey;
            item.record.sdate1 = day;
            item.record.stime1 = timeOfDay;
        } else {
            WaitingItem w;
            // The record is copied into the waiting list before the erase below, because item is a
            // reference into the vector and is no longer valid after it.
            w.record = item.record;
            w.dateText = m_menu[OffDate].text;
            w.record.sdate1 = w.record.sdate2 = StrToDateApp(w.dateText, 0);
            w.quantityText = FloatToStr(item.record.quantity, AppFormatSettings());
            m_schedule.waiting.push_back(w);
            m_schedule.items.erase(m_schedule.items.begin() + picked);
        }
        return done();
    }

    if (mode == MoveMode::Waiting) {
        if (picked < 0 || picked >= int(m_schedule.waiting.size()))
            return done();
        WaitingItem& w = m_schedule.waiting[std::size_t(picked)];
        reply = send(
            activityEvent(kMoveStep, event, dayMarked, cellTime,
                          {w.record.key + QStringLiteral(";;;;") + target->groupKey + QStringLiteral(";;;"),
                           w.record.key + u';' + target->groupKey, MarkedNumberText(w.record.breakTime), breakList()}));
        if (reply.value(0) != u"ok")
            return refused();
        ExecutorItem item;
        item.record = w.record;
        // A job coming from the waiting list begins as not started, whatever state its record
        // carried there.
        item.record.state = QStringLiteral("NONSTARTED");
        item.record.span = MarkedTextToFloat(reply.value(1));
        item.record.breakTime = MarkedTextToFloat(reply.value(2));
        item.record.hasBreak = item.record.breakTime > 0;
        item.record.group = target;
        item.record.groupKey = target->groupKey;
        const double day = StrToDateApp(m_schedule.day.dateText, m_date);
        item.record.sdate1 = item.record.sdate2 = day;
        item.record.stime1 = timeOfDay;
        item.start = day + timeOfDay;
        item.end = item.start + item.record.span;
        item.column = column;
        item.caption = QString::number(item.record.quantity, 'f', 0) + QStringLiteral(" / ") + item.record.shownText;
        m_schedule.items.push_back(item);
        // Comes last, since w refers to this element and the new item is filled from it.
        m_schedule.waiting.erase(m_schedule.waiting.begin() + picked);
        return done();
    }

    if (mode == MoveMode::Staffing || mode == MoveMode::StaffingOff) {
        if (picked < 0 || picked >= int(m_schedule.staffing.size()))
            return done();
        ExecutorStaffing& staff = m_schedule.staffing[std::size_t(picked)];
        const TResGroup& old = *staff.record.group;
        QStringList tail;
        if (mode == MoveMode::Staffing) {
            const QString pct = staffingPercent(), job = jobOf(*target);
            // List A names the resource, the percent, then old and new group, old and new special
            // group, and the job. The second list describes the placement as it will be: group,
            // placement key, percent, resource, special group, its flag, job and overtime.
            tail = {u';' + staff.record.resourceKey + u';' + pct + u';' + old.groupKey + u';' + target->groupKey + u';'
                        + old.specialKey + u';' + target->specialKey + u';' + job,
                    target->groupKey + u';' + staff.record.key + u';' + pct + u';' + staff.record.resourceKey + u';'
                        + target->specialKey + u';' + target->specFlag + u';' + job + u';' + staff.record.overtime};
        } else {
            tail = {u';' + staff.record.resourceKey + QStringLiteral(";100;") + old.groupKey + QStringLiteral(";;")
                        + old.specialKey + QStringLiteral(";;"),
                    old.groupKey + u';' + staff.record.key + QStringLiteral(";100;") + staff.record.resourceKey
                        + QStringLiteral(";;;;") + staff.record.overtime};
        }
        // Three blanks bring the caption and the resource key to positions 15 and 16, where step
        // events carry the job's text and key.
        tail << QString() << QString() << QString() << staff.record.caption << staff.record.resourceKey;
        reply = send(activityEvent(kMoveResource, event, dayMarked, editTime, tail));
        if (reply.value(0) != u"ok")
            return refused();
        if (mode == MoveMode::Staffing) {
            // The placement's key is taken from the reply; the next move or removal has to name
            // that one.
            staff.record.key = reply.value(1);
            staff.record.group = target;
            staff.column = column;
        } else {
            // With the mark set, a resource leaves the free list when it is placed, so it has to
            // come back here. Without the mark it never left, and adding it would list it twice.
            if (m_staffingMark) {
                StaffableResource back;
                back.record.key = staff.record.resourceKey;
                back.record.title = staff.record.caption;
                back.record.overtime = staff.record.overtime;
                if (back.record.overtime == u"1")
                    back.otherShift = QStringLiteral("SHIFT X");
                m_schedule.resources.push_back(back);
            }
            m_schedule.staffing.erase(m_schedule.staffing.begin() + picked);
        }
        return done();
    }

    if (mode == MoveMode::Resource) {
        if (picked < 0 || picked >= int(m_schedule.resources.size()))
            return done();
        const StaffableResource res = m_schedule.resources[std::size_t(picked)];
        const QString pct = staffingPercent(), job = jobOf(*target);
        reply = send(
            activityEvent(kMoveResource, event, dayMarked, editTime,
                          {u';' + res.record.key + u';' + pct + QStringLiteral(";;") + target->groupKey
                               + QStringLiteral(";;") + target->specialKey + u';' + job,
                           target->groupKey + QStringLiteral(";;") + pct + u';' + res.record.key + u';'
                               + target->specialKey + u';' + target->specFlag + u';' + job + u';' + res.record.overtime,
                           QString(), QString(), QString(), res.record.title, res.record.key}));
        if (reply.value(0) != u"ok")
            return refused();
        ExecutorStaffing staff;
        staff.record.key = reply.value(1);
        staff.record.resourceKey = res.record.key;
        // The caption shows the share, such as "Name : 50" for half.
        staff.record.caption = res.record.title + QStringLiteral(" : ") + pct;
        staff.record.overtime = res.record.overtime;
        staff.record.group = target;
        staff.column = column;
        m_schedule.staffing.push_back(staff);
        // Without the mark the resource stays in the list and can be placed again, for instance
        // with 50 percent in each of two groups.
        if (m_staffingMark)
            m_schedule.resources.erase(m_schedule.resources.begin() + picked);
        return done();
    }
    done();
}

// --- Arrival at the kiosk ---

void JobExecutor::arrival()
{
    using namespace exec_menu;
    const QString number = m_menu[Quantity].text.trimmed();
    // Each refusal ends here: the move is dropped and the menu closed before the message, and an
    // empty message leaves only the beep.
    auto stop = [&](const QString& message) {
        m_move = MoveMode::None;
        m_picked = -1;
        CloseMenu();
        if (Beep)
            Beep();
        if (Tell && !message.isEmpty())
            Tell(message);
    };
    if (number.isEmpty())
        return stop({});
    // The number a person types goes to the database bound, never into the statement; a
    // number that names no one says only that, whoever else exists.
    const QString user = lookup(QStringLiteral("SELECT OV_USER FROM OV_USER WHERE (PER_ID = :N)"), {number});
    if (user.isEmpty())
        return stop(TranslateText(&m_session, QStringLiteral("The personnel number is not valid")));
    // Falls back to the first group when no column is selected. The index is used only after the
    // next check has shown that there is a group at all.
    if (m_column < 0 || m_column >= int(m_schedule.groups.size()))
        m_column = 0;
    if (m_schedule.groups.empty())
        return stop({});
    const QString name = lookup(QStringLiteral("SELECT UNAME FROM OV_USER WHERE (OV_USER = :U)"), {user});
    const QString resource = lookup(
        QStringLiteral("SELECT OV_RESOURCE FROM OV_RESOURCE WHERE (RTYPE = 'OV_USER') AND (RECID = :U)"), {user});
    // A user without a resource record cannot be staffed, and gets the same answer as an unknown
    // number.
    if (resource.isEmpty())
        return stop(TranslateText(&m_session, QStringLiteral("The personnel number is not valid")));
    const QString placed =
        lookup(QStringLiteral(
                   "SELECT OV_RESOURCE_POS FROM OV_RESOURCE_POS WHERE (OV_POS_SHIFT_DAY = :D) AND (OV_RESOURCE = :R)"),
               {m_schedule.day.key, resource});
    const TResGroup& target = *m_schedule.groups[std::size_t(m_column)];
    const QString time = m_schedule.day.state == u"WORKING" ? eventTimeText() : QString();
    const QString job = jobOf(target);
    const QString dayMarked = MarkedNumberText(StrToDateApp(m_schedule.day.dateText, m_date));
    QStringList reply;
    if (placed.isEmpty()) {
        // A first arrival has no old group and no placement key, so fields 3 and 5 of list A and
        // field 1 of the second list stay blank. The share is fixed at 100 and overtime at "0".
        reply = send(activityEvent(kMoveResource, MoveEventName(MoveMode::Resource), dayMarked, time,
                                   {u';' + resource + QStringLiteral(";100;;") + target.groupKey + QStringLiteral(";;")
                                        + target.specialKey + u';' + job,
                                    target.groupKey + QStringLiteral(";;100;") + resource + u';' + target.specialKey
                                        + u';' + target.specFlag + u';' + job + QStringLiteral(";0"),
                                    QString(), QString(), QString(), name, resource}));
    } else {
        // A person already placed on this day is sent as a move, which needs the group and special
        // group left behind. They are read from the database, so the placement need not be in the
        // loaded schedule.
        const QString oldGroup = lookup(
            QStringLiteral("SELECT OV_RESOURCE_GROUP FROM OV_RESOURCE_POS WHERE (OV_RESOURCE_POS = :K)"), {placed});
        const QString oldSpecial = lookup(
            QStringLiteral("SELECT OV_POS_RGROUP_SPEC FROM OV_RESOURCE_POS WHERE (OV_RESOURCE_POS = :K)"), {placed});
        reply =
            send(activityEvent(kMoveResource, MoveEventName(MoveMode::Staffing), dayMarked, time,
                               {u';' + resource + QStringLiteral(";100;") + oldGroup + u';' + target.groupKey + u';'
                                    + oldSpecial + u';' + target.specialKey + u';' + job,
                                target.groupKey + u';' + placed + QStringLiteral(";100;") + resource + u';'
                                    + target.specialKey + u';' + target.specFlag + u';' + job + QStringLiteral(";0"),
                                QString(), QString(), QString(), name + QStringLiteral(" : 100"), resource}));
    }
    if (reply.value(0) != u"ok")
        return stop(reply.value(1));
    ExecutorStaffing staff;
    staff.record.key = reply.value(1);
    staff.record.resourceKey = resource;
    staff.record.caption = name + QStringLiteral(" : 100");
    staff.record.overtime = QStringLiteral("0");
    staff.record.group = &target;
    staff.column = m_column;
    m_schedule.staffing.push_back(staff);
    m_move = MoveMode::None;
    m_picked = -1;
    CloseMenu();
}

// --- Copy and paste ---

void JobExecutor::CopyStaffing()
{
    // Only the key is kept, not the placements. They are read when the paste runs, so changes made
    // to the copied day in the meantime are pasted too.
    CopiedShiftDay() = m_schedule.day.key;
}

void JobExecutor::PasteStaffing()
{
    if (m_schedule.day.state == u"WORKING" || CopiedShiftDay().isEmpty() || m_schedule.day.key.isEmpty())
        return;
    // The day shown goes out as the target at position 8, the copied day as the first item of list
    // A at position 10.
    const QStringList reply = send(activityEvent(kStaffingEvent, kPasteStaffing,
                                                 MarkedNumberText(StrToDateApp(m_schedule.day.dateText, m_date)),
                                                 QString(), {CopiedShiftDay()}));
    if (reply.value(0) != u"ok") {
        if (Tell && !reply.value(1).isEmpty())
            Tell(reply.value(1));
        return;
    }
    // The pasted placements are new rows with keys unknown here, so the day is loaded again
    // instead of being patched.
    Load();
}

void JobExecutor::ExtraButtonClicked(int number)
{
    const ExecutorItem* item = m_clickedItem >= 0 && m_clickedItem < int(m_schedule.items.size())
                                   ? &m_schedule.items[std::size_t(m_clickedItem)]
                                   : nullptr;
    // The script always receives six arguments. Without a clicked job the step and job keys are
    // empty, so the values after them keep their places.
    fire(QStringLiteral("ExtraButtonClick"),
         {QString::number(number), item ? item->record.stepKey : QString(), item ? item->record.key : QString(),
          m_schedule.day.dateText, m_schedule.day.positionKey, m_schedule.day.key});
}

}  // namespace zentra::sched
