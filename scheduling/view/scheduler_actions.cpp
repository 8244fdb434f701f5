// The planning and shop-floor actions of the planner control: what the user does on the
// planner (select, stretch, move, delete), the item menu and the scheduling menu, each
// running the form's before-hook, sending its server command and, on "ok", updating the
// planner and firing the form's after-event.

#include "scheduling/view/scheduler_frame.h"

#include "scheduling/scheduler_client.h"
#include "scheduling/view/scheduler_reply.h"

#include "controls/dlist.h"
#include "core/command_text.h"
#include "core/context/zthread.h"
#include "core/users/user_rights.h"
#include "forms/dform.h"
#include "forms/form_runtime.h"
#include "platform/format/date_text.h"
#include "platform/format/marked_number.h"
#include "script/engine.h"
#include "storage/sql/sql_literal.h"

namespace zentra {

using namespace sched;
using namespace sched::reply;

// --- Planner events ---

void TSchedulerFrame::SelectCells(int position, double startTime, double endTime)
{
    // The three cell fields are what scheduleStep later plans from. The times are ordered here, so
    // a selection dragged upwards from 0.5 to 0.25 is still kept as start 0.25 and end 0.5.
    m_cellPosition = position;
    m_cellStart = std::min(startTime, endTime);
    m_cellEnd = std::max(startTime, endTime);
    for (PlannerItem& p : m_items)
        p.selected = false;
    repaintView();
}

// Returns false, with the selection unchanged, for a view-only planner or an index outside
// m_items. Otherwise the item joins or replaces the selection, and locateStep is run with its
// record.
bool TSchedulerFrame::SelectItem(int index, bool addToSelection)
{
    if (m_settings.viewOnly || index < 0 || index >= int(m_items.size()))
        return false;
    if (!addToSelection)
        for (PlannerItem& p : m_items)
            p.selected = false;
    m_items[size_t(index)].selected = true;
    // Selecting an item drops the cell selection: scheduleStep refuses a negative position, so
    // nothing can be planned until cells are selected again.
    m_cellPosition = -1;
    locateStep(m_items[size_t(index)].record);
    repaintView();
    return true;
}

// The item's start and end on the planner change before the hook and the server are asked, while
// the record's own times, quantity and caption change only after an "ok" reply.
void TSchedulerFrame::ItemSized(int index, double startTime, double endTime)
{
    if (m_settings.viewOnly || index < 0 || index >= int(m_items.size()))
        return;
    PlannerItem& planned = m_items[size_t(index)];
    planned.startTime = startTime;
    planned.endTime = endTime;
    repaintView();
    StepSched& record = planned.record;
    const std::optional<StepFigures> step = locateStep(record);
    if (!hookAllows(QStringLiteral("Sched_BeforeSizeActivity"),
                    {record.itemKey, HookNumber(startTime), HookNumber(endTime)}))
        return;
    // When the item's step is not found, default figures go into the request instead of the call
    // being given up.
    const QStringList reply = send(ChangeTimeArguments(header(), record, step.value_or(StepFigures{}), startTime,
                                                       endTime, quantityMode(), breakList()));
    if (!replyOk(reply)) {
        tell(item(reply, 3));
        return;
    }
    PlannerItem& updated = m_items[size_t(index)];
    // Items 3, 4, 7 and 8 of an "ok" reply are the time, the break time, the quantity and the
    // caption; in a refusal item 3 is the message shown above. The record's end follows the
    // server's time, not the drag: start 0.25 with a returned time of 0.2 gives stime2 0.45.
    updated.record.stime = MarkedTextToFloat(item(reply, 3));
    updated.record.stime1 = startTime;
    updated.record.stime2 = startTime + updated.record.stime;
    updated.record.breakTime = MarkedTextToFloat(item(reply, 4));
    updated.record.quant0 = MarkedTextToFloat(item(reply, 7));
    updated.record.caption = item(reply, 8);
    refreshStepRow(updated.record.stepKey);
    // Group numbers count from 1, with 0 or less meaning none. With three groups, group 3 reads
    // entry 2, while group 0 or 4 passes an empty position key rather than reading outside the
    // list.
    fireEvent(QStringLiteral("Sched_AfterSizeActivity"),
              {DateToStr(updated.record.sdate1, AppFormatSettings()), updated.record.stepKey, updated.record.itemKey,
               numberText(updated.record.quant0),
               m_layout.groups.size() >= size_t(std::max(1, updated.record.group)) && updated.record.group > 0
                   ? m_layout.groups[size_t(updated.record.group - 1)].positionKey
                   : QString(),
               updated.record.groupKey});
    repaintView();
}

void TSchedulerFrame::ItemMoved(int index, int position, double startTime, double endTime)
{
    if (m_settings.viewOnly || index < 0 || index >= int(m_items.size()))
        return;
    // The planner reports a position and times, and PlaceMove turns them into a group number and
    // the start and end for the server. The group is checked before anything is written, so a drop
    // outside the groups leaves the item's data alone.
    const Placement place = PlaceMove(m_pickedDate, m_settings.dayCount, position, startTime, endTime);
    if (place.group < 1 || place.group > int(m_layout.groups.size()))
        return;
    PlannerItem& planned = m_items[size_t(index)];
    planned.record.position = position;
    planned.startTime = startTime;
    planned.endTime = endTime;
    planned.record.groupKey = m_layout.groups[size_t(place.group - 1)].groupKey;
    repaintView();
    // Copied after the new position and group key are set, so the request carries the target
    // group. The copy still holds the old stime, stime1 and stime2, which are replaced only once
    // the server agrees.
    const StepSched record = planned.record;
    locateStep(record);
    if (!hookAllows(QStringLiteral("Sched_BeforeMoveActivity"),
                    {record.itemKey, HookNumber(place.start), HookNumber(place.end)}))
        return;
    const QStringList reply =
        send(ChangePositionArguments(header(), record, place.start, place.end, record.groupKey, breakList()));
    if (!replyOk(reply)) {
        tell(item(reply, 3));
        return;
    }
    PlannerItem& moved = m_items[size_t(index)];
    // The returned time also decides the shown end: start 0.25 with a time of 0.5 ends at 0.75. A
    // time of zero or less keeps the end from the drop.
    moved.record.stime = MarkedTextToFloat(item(reply, 3));
    moved.record.stime1 = startTime;
    moved.record.stime2 = endTime;
    moved.record.breakTime = MarkedTextToFloat(item(reply, 4));
    // An item that now crosses a break shows the span the server gave it.
    if (moved.record.stime > 0)
        moved.endTime = moved.startTime + moved.record.stime;
    fireEvent(QStringLiteral("Sched_AfterMoveActivity"), {record.itemKey});
    repaintView();
}

// Unlike sizing and moving, nothing on the planner changes before the server's "ok", so a refusing
// hook or a failed reply leaves the item in place.
void TSchedulerFrame::DeleteItem(int index)
{
    if (m_settings.viewOnly || index < 0 || index >= int(m_items.size()))
        return;
    // A copy, not a reference: the erase below destroys the element, yet its item key and step key
    // are still needed for the step row and the after-event.
    const StepSched record = m_items[size_t(index)].record;
    const std::optional<StepFigures> step = locateStep(record);
    // Within a group the positions run day by day, so the remainder is the day offset: with 7 days
    // shown, position 9 gives 9 % 7 = 2, two days after the picked date. The test for a day count
    // above zero avoids a division by zero.
    const double day = m_pickedDate + (m_settings.dayCount > 0 ? record.position % m_settings.dayCount : 0);
    if (!hookAllows(QStringLiteral("Sched_BeforeDeleteActivity"),
                    {record.itemKey, HookNumber(day + m_items[size_t(index)].startTime),
                     HookNumber(day + m_items[size_t(index)].endTime)}))
        return;
    const QStringList reply = send(DeleteArguments(header(), record, step.value_or(StepFigures{}), quantityMode()));
    if (!replyOk(reply)) {
        tell(item(reply, 3));
        return;
    }
    // The item is found again by its key, so the entry erased is the one the server deleted even
    // if the list changed during the hook or the request. A negative result means it is already
    // gone.
    const int at = ItemIndexOfKey(record.itemKey);
    if (at >= 0)
        m_items.erase(m_items.begin() + at);
    refreshStepRow(record.stepKey);
    fireEvent(QStringLiteral("Sched_AfterDeleteActivity"), {record.itemKey});
    repaintView();
}

// Runs before each right-click menu is put together, since the click handlers only switch entries
// on; without it, entries from the previous menu would remain.
void TSchedulerFrame::hideMenuEntries()
{
    for (SchedulerMenuEntry& e : m_menu)
        e.visible = false;
}

void TSchedulerFrame::showMenuAt(QPoint at)
{
    // Only the horizontal place of the click is kept; the menu's vertical origin is always 0.
    m_menuAt = QPoint(at.x(), 0);
    m_menuShown = true;
    repaintView();
}

void TSchedulerFrame::CloseMenu()
{
    // Several paths close the menu without knowing whether it is open, so a closed one returns
    // here and costs no repaint.
    if (!m_menuShown)
        return;
    m_menuShown = false;
    repaintView();
}

// The setup, cleanup and batch marks set here are read by scheduleStep when the user chooses to
// schedule.
void TSchedulerFrame::SetMenuChecked(int entry, bool on)
{
    m_menu.at(size_t(entry)).checked = on;
}

// The text is stored unchecked. It becomes a number only when an action reads it, and each reader
// supplies its own fallback: -1 in scheduleStep, 0 in sendStepEvent.
void TSchedulerFrame::SetMenuText(int entry, const QString& text)
{
    m_menu.at(size_t(entry)).text = text;
}

void TSchedulerFrame::BackgroundRightClicked(int position, QPoint at)
{
    StepFigures step;
    if (!m_built || !currentStep(step))
        return;
    // Kept for scheduleStep, which stores it as the new item's position; the group and the times
    // come from the selected cells instead.
    m_clickPosition = position;
    hideMenuEntries();
    TZThread* s = session();
    using namespace sched_menu;
    // A time-based step is planned by minutes and a subtask name, any other step by quantity, so
    // the two kinds get different input entries.
    if (step.TimeBased()) {
        m_menu[Minutes].Prompt(TranslateText(s, QStringLiteral("<Sch Min>")));
        m_menu[SubtaskName].Prompt(TranslateText(s, QStringLiteral("<Subtask Name>")));
        m_menu[Minutes].visible = m_menu[SubtaskName].visible = true;
    } else {
        const double rest = restOf(step);
        // The quantity entries appear only while something is left to plan. With quant0 100,
        // quantSched 60 and a rest of 10, 60 - 10 = 50 is below 100 and they show; from 100
        // upwards only Schedule and Exit remain.
        if (step.quantSched - rest < step.quant0) {
            // The caption is rounded to whole units for display, so 12.6 reads as 13; scheduleStep
            // works out the quantity again and does not read it from here.
            m_menu[ScheduleRest].caption = TranslateText(s, QStringLiteral("Schedule Rest Quantity")) + u' '
                                           + QString::number(RestToPlan(step, rest), 'f', 0);
            m_menu[Minutes].Prompt(TranslateText(s, QStringLiteral("<Sch Min>")));
            m_menu[Quantity].Prompt(TranslateText(s, QStringLiteral("<Sch Quant>")));
            // Cleared on each opening, or a choice made for an earlier item would silently go into
            // the next request.
            m_menu[IncludeSetup].checked = m_menu[IncludeCleanup].checked = m_menu[BatchQuantity].checked = false;
            m_menu[ScheduleRest].visible = true;
            m_menu[IncludeSetup].visible = step.setupMin > 0;
            m_menu[IncludeCleanup].visible = step.cleanupMin > 0;
            m_menu[Minutes].visible = m_menu[Quantity].visible = true;
            m_menu[BatchQuantity].visible = step.batch > 0;
        }
    }
    m_menu[Schedule].visible = m_menu[Exit].visible = true;
    showMenuAt(at);
}

void TSchedulerFrame::BackgroundLeftClicked()
{
    CloseMenu();
    // The list is filtered again only if a filter is marked as active, so ordinary clicks on the
    // background leave it alone.
    if (!m_listFiltered)
        return;
    TDForm* form = ownerForm();
    if (TDList* list = form ? FirstDataList(*form) : nullptr)
        list->ApplyColumnFilters(QStringLiteral("OV_STEP > 0"), list_move::First);
    m_listFiltered = false;
}

void TSchedulerFrame::ItemRightClicked(int index, QPoint at)
{
    if (m_settings.viewOnly || index < 0 || index >= int(m_items.size()))
        return;
    // The step events and the application forms entry work on this index, while deleting and
    // opening sheets go by the selection. That is why the clicked item is also selected below if
    // it was not yet.
    m_clickedItem = index;
    if (!m_items[size_t(index)].selected)
        SelectItem(index);
    const StepSched& record = m_items[size_t(index)].record;
    hideMenuEntries();
    TZThread* s = session();
    using namespace sched_menu;
    m_menu[Status].caption = TranslateText(s, record.state);
    m_menu[Status].visible = true;
    // In user mode the state decides which actions are offered: a job not started can be started
    // or closed as scheduled, a working one interrupted or closed, an interrupted one restarted.
    // Another state gets no step action. Other modes show the history and performance sheets
    // instead.
    if (m_settings.mode == kModeUser) {
        if (record.state == u"NONSTARTED")
            m_menu[Start].visible = m_menu[CloseAsScheduled].visible = true;
        else if (record.state == u"WORKING")
            m_menu[Interrupt].visible = m_menu[Close].visible = true;
        else if (record.state == u"ON_INTERRUPT")
            m_menu[Restart].visible = true;
    } else {
        m_menu[StaffingHistory].visible = m_menu[ProcessHistory].visible = m_menu[PerformanceSheet].visible = true;
    }
    m_menu[ProductionSheet].visible = true;
    m_menu[Minutes].Prompt(TranslateText(s, QStringLiteral("<Sch Min>")));
    m_menu[Minutes].visible = true;
    m_menu[Quantity].Prompt(TranslateText(s, QStringLiteral("<Sch Quant>")));
    m_menu[Quantity].visible = true;
    m_menu[DeleteJob].visible = m_menu[ApplicationForms].visible = true;
    // Without a session there are no rights to read, so the entry stays hidden.
    m_menu[CostSheet].visible = s && s->State<UserRights>().Administrator;
    m_menu[Exit].visible = true;
    showMenuAt(at);
}

QString TSchedulerFrame::ItemHint(int index) const
{
    if (index < 0 || index >= int(m_items.size()))
        return {};
    const PlannerItem& p = m_items[size_t(index)];
    // Planner times are fractions of a day, and "nn" stands for minutes in this format: 0.25 to
    // 0.5 reads "06:00 - 12:00".
    return FormatDateTime(QStringLiteral("hh:nn"), p.startTime, AppFormatSettings()) + QStringLiteral(" - ")
           + FormatDateTime(QStringLiteral("hh:nn"), p.endTime, AppFormatSettings());
}

// --- The item menu's actions ---

void TSchedulerFrame::MenuEntryClicked(int entry)
{
    using namespace sched_menu;
    // Both scheduling entries run the same method, which takes the typed quantity or else the
    // rest. Entries not named here, such as the inputs and check marks, fall to the default and
    // leave the menu open.
    switch (entry) {
    case Schedule:
    case ScheduleRest: scheduleStep(); return;
    case DeleteJob: {
        CloseMenu();
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].selected) {
                // The loop must stop after this call: DeleteItem may erase from m_items, which
                // moves the following items down by one.
                DeleteItem(int(i));
                break;
            }
        return;
    }
    case Start:
    case StartStartup:
    case StartCleanup:
    case StartBreak:
    case Close:
    case Interrupt:
    case Restart: sendStepEvent(entry); return;
    case CloseAsScheduled: closeAsScheduled(); return;
    case ProcessHistory:
    case StaffingHistory:
    case ProductionSheet:
    case PerformanceSheet:
    case CostSheet: openSheet(entry); return;
    case ApplicationForms:
        if (m_clickedItem >= 0 && m_clickedItem < int(m_items.size()))
            fireEvent(QStringLiteral("Sched_ViewApplForms"), {m_items[size_t(m_clickedItem)].record.itemKey});
        CloseMenu();
        return;
    case Status:
    case Exit: CloseMenu(); return;
    default: return;
    }
}

