/*
 * Holds the model behind the planner control on a form: it takes the configuration, fetches the
 * schedule from the server agent and turns the reply into coloured items, while a separate peer
 * draws them. SetScheduler applies the options, builds the control once and then loads.
 * RefreshView is the shared route for a new date, zoom step or day range; it replaces the layout,
 * the items and the cell selection together. The step list belongs to a data group on the owner
 * form, so the step methods look that group up on each call and work on its current row. Session,
 * form and group may each be missing, and the methods then return empty results or do nothing.
 */
#include "scheduling/view/scheduler_frame.h"
#include "scheduling/view/scheduler_reply.h"
#include "scheduling/view/step_status.h"

#include "scheduling/activity_states.h"
#include "scheduling/scheduler_client.h"

#include "builtins/forms/form_access.h"
#include "controls/dlist.h"
#include "core/command_text.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "forms/data_list_port.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/form_runtime.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/db/dataset.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "platform/format/marked_number.h"
#include "platform/format/number_text.h"
#include "platform/ui/menus.h"
#include "script/engine.h"
#include "storage/query/zquery.h"

#include <QDateTime>

#include <cmath>

namespace zentra {

// The widget that shows the frame (scheduler_widget.cpp).
std::unique_ptr<TControlPeer> SchedulerPeer(TControl* control, QWidget* parent);

using namespace sched;
using namespace sched::reply;

namespace {

// One row of the item menu as BuildControl reads it; a null `shown` means the `created` text
// becomes the caption untranslated.
struct MenuDefinition {
    const char* created;
    const char* shown;  // translated when shown; null: as created
    SchedulerMenuEntry::Kind kind;
};
// The position in this table is the entry's number in sched_menu, so a new row needs its constant
// at the same place and a higher Count. "Start", for instance, is row 18 and sched_menu::Start is
// 18.
const MenuDefinition kMenu[sched_menu::Count] = {
    {"job_status", nullptr, SchedulerMenuEntry::Plain},
    {"history_process", "Process Histrory", SchedulerMenuEntry::Plain},
    {"history_staff", "Staffing History", SchedulerMenuEntry::Plain},
    {"production_sheet", "Production Sheet", SchedulerMenuEntry::Plain},
    {"performance_sheet", "Performance Sheet", SchedulerMenuEntry::Plain},
    {"cost_sheet", "Cost Sheet", SchedulerMenuEntry::Plain},
    {"view_appl_form", "View Application Forms", SchedulerMenuEntry::Plain},
    {"Include Setup Time", "Include Setup Time", SchedulerMenuEntry::Check},
    {"Include Cleanup Time", "Include Cleanup Time", SchedulerMenuEntry::Check},
    {"use_batch", "Batch Quantity", SchedulerMenuEntry::Check},
    {"Schedule Mins", nullptr, SchedulerMenuEntry::Edit},
    {"Schedule Quant", nullptr, SchedulerMenuEntry::Edit},
    {"Subtask Name", nullptr, SchedulerMenuEntry::Edit},
    {"Merge Jobs", "Merge Jobs", SchedulerMenuEntry::Plain},
    {"Split Jobs", "Split Job", SchedulerMenuEntry::Plain},
    {"Delete Job", "Delete Job", SchedulerMenuEntry::Plain},
    {"Schedule", "Schedule", SchedulerMenuEntry::Plain},
    {"Schedule Rest", nullptr, SchedulerMenuEntry::Plain},
    {"Start", "Start", SchedulerMenuEntry::Plain},
    {"Start Startup", "Start Startup", SchedulerMenuEntry::Plain},
    {"Start Cleanup", "Start Cleanup", SchedulerMenuEntry::Plain},
    {"Start Break", "Break Start", SchedulerMenuEntry::Plain},
    {"Close", "Close", SchedulerMenuEntry::Plain},
    {"Interrupt", "Interrupt", SchedulerMenuEntry::Plain},
    {"Restart", "Restart", SchedulerMenuEntry::Plain},
    {"Close As Scheduled", "Close As Scheduled", SchedulerMenuEntry::Plain},
    {"Exit", "Exit", SchedulerMenuEntry::Plain},
};

// These untranslated captions are also the keys that ContextEntryClicked compares with, so a
// changed text must change there too. The first one doubles as the mark by which addContextEntries
// sees that the menu is already filled.
const char* const kContextEntries[] = {"Set Status",   "View Related Activities", "View All Activities",
                                       "Show History", "Show Working Week",       "Show Week",
                                       "Show Month"};

}  // namespace

const TClassInfo* TSchedulerFrame::StaticClassInfo()
{
    // A function-local static, so the class is defined once, on first use, and later calls return
    // the same pointer.
    static const TClassInfo* info = DefineClass<TSchedulerFrame, TWinControl>(
        "TSchedulerFrame", [](PropBuilder<TSchedulerFrame>& b) { b.Peer(SchedulerPeer); });
    return info;
}

TSchedulerFrame::TSchedulerFrame(TComponent* owner) : TWinControl(owner)
{
    SetBounds(0, 0, 1069, 495);
    // Stays hidden until BuildControl has filled the menu and the settings and calls Show.
    SetVisible(false);
    Now = [] { return daynum::fromDateTime(QDateTime::currentDateTime()); };
}

TSchedulerFrame::~TSchedulerFrame()
{
    // The peer goes first, while the items, menu and layout it shows still exist; the base class
    // destructor would run only after these members are gone.
    DestroyPeerTree();
}

const ElementRecord& TSchedulerFrame::Record() const
{
    static const ElementRecord record(record_schema::Scheduler(), PlaceTags());
    return record;
}

const ElementInspector& TSchedulerFrame::Inspector() const
{
    static const ElementInspector inspector{PlaceRows(record_schema::Scheduler(), [](TControl& c) {
        // A placed control is built at once, so the designer shows what users will.
        if (auto* frame = dynamic_cast<TSchedulerFrame*>(&c))
            frame->BuildControl();
    })};
    return inspector;
}

void TSchedulerFrame::BeforeLoad()
{
    SetName(QStringLiteral("_SCHEDULER"));
}

void TSchedulerFrame::SetDesigning(bool on)
{
    TDesignable::SetDesigning(on);
    SetEnabled(on);
}

TDForm* TSchedulerFrame::ownerForm() const
{
    return dynamic_cast<TDForm*>(Owner());
}

TZThread* TSchedulerFrame::session() const
{
    TDForm* form = ownerForm();
    return form ? form->Session() : nullptr;
}

// Without a session the header is empty, and a request can still be put together for a Send that
// is supplied from outside.
RequestHeader TSchedulerFrame::header() const
{
    TZThread* s = session();
    return s ? RequestHeader{s->SessionKey, s->UserName} : RequestHeader{};
}

// --- Configuration ---

QString TSchedulerFrame::lookupValue(const QString& statement, const QStringList& values) const
{
    // A supplied Lookup replaces the database wholly, so nothing below runs and no session is
    // needed.
    if (Lookup)
        return Lookup(statement, values);
    TZThread* s = session();
    if (!s)
        return {};
    try {
        TZQuery query(s);
        query.UseClientMode();
        query.Silent = true;
        query.SQL = QStringList{statement};
        query.ParamValues = values;
        query.Activate(true);
        // A failed statement can show up as a query that did not open as well as an exception;
        // both give the same "<error>" text.
        if (!query.IsOpen())
            return QStringLiteral("<error>");
        query.first();
        if (query.eof() || query.fieldCount() == 0)
            return {};
        db::Field& f = query.field(0);
        return f.isNull() ? QString() : f.asString();
    } catch (const std::exception& e) {
        LogError(e);
        return QStringLiteral("<error>");
    }
}

void TSchedulerFrame::SetScheduler(const QString& options)
{
    // The options come first because BuildControl takes the title, the user name and the day count
    // text from the settings.
    ApplySchedulerOptions(m_settings, options, [this](const QString& statement, const QStringList& values) {
        return lookupValue(statement, values);
    });
    if (!m_built)
        BuildControl();
    // The planner shows what its options name as soon as the form opens, not only after
    // the user presses Refresh (a control without a position or user loads nothing).
    RefreshView();
    // RefreshView returns without painting when there is no date or neither a position nor a user
    // group, so changed options would otherwise not show.
    repaintView();
}

// Sets the menu entries, display unit and start date back to their defaults on each call. Only the
// hook into the owner form's menu is guarded by m_built, since hooking twice would wrap the popup
// handler around itself.
void TSchedulerFrame::BuildControl()
{
    TZThread* s = session();
    for (int i = 0; i < sched_menu::Count; ++i) {
        SchedulerMenuEntry& e = m_menu[size_t(i)];
        e.kind = kMenu[i].kind;
        e.caption = kMenu[i].shown ? TranslateText(s, QString::fromLatin1(kMenu[i].shown))
                                   : QString::fromLatin1(kMenu[i].created);
        // Start to Restart (18 to 24) carry their own number as tag; the others get 0.
        // ScheduleRest, number 17, lies just outside the range and so has tag 0.
        e.tag = i >= sched_menu::Start && i <= sched_menu::Restart ? i : 0;
        e.visible = false;
        e.checked = false;
    }
    // The owner form's context menu gains the planner's entries. The form builds its own
    // menu after its start has run (and empties it then), so the entries are added as the
    // menu opens, whenever they are missing.
    if (TDForm* form = ownerForm(); form && !m_built) {
        // A menu the form already has is extended; otherwise a new one is made with the form as
        // its owner.
        TPopupMenu* menu = form->PopupMenu();
        if (!menu) {
            menu = new TPopupMenu(form);
            form->SetPopupMenu(menu);
        }
        menu->OnPopup = [this, menu, before = menu->OnPopup](TObject* sender) {
            // The earlier handler must run first: it may empty and refill the menu, which would
            // drop entries added before it.
            if (before)
                before(sender);
            addContextEntries(*menu);
        };
        addContextEntries(*menu);
    }
    m_settings.daysText = m_settings.daysText.isEmpty() ? QStringLiteral("7") : m_settings.daysText;
    m_unit = kFirstDisplayUnit;
    // This week's Monday (a Sunday gives the next day); setting it loads nothing.
    const QDate today = QDate::currentDate();
    // Qt counts Monday as 1 and Sunday as 7. A Wednesday gives 1 - 3 = -2 days, a Monday gives 0
    // and a Sunday moves one day forward. The field is set directly, since SetPickedDate would
    // load on a control that is already built.
    m_pickedDate = daynum::fromDate(today.addDays(today.dayOfWeek() == 7 ? 1 : 1 - today.dayOfWeek()));
    SetCaption(m_settings.title.isEmpty() ? m_settings.userName : m_settings.title);
    m_built = true;
    Show();
    repaintView();
}

void TSchedulerFrame::addContextEntries(TPopupMenu& menu)
{
    TZThread* s = session();
    TMenuItem* root = menu.Items();
    // The seven entries are added together, so finding the first proves the rest were added too.
    // The search uses the translated caption because that is what the entries carry.
    if (root->Find(TranslateText(s, QString::fromLatin1(kContextEntries[0]))))
        return;
    for (const char* caption : kContextEntries) {
        auto* entry = new TMenuItem(&menu);
        entry->SetCaption(TranslateText(s, QString::fromLatin1(caption)));
        // The handler keeps the untranslated caption, so the choice made in ContextEntryClicked
        // does not depend on the user's language.
        const QString name = QString::fromLatin1(caption);
        entry->OnClick = [this, name](TObject*) { ContextEntryClicked(name); };
        root->Add(entry);
    }
}

// Compares after wholeDays, so a value that comes down to the day already picked causes no second
// load. Before the build the date is just stored.
void TSchedulerFrame::SetPickedDate(double date)
{
    const double day = wholeDays(date);
    if (day == m_pickedDate)
        return;
    m_pickedDate = day;
    if (m_built)
        RefreshView();
}

// Changes the text alone. The day count, and with it the row numbering of PositionOf, follows at
// the next RefreshView, so the rows on screen keep matching the loaded layout until then.
void TSchedulerFrame::SetDaysText(const QString& text)
{
    m_settings.daysText = text;
    repaintView();
}

// At the end of the range ZoomedIn returns no unit; the present one then stays and nothing is
// loaded. A real step loads again because the slots per hour are part of what the reply is read
// with.
bool TSchedulerFrame::ZoomIn()
{
    const std::optional<int> unit = ZoomedIn(m_unit);
    if (!unit)
        return false;
    m_unit = *unit;
    RefreshView();
    return true;
}

bool TSchedulerFrame::ZoomOut()
{
    const std::optional<int> unit = ZoomedOut(m_unit);
    if (!unit)
        return false;
    m_unit = *unit;
    RefreshView();
    return true;
}

// Fitting affects the drawing alone, so a repaint is enough and the schedule is not requested
// again.
void TSchedulerFrame::ToggleFit()
{
    m_fit = !m_fit;
    repaintView();
}

void TSchedulerFrame::repaintView()
{
    Changed(TPeerChange::Items);
}

// --- Loading ---

QStringList TSchedulerFrame::send(const QStringList& arguments)
{
    // A supplied Send must keep the same shape as the real reply: item 0 is a placeholder, the
    // data begins at item 1, and an empty list stands for no reply.
    if (Send)
        return Send(arguments);
    TZThread* s = session();
    if (!s)
        return {};
    try {
        // The scheduler's client answers from item 2 on; a schedule's load gets its own
        // long time-out there.
        return QStringList{QString()} + SendSchedulerEvent(*s, arguments);
    } catch (const std::exception& e) {
        LogError(e);
        return {};
    }
}

// Loads in a fixed order: day count, script event, request, clearing, reading, items. When it
// returns early for lack of a date or key, the items shown before remain, but the day count has
// already been taken from the text.
void TSchedulerFrame::RefreshView()
{
    m_settings.dayCount = DayCountOfText(m_settings.daysText);
    // A key of "0" counts as none. One usable key is enough: position "0" with user group "12"
    // loads, while "0" with an empty group does not.
    auto empty = [](const QString& key) { return key.isEmpty() || key == u"0"; };
    if (m_pickedDate == 0 || (empty(m_settings.positionId) && empty(m_settings.userGroupId)))
        return;
    const QString pickedText = DateToStr(m_pickedDate, AppFormatSettings());
    // The script hears of the range before the request goes out. As zooming and new options also
    // pass through here, the event does not prove that the date itself changed.
    fireEvent(QStringLiteral("Sched_DateChanged"), {pickedText});

    BusyCursorScope busy;
    const QStringList reply =
        send(LoadArguments(header(), m_settings.mode, pickedText, m_settings.dayCount, m_settings.title,
                           m_settings.userGroupId, m_settings.specialGroupId, m_settings.userResourceId));
    ReadContext context;
    context.mode = m_settings.mode;
    context.pickedDate = m_pickedDate;
    context.dayCount = m_settings.dayCount;
    context.slotsPerHour = SlotsPerHour();
    context.userName = m_settings.userName;
    context.userGroupId = m_settings.userGroupId;
    context.previousPositionCount = m_layout.positionCount;
    // The selected cell row and the open menu refer to the old items, so they are dropped before
    // the new layout replaces what they point to.
    m_items.clear();
    m_cellPosition = -1;
    CloseMenu();
    try {
        ScheduleLayout layout = ReadSchedule(reply, 1, context);
        // The calendar's reply has no shift block: the breaks of the last schedule stay.
        if (!layout.hasShifts)
            layout.shifts = m_layout.shifts;
        // Assigned only after the reader has succeeded and the old breaks are carried over, so a
        // half-read reply never becomes the layout.
        m_layout = std::move(layout);
    } catch (const Exception& e) {
        // The items were cleared above, so an empty layout keeps the two in step. The user is told
        // the reader's reason and the event log gets it as well.
        m_layout = ScheduleLayout();
        LogError(e);
        tell(e.message());
        repaintView();
        return;
    }
    // Items are added in the order of the layout's records, so after a load both lists share the
    // same index. Each item holds its own copy of the record.
    for (const StepSched& record : m_layout.items) {
        PlannerItem planned;
        planned.record = record;
        planned.startTime = record.stime1;
        planned.endTime = record.stime2;
        // A state without a colour of its own falls back to the colour of a new item.
        planned.colour = StateColour(record.state).value_or(NewItemColour());
        planned.setupMark = record.useSetup;
        planned.cleanupMark = record.useCleanup;
        m_items.push_back(std::move(planned));
    }
    repaintView();
}

// Returns the first match, or -1 when no item has the key; the index is good only until the next
// load rebuilds the list.
int TSchedulerFrame::ItemIndexOfKey(const QString& itemKey) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].record.itemKey == itemKey)
            return int(i);
    return -1;
}

