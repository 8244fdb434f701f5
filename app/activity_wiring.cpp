/*
 * Connects the activity and chat windows to the script engine, the forms and the application's
 * ports. The chat opener holds the WorkflowPorts by reference, so that state must outlive it.
 */
#include "app/activity_wiring.h"

#include "application/appl.h"
#include "workflow/activity/activity_builtins.h"
#include "workflow/activity/chat_window.h"
#include "workflow/activity/record_views.h"
#include "workflow/collaboration_commands.h"
#include "workflow/workflow_ports.h"

namespace zentra {

void RegisterActivityWiring(TDAppl& appl, ScriptEngine& engine, FormRuntime& forms)
{
    WorkflowPorts& ports = appl.State<WorkflowPorts>();
    RegisterActivityBuiltins(ports, engine, forms);
    RegisterRecordViews(engine, forms);
    appl.State<CollaborationPorts>().OpenChatWindow = [&ports](TZThread& session, const QString& chat) {
        OpenChatWindow(ports, session, chat);
    };
    // Finds the window anew at each call; a chat without one is left unopened.
    appl.State<CollaborationPorts>().RefreshChatWindow = [](const QString& chat) {
        if (TChatWindow* open = TChatWindow::Find(chat))
            open->ShowLines();
    };
}

}  // namespace zentra
