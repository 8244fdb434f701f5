/*
 * Translates a message for the user of the application's main session and decides where it
 * appears: here before a login, here behind the user's name when the session's host is the
 * application's own address, else through the server. The number helpers reach the user by the
 * service of the running application instead, and return the caller's default for a text they
 * cannot read.
 */
#include "builtins/user_messages.h"

#include "application/appl.h"
#include "core/translations.h"
#include "core/zthread.h"
#include "platform/base/log_sink.h"
#include "platform/format/format_settings.h"
#include "platform/format/number_text.h"
#include "storage/sql_literal.h"

namespace zentra {

QString UserMessageText(const TZThread* main, const QString& key, const QStringList& args)
{
    const TUMessagesPtr table = main && main->Translations ? main->Translations->Get() : nullptr;
    // Without a table the bare key is the message and the arguments are left out.
    if (!table)
        return key;
    return table->Translate(key, args);
}

void ShowUserMessage(TDAppl& appl, const QString& key, const QStringList& args, const UserMessageDelivery& delivery)
{
    TZThread* main = appl.MainContext;
    const QString text = UserMessageText(main, key, args);
    // Before the login there is no user to address: the message is shown here as it is.
    if (!main || main->SessionKey.isEmpty()) {
        LogTrace(QStringLiteral("User message: ") + text);
        if (delivery.showHere)
            delivery.showHere(text);
        return;
    }
    const QString& caller = main->SessionKey;
    const qsizetype semicolon = caller.indexOf(u';');
    const QString user = semicolon < 0 ? caller : caller.left(semicolon);
    const QString host = semicolon < 0 ? QString() : caller.mid(semicolon + 1);
    // An empty host never counts as this computer, even when LocalIP is empty too.
    if (!host.isEmpty() && host == appl.LocalIP) {
        // A pop-up is held back only on the server and only for the exact value "FALSE"; it is
        // then not sent on either.
        if (appl.ServerRole && main->Application && appl.Services.GetAppParam
            && appl.Services.GetAppParam(*main, QStringLiteral("OV_SHOWPOPUPS_TO_SERVER")) == u"FALSE")
            return;
        if (delivery.showHere)
            delivery.showHere(user + QStringLiteral(" : ") + text);
        return;
    }
    if (delivery.sendToServer)
        delivery.sendToServer(caller, text, *main);
}

namespace {

void tellUser(const QString& message)
{
    // Without an application instance or its service the message is dropped, and the caller still
    // gets its default.
    TDAppl* appl = TDAppl::Instance();
    if (!message.isEmpty() && appl && appl->Services.ShowUserMessage)
        appl->Services.ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), message);
}

}  // namespace

double StrToFloatMsg(const QString& text, const QString& message, double def)
{
    double value = 0;
    if (TryStrToFloat(text, value, sql::ProcessFormatSettings()))
        return value;
    tellUser(message);
    return def;
}

qint32 StrToIntMsg(const QString& text, qint32 def, const QString& message)
{
    qint64 value = 0;
    // The range test comes before the cast, so "2147483648", one past the limit, gives the
    // default.
    if (TryStrToInt64(text, value) && value >= INT32_MIN && value <= INT32_MAX)
        return qint32(value);
    tellUser(message);
    return def;
}

}  // namespace zentra