QString TSchedulerFrame::HeaderTitle(int cell) const
{
    return RotatedHeaderTitle(m_layout, cell, m_settings.dayCount);
}

QString TSchedulerFrame::breakList() const
{
    return BreakListText(m_layout.shifts);
}

// --- The step list ---

TDataPanel* TSchedulerFrame::stepGroup() const
{
    // Finds the group by trying the configured name as a data panel, then as a display panel that
    // holds a group, then among the form's groups. Null means no form, no name or no match, and
    // callers must expect it.
    TDForm* form = ownerForm();
    if (!form || m_settings.dataGroup.isEmpty())
        return nullptr;
    // Both casts accept a null component, so a name that is not found simply falls through to the
    // search by group name.
    TComponent* named = ComponentAt(m_settings.dataGroup);
    TDataPanel* group = dynamic_cast<TDataPanel*>(named);
    if (auto* panel = dynamic_cast<TDPanel*>(named); panel && !group)
        group = panel->Group;
    // A script may also name the group as the form knows it.
    if (!group)
        group = GroupNamed(*form, m_settings.dataGroup);
    // Steps are rows of OV_STEP whatever query lists them: the list finds a step's row by
    // that key, also where the query's table is none the dictionary knows.
    if (group && group->UniqueField.isEmpty())
        group->UniqueField = QStringLiteral("OV_STEP");
    return group;
}

