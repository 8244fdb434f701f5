/*
 * Starts and ends design work for one client: a form in design mode with the property inspector
 * beside it, a menu designer window and an image library window. The three openers check the
 * developer right first, and DesignTools then holds what they made. Control comes in by script
 * commands, menu codes and keys, and goes on to the current FormDesign and its rules. The
 * inspector and the form talk only through callbacks that look up the current design at the time
 * of the call. End closes one thing per call, the image library before the menu designer and the
 * form last.
 */
#include "designer/design_tools.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "forms/dform.h"
#include "forms/form_file.h"
#include "forms/form_runtime.h"
#include "platform/base/exception.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/control.h"
#include "platform/ui/peer.h"
#include "platform/ui/window_placement.h"
#include "script/engine.h"
#include "script/script_error.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTableWidget>

#include <map>

namespace zentra::design {

namespace {

const QString kMessage = QStringLiteral("A_USERS_MESSAGE");

// The designers' own windows are for developers: anyone else is told so.
bool mayDesign(TZThread* session)
{
    if (MayDevelop(session))
        return true;
    UserAtScreen().ShowMessage(kMessage, QStringLiteral("You must have the \"Developer\" role!"));
    return false;
}

// The resource file a designer window opens or creates, asked in the application's
// resource folder; none when the developer gives no name.
std::optional<QString> chooseResource(TZThread& session, const QString& title, const QString& kind,
                                      const char* extension)
{
    const QString ext = QLatin1String(extension);
    FileQuestion question;
    question.Title = title;
    // With "Menu Resources" and "MN" the filter reads "Menu Resources (*.MN)", the default
    // extension is MN and the name box starts with "*.MN".
    question.Filter = kind + QStringLiteral(" (*.") + ext + u')';
    question.DefaultExt = ext;
    question.FileName = QStringLiteral("*.") + ext;
    question.InitialDir = session.Application ? ResolvePath(session.Application->ResourceFolder) : QDir::currentPath();
    std::optional<QString> chosen = UserAtScreen().ChooseFile(question);
    // A cancelled question and an empty name both become no value, so callers have one case to
    // test.
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    return chosen;
}

// Gives an empty path when the form has no session, application or resource name. FormDesign::Save
// answers false for such a path, so that form cannot be saved from design.
QString formPathOf(TDForm& form)
{
    TZThread* session = form.Session();
    if (!session || !session->Application || form.ResourceName().isEmpty())
        return {};
    FormFileLocation location;
    location.Folder = session->Application->ResourceFolder;
    location.ResourceName = form.ResourceName();
    const QString found = location.FormPath();
    // When no path is found, the one the file would have in the resource folder is used.
    // FormDesign stamps an absent file with size -1 and makes no backup of it when it saves.
    return found.isEmpty() ? QDir(ResolvePath(location.Folder)).filePath(form.ResourceName()) : found;
}

// The insert kind of each "Insert" menu code.
const std::map<int, int>& insertKinds()
{
    // The codes have gaps while the kinds run from 1 to 20, hence a table. Code 11094, for
    // example, gives kind 11, which FormDesign::Create makes into a panel.
    static const std::map<int, int> kinds{{11008, 1},  {11009, 2},  {11010, 3},  {11015, 4},  {11016, 5},
                                          {11032, 6},  {11071, 7},  {11078, 8},  {11090, 9},  {11091, 10},
                                          {11094, 11}, {11095, 12}, {11096, 13}, {11099, 14}, {11141, 15},
                                          {11142, 16}, {11145, 17}, {11146, 18}, {11147, 19}, {11149, 20}};
    return kinds;
}

}  // namespace

DesignTools::DesignTools() = default;

DesignTools::~DesignTools()
{
    // The design goes first, which takes its event filter off the application. The inspector must
    // go too, because its callbacks hold this object's address.
    m_design.reset();
    delete m_inspector.data();
    // The window is not deleted here. Dropping its callback keeps a later close from calling the
    // application's menu port.
    if (m_images)
        m_images->Closed = nullptr;
}

bool DesignTools::BeginForm(TDForm& form)
{
    // A design whose Form() has become null does not block a new one; it is replaced below.
    if (m_design && m_design->Form())
        return false;  // another object is in design mode
    if (!mayDesign(form.Session()))
        return false;
    m_design =
        std::make_unique<FormDesign>(form, formPathOf(form), [this](ControlElement* element) { inspect(element); });
    // The help port is read when help is asked for, so ports set after the design began are used
    // too.
    m_design->SetHelp([this](const QString& keyword) {
        if (m_ports.showHelp)
            m_ports.showHelp(keyword);
    });
    if (m_ports.designMenus)
        m_ports.designMenus(form);
    // The inspector must exist before Begin, since Begin ends by inspecting the form itself and
    // inspect() does nothing without an inspector.
    showInspector();
    m_design->Begin();
    // The translate mode belongs to DesignTools and outlasts a single design, so a design begun
    // while it is on has to be brought into step.
    if (m_translate.On())
        m_design->Rules().ToggleTranslateMode();
    return true;
}

MenuDesigner* DesignTools::OpenMenuDesigner(TZThread& session, const QString& fileName)
{
    if (!mayDesign(&session))
        return nullptr;
    // An open menu designer is brought forward as it is, and the file name passed in is ignored.
    // The pointer turns null by itself once the window is destroyed, and the next call then makes
    // a new one.
    if (m_menuDesigner) {
        ShowToolWindow(m_menuDesigner);
        return m_menuDesigner;
    }
    QString name = fileName;
    QString caption = QStringLiteral("Menu : ") + fileName;
    if (name.isEmpty()) {
        const std::optional<QString> chosen = chooseResource(session, QStringLiteral("Open/Create Menu Resource"),
                                                             QStringLiteral("Menu Resources"), "MN");
        if (!chosen)
            return nullptr;
        name = *chosen;
        caption = QStringLiteral("Design Menu : ") + *chosen;
    }
    m_menuDesigner = new MenuDesigner(session, name, caption, m_ports.menus);
    ShowToolWindow(m_menuDesigner);
    return m_menuDesigner;
}

ImageLibraryWindow* DesignTools::OpenImageLibrary(TZThread& session, const QString& fileName)
{
    if (!mayDesign(&session))
        return nullptr;
    QString name = fileName;
    if (name.isEmpty()) {
        const std::optional<QString> chosen =
            chooseResource(session, QStringLiteral("Open/Create User Images"), QStringLiteral("User Images"), "UI");
        if (!chosen)
            return nullptr;
        name = *chosen;
    }
    // Unlike the menu designer, an open library window is replaced. This happens only after a name
    // is known, so cancelling the question leaves the open window alone. Deleting it also nulls
    // m_images, which therefore stays null if the constructor below throws.
    delete m_images.data();
    try {
        m_images = new ImageLibraryWindow(session, name);
    } catch (const Exception& e) {
        UserAtScreen().ShowMessage(kMessage, e.message());
        return nullptr;
    }
    if (m_ports.imageLibraryMenus) {
        m_ports.imageLibraryMenus(true);
        // The callback holds its own copy of the port rather than this object, and undoes the menu
        // change made just above.
        m_images->Closed = [menus = m_ports.imageLibraryMenus] { menus(false); };
    }
    m_images->show();
    m_images->raise();
    return m_images;
}

bool DesignTools::End()
{
    if (ImageLibraryWindow* images = m_images.data()) {
        // A failed save is reported and the window is asked to close all the same. A form differs:
        // it goes back into design when its save fails.
        try {
            images->SaveChanges();
        } catch (const Exception& e) {
            UserAtScreen().ShowMessage(kMessage, QStringLiteral("The image library was not saved: ") + e.message());
        }
        images->close();
        return true;
    }
    if (MenuDesigner* menu = m_menuDesigner.data()) {
        // The menu is saved where the developer says (nothing when cancelled), then closed;
        // a menu saved already and not changed since is not asked about again.
        try {
            if (menu->ChangedSinceSave())
                menu->Save();
        } catch (const Exception& e) {
            UserAtScreen().ShowMessage(kMessage, QStringLiteral("The menu was not saved: ") + e.message());
        }
        menu->close();
        return true;
    }
    if (!m_design)
        return true;
    FormDesign& design = *m_design;
    // The form is fetched now because it is still needed for the menus after the design object is
    // gone. It can be null, and then there is nothing to save.
    TDForm* form = design.Form();
    // End comes before Save because it tells whether anything changed and takes the form out of
    // design mode. Each path that fails to save must therefore call Begin again before it returns
    // false.
    const bool modified = design.End();
    if (modified && form) {
        try {
            // The right is checked again at saving time. Throwing sends a refusal down the same
            // path as a failed write: a message, design mode again, and false.
            if (!MayDevelop(form->Session()))
                throw Exception(QStringLiteral("You must have the \"Developer\" role!"));
            // False means the developer declined to overwrite a file changed on disk, or the form
            // has no path. No message follows here.
            if (!design.Save()) {
                design.Begin();
                return false;
            }
        } catch (const Exception& e) {
            UserAtScreen().ShowMessage(kMessage, QStringLiteral("The form was not saved: ") + e.message());
            design.Begin();
            return false;
        }
    }
    m_design.reset();
    hideInspector();
    // The running menus come back only after design mode has been left and the design object
    // released.
    if (form && m_ports.runningMenus)
        m_ports.runningMenus(*form);
    return true;
}

void DesignTools::EndForm(TDForm& form)
{
    // End runs only when this form is the one in design, so closing another form leaves the design
    // alone.
    if (!m_design || m_design->Form() != &form || End())
        return;
    // End answers false only after it has begun the design again, so m_design is still set and
    // design mode must be left a second time. The answer about changes is dropped, and nothing is
    // written.
    m_design->End();
    m_design.reset();
    hideInspector();
    if (m_ports.runningMenus)
        m_ports.runningMenus(form);
}

void DesignTools::showInspector()
{
    // The inspector is made once and kept between designs; hiding does not destroy it. Its
    // callbacks are set anew each time it is shown.
    if (!m_inspector)
        m_inspector = new PropertyInspector;
    PropertyInspector::Context context;
    // Each callback fetches m_design when it runs instead of keeping a pointer. With no design it
    // gives an empty list, -1 or no action, so the inspector may outlast the design.
    context.selected = [this] {
        std::vector<TControl*> out;
        if (FormDesign* d = m_design.get())
            for (int i = 0; i < d->Rules().SelCount(); ++i)
                if (auto* e = dynamic_cast<ControlElement*>(d->Rules().Selected(i)))
                    out.push_back(&e->Control());
        return out;
    };
    context.changed = [this] {
        if (FormDesign* d = m_design.get()) {
            d->Rules().SetModified();
            // A changed property may have altered an element's place or size, so the handles of
            // every selected element are set again.
            for (int i = 0; i < d->Rules().SelCount(); ++i)
                if (DesignElement* e = d->Rules().Selected(i))
                    d->PlaceHandles(i, *e);
        }
    };
    context.entries = [this] {
        QStringList out;
        if (FormDesign* d = m_design.get())
            for (const Designer::Entry& entry : d->Rules().ComponentList())
                out << entry.text;
        return out;
    };
    // The answer is an index into ComponentList, in the same order as the texts from entries, so
    // the third text has index 2. The chosen callback takes the same index back; -1 means the
    // control is not listed.
    context.entryOf = [this](TControl* inspected) {
        if (FormDesign* d = m_design.get()) {
            const auto& list = d->Rules().ComponentList();
            for (size_t i = 0; i < list.size(); ++i)
                if (auto* e = dynamic_cast<ControlElement*>(list[i].element.get()); e && &e->Control() == inspected)
                    return int(i);
        }
        return -1;
    };
    context.chosen = [this](int entry) {
        FormDesign* d = m_design.get();
        if (!d || entry < 0 || entry >= int(d->Rules().ComponentList().size()))
            return;
        // The element behind an entry can be null. The empty click keys make this a selection
        // without Ctrl or Shift.
        if (DesignElement* e = d->Rules().ComponentList()[size_t(entry)].element.get())
            d->Rules().ClickSelect(*e, {});
    };
    context.help = [this](TControl* inspected) {
        FormDesign* d = m_design.get();
        // The condition covers both the design and the control, so Of is not called when either is
        // null.
        if (ControlElement* e = d && inspected ? d->Elements().Of(inspected) : nullptr; e && m_ports.showHelp)
            m_ports.showHelp(DesignHelpKeyword(*e));
    };
    context.editCode = [this] {
        FormDesign* d = m_design.get();
        // EditFormCode answers false when no editor is registered, and the form is then not marked
        // as changed.
        if (TDForm* form = d ? d->Form() : nullptr; form && EditFormCode(*form))
            d->Rules().SetModified();
    };
    m_inspector->SetContext(std::move(context));
    // A port that answers false has not docked the inspector, so the code goes on to the tool
    // window.
    if (m_ports.dockInspector && m_ports.dockInspector(*m_inspector, true))
        return;
    // Without the main window's pager: a tool window at its right, as tall as it.
    m_inspector->setWindowFlag(Qt::Tool);
    if (m_mainWindow) {
        const QRect frame = m_mainWindow->frameGeometry();
        // QRect::right() is left + width - 1, so a frame at 0 that is 1200 wide gives 1199, and
        // the added 1 puts the inspector at 1200, right beside it.
        m_inspector->setGeometry(frame.right() + 1, frame.top(), 300, frame.height());
    } else {
        m_inspector->resize(300, 500);
    }
    m_inspector->show();
}

void DesignTools::hideInspector()
{
    if (!m_inspector)
        return;
    // The inspector leaves the pager before it is hidden. The port's answer does not matter here.
    if (m_ports.dockInspector)
        m_ports.dockInspector(*m_inspector, false);
    m_inspector->hide();
}

void DesignTools::inspect(ControlElement* element)
{
    if (m_inspector)
        m_inspector->Inspect(element ? &element->Control() : nullptr);
}

bool DesignTools::Key(TDForm* form, const TAppMessage& message)
{
    // The inspector stands in the main window: keys typed into it (or into the page that
    // holds it) are its own.
    if (m_inspector) {
        // The target, its peer or the parent page may each be missing; the focus test below then
        // decides alone.
        QWidget* target = message.Target && message.Target->Peer() ? message.Target->Peer()->Widget() : nullptr;
        QWidget* page = m_inspector->parentWidget();
        // isAncestorOf does not count a widget as its own ancestor, so the page itself is compared
        // separately.
        if (m_inspector->isAncestorOf(QApplication::focusWidget())
            || (target && page && (target == page || page->isAncestorOf(target))))
            return false;
    }
    return m_design && form && m_design->Form() == form && m_design->Key(message);
}

bool DesignTools::MenuExec(int code, TDForm* topForm)
{
    // The code counts as handled even when BeginForm refuses, so it is not passed on to the
    // running program.
    if (code == 11001) {
        if (topForm)
            BeginForm(*topForm);
        else
            UserAtScreen().ShowMessage(
                kMessage, QStringLiteral("Open a form first: the Form Designer designs the form in front."));
        return true;
    }
    if (code < 11001 || code > 11149)
        return false;
    FormDesign* d = m_design.get();
    Designer* rules = d ? &d->Rules() : nullptr;
    // Without a design the insert codes are still taken, with no effect. The same holds for most
    // codes below.
    if (auto it = insertKinds().find(code); it != insertKinds().end()) {
        if (rules)
            rules->InsertComponent(it->second);
        return true;
    }
    switch (code) {
    case 11007:
        // One code both hides and shows. Showing needs a design, and the inspector is pointed at
        // the first selected element again, as no selection change would do it.
        if (m_inspector && m_inspector->isVisible())
            hideInspector();
        else if (d)
            showInspector(), inspect(d->Inspected());
        return true;
    // The answer of End is dropped: the code was the designer's even if the save was refused.
    case 11011: End(); return true;
    case 11014:
        if (rules)
            rules->DeleteSelection();
        return true;
    case 11017:
        if (rules)
            rules->ToggleTabOrderMode();
        return true;
    case 11035:
        if (rules)
            rules->DuplicateSelection();
        return true;
    case 11067:
        if (rules)
            rules->CopySelection();
        return true;
    case 11068:
        if (rules)
            rules->PasteSelection();
        return true;
    case 11069:
        if (rules)
            rules->SortTabOrder();
        return true;
    case 11085:
        if (rules)
            rules->SpaceHorizontally();
        return true;
    case 11086:
        if (rules)
            rules->SpaceVertically();
        return true;
    case 11087:
        // The changed mark is cleared only after a successful save; otherwise End would still have
        // something to save.
        if (d && d->Form() && MayDevelop(d->Form()->Session()) && d->Save())
            rules->SetModified(false);
        return true;
    case 11148:
        // On every running form; a form in design keeps its handles still meanwhile.
        m_translate.Toggle();
        // The mode is toggled first and then compared, so a design already in the new state is not
        // switched back out of it.
        if (rules && rules->TranslateMode() != m_translate.On())
            rules->ToggleTranslateMode();
        return true;
    case 11022:
        if (d)
            d->DeleteListColumn();
        return true;
    case 11066:
        if (d)
            d->InsertListColumn();
        return true;
    // A code inside the range but without a case is left to the running program.
    default: return false;
    }
}

void RegisterDesignerCommands(ScriptEngine& engine, std::function<DesignTools*()> tools,
                              std::function<TDForm*()> topForm)
{
    // The tools are asked for at each call, so the commands can be registered before a DesignTools
    // exists. When there is none, design_form does nothing beyond its check for a form.
    engine.commands().add(QStringLiteral("design_form"), [tools, topForm](CommandCall& call) {
        TDForm* form = LiveForm(call.form);
        if (!form && topForm)
            form = topForm();
        if (!form)
            throw EScriptError(QStringLiteral("design_form: no form is open to design"));
        if (DesignTools* t = tools())
            t->BeginForm(*form);
    });
    engine.commands().add(QStringLiteral("AddComponent"), [tools](CommandCall& call) {
        DesignTools* t = tools();
        FormDesign* design = t ? t->Current() : nullptr;
        if (!design || !design->Form())
            throw EScriptError(QStringLiteral("AddComponent: no form is being designed"));
        // The name is trimmed but compared with its case: " TPanel " is accepted, "tpanel" raises
        // the error.
        const QString kind = call.args.at(0).trimmed();
        if (!design->AddComponent(kind))
            throw EScriptError(QStringLiteral("AddComponent: \"%1\" is not TStringGrid, TPanel or TMemo").arg(kind));
    });
    engine.commands().add(QStringLiteral("design_end"), [tools](CommandCall&) {
        if (DesignTools* t = tools())
            t->End();
    });
    engine.commands().add(QStringLiteral("design_menu"), [tools](CommandCall& call) {
        if (!call.session)
            throw EScriptError(QStringLiteral("design_menu: the command needs a session"));
        // Without an argument the name is empty, which makes OpenMenuDesigner ask for the file.
        if (DesignTools* t = tools())
            t->OpenMenuDesigner(*call.session, call.count > 0 ? call.args.at(0).trimmed() : QString());
    });
    engine.commands().add(QStringLiteral("OpenUserImages"), [tools](CommandCall& call) {
        if (!call.session)
            throw EScriptError(QStringLiteral("OpenUserImages: the command needs a session"));
        if (DesignTools* t = tools())
            t->OpenImageLibrary(*call.session, call.count > 0 ? call.args.at(0).trimmed() : QString());
    });
    const QString menuExec = QStringLiteral("MenuExec");
    // The handler in place is taken before it is replaced below, so the running program's MenuExec
    // must already be registered. If there was none, codes the designer does not take have no
    // effect.
    const std::shared_ptr<CommandHandler> running = engine.commands().find(menuExec);
    auto designerFirst = [tools, topForm, running](CommandCall& call) {
        bool ok = false;
        const int code = call.args.at(0).trimmed().toInt(&ok);
        // Text that is not a number leaves ok false and goes straight to the earlier handler,
        // while "11011" reaches DesignTools and ends the design.
        if (DesignTools* t = tools(); ok && t && t->MenuExec(code, topForm ? topForm() : nullptr))
            return;
        if (running)
            (*running)(call);
    };
    // The replacement takes over the signature of the command it stands in for, when there is one.
    if (std::optional<Signature> signature = engine.commands().signature(menuExec))
        engine.commands().add(menuExec, *signature, designerFirst);
    else
        engine.commands().add(menuExec, designerFirst);
}

}  // namespace zentra::design
