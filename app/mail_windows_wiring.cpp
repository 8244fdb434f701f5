#include "app/mail_windows_wiring.h"

#include "app/application_forwards.h"
#include "application/appl.h"
#include "documents/document_ports.h"
#include "mail/windows/mail_viewer.h"
#include "mail/windows/mail_window_builtins.h"
#include "mail/windows/mail_window_ports.h"
#include "platform/db/field.h"
#include "storage/query/zquery.h"

namespace zentra {

void RegisterMailWindowsWiring(TDAppl& appl, ScriptEngine& engine)
{
    MailWindowPorts& ports = appl.State<MailWindowPorts>();
    ports.MainDock = [&appl]() -> FormDock* { return appl.MainForm ? appl.MainForm->Dock() : nullptr; };
    ports.OpenWithShell = ForwardOpenWithShell(appl);
    ports.RunScript = [&appl](const QString& command, TZThread& session) {
        appl.Services.RunScript(command, session, nullptr);
    };
    RegisterMailWindowBuiltins(engine, ports);
    appl.State<DocumentPorts>().OpenStoredMail = [&ports](TZThread& session, const QString& document) {
        // The mail row of the document gives the viewer its read mark.
        QString mail, readFlag;
        TZQuery query(&session);
        query.SQL = QStringList{QStringLiteral("SELECT OV_MAIL, READ_FLAG FROM OV_MAIL WHERE (OV_DOC = :D)")};
        query.ParamValues = {document};
        query.Activate(true);
        if (!query.Eof()) {
            mail = query.Field(0).asString();
            readFlag = query.Field(1).asString();
        }
        OpenMailViewer(ports, session, mail, document, readFlag, false);
    };
}

}  // namespace zentra
