/*
 * Builds the slide-out panels at the edges of a record form and decides what each does when it
 * opens. AddRecordToolPanels picks panels by the form's task, the first data group and the
 * session's rights, and AddToolPanel hangs each on the strip of its edge. A click on a strip leads
 * through SlideOut and its callback to ToolPanelSlideOut, which hands the record to content held
 * in the panel or runs a script command. The translated caption is what ties a panel to its open
 * width and its command, so both lookups translate their words before comparing.
 */
#include "forms/tool_panel.h"

#include "core/command_text.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/form_runtime.h"
#include "platform/base/log_sink.h"
#include "script/engine.h"
#include "storage/schema/schema_model.h"

namespace zentra {

namespace {

// The panels that only act when they slide out, by caption word.
const QStringList& ActionPanelWords()
{
    // AddToolPanel gives a panel whose caption matches one of these words an open width of 1. A
    // word listed in SlideOutCommands but not here would still run its command, yet open at the
    // full 350.
    static const QStringList words{"Records", "User Log",   "Rec Log",   "Dashboard",
                                   "Mail",    "Categories", "Relations", "Processes"};
    return words;
}

// What a slide-out opens, by caption word and the record's group ("" any group): the
// built-in and the arguments before the record's own.
struct SlideOutCommand {
    const char* word;
    const char* group;
    const char* builtin;
    QStringList fixed;
    // The record's values that follow: k key, n group name, t first table, f its key field.
    const char* tail;
};

// ToolPanelCommand searches this table from the top and takes the first row whose word and group
// both fit. A row with an empty group therefore has to stand after rows of the same word that name
// a group.
const std::vector<SlideOutCommand>& SlideOutCommands()
{
    // The fixed values and then the tail letters give the argument order of the call. For "Rec
    // Log" that is four fixed values, then the key, then the group name, because its tail is "kn".
    static const std::vector<SlideOutCommand> table = {
        {"Records", "OV_EVENT", "OpenFormTop", {"ptBrowse", "OV_EVENT_ACCREC_B.FM", "QRY.DATA"}, "k"},
        {"Records", "OV_BUSINESS", "OpenFormTop", {"ptBrowse", "OV_BUSINESS_ACCREC_B.FM", "QRY.DATA"}, "k"},
        {"Records", "OV_GOOD", "OpenFormTop", {"ptBrowse", "OV_GOOD_ACCREC_B.FM", "QRY.DATA"}, "k"},
        {"Records", "OV_SECUR", "OpenFormTop", {"ptBrowse", "OV_SECUR_ACCREC_B.FM", "QRY.DATA"}, "k"},
        {"Records", "OV_ACCOUNT", "OpenFormTop", {"ptBrowse", "OV_ACCOUNT_ACCREC_B.FM", "QRY.DATA"}, "k"},
        {"Mail", "OV_CONTACT", "OpenFormTop", {"ptBrowse", "OV_CONTACT_MAIL_B.FM", "QRY.DATA", "CONTACT_MODE"}, "k"},
        {"Mail", "OV_BUSINESS", "OpenFormTop", {"ptBrowse", "OV_BUSINESS_MAIL_B.FM", "QRY.DATA", "BUSINESS_MODE"}, "k"},
        {"Categories", "", "OpenFormTop", {"ptBrowse", "OV_CATEGORY_ENT_B.FM", "QRY.DATA"}, "tk"},
        {"User Log", "", "OpenFormTop", {"ptBrowse", "OV_DATAUPDATELOG_B.FM", "QRY.DATA", "USER_MODE"}, "k"},
        {"Rec Log", "", "OpenFormTop", {"ptBrowse", "OV_DATAUPDATELOG_B.FM", "QRY.DATA", "REC_MODE"}, "kn"},
        {"Relations", "", "OpenFormTop", {"ptBrowse", "OV_RELATED_RECORD_B.FM", "QRY.DATA"}, "nkf"},
        {"Processes", "", "OpenFormTop", {"ptBrowse", "OV_ENTITY_PROCESSES_B.FM", "QRY.DATA"}, "tk"},
        {"Dashboard", "", "OpenMetrics", {"", "ENTITY_MODE", "NORMAL", "BLACK"}, "tk"},
    };
    return table;
}

bool OneOf(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

// The "Notes" panel holds the form's notes frame, or a new one.
void addNotesPanel(TDForm& form, const TDataPanel& group)
{
    TToolPanel* panel = form.AddToolPanel(1, form.Translate(QStringLiteral("Notes")), 2);
    // The form's own notes frame moves into the panel; without one a new frame does, made
    // as a form file's notes element is (the layer of the form elements adds that kind).
    auto* notes = dynamic_cast<TControl*>(form.FindComponent(u"_NOTES"));
    // The runtime is asked only when the form has no frame of its own. Without a runtime or a
    // registered notes kind the panel is still added, but stays empty.
    if (!notes && form.Runtime())
        if (const FormElementKinds::Entry* frame = form.Runtime()->Elements.Find(form_kind::Notes))
            notes = frame->create(&form);
    if (notes) {
        notes->SetParent(panel);
        notes->SetAlign(alClient);
    }
    // This content gets the record once, here, while the panel is built. Later slide-outs pass the
    // record only to a direct child of the panel.
    if (auto* listed = dynamic_cast<TRecordPanelContent*>(form.FindComponent(u"_NOTES1")))
        listed->ShowRecord(QString(), group.Table, group.LinkValue);
}

}  // namespace

const TClassInfo* TToolPanel::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TToolPanel, TZPanel>("TToolPanel", [](PropBuilder<TToolPanel>&) {});
    return info;
}

TToolPanel::TToolPanel(TComponent* owner) : TZPanel(owner)
{
    // Hidden until SlideOut places and shows it.
    SetVisible(false);
}

const TClassInfo* TToolPanelTab::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TToolPanelTab, TZPanel>("TToolPanelTab", [](PropBuilder<TToolPanelTab>&) {});
    return info;
}