// Reads the figures of the row the step list stands on. It returns false without an open list, a
// current row or a step key; the caller must not use the figures then.
bool TSchedulerFrame::currentStep(StepFigures& step) const
{
    TDataPanel* group = stepGroup();
    db::Dataset* rows = group ? group->MainRows() : nullptr;
    if (!rows || !rows->isActive() || rows->eof() || rows->recNo() == 0)
        return false;
    // A column that the form's query does not list reads as empty text, or 0 for a number, so only
    // OV_STEP is required.
    auto text = [&](const char* name) {
        db::Field* f = rows->findField(QString::fromLatin1(name));
        return f && !f->isNull() ? f->asString() : QString();
    };
    auto number = [&](const char* name) {
        db::Field* f = rows->findField(QString::fromLatin1(name));
        return f && !f->isNull() ? f->asFloat() : 0.0;
    };
    step.stepKey = text("OV_STEP");
    if (step.stepKey.isEmpty())
        return false;
    step.comm = text("COMM");
    step.analysisFlag = text("ANALYSIS_FLAG");
    step.processKey = text("OV_PROCESS");
    step.quant0 = number("QUANT0");
    step.quantSched = number("QUANT_SCHED");
    step.setupMin = number("SETUP_MIN");
    step.cleanupMin = number("CLEANUP_MIN");
    step.rateHr = number("RATE_HR");
    step.batch = number("BATCH");
    return true;
}

