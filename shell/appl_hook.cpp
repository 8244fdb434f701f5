#include "shell/appl_hook.h"

#include "application/appl.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "forms/hook_ports.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/application.h"

namespace zentra {

namespace {

constexpr qint64 kOpenFormTag = -111;  // forms opened by OpenForm

bool isKeyMessage(const TAppMessage& m)
{
    return m.Kind == TAppMessageKind::KeyDown || m.Kind == TAppMessageKind::KeyUp;
}

bool held(const TAppMessage& m, TShiftStateBit bit)
{
    return (m.Shift & ShiftBit(bit)) != 0;
}

bool isAncestor(const TControl* ancestor, const TControl* control)
{
    for (const TControl* c = control; c; c = c->Parent())
        if (c == ancestor)
            return true;
    return false;
}

// Hands the recorder the message words; a mouse message's position becomes the cursor's
// place in the main window's client area (of the target's own form when it lies outside).
void recordMessage(TDAppl& appl, const TAppMessage& m)
{
    const TMessageWords words = MessageWords(m);
    if (words.Msg < 0x200 || !m.Target) {
        appl.Macro.RecordEvent(words.Msg, words.LParam, qint64(words.WParam), m.Time);
        return;
    }
    TCustomForm* main = Application()->MainForm();
    const TWinControl* frame = isAncestor(main, m.Target) ? main : m.Target->GetParentForm();
    const TPoint p = m.Target->ClientToParent({m.X, m.Y}, frame);
    appl.Macro.RecordEvent(words.Msg, p.X, p.Y, m.Time);
}

void showFormHelp(TDAppl& appl, HookFormPort& form)
{
    QString resources;
    if (appl.MainContext && appl.MainContext->Application)
        resources = appl.MainContext->Application->ResourceFolder;
    QString helpFile = resources + QStringLiteral("\\help.hlp");
    helpFile.replace(QLatin1Char('\\'), QLatin1Char('/'));
    Application()->SetHelpFile(helpFile);
    form.SetKeywordHelp(helpFile);
    if (appl.HasService(appl.Services.ShowHelpKeyword, "HandleAppMessage", "help"))
        appl.Services.ShowHelpKeyword(helpFile, form.ResourceName());
}

// One third of the grid's rows as arrow presses to the panel, as a turn of the wheel.
void postWheelKeys(HookPanelPort& panel, HookListGridPort& grid, int wheelDelta)
{
    TAppMessage key;
    key.Kind = TAppMessageKind::KeyDown;
    key.Key = wheelDelta < 0 ? VK_DOWN : VK_UP;
    key.Target = panel.PanelControl();
    const int presses = grid.GridRowCount() / 3;
    for (int i = 0; i < presses; ++i)
        PostInput(key);
}

void moveToField(HookPanelPort& panel, HookFieldPort& field, TAppMessage& m, bool& handled, int step)
{
    panel.FocusNextField(&field, m.Key, handled, field.TabNumber() + step);
}

// Tab, Enter and the arrows between fields, for a key message nothing else took.
void navigateFields(HookPanelPort& panel, HookFieldPort& field, TAppMessage& m, bool& handled)
{
    const bool editor = field.HasMemoEditor() || field.HasCodeEditor();
    if (m.Key == VK_TAB || m.Key == VK_RETURN) {
        if (m.Key == VK_RETURN && editor)
            return;  // Enter is a new line there
        if (m.Kind == TAppMessageKind::KeyDown)
            moveToField(panel, field, m, handled, held(m, ssShift) ? -1 : 1);
        else
            handled = true;
        return;
    }
    if ((m.Key == VK_UP || m.Key == VK_DOWN) && m.Kind == TAppMessageKind::KeyDown && !editor)
        moveToField(panel, field, m, handled, m.Key == VK_UP ? -1 : 1);
}

}  // namespace

bool IsMainSearchBox(const TWinControl* control)
{
    if (!control)
        return false;
    const QString& name = control->Name();
    return name == QLatin1String("edit_doc_search") || name == QLatin1String("edit_business_search")
           || name == QLatin1String("edit_goods_search");
}

void HandleAppMessage(TDAppl& appl, TAppMessage& m, bool& handled)
{
    if (!appl.FormsRunning)
        return;
    HookFormPort* form = appl.Services.HookTopForm ? appl.Services.HookTopForm() : nullptr;
    appl.FormOpenedLast = form ? form->RunForm() : nullptr;

    if (appl.Macro.Recording())
        recordMessage(appl, m);
    if (IsMainSearchBox(Screen()->ActiveControl()))
        return;
    if (m.Kind == TAppMessageKind::KeyDown && m.Key == VK_F1 && form && !form->DesignMode()) {
        showFormHelp(appl, *form);
        handled = true;
        return;
    }
    handled = false;
    TCustomForm* window = form ? form->FormWindow() : nullptr;
    if (!window || window->Tag() != kOpenFormTag || window->WindowState() == wsMinimized)
        return;
    // A box or dialog shown modally over the form keeps its own keys: Enter
    // presses its default button, Tab steps between its buttons. The form beneath stays
    // the top form while the box is up, and its current field would take them.
    if (TCustomForm* owner = m.Target ? m.Target->GetParentForm() : nullptr;
        owner && owner != window && owner->IsModal() && isKeyMessage(m))
        return;
    // While a form is designed, the designer's tools beside it (the inspector in the main
    // window's pager) keep their own clicks and keys.
    if (form->DesignMode() && m.Target) {
        bool onForm = false;
        for (const TControl* c = m.Target; c && !onForm; c = c->Parent())
            onForm = c == window;
        if (!onForm)
            return;
    }
    if (form->DesignMode() && appl.Services.DesignKeyDown && appl.Services.DesignKeyDown(*form, m)) {
        handled = true;
        return;
    }

    // The panel and the field the keys are for.
    auto currentPanel = [&]() -> HookPanelPort* {
        return appl.Services.HookCurrentPanel ? appl.Services.HookCurrentPanel() : nullptr;
    };
    TWinControl* active = window->ActiveControl();
    HookPanelPort* panel = currentPanel();
    auto* grid = dynamic_cast<HookListGridPort*>(active);
    if (grid && grid->GridList())
        panel = grid->GridList()->ListPanel();
    if (form->Mode() == hook_mode::Browse)
        panel = form->FirstGroupPanel();
    HookFieldPort* field = form->CurrentField();

    // An open selection list takes the keys even where the form's window keeps no active
    // control of its own (a form docked in the main window).
    if (HookPanelPort* selection = form->OpenSelectionList()) {
        panel = selection;
        if (m.Kind == TAppMessageKind::MouseDblClick && m.Button == mbLeft && selection->GroupList()) {
            selection->GroupList()->PrepareCellEditor();
            handled = true;
            return;
        }
    } else if (active) {
        panel = currentPanel();
        if (auto* parent = dynamic_cast<HookPanelPort*>(active->Parent())) {
            panel = parent;
            HookListPort* list = parent->GroupList();
            if (parent->GroupMode() == hook_mode::BrowseEdit && parent->GroupShowType() == 1 && list
                && list->CellEditor() != field)
                list->PrepareCellEditor();
        }
    }

    // A filter may close the form; nothing of it is touched after that.
    TRef<TCustomForm> alive(window);
    switch (m.Kind) {
    case TAppMessageKind::KeyDown:
        if (m.Key == VK_RETURN && dynamic_cast<HookCommandButtonPort*>(active))
            return;  // the button takes Enter
        form->HandleKeyMessage(m, handled);
        if (!handled && alive && panel)
            panel->HandleKeyMessage(m, handled);
        if (!handled && alive && field)
            field->HandleEditKey(m, handled);
        break;
    case TAppMessageKind::KeyUp:
        if (form->Mode() == hook_mode::Browse && (m.Key == VK_TAB || m.Key == VK_RETURN) && !held(m, ssCtrl)) {
            handled = true;
            return;
        }
        if (field)
            field->HandleKeyPress(m, handled);
        break;
    case TAppMessageKind::MouseDown:
    case TAppMessageKind::MouseUp:
    case TAppMessageKind::MouseDblClick:
        if (m.Button == mbMiddle) {
            handled = true;  // the middle button does nothing
            return;
        }
        break;
    case TAppMessageKind::MouseWheel:
        if (grid) {
            if (panel && panel->GroupList())
                postWheelKeys(*panel, *grid, m.WheelDelta);
            handled = true;
            return;
        }
        break;
    default: break;
    }
    if (handled || !alive || !field || !panel || !isKeyMessage(m))
        return;
    navigateFields(*panel, *field, m, handled);
}

int BindAppMessageHook(TDAppl& appl)
{
    return AppHook::Install([&appl](TAppMessage& message, bool& handled) { HandleAppMessage(appl, message, handled); });
}

}  // namespace zentra