TToolPanelTab::TToolPanelTab(TComponent* owner) : TZPanel(owner)
{
    SetVisible(false);
    SetWidth(24);
}

// Compares with the caption as it was set, so the caller must pass the translated text. If two
// panels share a caption the one added first is found; null means there is none.
TToolPanel* TToolPanelTab::FindPanel(const QString& caption) const
{
    for (TToolPanel* panel : m_panels)
        if (panel->Caption() == caption)
            return panel;
    return nullptr;
}

// The strip owns the panel, but the panel's visual parent is the strip's own parent, so it can lie
// beside the strip. The strip must therefore have its parent before the first panel is added, as
// AddToolPanel sees to.
TToolPanel* TToolPanelTab::AddPanel()
{
    auto* panel = new TToolPanel(this);
    panel->SetParent(Parent());
    m_panels.push_back(panel);
    return panel;
}

// Closes the other open panel first, so OnSlideInDone for the old one runs before OnSlideOut for
// the new one. Calling it for the panel that is already open places it anew and raises OnSlideOut
// again.
void TToolPanelTab::SlideOut(TToolPanel& panel)
{
    if (m_open && m_open != &panel)
        SlideIn(*m_open);
    // Set before the callback, so OpenPanel() already names this panel when the form handles the
    // slide-out.
    m_open = &panel;
    if (Parent()) {
        // The panel opens beside the tab, inside the form even when the form is narrow.
        const int width = std::min(panel.OpenWidth, std::max(Left(), 1));
        // With the strip at 800 and an open width of 350 the panel covers 450 to 800; with the
        // strip at 200 the width is cut to 200 and the panel starts at 0.
        panel.SetBounds(Left() - width, Top(), width, Height());
    }
    panel.SetVisible(true);
    panel.BringToFront();
    if (OnSlideOut)
        OnSlideOut(panel);
}

void TToolPanelTab::SlideIn(TToolPanel& panel)
{
    panel.SetVisible(false);
    // Closing a panel that is not the open one leaves the record of the open one alone.
    if (m_open == &panel)
        m_open = nullptr;
    if (OnSlideInDone)
        OnSlideInDone(panel);
}

namespace {
constexpr int kLetterStep = 12;
constexpr int kSlotMargin = 8;
}  // namespace

// Stacks the slots from the top, each 16 for the two margins plus 12 per letter: "Mail" takes 16 +
// 48 = 64, so the next slot starts at 64. Paint and MouseDown both use this, which keeps the drawn
// slot and the clickable one the same. An index outside the panels gives a default rectangle.
TRect TToolPanelTab::SlotRect(int index) const
{
    int top = 0;
    for (int i = 0; i < PanelCount(); ++i) {
        const int height = kSlotMargin * 2 + kLetterStep * int(m_panels[std::size_t(i)]->Caption().size());
        if (i == index)
            return TRect{0, top, Width(), top + height};
        top += height;
    }
    return {};
}

