#pragma once
// What storage needs of the layers above it: a message to the person this process serves,
// the application's error log, and the close of an application's schema tables. Filled
// once by the program body (app/) as a port of the process context,
// `context.State<StoragePorts>()`; a tool or a test without a context, or without the
// port, does without (messages go nowhere, nothing is logged or closed).

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

namespace zentra {

class TZThread;
class TZServer;

struct StoragePorts {
    // Shows a translated user message by key, with its arguments, to the person this
    // process serves (here, or at the terminal of the main session's user).
    std::function<void(const QString& key, const QStringList& args)> ShowUserMessage;
    // Writes an exception, with its stack, to the application's error history.
    std::function<void(const std::exception& error)> LogException;
    // Closes the schema tables the installed application holds open.
    std::function<void(TZServer& application)> CloseSchemaTables;
};

// Shows the message through the port, when there is one.
void ShowStorageUserMessage(const QString& key, const QStringList& args);
// Shows the error's text as "A_USERS_MESSAGE" and logs it with its stack.
void ReportStorageError(const std::exception& error);
// A failed statement closes its session's application's schema tables before it raises.
void CloseSchemaTablesOf(const TZThread* session);

}  // namespace zentra