// Turns the selected cells, the current step and the menu's inputs into one request, and adds an
// item to the planner only from an "ok" reply. It needs a current step, a cell position of 0 or
// more and at least one group.
void TSchedulerFrame::scheduleStep()
{
    StepFigures step;
    if (!currentStep(step) || m_cellPosition < 0 || m_layout.groups.empty())
        return;
    using namespace sched_menu;
    // The cell times are fractions within one day, so the row's day is added to make full dates:
    // with 7 days shown, position 9 and start 0.25 give the picked date + 2 + 0.25.
    const int dayOfRow = m_settings.dayCount > 0 ? m_cellPosition % m_settings.dayCount : 0;
    const Placement place = PlaceSelection(m_pickedDate, m_settings.dayCount, m_cellPosition,
                                           m_pickedDate + dayOfRow + m_cellStart, m_pickedDate + dayOfRow + m_cellEnd);
    if (place.group < 1 || place.group > int(m_layout.groups.size()))
        return;
    const ResGroup& group = m_layout.groups[size_t(place.group - 1)];

    NewItemRequest request;
    request.start = place.start;
    request.groupKey = group.groupKey;
    request.useSetup = m_menu[IncludeSetup].checked;
    request.useCleanup = m_menu[IncludeCleanup].checked;
    const bool useBatch = m_menu[BatchQuantity].checked;
    // The fallback -1 marks "nothing typed", which keeps it apart from a typed 0.
    request.minutes = StrToFloatApp(m_menu[Minutes].text, -1);
    request.quantityTyped = StrToFloatApp(m_menu[Quantity].text, -1);
    QString caption = m_menu[SubtaskName].text;
    // A typed name is put before the step's text: "Cut" with the step text "Frame" becomes "Cut /
    // Frame". An empty entry, or one still showing the prompt, gives just "Frame".
    if (step.TimeBased()) {
        if (caption.isEmpty() || caption == TranslateText(session(), QStringLiteral("<Subtask Name>")))
            caption = step.comm;
        else
            caption += QStringLiteral(" / ") + step.comm;
    }
    if (caption.isEmpty())
        caption = step.comm;
    request.caption = caption;
    const double rest = step.TimeBased() ? 0 : restOf(step);
    // A typed quantity above zero wins over the rest, and a checked batch mark overrides both:
    // with 20 typed and a batch of 50, 50 is planned.
    request.plannedQuantity = request.quantityTyped > 0 ? request.quantityTyped : RestToPlan(step, rest);
    if (useBatch)
        request.plannedQuantity = step.batch;

    if (!hookAllows(QStringLiteral("Sched_BeforeCreateActivity"),
                    {step.stepKey, HookNumber(place.start), HookNumber(place.end)}))
        return;  // the menu stays open
    const QStringList reply = send(ScheduleJobArguments(header(), step, request, quantityMode(), breakList()));
    if (replyOk(reply)) {
        PlannerItem planned;
        StepSched& record = planned.record;
        // The server's figures fill the record, not the typed ones: items 3 and 4 are the time and
        // break time, 7 the new item's key, 8 the quantity and 9 the title, which may be empty.
        record.stime = MarkedTextToFloat(item(reply, 3));
        record.breakTime = MarkedTextToFloat(item(reply, 4));
        record.itemKey = item(reply, 7);
        record.state = QStringLiteral("NONSTARTED");
        record.quant0 = MarkedTextToFloat(item(reply, 8));
        record.stepKey = step.stepKey;
        record.comm1 = step.comm;
        record.title = item(reply, 9);
        record.caption = record.title.isEmpty() ? step.comm : record.title;
        record.sdate1 = wholeDays(place.start);
        record.sdate2 = wholeDays(place.end);
        // The selected time itself: a difference of day numbers would lose its last digits.
        record.stime1 = m_cellStart;
        // The end comes from the server's time, so the item may be longer or shorter than the
        // selected cells: start 0.25 with a time of 0.125 ends at 0.375.
        record.stime2 = record.stime1 + record.stime;
        record.useSetup = request.useSetup;
        record.useCleanup = request.useCleanup;
        record.useBatch = useBatch;
        record.group = place.group;
        record.groupKey = group.groupKey;
        record.position = m_clickPosition;
        planned.startTime = record.stime1;
        planned.endTime = record.stime2;
        planned.setupMark = record.useSetup;
        planned.cleanupMark = record.useCleanup;
        m_items.push_back(planned);
        // The cells are used up, so choosing Schedule again does nothing until new cells are
        // selected.
        m_cellPosition = -1;
        refreshStepRow(step.stepKey);
        fireEvent(QStringLiteral("Sched_AfterCreateActivity"),
                  {DateToStr(record.sdate1, AppFormatSettings()), step.stepKey, record.itemKey,
                   numberText(record.quant0), group.positionKey, group.groupKey});
    } else {
        // The cell selection survives a refusal, so the user can open the menu again and retry on
        // the same cells.
        tell(item(reply, 3));
    }
    CloseMenu();
}