// Brings the step list to the step of a planner item and returns its figures. It looks through the
// listed rows first and narrows the list to this one step only when that fails, so a step that is
// already listed keeps its neighbours on screen.
std::optional<StepFigures> TSchedulerFrame::locateStep(const StepSched& record)
{
    TDataPanel* group = stepGroup();
    db::Dataset* rows = group ? group->MainRows() : nullptr;
    if (!rows || !rows->isActive())
        return std::nullopt;
    bool found = rows->locate(QStringLiteral("OV_STEP"), {record.stepKey});
    TDForm* form = ownerForm();
    // The key is written straight into the filter text, hence the integer test. A key of " 512 "
    // becomes "OV_STEP = 512"; a key that is not a number is never put into the condition.
    if (TDList* list = !found && isInteger(record.stepKey) && form ? FirstDataList(*form) : nullptr) {
        // The list shows the one step until the planner's background is clicked.
        list->ApplyColumnFilters(QStringLiteral("OV_STEP = ") + record.stepKey.trimmed(), list_move::First);
        m_listFiltered = true;
        // The dataset is asked for again because applying the filter may have replaced it, and the
        // old pointer could then be stale.
        rows = group->MainRows();
        found = rows && rows->locate(QStringLiteral("OV_STEP"), {record.stepKey});
    }
    if (!found)
        return std::nullopt;
    // The list shows the step's row as its current one.
    if (auto* panel = dynamic_cast<TDPanel*>(group->View()))
        if (TDataListPort* list = FindGroupList(*panel))
            list->ShowSavedRecord(record.stepKey, false);
    // currentStep reads whichever row is current, so this must come after the locate above.
    StepFigures step;
    if (!currentStep(step))
        return std::nullopt;
    return step;
}

