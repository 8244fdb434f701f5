// The commands that queue open options, close and arrange forms, and act on the main
// window. Opening a form is the form services' (forms/form_services.cpp); the commands
// here work on what is open.

#include "builtins/forms/form_command_families.h"

#include "builtins/builtin_ports.h"
#include "builtins/forms/form_access.h"
#include "builtins/system/missing_features.h"
#include "core/command_text.h"
#include "core/context/gui_mode.h"
#include "core/context/zthread.h"
#include "core/menus/menu_item.h"
#include "core/users/user_interaction.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/form_runtime.h"
#include "forms/tool_panel.h"
#include "platform/base/log_sink.h"
#include "platform/ui/application.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"
#include "script/builtin_args.h"
#include "script/call_session.h"
#include "script/engine.h"
#include "script/host.h"
#include "script/script_error.h"

#include <algorithm>

namespace zentra {

namespace {

// Gives the focus to a control when the form that owns it goes (a FocusAfterClose).
class TFocusAfterClose : public TComponent {
public:
    TFocusAfterClose(TComponent* owner, TWinControl* target) : TComponent(owner), m_target(target) {}
    ~TFocusAfterClose() override
    {
        if (TWinControl* target = m_target.get(); target && target->CanFocus()) {
            try {
                target->SetFocus();
            } catch (...) {
                // A destructor must not throw: a control that refuses the focus keeps
                // it where it is.
            }
        }
    }

private:
    TRef<TWinControl> m_target;
};

// The main menu's window list: its "Windows" entry (the second-to-last top-level item
// when the menu has none of that name).
TMenuItem* windowList()
{
    TCustomForm* main = Application()->MainForm();
    TMainMenu* menu = main ? main->Menu() : nullptr;
    TMenuItem* root = menu ? menu->Items() : nullptr;
    if (!root || root->Count() < 2)
        return nullptr;
    for (int i = 0; i < root->Count(); ++i)
        if (root->Items(i)->Tag() == kSystemMenuTag && root->Items(i)->Caption() == u"Windows")
            return root->Items(i);
    return root->Items(root->Count() - 2);
}

// The entry clicked last in the window list is checked and its window comes to the front:
// the form whose address its hint holds, its page activated when it is docked.
void showSelectedForm()
{
    TMenuItem* list = windowList();
    const BuiltinPorts& ports = Ports();
    TMenuItem* chosen = ports.LastClickedMenuItem ? ports.LastClickedMenuItem() : nullptr;
    if (!list)
        return;
    for (int i = 0; i < list->Count(); ++i)
        list->Items(i)->SetChecked(false);
    if (!chosen)
        return;
    chosen->SetChecked(true);
    bool number = false;
    const quintptr address = chosen->Hint().toULongLong(&number);
    if (!number)
        return;
    for (int i = 0; i < Screen()->FormCount(); ++i) {
        TCustomForm* form = Screen()->Forms(i);
        if (quintptr(form) != address || form == Application()->MainForm())
            continue;
        if (auto* page = dynamic_cast<TTabSheet*>(form->Parent()); page && page->PageControl())
            page->PageControl()->SetActivePage(page);
        form->SetVisible(true);
        form->BringToFront();
        return;
    }
}

void queueOption(const QString& entry)
{
    const BuiltinPorts& ports = Ports();
    if (HasPort(bool(ports.QueueOpenFormOption), "open options", "the form opening"))
        ports.QueueOpenFormOption(entry);
}

bool ask(const QString& bodyCode, const QStringList& args)
{
    ProcessContext& process = ScriptProcess();
    return process.User
           && process.User->Ask(QStringLiteral("DLG_ATTENTION"), bodyCode, args, QStringLiteral("DLG_YES"),
                                QStringLiteral("DLG_NO"));
}

// Closes the form of the call with the options of arguments 0 to 3 ("1" each on); a
// failure of the close is logged and shown to the user.
void closeWithOptions(CommandCall& call)
{
    if (TDForm* named = HandleArg(call.args.at(0)) > 1 ? FormAt(call.args.at(0)) : nullptr) {
        if (FormRuntime* runtime = named->Runtime())
            runtime->CloseForm(named, FormCloseRequest{});
        return;
    }
    if (!IsGuiMode())
        return;
    TDForm* form = CallRunForm(call);
    if (!form || !form->Runtime())
        return;
    FormCloseRequest request;
    request.Save = FlagArg(call.args.at(0));
    request.Ask = FlagArg(call.args.at(1));
    request.Stay = FlagArg(call.args.at(2));
    request.Forward = FlagArg(call.args.at(3));
    try {
        form->Runtime()->CloseForm(form, request);
    } catch (const std::exception& e) {
        LogError(e);
        call.engine.host().ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), QString::fromUtf8(e.what()));
    }
}

