/*
 * Registers a script command that lets the user pick a mail prototype and sends it to a given
 * address. The address is checked before the user is asked anything, and the file is read before
 * it is recorded and sent. Failures of recording and sending reach the script as script errors
 * with their message.
 */
#include "mail/contact_mail_sender.h"

#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "mail/prototype_mail.h"
#include "platform/base/exception_message.h"
#include "platform/base/path_resolver.h"
#include "script/builtin_signature.h"
#include "script/call_session.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/resources/project_folders.h"

#include <QFile>

namespace zentra {

void RegisterContactMailSender(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    engine.commands().add(QStringLiteral("ContactMailSender"), Takes(Text, Text), [](CommandCall& call) {
        TZThread& session = CallSession(call);
        const QString address = call.args.at(1).trimmed();
        if (address.isEmpty())
            throw EScriptError(QStringLiteral("%1: no mail address is given").arg(call.name));
        FileQuestion question;
        question.Title = TranslateText(&session, QStringLiteral("Open Mail Prototype"));
        question.Filter = QStringLiteral("Mail Prototypes (*.eml)|*.eml");
        question.DefaultExt = QStringLiteral("eml");
        question.InitialDir = ResolvePath(ResourceFolderOf(session));
        // No choice and an empty file name both count as cancelling, so the command ends without
        // an error.
        const std::optional<QString> chosen = UserAtScreen().ChooseFile(question);
        if (!chosen || chosen->isEmpty())
            return;
        QFile file(*chosen);
        if (!file.open(QIODevice::ReadOnly))
            throw EScriptError(QStringLiteral("%1: the prototype %2 cannot be read").arg(call.name, *chosen));
        const QByteArray prototype = file.readAll();
        try {
            RecordMailPrototype(session, *chosen);
            // Storing the attachments is an argument of the call, so it finishes before sending
            // starts. If it fails nothing is sent, though the prototype has already been recorded.
            SendPrototypeMail(session, prototype, address, StorePrototypeAttachments(session, prototype));
        } catch (const std::exception& e) {
            throw EScriptError(ExceptionMessage(e));
        }
    });
}

}  // namespace zentra