// Works only on a group fed by an open TZQuery. Closing and activating runs the query again and
// loses the row, so the step is located afresh and shown in the list. If the query cannot be
// opened again, the reason is logged and the list stays closed.
void TSchedulerFrame::refreshStepRow(const QString& stepKey)
{
    TDataPanel* group = stepGroup();
    auto* query = group ? dynamic_cast<TZQuery*>(group->MainRows()) : nullptr;
    if (!query || !query->IsOpen())
        return;
    query->Close();
    query->Activate(true);
    if (!query->IsOpen()) {
        LogTrace(QStringLiteral("the step list could not be read again: %1").arg(query->LastError));
        return;
    }
    query->locate(QStringLiteral("OV_STEP"), {stepKey});
    if (auto* panel = dynamic_cast<TDPanel*>(group->View()))
        if (TDataListPort* list = FindGroupList(*panel))
            list->ShowSavedRecord(stepKey, false);
}

// Adds up what is still open over the step's scheduled items. Rows with QUANT0/QUANT1 of 100/40
// and 50/50 give 60 + 0 = 60. A step with no rows has a NULL sum, which lookupValue returns as
// empty text.
double TSchedulerFrame::restOf(const StepFigures& step) const
{
    const QString text = lookupValue(
        QStringLiteral("SELECT SUM(QUANT0-QUANT1) FROM OV_STEP_SCHED WHERE (OV_STEP=:OV_STEP)"), {step.stepKey});
    return StrToFloatApp(text, 0);
}

