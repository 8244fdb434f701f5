/*
 * Turns numeric item codes into menu items and hangs them on form popups, on the main window's
 * popup and on main menus. RegisterFormMenus installs a hook that the form runtime holds: for a
 * form it asks DesignMenuCodes for the codes that suit the mode and the user's rights, and
 * AddDesignMenu rebuilds the popup from them through MakeDesignItem and the static table. Filter
 * items and shortcut items come afterwards, and that order matters because AddDesignMenu empties a
 * popup that already exists. AddDesignMainMenu takes the same path for a main menu, but appends a
 * new top-level entry and has no form to judge by.
 */
#include "shell/menu_design.h"

#include "application/appl.h"
#include "application/menu_click.h"
#include "builtins/forms/menu_builtins.h"
#include "controls/element_nav.h"
#include "core/context/zthread.h"
#include "core/menus/menu_item.h"
#include "core/users/user_rights.h"
#include "forms/command_button.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/form_runtime.h"
#include "forms/form_task.h"
#include "platform/base/log_sink.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"
#include "shell/main_form.h"
#include "shell/menu_filters.h"

namespace zentra {

namespace {

// A code used by the wrong builder is not refused: MakeDesignItem then ignores its row and makes
// an item that has only the tag and the default command.
enum class Builders { Both, MainOnly, PopupOnly };

// One row of the item-code table. `translatedPopup` and `translatedMain` tell whether
// each builder translates the caption; `command` empty: "call MenuExec(<code>)".
struct DesignItem {
    // Also becomes the item's tag and the argument of its default command. It must stay unique,
    // since findItem stops at the first match; captions may repeat, as "Copy" does for 11067 and
    // 11097.
    int Code;
    const char* Caption;
    bool TranslatedPopup;
    bool TranslatedMain;
    const char* Shortcut;
    // Handed unchanged to SetImageIndex. Since 0 is an index in use (11001), a row without a
    // picture has to say -1.
    int Image;
    const char* Command;
    Builders Where;
    bool Checked = false;
};

// The order of the rows has no effect on a menu; the code lists passed to the builders decide
// that. A new code needs a row here for its caption and, if it depends on the form or a
// permission, a case in dropped().
const DesignItem kItems[] = {
    {11001, "Designing", false, false, "", 0, "", Builders::Both},
    {11002, "Exit", false, false, "", -1, "call CloseForm(False)", Builders::Both},
    {11007, "Properties", false, false, "F2", 1, "", Builders::Both, true},
    {11008, "Button", false, false, "", -1, "", Builders::MainOnly},
    {11009, "Data Frame (Detail or Page)", false, false, "", -1, "", Builders::MainOnly},
    {11010, "Edit Box", false, false, "", -1, "", Builders::MainOnly},
    {11011, "Exit Designing", false, false, "Ctrl+T", 11, "call design_end()", Builders::Both},
    {11014, "Delete element", false, false, "Ctrl+D", 2, "", Builders::Both},
    {11015, "Report Group", false, false, "", -1, "", Builders::MainOnly},
    {11016, "Cell", false, false, "", -1, "", Builders::MainOnly},
    {11017, "Tab order", false, false, "", -1, "", Builders::Both},
    {11022, "Delete Column", false, false, "Ctrl+Del", 8, "", Builders::Both},
    {11026, "Menu Designer", false, false, "", -1, "call design_menu()", Builders::Both},
    {11027, "Application Parameters", false, false, "", -1, "call design_appl()", Builders::Both},
    {11029, "Set as default form content", true, false, "", -1, "", Builders::Both},
    {11031, "print_form", true, true, "", -1, "call Print()", Builders::Both},
    {11032, "Drawing", false, false, "", 6, "", Builders::MainOnly},
    {11035, "Reproduction", false, false, "", -1, "", Builders::Both},
    {11047, "-", false, false, "", -1, "", Builders::Both},
    {11066, "Column", false, false, "", 7, "", Builders::MainOnly},
    {11067, "Copy", true, true, "", -1, "", Builders::Both},
    {11068, "Paste", true, true, "", -1, "", Builders::Both},
    {11069, "Automatted Tab order", false, false, "", -1, "", Builders::Both},
    {11071, "Toolbar", false, false, "", -1, "", Builders::MainOnly},
    {11078, "Label", false, false, "", -1, "", Builders::MainOnly},
    {11085, "Horizontal distance", false, false, "", -1, "", Builders::Both},
    {11086, "Vertical distance", false, false, "", -1, "", Builders::Both},
    {11087, "Save to file", false, false, "", 4, "", Builders::Both},
    {11090, "Progress Bar", false, false, "", -1, "", Builders::MainOnly},
    {11091, "Progress Memo", false, false, "", -1, "", Builders::MainOnly},
    {11094, "Frame", false, false, "", -1, "", Builders::MainOnly},
    {11095, "Splitter", false, false, "", -1, "", Builders::MainOnly},
    {11096, "Toolbar", false, false, "", -1, "", Builders::MainOnly},
    {11097, "Copy", true, true, "Ctrl+C", -1, "", Builders::Both},
    {11098, "Paste", true, true, "Ctrl+V", -1, "", Builders::Both},
    {11099, "Media Player", false, false, "", -1, "", Builders::MainOnly},
    {11100, "Themes", false, false, "", -1, "call design_theme()", Builders::Both},
    {11104, "Developer", false, false, "", 12, "call show_developer()", Builders::Both},
    {11106, "Setup Form Configuration", false, false, "", -1, "", Builders::Both},
    {11110, "Export Database Schema", false, false, "", -1, "call ExportSchema()", Builders::Both},
    {11111, "Import Database Schema", false, false, "", -1, "call ImportSchema()", Builders::Both},
    {11112, "Export Sys", false, false, "", -1, "call ExportSysSchema()", Builders::Both},
    {11113, "SQL Executor", false, false, "", -1, "call ExecuteQuery()", Builders::Both},
    {11117, "Query Builder", false, false, "", -1, "call QueryBuilder()", Builders::Both},
    {11119, "Attach Document from OrvoDocuments", true, true, "", -1, "call AttachInternalFile()", Builders::Both},
    {11120, "Attach File", true, true, "", -1, "call AttachExternalFile()", Builders::Both},
    {11124, "Copy Form Contents", true, true, "", -1, "", Builders::PopupOnly},
    {11125, "Paste Form Contents", true, true, "", -1, "", Builders::PopupOnly},
    {11126, "Updates History", true, true, "", 13, "call ViewProcessUpdates()", Builders::Both},
    {11127, "Auto Fill", true, true, "", -1, "call FillFromMask()", Builders::PopupOnly},
    {11128, "Filter", true, true, "", 14, "", Builders::PopupOnly},
    {11129, "Show All", true, true, "", -1, "", Builders::PopupOnly},
    {11132, "Components", false, false, "", -1, "", Builders::MainOnly},
    {11133, "Make it Document", true, true, "", -1, "call InsertFormToDoc()", Builders::Both},
    {11134, "Changes History", true, true, "", -1, "call ViewHistory()", Builders::Both},
    {11135, "Select for Attachment", true, true, "", -1, "call SelectForAttachment()", Builders::Both},
    {11136, "Attach Form", true, true, "", -1, "call AttachForm()", Builders::Both},
    {11138, "Document Sharing", true, true, "", -1, "call DocumentSharing()", Builders::Both},
    {11139, "Set Field Description", true, true, "", -1, "call SetFieldDescription()", Builders::Both},
    {11140, "Publish Resource", true, true, "", -1, "call SaveResourceToServer()", Builders::Both},
    {11141, "Note Frame", false, false, "", -1, "", Builders::MainOnly},
    {11142, "Data Frame (Grid)", false, false, "", -1, "", Builders::MainOnly},
    {11143, "Updates History", true, true, "", -1, "", Builders::PopupOnly},
    {11145, "Metric Chart Frame", false, false, "", -1, "", Builders::MainOnly},
    {11146, "Dashboard", false, false, "", -1, "", Builders::MainOnly},
    {11147, "Scheduler Frame", false, false, "", -1, "", Builders::MainOnly},
    {11148, "Set Language Expression", true, true, "", -1, "", Builders::Both},
    {11149, "Camera Frame", false, false, "", -1, "", Builders::MainOnly},
};

// A null result is not an error for MakeDesignItem, which still makes an item for a code without a
// row.
const DesignItem* findItem(int code)
{
    for (const DesignItem& item : kItems)
        if (item.Code == code)
            return &item;
    return nullptr;
}

// Browsing is left out on purpose of these modes: recordOfAProcess, which accepts it too, has to
// test for it separately.
bool recordMode(TTask task)
{
    return task == TTask::ptEdit || task == TTask::ptAppend || task == TTask::ptDelete;
}

// Whether the first data group's current record belongs to a process (a non-empty
// OV_PROCESS); a failing read counts as no.
bool recordOfAProcess(TDForm& form)
{
    // Other modes, such as ptReport and ptGeneral, are answered without touching the data groups.
    if (form.Mode() != TTask::ptBrowse && !recordMode(form.Mode()))
        return false;
    try {
        TDataPanel* group = form.DataGroups().empty() ? nullptr : form.DataGroups().front();
        db::Dataset* rows = group ? group->MainRows() : nullptr;
        // At the end of the rows, which includes an empty set, there is no current record to read
        // the field from.
        if (!rows || rows->eof())
            return false;
        db::Field* field = rows->findField(QStringLiteral("OV_PROCESS"));
        // A missing column and a value of blanks alone both count as no process.
        return field && !field->asString().trimmed().isEmpty();
    } catch (...) {
        return false;
    }
}

// Whether the table drops the item of that code for this form.
bool dropped(TDAppl& appl, int code, TDForm* form)
{
    // Narrows lists that several modes share. The browse lists, for example, contain 11124 and
    // 11125, but ptBrowse is not a record mode, so both fall out here; the same happens in
    // ptGeneral, which shares its list with ptAppend. Without a form, every code that depends on
    // one is dropped.
    switch (code) {
    // Holds for developers too: their lists contain 11001, yet it appears only while resources may
    // be saved.
    case 11001: return !appl.ResourceSavePermission;
    case 11124:
    case 11125: return !form || !recordMode(form->Mode());
    case 11128:
    case 11129: return !form || form->Mode() != TTask::ptBrowse;
    case 11143: return !form || !recordOfAProcess(*form);
    default: return false;
    }
}

// Fills the submenu of code 11132. These items carry no code as tag; what a click does lies wholly
// in the command text, for example call AddComponent("TPanel").
void addComponentsItems(TDAppl& appl, TComponent* owner, TMenuItem1& parent)
{
    for (const char* kind : {"TStringGrid", "TPanel", "TMemo"}) {
        auto* item = new TMenuItem1(owner);
        const QString name = QString::fromLatin1(kind);
        // Only the caption of the grid differs; the command below still passes the plain
        // "TStringGrid".
        item->SetCaption(name == u"TStringGrid" ? QStringLiteral("TStringGrid1") : name);
        item->Command = QStringLiteral("call AddComponent(\"") + name + QStringLiteral("\")");
        item->OnClick = MenuClickEvent(appl);
        parent.Add(item);
    }
}

}  // namespace

// The order of each list is the order in the menu. An empty list and no list differ for the
// caller: an empty one, as for ptReport without the save permission, still clears an existing
// popup, while nullopt leaves the popup alone. Developer is tested before administrator, so a user
// with both rights gets the developer's list.
std::optional<QList<int>> DesignMenuCodes(TTask task, bool developer, bool administrator, bool resourceSave)
{
    switch (task) {
    case TTask::ptEdit:
        if (developer)
            return QList<int>{11001, 11029, 11097, 11098, 11124, 11125, 11120, 11119, 11133, 11135,
                              11136, 11126, 11138, 11134, 11127, 11031, 11139, 11148, 11140, 11143};
        // The developer's list without 11001, 11029 and 11140. The plain list below also lacks
        // 11139, 11148 and 11143. Only ptEdit makes a difference for administrators.
        if (administrator)
            return QList<int>{11097, 11098, 11124, 11125, 11120, 11119, 11133, 11135, 11136,
                              11126, 11138, 11134, 11127, 11031, 11139, 11148, 11143};
        return QList<int>{11097, 11098, 11124, 11125, 11120, 11119, 11133,
                          11135, 11136, 11126, 11138, 11134, 11127, 11031};
    case TTask::ptAppend:
    case TTask::ptDelete:
    case TTask::ptGeneral:
        if (developer)
            return QList<int>{11001, 11029, 11138, 11097, 11098, 11124, 11125, 11120, 11127, 11140, 11143};
        return QList<int>{11097, 11098, 11124, 11125, 11120, 11127};
    case TTask::ptBrowse:
        if (developer)
            return QList<int>{11001, 11097, 11098, 11124, 11125, 11128, 11129, 11140, 11143};
        return QList<int>{11097, 11098, 11124, 11125, 11128, 11129};
    case TTask::ptReport:
        // Neither user right counts here, only the save permission, which RegisterFormMenus takes
        // from the same flag that dropped() tests for 11001.
        if (resourceSave)
            return QList<int>{11001, 11140};
        return QList<int>{};
    default: return std::nullopt;
    }
}

// Has three outcomes: null when the table drops the code, a full item when its row applies, and a
// bare item without caption when there is no row or the row belongs to the other builder. Callers
// must therefore check for null before adding the item.
TMenuItem1* MakeDesignItem(TDAppl& appl, TComponent* owner, int code, bool mainMenu, TDForm* form)
{
    const DesignItem* row = findItem(code);
    if (row && ((mainMenu && row->Where == Builders::PopupOnly) || (!mainMenu && row->Where == Builders::MainOnly)))
        row = nullptr;  // the other builder's code: an item without caption
    // Runs after the builder check, so a row set aside there is no longer dropped: 11124 asked for
    // a main menu gives a bare item, not null.
    if (row && dropped(appl, code, form))
        return nullptr;
    auto* item = new TMenuItem1(owner);
    item->SetTag(code);
    item->OnClick = MenuClickEvent(appl);
    if (row) {
        QString caption = QString::fromLatin1(row->Caption);
        if (code == 11106 && mainMenu)
            caption = QStringLiteral("Form Configuration");
        // The two builders can differ: 11029 is translated in a popup but keeps its English
        // caption in a main menu.
        if (mainMenu ? row->TranslatedMain : row->TranslatedPopup)
            caption = TranslateText(appl.MainContext, caption);
        item->SetCaption(caption);
        item->SetShortcutText(QString::fromLatin1(row->Shortcut));
        item->SetImageIndex(row->Image);
        item->SetChecked(row->Checked);
        item->Command = QString::fromLatin1(row->Command);
        // This item only opens its submenu. Returning here keeps it from getting the default
        // command that the end of the method gives to items with an empty one.
        if (code == 11132) {
            addComponentsItems(appl, owner, *item);
            item->Command.clear();
            return item;
        }
    }
    // Covers both rows with an empty command and codes without a usable row, so 11014 runs call
    // MenuExec(11014).
    if (item->Command.isEmpty())
        item->Command = MenuExecCommand(code);
    return item;
}

// Replaces the contents of the control's popup instead of adding to them, so a repeated call makes
// no duplicates, but whatever others put there before is gone. The control owns the items.
void AddDesignMenu(TDAppl& appl, TControl& control, const QList<int>& codes)
{
    // Returns before the clearing, so in help mode an existing popup keeps its items.
    if (appl.HelpMode)
        return;
    TPopupMenu* menu = control.PopupMenu();
    if (menu) {
        menu->Items()->Clear();
    } else {
        menu = new TPopupMenu1(&control);
        control.SetPopupMenu(menu);
    }
    // Null for a control that is not a TDForm; MakeDesignItem then leaves out the codes that
    // depend on a form's mode or record.
    auto* form = dynamic_cast<TDForm*>(&control);
    for (int code : codes)
        if (TMenuItem1* item = MakeDesignItem(appl, &control, code, false, form))
            menu->Items()->Add(item);
}

// Appends a top-level entry on each call and never looks for an earlier one with the same caption.
// Passing no form costs nothing in dropped(): the codes that need one are all popup-only, so their
// rows are set aside first and only 11001 can still be left out.
void AddDesignMainMenu(TDAppl& appl, TMainMenu& menu, TComponent* owner, const QString& caption,
                       const QList<int>& codes)
{
    auto* top = new TMenuItem1(owner);
    top->SetCaption(caption);
    menu.Items()->Add(top);
    for (int code : codes)
        if (TMenuItem1* item = MakeDesignItem(appl, owner, code, true, nullptr))
            top->Add(item);
}

// Puts the shortcuts of the form's command buttons and navigators into its popup, each running the
// same command text as its button or slot. It appends, so it must follow AddDesignMenu, and a
// second call on the same popup would add the items again.
void AddShortcutItems(TDAppl& appl, TDForm& form)
{
    if (!ui::IsInteractive())
        return;
    TPopupMenu* menu = form.PopupMenu();
    // There may be no popup yet, since AddDesignMenu does nothing in help mode and is not called
    // for a mode without a code list.
    if (!menu) {
        menu = new TPopupMenu1(&form);
        form.SetPopupMenu(menu);
    }
    // Items owned by the form make it the calling form of the command they run.
    const auto add = [&](const QString& command, const QString& caption, const QString& key) {
        auto* item = new TMenuItem1(&form);
        item->SetCaption(caption);
        item->Command = command;
        item->SetShortcutText(key);
        item->OnClick = MenuClickEvent(appl);
        menu->Items()->Add(item);
    };
    const QString line = QStringLiteral("-");
    bool lineDrawn = false;
    // Collected first and handled after the loop, so that all button items stand together above
    // the navigators' items, whatever the order of the components.
    std::vector<TNav*> navigators;
    for (int i = 0; i < form.ComponentCount(); ++i) {
        if (auto* button = dynamic_cast<TCommandBtn*>(form.Components(i))) {
            if (!lineDrawn)
                add({}, line, {});
            // One line serves all buttons: with three of them, only the first draws it. Navigators
            // differ, as each gets a line of its own.
            lineDrawn = true;
            if (!button->ShortcutText.isEmpty())
                add(button->ComStr, button->Caption(), button->ShortcutText);
        } else if (auto* nav = dynamic_cast<TNav*>(form.Components(i))) {
            navigators.push_back(nav);
        }
    }
    for (TNav* nav : navigators) {
        add({}, line, {});
        // Hidden slots and slots without a key are passed over. Slot captions are translated here,
        // whereas button captions are taken as they stand.
        for (const TNav::Slot& slot : nav->Slots)
            if (slot.Visible && !slot.Key.isEmpty())
                add(slot.Command, TranslateText(appl.MainContext, slot.Caption), slot.Key);
    }
}

// Only installs the two hooks; no menu is built yet. The form hook keeps a reference to appl,
// which must therefore outlive the runtime's use of it.
void RegisterFormMenus(TDAppl& appl, FormRuntime& runtime)
{
    runtime.FormMenus = [&appl](TDForm& form) {
        try {
            // Read whenever the hook runs, so the rights are those of that moment. Without a
            // session both rights count as false and the form gets the plain list.
            const TZThread* session = appl.MainContext;
            const std::optional<QList<int>> codes =
                DesignMenuCodes(form.Mode(), session && session->State<UserRights>().Developer,
                                session && session->State<UserRights>().Administrator, appl.ResourceSavePermission);
            if (codes)
                AddDesignMenu(appl, form, *codes);
            if (form.Mode() == TTask::ptBrowse)
                AddFilterMenu(appl, form);
            // Relies on the numeric order of TTask: moving a value, or inserting one before
            // ptDelete, changes which modes get shortcut items.
            if (int(form.Mode()) <= int(TTask::ptDelete))
                AddShortcutItems(appl, form);
        } catch (const std::exception& e) {
            // Items added before the exception stay in the popup, and the steps after it are
            // skipped for this form.
            LogError(e);  // a form without its menus still works
        }
    };
    // Gives the main window a popup with the single item "Developer". Since AddDesignMenu clears
    // first, the service can be called again; it does nothing while the main form is missing or of
    // another class.
    appl.Services.BuildDesignMenu = [](TDAppl& owner) {
        if (auto* window = dynamic_cast<TZMainForm*>(owner.MainForm.get()))
            AddDesignMenu(owner, *window, {11104});
    };
}

}  // namespace zentra
