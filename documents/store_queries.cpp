/*
 * Checks the keys an action is sent and settles whose user it runs for. The identity carried by
 * the call is asked first, and the session's user serves only as the fallback.
 */
#include "documents/store_queries.h"

#include "core/context/zthread.h"
#include "documents/document_text.h"
#include "platform/base/exception.h"
#include "remote/request_identity.h"
#include "storage/query/service_queries.h"
#include "storage/sql/db_connection.h"

namespace zentra {

QString StoreKeyOf(const QString& text, const char* what)
{
    const QString key = text.trimmed();
    // The check runs on the trimmed text, so " 42 " passes as "42", while the message quotes the
    // text as it came.
    if (!IsDigitKey(key))
        throw Exception(QStringLiteral("\"%1\" is not a %2").arg(text, QString::fromLatin1(what)));
    return key;
}

QString CallerUserName(const TActionCall& call)
{
    if (call.identity)
        return call.identity->userName;
    return ActionSession(call).UserName;
}

QString UserKeyByName(TZThread& session, const QString& userName)
{
    if (userName.isEmpty())
        return {};
    return QueryValue(&session, QStringLiteral("SELECT OV_USER FROM OV_USER WHERE (UNAME = :U)"), {userName});
}

QString CallerUserKey(const TActionCall& call)
{
    // An identity without a user key falls through to a lookup by name, and that name is again the
    // identity's own, not the session's.
    if (call.identity && !call.identity->userKey.trimmed().isEmpty())
        return call.identity->userKey.trimmed();
    return UserKeyByName(ActionSession(call), CallerUserName(call));
}

}  // namespace zentra