// --- Hooks and events ---

void TSchedulerFrame::tell(const QString& text) const
{
    if (ShowMessage)
        ShowMessage(text);
    else
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), text);
}

// Lets the form's script veto an action. No form, no such hook or a hook that throws all count as
// consent; only a result that HookAllows refuses stops the action, so a faulty script cannot block
// the planner.
bool TSchedulerFrame::hookAllows(const QString& hook, const QStringList& arguments)
{
    TDForm* form = ownerForm();
    if (!form || !form->Runtime() || !form->HasFormEvent(hook))
        return true;
    QString result;
    int typeCode = 0;
    try {
        form->Runtime()->Engine().EvaluateExpression(form->Code(), HookExpression(hook, arguments), false, result,
                                                     session(), form, typeCode);
    } catch (const std::exception& e) {
        LogError(e);
        return true;
    }
    return HookAllows(result);
}

void TSchedulerFrame::fireEvent(const QString& name, const QStringList& arguments)
{
    TDForm* form = ownerForm();
    if (!form)
        return;
    // Arguments are numbered from 0 and their count is passed along. The caller gets nothing back,
    // so an event can inform the script but not refuse; hookAllows is for that.
    Arguments args;
    for (int i = 0; i < arguments.size(); ++i)
        args[i] = arguments[i];
    form->FireFormEvent(name, int(arguments.size()), args);
}

