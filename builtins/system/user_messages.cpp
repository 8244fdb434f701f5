/*
 * Turns a message key and its arguments into text and picks one way for it: shown here as it is
 * before a login, shown here behind the user's name when the session's host is this station, else
 * handed to the server. The number helpers parse a text and, when that fails, report through the
 * ports and return the caller's default. Windows and sending stay behind callbacks, and an unset
 * one lets the message drop without an error.
 */
#include "builtins/system/user_messages.h"

#include "builtins/builtin_ports.h"
#include "core/config/message_text.h"
#include "core/config/translations.h"
#include "core/context/local_ip.h"
#include "core/context/zthread.h"
#include "platform/base/log_sink.h"
#include "platform/format/format_settings.h"
#include "platform/format/number_text.h"
#include "storage/sql/sql_literal.h"

namespace zentra {

QString UserMessageText(const TZThread* main, const QString& key, const QStringList& args)
{
    // Without a main session or its translations the table is null, and MessageText still makes a
    // text from the key.
    const TUMessagesPtr table = main && main->Translations ? main->Translations->Get() : nullptr;
    return MessageText(table.get(), key, args);
}

void ShowUserMessage(const QString& key, const QStringList& args, const UserMessageDelivery& delivery)
{
    TZThread* main = delivery.main;
    const QString text = UserMessageText(main, key, args);
    // An empty message tells the user nothing: no box, here or at a terminal.
    if (text.trimmed().isEmpty()) {
        LogTrace(QStringLiteral("An empty message to the user was not shown"));
        return;
    }
    // Before the login there is no user to address: the message is shown here as it is.
    if (!main || main->SessionKey.isEmpty()) {
        LogTrace(QStringLiteral("User message: ") + text);
        if (delivery.showHere)
            delivery.showHere(text);
        return;
    }
    const QString& caller = main->SessionKey;
    // The key "user1;host1" splits into "user1" and "host1"; without a semicolon the whole key is
    // the user and the host stays empty.
    const qsizetype semicolon = caller.indexOf(u';');
    const QString user = semicolon < 0 ? caller : caller.left(semicolon);
    const QString host = semicolon < 0 ? QString() : caller.mid(semicolon + 1);
    // The test for an empty host keeps a key without one from matching an empty station address.
    if (!host.isEmpty() && host == StationIP()) {
        if (main->Application && delivery.keptFromServer && delivery.keptFromServer(*main))
            return;
        if (delivery.showHere)
            delivery.showHere(user + QStringLiteral(" : ") + text);
        return;
    }
    // The server gets the whole session key, and the text without the user's name in front.
    if (delivery.sendToServer)
        delivery.sendToServer(caller, text, *main);
}

namespace {

void tellUser(const QString& message)
{
    if (const BuiltinPorts& ports = Ports(); !message.isEmpty() && ports.ShowUserMessage)
        ports.ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), message);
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
    // Parsed in 64 bits first, so "3000000000" is read, fails the range test and gives the default
    // instead of a wrapped number.
    if (TryStrToInt64(text, value) && value >= INT32_MIN && value <= INT32_MAX)
        return qint32(value);
    tellUser(message);
    return def;
}

}  // namespace zentra
