#include "remote/own_rows_views.h"

#include "remote/request_identity.h"

namespace zentra {

namespace {

// Every name inside a view is the database's own ("main."): the view shadows the table's
// name for the statement, never for itself.
//   %1 the user's key (digits only), %2 his name as an SQL text.
const char* const kOwnMails =
    "SELECT M.OV_MAIL FROM main.OV_MAIL M WHERE (M.OV_USER = %1) OR (M.OV_MAIL_POP3_MBOX IN (SELECT "
    "B.OV_MAIL_POP3_MBOX FROM main.OV_MAIL_POP3_MBOX B, main.OV_MAIL_POP3 A WHERE (B.OV_MAIL_POP3 = A.OV_MAIL_POP3) "
    "AND ((A.OV_USER = %1) OR (A.OV_POS IN (SELECT O.OV_POS FROM main.OV_ORGAN O WHERE O.KUSER = %1)))))";

const char* const kOwnChats =
    "SELECT C.OV_CHAT FROM main.OV_CHAT C WHERE (C.COWNER = %2) OR (C.OV_CHAT IN (SELECT U.OV_CHAT FROM "
    "main.OV_CHAT_USER U WHERE (U.OV_USER = %1) OR (U.OV_POS IN (SELECT O.OV_POS FROM main.OV_ORGAN O WHERE O.KUSER "
    "= %1))))";

// A meeting he takes part in, himself or one of his positions.
const char* const kOwnMeetings =
    "SELECT U.OV_CAL FROM main.OV_CAL_USER U WHERE (U.OV_USER = %1) OR (U.OV_POS IN (SELECT O.OV_POS FROM "
    "main.OV_ORGAN O WHERE O.KUSER = %1))";

// A pop-up sent to him or to one of his positions (its addressee's keys are kept as text).
const char* const kOwnPopups =
    "SELECT P.OV_POPUPINFO FROM main.OV_POPUPINFO P WHERE (CAST(P.OV_USER AS INTEGER) = %1) OR "
    "(CAST(P.OV_POS AS INTEGER) IN (SELECT O.OV_POS FROM main.OV_ORGAN O WHERE O.KUSER = %1))";

QString ownRowsFilter(const QString& table)
{
    if (table == u"OV_MAIL" || table == u"OV_MAIL_ADDR")
        return QStringLiteral("OV_MAIL IN (%1)").arg(QLatin1String(kOwnMails));
    if (table == u"OV_CHAT" || table == u"OV_CHAT_USER" || table == u"OV_CHAT_ENTRY")
        return QStringLiteral("OV_CHAT IN (%1)").arg(QLatin1String(kOwnChats));
    if (table == u"OV_CAL" || table == u"OV_CAL_USER")
        return QStringLiteral("OV_CAL IN (%1)").arg(QLatin1String(kOwnMeetings));
    if (table == u"OV_POPUPINFO")
        return QStringLiteral("OV_POPUPINFO IN (%1)").arg(QLatin1String(kOwnPopups));
    return {};
}

bool isUserKey(const QString& text)
{
    bool ok = false;
    text.toLongLong(&ok);
    return ok && !text.isEmpty() && !text.contains(u' ');
}

QString quotedText(const QString& text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

}  // namespace

QStringList OwnRowsViewStatements(const QString& table, const TSessionIdentity& user, const QString& rowsView)
{
    const QString name = table.trimmed().toUpper();
    const QString filter = ownRowsFilter(name);
    const QString key = user.userKey.trimmed();
    if (filter.isEmpty() || !isUserKey(key))
        return {};
    // The name last: it is the only text here that may hold a "%".
    const QString rows =
        QString(filter).replace(QStringLiteral("%1"), key).replace(QStringLiteral("%2"), quotedText(user.userName));
    // "LIMIT -1" (no limit) keeps the view of the rows from being flattened into a statement
    // that joins it: flattened, SQLite would report its reads as the statement's own rather
    // than the view's, which the authorizer refuses.
    return {QStringLiteral("CREATE TEMP VIEW ") + rowsView + QStringLiteral(" AS SELECT * FROM main.") + name
                + QStringLiteral(" WHERE ") + rows + QStringLiteral(" LIMIT -1"),
            QStringLiteral("CREATE TEMP VIEW ") + name + QStringLiteral(" AS SELECT * FROM temp.") + rowsView};
}

}  // namespace zentra