// Sends one start, interrupt, restart or close for the clicked item. The position must be staffed
// and the hook must agree before the request goes out; the state in the reply then sets the item's
// colour and picks the after-event.
void TSchedulerFrame::sendStepEvent(int tag)
{
    if (m_clickedItem < 0 || m_clickedItem >= int(m_items.size()))
        return;
    const StepSched record = m_items[size_t(m_clickedItem)].record;
    // A group number out of range gives an empty group, whose flag is not "1", so the staffing
    // count below goes by the record's own group key.
    const ResGroup group = record.group >= 1 && record.group <= int(m_layout.groups.size())
                               ? m_layout.groups[size_t(record.group - 1)]
                               : ResGroup{};
    auto lookup = [this](const QString& statement, const QStringList& values) {
        return lookupValue(statement, values);
    };
    // Only user mode looks up the shift day here; in other modes the shift day and day state
    // already held by the control are used.
    if (m_settings.mode == kModeUser) {
        // The day as the server stored it: a date literal of the session's dialect (a
        // number the program computed, not a text from outside).
        const TZThread* s = session();
        m_shiftDayId = lookup(QStringLiteral("SELECT OV_POS_SHIFT_DAY FROM OV_POS_SHIFT_DAY WHERE (OV_POS=0) AND "
                                             "(OV_POS_SHIFT=0) AND (SDATE1=CDATE('%1'))")
                                  .arg(sql::SqlDateLiteral(s ? s->SqlFlavour : QString(), wholeDays(record.sdate1))),
                              {});
        m_dayState = QStringLiteral("WORKING");
    }
    // A group flagged "1" is counted by its special group key, any other by its resource group.
    const QString count =
        group.plainFlag == u"1"
            ? lookup(QStringLiteral("SELECT COUNT(OV_RESOURCE_POS.OV_RESOURCE) FROM OV_RESOURCE_POS WHERE "
                                    "(OV_POS_SHIFT_DAY=:OV_POS_SHIFT_DAY) AND (OV_POS_RGROUP_SPEC=:SPEC)"),
                     {m_shiftDayId, group.specialGroupKey})
            : lookup(QStringLiteral("SELECT COUNT(OV_RESOURCE_POS.OV_RESOURCE) FROM OV_RESOURCE_POS WHERE "
                                    "(OV_POS_SHIFT_DAY=:OV_POS_SHIFT_DAY) AND (OV_RESOURCE_GROUP=:GROUP)"),
                     {m_shiftDayId, record.groupKey});
    // An empty answer, as when the lookup finds nothing, counts as unstaffed too. This comes
    // before the menu is closed, so the menu stays open behind the message.
    if (count.trimmed() == u"0" || count.trimmed().isEmpty()) {
        tell(TranslateText(session(), QStringLiteral("The Position is Unstaffed!")));
        return;
    }
    const double now = Now ? Now() : 0;
    QString eventTime = TimeToStr(now, AppFormatSettings());
    // The event is dated on the item's planned day, while its time is the current one unless the
    // item is being closed as scheduled.
    m_eventDate = DateToStr(record.sdate1, AppFormatSettings());
    const double quantity = StrToFloatApp(m_menu[sched_menu::Quantity].text, 0);
    CloseMenu();
    // Closing as scheduled reports the planned times: an item planned from 0.25 to 0.5 is started
    // at 06:00 and closed at 12:00, whatever the clock says.
    if (m_closeAsScheduled && tag == sched_menu::Start)
        eventTime = TimeToStr(record.stime1, AppFormatSettings());
    if (m_closeAsScheduled && tag == sched_menu::Close)
        eventTime = TimeToStr(record.stime2, AppFormatSettings());

    StepEventRequest event;
    // The step list knows how the item's step is planned: by quantity or by time.
    StepFigures step;
    // The step's figures count only if the list's current step is the item's own; with another
    // step or none, the event is treated as not based on quantity.
    event.quantityBased = currentStep(step) && step.stepKey == record.stepKey && !step.TimeBased();
    event.eventName = StepEventName(tag);
    // An ordinary close is named by comparing the typed quantity with what is still open: 100
    // planned and 60 made leaves 40. Closing as scheduled skips this and keeps the entry's own
    // event name.
    if (tag == sched_menu::Close && !m_closeAsScheduled)
        event.eventName = CloseEventName(event.quantityBased, quantity, record.quant0 - record.quant1);
    if (!hookAllows(QStringLiteral("Sched_BeforeEventActivity"), {record.itemKey, event.eventName}))
        return;
    event.eventDateText = m_eventDate;
    event.eventTimeText = eventTime;
    event.shiftDayId = m_shiftDayId;
    event.dayState = m_dayState;
    event.itemKey = record.itemKey;
    event.groupKey = record.groupKey;
    event.specialGroupKey = group.specialGroupKey;
    event.shownText = record.ShownText();
    event.stepKey = record.stepKey;
    // A finish counts what the item's parts made before it with what is typed now.
    event.finishedQuantity =
        event.eventName == u"finish_step" && event.quantityBased ? record.quant1 + quantity : quantity;
    const QStringList reply = send(StepEventArguments(header(), event));
    if (!replyOk(reply))
        return;  // the server reports its own error
    // Searched by key because the index of the click may no longer fit after the hook and the
    // request; an item that has gone needs no update.
    const int at = ItemIndexOfKey(record.itemKey);
    if (at < 0)
        return;
    PlannerItem& planned = m_items[size_t(at)];
    const QString state = item(reply, 3);
    planned.record.state = state;
    // A state without a colour of its own leaves the item's present colour.
    if (const std::optional<QColor> colour = StateColour(state))
        planned.colour = *colour;
    repaintView();
    if (event.eventName.startsWith(QLatin1String("finish")))
        refreshStepRow(record.stepKey);
    // Adding to quant1 lowers what the next close compares with: 60 made plus 15 typed gives 75,
    // leaving 25 of 100. No after-event fires for such a part.
    if (event.eventName == u"finish_start_step") {
        // The part is made; the item goes on working for the rest.
        planned.record.quant1 += quantity;
        return;
    }
    // The state the server returned picks the event, not the entry clicked; the event name is
    // looked at only when no state matches.
    if (state == u"WORKING") {
        fireEvent(QStringLiteral("Sched_AfterStartActivity"), {record.itemKey});
    } else if (state.startsWith(QLatin1String("ON_INTERRUPT"))) {
        fireEvent(QStringLiteral("Sched_AfterInterruptActivity"),
                  {lookup(QStringLiteral("SELECT OV_STEP_LOG FROM OV_STEP_LOG WHERE (OPEN_TIME='1') AND "
                                         "(OV_STEP_SCHED=:OV_STEP_SCHED)"),
                          {record.itemKey})});
    } else if (state == u"FINISHED") {
        fireEvent(QStringLiteral("Sched_AfterFinishActivity"),
                  {record.stepKey, record.itemKey, numberText(quantity), m_eventDate});
    } else if (event.eventName == u"restart_step") {
        fireEvent(QStringLiteral("Sched_AfterRestartActivity"), {record.itemKey});
    }
}