void TToolPanelTab::Paint(TCanvas& canvas)
{
    TZPanel::Paint(canvas);
    for (int i = 0; i < PanelCount(); ++i) {
        const TRect slot = SlotRect(i);
        canvas.Rectangle(slot);
        const QString caption = m_panels[std::size_t(i)]->Caption();
        for (qsizetype c = 0; c < caption.size(); ++c) {
            const QString letter(caption[c]);
            // Centres each letter across the strip. In a slot that starts at 0 the third letter is
            // drawn at 8 + 2 * 12 = 32.
            canvas.TextOut((Width() - canvas.TextWidth(letter)) / 2, slot.Top + kSlotMargin + int(c) * kLetterStep,
                           letter);
        }
    }
}

void TToolPanelTab::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TZPanel::MouseDown(button, shift, x, y);
    for (int i = 0; i < PanelCount(); ++i) {
        if (!SlotRect(i).Contains(TPoint{x, y}))
            continue;
        TToolPanel& panel = *m_panels[std::size_t(i)];
        if (m_open == &panel)
            SlideIn(panel);
        else
            SlideOut(panel);
        // Leaves the loop right after acting, so the panel list is not touched again once the
        // form's callback has run.
        return;
    }
}

// --- The form's tool panels ---

TToolPanel* TDForm::AddToolPanel(int position, const QString& caption, int imageIndex)
{
    // A position outside 0 to 2 counts as 3, the bottom edge, which keeps the index within
    // kAligns.
    const int slot = position >= 0 && position <= 2 ? position : 3;
    // Held by reference, so a strip created below is stored in the form and the next panel for the
    // same edge joins it.
    TToolPanelTab*& tab = m_toolPanelTabs[std::size_t(slot)];
    if (!tab) {
        tab = new TToolPanelTab(this);
        tab->SetParent(this);
        tab->Position = slot;
        // Listed in the order of the Position numbers: left, right, top, bottom.
        static constexpr TAlign kAligns[] = {alLeft, alRight, alTop, alBottom};
        tab->SetAlign(kAligns[slot]);
        // A strip at the top or bottom needs a fixed height, where the constructor only sets the
        // width used at the sides.
        if (slot >= 2)
            tab->SetHeight(24);
    }
    TToolPanel* panel = tab->AddPanel();
    panel->SetCaption(caption);
    panel->ImageIndex = imageIndex;
    panel->OpenWidth = 350;
    panel->LockHint = Translate(QStringLiteral("Lock"));
    panel->UnlockHint = Translate(QStringLiteral("Unlock"));
    // The caption arrives translated, so each word is translated before comparing: "Mail" ends
    // with width 1, "Notes" keeps 350.
    for (const QString& word : ActionPanelWords())
        if (caption == Translate(word))
            panel->OpenWidth = 1;
    // Assigned on every call, but it replaces the same handler, so a slide-out still reaches the
    // form once.
    tab->OnSlideOut = [this](TToolPanel& p) { ToolPanelSlideOut(p); };
    return panel;
}

// Works once per form. A call made before any data group exists leaves the flag unset, so a later
// call can still add the panels.
void TDForm::AddRecordToolPanels()
{
    if (m_dataGroups.empty() || m_recordToolPanelsAdded)
        return;
    m_recordToolPanelsAdded = true;
    TDataPanel* group = m_dataGroups.front();
    const QString name = group->Table;
    const bool edit = m_task == TTask::ptEdit;
    const bool record = edit || m_task == TTask::ptAppend || m_task == TTask::ptDelete;
    // The session may be null; both rights then count as missing, and the processes panel is left
    // out too.
    const TZThread* session = Session();
    const bool administrator = session && session->State<UserRights>().Administrator;
    const bool developer = session && session->State<UserRights>().Developer;
    auto add = [this](const char* word, int image) { AddToolPanel(1, Translate(QLatin1String(word)), image); };

    // The documents panel is the only one also offered while appending or deleting. The class name
    // must be exactly TDForm, so a form reporting another class name does not get it here.
    if (record && ClassName() == u"TDForm" && !OneOf(name, {"OV_SYS_DOC", "OV_ZEN_DOC", "OV_LOC_DOC"}))
        AddDocumentsPanel();
    // Notes are tied to a record by table and key, so both must be there, and the key must be
    // neither "0" nor text.
    if (edit && !name.isEmpty() && !group->LinkValue.isEmpty() && group->LinkValue != u"0" && !group->LinkValueIsText)
        addNotesPanel(*this, *group);
    // The order of these blocks is the order of the slots on the strip. For OV_BUSINESS, "Records"
    // comes before "Mail", and "Dashboard" and "Categories" follow further down.
    if (edit && OneOf(name, {"OV_EVENT", "OV_ACCOUNT", "OV_BUSINESS", "OV_SECUR", "OV_GOOD"}))
        add("Records", 3);
    if (edit && OneOf(name, {"OV_CONTACT", "OV_BUSINESS"}))
        add("Mail", 16);
    if (edit && administrator) {
        if (name == u"OV_USER")
            add("User Log", 3);
        add("Rec Log", 3);
    }
    // Each link to the schema can be null, and so can the table when the schema does not know the
    // name, hence the chain of checks.
    if (edit && session && session->Application && session->Application->Schema)
        if (const TSTable* table = session->Application->Schema->FindTable(name); table && table->process)
            add("Processes", 3);
    if (edit)
        add("Dashboard", 3);
    if (edit && !OneOf(name, {"OV_CATEGORY", "OV_CATEGORY_ENT", "OV_CATEGORY_ITEM"}))
        add("Categories", 3);
    if (edit && (administrator || developer))
        add("Relations", 3);
}

