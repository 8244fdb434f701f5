/*
 * Fills the mail windows' ports from the application object, registers their built-ins with those
 * ports and gives the document layer a way to open a stored mail. The ports are callbacks that
 * look up the main window, its dock and the open forms on each call, so they can be installed
 * before a main window exists. Menu actions come from a recursive walk over the main menu, done
 * once to list them and again when one is chosen.
 */
#include "app/mail_windows_wiring.h"

#include "app/application_forwards.h"
#include "application/appl.h"
#include "documents/document_ports.h"
#include "forms/dform.h"
#include "mail/windows/mail_viewer.h"
#include "mail/windows/mail_window_builtins.h"
#include "mail/windows/mail_window_ports.h"
#include "platform/db/field.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/menus.h"
#include "shell/main_form.h"
#include "shell/main_form_menu_item.h"
#include "storage/query/zquery.h"

namespace zentra {

namespace {

// The main window's menu items marked for attention, at any depth.
void attentionItems(TMenuItem* parent, QList<TCommandMenuItem*>& found)
{
    for (int i = 0; parent && i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (auto* command = dynamic_cast<TCommandMenuItem*>(item); command && command->Attention)
            found << command;
        // Descends whether or not the item itself is marked, so a marked entry below an unmarked
        // submenu is still found; a parent comes before its children.
        attentionItems(item, found);
    }
}

QList<TCommandMenuItem*> attentionItemsOf(TDAppl& appl)
{
    QList<TCommandMenuItem*> found;
    // A missing main window, one of another class or one without a menu gives an empty list.
    if (auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get()); window && window->Menu())
        attentionItems(window->Menu()->Items(), found);
    return found;
}

}  // namespace

void RegisterMailWindowsWiring(TDAppl& appl, ScriptEngine& engine)
{
    MailWindowPorts& ports = appl.State<MailWindowPorts>();
    ports.MainDock = [&appl]() -> FormDock* { return appl.MainForm ? appl.MainForm->Dock() : nullptr; };
    ports.OpenWithShell = ForwardOpenWithShell(appl);
    ports.RunScript = [&appl](const QString& command, TZThread& session) {
        appl.Services.RunScript(command, session, nullptr);
    };
    ports.AttentionActions = [&appl] {
        QList<MailMenuAction> actions;
        for (TCommandMenuItem* item : attentionItemsOf(appl)) {
            // Found again when chosen: the main menu may have been rebuilt since.
            const QString caption = item->Caption();
            actions << MailMenuAction{caption, [&appl, caption] {
                                          for (TCommandMenuItem* current : attentionItemsOf(appl))
                                              if (current->Caption() == caption) {
                                                  // Returning at once keeps it to one click per choice
                                                  // and leaves the collected item pointers unused
                                                  // after a click that may rebuild the menu.
                                                  current->Click();
                                                  return;
                                              }
                                      }};
        }
        return actions;
    };
    ports.ShowOpenForm = [&appl](const QString& resourceName) {
        TDForm* form = appl.Services.FindFormByResName ? appl.Services.FindFormByResName(resourceName) : nullptr;
        // False tells the caller that no open form has this name, or that no form lookup is
        // registered.
        if (!form)
            return false;
        if (FormDock* dock = appl.MainForm ? appl.MainForm->Dock() : nullptr) {
            // Its page comes in front, as a click on its tab puts it: the user sees the book.
            if (auto* page = dynamic_cast<TTabSheet*>(form->Parent()); page && page->PageControl())
                page->PageControl()->SetActivePage(page);
            dock->TabbedFormShow(form);
        } else
            appl.Services.BringFormToFront(form);
        return true;
    };
    ports.CloseOpenForm = [&appl](const QString& resourceName) {
        if (TDForm* form = appl.Services.FindFormByResName ? appl.Services.FindFormByResName(resourceName) : nullptr)
            appl.Services.CloseForm(form);
    };
    RegisterMailWindowBuiltins(engine, ports);
    // Capturing the reference is sound because it names the object kept on the application, not a
    // local of this function; that object must outlive the callback.
    appl.State<DocumentPorts>().OpenStoredMail = [&ports](TZThread& session, const QString& document) {
        // The mail row of the document gives the viewer its read mark.
        QString mail, readFlag;
        TZQuery query(&session);
        query.SQL = QStringList{QStringLiteral("SELECT OV_MAIL, READ_FLAG FROM OV_MAIL WHERE (OV_DOC = :D)")};
        query.ParamValues = {document};
        query.Activate(true);
        // Only the first row counts. Without one, both values stay empty and the viewer still
        // opens by the document key.
        if (!query.Eof()) {
            mail = query.Field(0).asString();
            readFlag = query.Field(1).asString();
        }
        OpenMailViewer(ports, session, mail, document, readFlag, false);
    };
}

}  // namespace zentra