// --- Painting and the owner's context entries ---

void TSchedulerFrame::ShowRelatedItems(const QString& stepKey)
{
    // Only the colours change, for every loaded item; they last until ShowAllItems or the next
    // load sets them again.
    for (PlannerItem& p : m_items)
        p.colour = ColourOfBgr(RelatedItemColour(p.record.stepKey, stepKey));
    repaintView();
}

void TSchedulerFrame::ShowAllItems()
{
    // A state without a caption colour leaves the item's colour as it stands.
    for (PlannerItem& p : m_items)
        if (const std::optional<std::uint32_t> colour = StateCaptionColour(p.record.state))
            p.colour = ColourOfBgr(*colour);
    repaintView();
}

// Acts on the current row of the step list, not on a planner item. Entries that need a step do
// nothing when there is none, while the day ranges and the reset of colours work without one.
void TSchedulerFrame::ContextEntryClicked(const QString& caption)
{
    StepFigures step;
    const bool hasStep = currentStep(step);
    if (caption == u"Set Status") {
        if (TZThread* s = session(); hasStep && s) {
            OpenStepStatusForm(*s, step.stepKey);
            // The status is changed outside the list's query, so its rows are read again to show
            // it.
            refreshStepRow(step.stepKey);
        }
    } else if (caption == u"View Related Activities") {
        if (hasStep)
            ShowRelatedItems(step.stepKey);
        CloseMenu();
    } else if (caption == u"View All Activities") {
        ShowAllItems();
        CloseMenu();
    } else if (caption == u"Show History") {
        // The process key goes into the command as a bare number, its last argument, so anything
        // but an integer is refused here.
        if (hasStep && isInteger(step.processKey)) {
            const QString command = QStringLiteral("call OpenFormTop(") + ScriptLiteral("ptBrowse") + u','
                                    + ScriptLiteral("OV_PROOD.FM") + u',' + ScriptLiteral("QRY.DATA") + u','
                                    + step.processKey.trimmed() + u')';
            // A supplied RunCommand takes precedence; otherwise the form's own engine runs the
            // text, and without a runtime nothing happens.
            if (RunCommand)
                RunCommand(command);
            else if (TDForm* form = ownerForm(); form && form->Runtime())
                form->Runtime()->Engine().RunCommandText(command, form, session());
        }
    } else if (caption == u"Show Working Week" || caption == u"Show Week" || caption == u"Show Month") {
        // The month is a fixed 31 days, whatever the calendar month. The picked date is not moved,
        // so five days run from Monday to Friday only when a Monday is picked.
        const int days = caption == u"Show Working Week" ? 5 : caption == u"Show Week" ? 7 : 31;
        // The text must change too: RefreshView works out the day count from it and would
        // overwrite a count set alone.
        m_settings.daysText = QString::number(days);
        m_settings.dayCount = days;
        RefreshView();
    }
}

}  // namespace zentra