// The content comes from a hook of the runtime; if no hook is set the panel is returned without
// any.
TToolPanel* TDForm::AddDocumentsPanel()
{
    TToolPanel* panel = AddToolPanel(1, Translate(QStringLiteral("Documents")), 22);
    if (FormRuntime* runtime = Runtime(); runtime && runtime->FillDocumentsPanel)
        runtime->FillDocumentsPanel(*this, *panel);
    return panel;
}

// Finds the row for the caption and the first group's table, then writes the call as script text.
// For "Mail" on OV_CONTACT with key 12 the arguments are the four fixed values of that row
// followed by 12. An empty result means there is no data group or no matching row, and the caller
// then runs nothing.
QString TDForm::ToolPanelCommand(const TToolPanel& panel)
{
    if (m_dataGroups.empty())
        return {};
    TDataPanel* group = m_dataGroups.front();
    const TSTable* first = group->TableAt(0);
    for (const SlideOutCommand& c : SlideOutCommands()) {
        if (panel.Caption() != Translate(QLatin1String(c.word)))
            continue;
        if (*c.group && group->Table != QLatin1String(c.group))
            continue;
        QStringList arguments;
        for (const QString& a : c.fixed)
            arguments << ScriptLiteral(a);
        for (const char* t = c.tail; *t; ++t) {
            switch (*t) {
            case 'k': arguments << ScriptLiteral(group->LinkValue); break;
            case 'n': arguments << ScriptLiteral(group->Table); break;
            // Without a first table an empty literal is passed, so the arguments after it keep
            // their places.
            case 't': arguments << ScriptLiteral(first ? first->name : QString()); break;
            case 'f': arguments << ScriptLiteral(group->KeyFieldName()); break;
            default: break;
            }
        }
        return QStringLiteral("call %1(%2)").arg(QLatin1String(c.builtin), arguments.join(u','));
    }
    return {};
}

// The form's script event comes first and the record is read only afterwards, so values the script
// changes are the ones passed on.
void TDForm::ToolPanelSlideOut(TToolPanel& panel)
{
    Arguments arguments;
    arguments[0] = panel.Caption();
    FireFormEvent(QStringLiteral("Form_OnToolPanel"), 1, arguments);
    // A panel that shows the record in place (documents, notes) is handed the record as it
    // is now.
    for (int i = 0; !m_dataGroups.empty() && i < panel.ControlCount(); ++i)
        if (auto* content = dynamic_cast<TRecordPanelContent*>(panel.Controls(i))) {
            const TDataPanel* group = m_dataGroups.front();
            content->ShowRecord(m_task == TTask::ptAppend ? QStringLiteral("__ONAPPEND") : QString(), group->Table,
                                group->LinkValue);
            // The first control that takes a record ends the work, so a panel with such content
            // never goes on to a command.
            return;
        }
    const QString command = ToolPanelCommand(panel);
    if (command.isEmpty())
        return;
    if (!m_host)
        return;
    // A panel whose window cannot open (its command fails: a form the application lacks, a
    // window this program has no screen for) says why once, and is quiet on later slide-outs.
    if (panel.SaidMissing)
        return;
    // Errors stop here instead of travelling back into the mouse handling that opened the panel.
    // The flag is set before the message is shown, and from then on the command is not tried again
    // for this panel.
    try {
        m_host->Engine().RunCommandText(command, this, Session());
    } catch (const std::exception& e) {
        LogError(e);
        panel.SaidMissing = true;
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                                   QStringLiteral("%1: %2").arg(panel.Caption(), QString::fromUtf8(e.what())));
    }
}

}  // namespace zentra