// Runs a start and a close in one go. The flag makes sendStepEvent use the planned times, and must
// be cleared afterwards or later single events would be reported with planned times too.
void TSchedulerFrame::closeAsScheduled()
{
    m_closeAsScheduled = true;
    sendStepEvent(sched_menu::Start);
    sendStepEvent(sched_menu::Close);
    m_closeAsScheduled = false;
}

void TSchedulerFrame::openSheet(int entry)
{
    // Goes by the selection rather than the clicked item; with several selected, the last one in
    // the list is used, and with none nothing opens.
    int index = -1;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].selected)
            index = int(i);
    if (index < 0)
        return;
    const StepSched& record = m_items[size_t(index)].record;
    using namespace sched_menu;
    QStringList arguments;
    switch (entry) {
    case ProcessHistory:
        arguments = {ScriptLiteral("ptBrowse"), ScriptLiteral("OV_STEP_LOG_B1.FM"), ScriptLiteral("QRY.DATA"),
                     ScriptLiteral("FROM_ACT_EXEC"), ScriptLiteral(record.itemKey)};
        break;
    case StaffingHistory:
        arguments = {ScriptLiteral("ptBrowse"), ScriptLiteral("OV_RESOURCE_LOG_B1.FM"), ScriptLiteral("QRY.DATA"),
                     ScriptLiteral("FROM_ACT_EXEC"), ScriptLiteral(record.itemKey)};
        break;
    case ProductionSheet:
        // The edit forms take the record as key=field, so item key 42 is passed as
        // "42=OV_STEP_SCHED".
        arguments = {ScriptLiteral("ptEdit"), ScriptLiteral("OV_STEP_SCHED_E.FM"), ScriptLiteral("WORK.OV_STEP_SCHED"),
                     QStringLiteral("1"), ScriptLiteral(record.itemKey + QStringLiteral("=OV_STEP_SCHED"))};
        break;
    case PerformanceSheet: {
        // The performance record has its own key, which is looked up by the item's key before the
        // form can be opened on it.
        const QString key = lookupValue(
            QStringLiteral("SELECT OV_STEP_SCHED_PERF FROM OV_STEP_SCHED_PERF WHERE (OV_STEP_SCHED=:OV_STEP_SCHED)"),
            {record.itemKey});
        arguments = {ScriptLiteral("ptEdit"), ScriptLiteral("OV_STEP_SCHED_PERF_E.FM"),
                     ScriptLiteral("WORK.OV_STEP_SCHED_PERF"), QStringLiteral("1"),
                     ScriptLiteral(key + QStringLiteral("=OV_STEP_SCHED_PERF"))};
        break;
    }
    case CostSheet: {
        // The server costs the item first, so the sheet shows its cost rows as of now.
        const QString costDate = DateToStr(record.sdate1, AppFormatSettings());
        // If a Send function is set, the costing request goes through it and the session is not
        // used; with neither, the sheet opens without a new costing.
        if (Send)
            Send(sched::ABCSchedCalculationMessage(QString(), record.itemKey, record.stepKey, costDate));
        else if (TZThread* s = session())
            sched::RequestABCSchedCalculation(*s, record.itemKey, record.stepKey, costDate);
        arguments = {ScriptLiteral("ptBrowse"),   ScriptLiteral("OV_COST_B1.FM"), ScriptLiteral("QRY.DATA"),
                     ScriptLiteral("SCHED_MODE"), ScriptLiteral(record.itemKey),  ScriptLiteral(record.ShownText())};
        break;
    }
    default: return;
    }
    // The keys and texts were quoted by ScriptLiteral when the list was built, so joining them
    // with commas gives a complete script call; only the plain 1 stands unquoted.
    const QString command = QStringLiteral("call OpenFormTop(") + arguments.join(u',') + u')';
    if (RunCommand) {
        RunCommand(command);
        return;
    }
    // Without a RunCommand function the command needs the owning form and its runtime; if either
    // is absent, nothing opens.
    if (TDForm* form = ownerForm(); form && form->Runtime())
        form->Runtime()->Engine().RunCommandText(command, form, session());
}

}  // namespace zentra