bool webSession(const CommandCall& call)
{
    return call.engine.host().CallerType(call.session) == u"web";
}

}  // namespace

void RegisterFormCommands(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();

    // --- The open options of the next form ---
    const auto plain = [](const char* entry) {
        return [entry = QString::fromLatin1(entry)](CommandCall&) { queueOption(entry); };
    };
    const auto withField = [](const char* word) {
        return [word = QString::fromLatin1(word)](CommandCall& call) { queueOption(word + u';' + call.args.at(0)); };
    };
    c.add(QStringLiteral("OnOpenForm_DisableAllFields"), Takes(), plain("DisableAllFields"));
    c.add(QStringLiteral("OnOpenForm_DisablePost"), Takes(), plain("DisablePost"));
    c.add(QStringLiteral("OnOpenForm_HideAllFields"), Takes(), plain("HideAllFields"));
    c.add(QStringLiteral("OnOpenForm_EnableField"), Takes(Text), withField("EnableField"));
    c.add(QStringLiteral("OnOpenForm_DataCollect"), Takes(Text), withField("DataCollect"));
    c.add(QStringLiteral("OnOpenForm_DisableField"), Takes(Text), withField("DisableField"));
    c.add(QStringLiteral("OnOpenForm_ShowField"), Takes(Text), withField("ShowField"));
    c.add(QStringLiteral("OnOpenForm_RequiredField"), Takes(Text), withField("RequiredField"));
    c.add(QStringLiteral("OnOpenForm_HideTab"), Takes(Text), withField("HideTab"));
    c.add(QStringLiteral("OnOpenForm_HideControl"), Takes(Text), withField("HideControl"));
    c.add(QStringLiteral("OnOpenForm_ShowControl"), Takes(Text), withField("ShowControl"));
    // A hidden field can never be typed into: it is disabled too.
    c.add(QStringLiteral("OnOpenForm_HideField"), Takes(Text), [](CommandCall& call) {
        queueOption(QStringLiteral("HideField;") + call.args.at(0));
        queueOption(QStringLiteral("DisableField;") + call.args.at(0));
    });
    c.add(QStringLiteral("OnOpenForm_SetValue"), Takes(Text, Text).Optional({Text}), [](CommandCall& call) {
        queueOption(QStringLiteral("SetValue;") + call.args.at(0) + u';' + call.args.at(1) + u';' + call.args.at(2));
    });

    // --- Closing ---
    c.add(QStringLiteral("CreateNewVersion"), Takes().Optional({Flag, Flag, Flag, Flag}), [](CommandCall& call) {
        if (!ask(QStringLiteral("A_USERS_MESSAGE"), {QStringLiteral("Να δημιουργηθει νεα Εκδοση της Εγγραφης;")}))
            return;
        if (const BuiltinPorts& ports = Ports(); ports.RequestNewVersion)
            ports.RequestNewVersion();
        closeWithOptions(call);
    });
    c.add(QStringLiteral("AskCloseForm"), Takes(), [](CommandCall& call) {
        TDForm* form = CallRunForm(call);
        if (!form || !form->Runtime())
            return;
        FormCloseRequest request;
        request.Save = ask(QStringLiteral("QUESTION_TO_SAVE_DATA"), {});
        form->Runtime()->CloseForm(form, request);
    });

    // --- The form of the call ---
    c.add(QStringLiteral("MaximizeForm"), Takes(), [](CommandCall& call) {
        if (TDForm* form = CallRunForm(call)) {
            form->SetBorderStyle(bsNone);
            form->SetBounds(0, 0, Screen()->Width(), Screen()->Height());
        }
    });
    // The form's groups and their elements shown again, as after opening.
    c.add(QStringLiteral("ShowAll"), Takes().Optional({Handle}), [](CommandCall& call) {
        if (call.args.at(0).isEmpty())
            return;
        // The apply step that runs after opening: controls shown as the mode asks, then
        // the queued open options.
        if (TDForm* form = FormAt(call.args.at(0)))
            form->ApplyOpenOptions();
    });
    c.add(QStringLiteral("FirstFocus"), Takes(), [](CommandCall& call) {
        TDForm* form = CallRunForm(call);
        if (!form)
            return;
        form->SetCurrentField(nullptr);
        TDPanel* panel = form->GroupPanel(0);
        if (!panel)
            return;
        TEdit1* first = nullptr;
        for (TEdit1* field : panel->Fields())
            if (field->TabNumber >= 0 && field->Editor() && field->Editor()->CanFocus()
                && (!first || field->TabNumber < first->TabNumber))
                first = field;
        if (first) {
            form->SetCurrentField(first);
            form->FocusControl(first->Editor());
        }
    });
    c.add(QStringLiteral("FocusAfterClose"), Takes(Handle, Handle), [](CommandCall& call) {
        TDForm* form = FormAt(call.args.at(0));
        auto* target = dynamic_cast<TWinControl*>(ComponentAt(call.args.at(1)));
        if (form && target)
            new TFocusAfterClose(form, target);
    });
    // A panel that only fires "Form_OnToolPanel" when it slides out: open width 1.
    c.add(QStringLiteral("CreateToolPanel"), Takes(Handle).Optional({Whole, Text, Whole}), [](CommandCall& call) {
        TDForm* form = FormAt(call.args.at(0));
        if (!form)
            return;
        TToolPanel* panel =
            form->AddToolPanel(IntArg(call.args.at(1), 0), call.args.at(2), IntArg(call.args.at(3), -1));
        panel->OpenWidth = 1;
    });

    // --- Captions ---
    c.add(QStringLiteral("SetCaption"), Takes(Text), [](CommandCall& call) {
        if (call.engine.host().CallerType(call.session) != u"exe")
            return;  // a web session's page shows its own caption
        if (TDForm* form = WindowRunForm(call))
            form->SetCaption(TranslateText(call.session, call.args.at(0)));
    });
    c.add(QStringLiteral("SetApplCaption"), Takes(Text), [](CommandCall& call) {
        if (const BuiltinPorts& ports = Ports(); IsGuiMode() && ports.SetMainCaption)
            ports.SetMainCaption(call.args.at(0));
    });

    // --- The main window ---
    // Only an application that asks for a folded bar gets one: its forms call this after
    // opening, and the others keep the bar the user left open.
    c.add(QStringLiteral("CollapseNavBar"), Takes(), [](CommandCall& call) {
        const BuiltinPorts& ports = Ports();
        if (webSession(call) || !ports.FoldNavigationBar || !ports.GetAppParam)
            return;
        if (ports.GetAppParam(CallSession(call), QStringLiteral("OV_UI_COLLAPSE_LEFT_NAVBAR")) == u"TRUE")
            ports.FoldNavigationBar();
    });
    c.add(QStringLiteral("CollapseRightPage"), Takes(), [](CommandCall& call) {
        if (webSession(call))
            return;
        const BuiltinPorts& ports = Ports();
        TZThread& session = CallSession(call);
        if (ports.CollapseRightPage && ports.GetAppParam
            && ports.GetAppParam(session, QStringLiteral("OV_RIGHTALIGNEDACTIVITYFORM")) == u"TRUE")
            ports.CollapseRightPage(20);
    });
    c.add(QStringLiteral("PrepareToolbars"), Takes(), [](CommandCall&) {
        if (const BuiltinPorts& ports = Ports(); ports.PrepareToolbars)
            ports.PrepareToolbars();
    });
    // A form of help parameters opens on the parameter record as any other form would.
    c.add(QStringLiteral("HelpForm"), Takes(Text), [](CommandCall& call) {
        call.engine.RunCommandText(
            CallCommandText(QStringLiteral("OpenForm"), {QStringLiteral("ptAppend"), call.args.at(0),
                                                         QStringLiteral("WORK.PARAMV"), QStringLiteral("1")}),
            nullptr, call.session);
    });
    c.add(QStringLiteral("ShowSelectedForm"), Takes(), [](CommandCall&) { showSelectedForm(); });
    // The main window's tool-bar item (named TOOLBARS) changes its check, and the tool bar
    // the window publishes as "Toolbar" shows or hides with it. A window without the item
    // (a server, a batch run, an application's own menu without it) has nothing to toggle.
    c.add(QStringLiteral("ToggleToolbars"), Takes(), [](CommandCall&) {
        TCustomForm* window = Application() ? Application()->MainForm() : nullptr;
        auto* item =
            window && window->Menu() ? dynamic_cast<TMenuItem*>(window->Menu()->FindComponent(u"TOOLBARS")) : nullptr;
        if (!item)
            return;
        item->SetChecked(!item->Checked());
        if (auto* toolBar = dynamic_cast<TControl*>(window->FindComponent(u"Toolbar")))
            toolBar->SetVisible(item->Checked());
    });
    // The run-time forms that are windows of their own, cascaded from the top left.
    c.add(QStringLiteral("Cascade"), Takes(), [](CommandCall&) {
        int step = 0;
        for (int i = Screen()->FormCount() - 1; i >= 0; --i) {
            auto* form = dynamic_cast<TDForm*>(Screen()->Forms(i));
            if (!form || !form->Visible() || form->Parent())
                continue;
            form->SetBounds(step * 24, step * 24, form->Width(), form->Height());
            ++step;
        }
    });
}

}  // namespace zentra
