/*
 * Fills OV_DOC_PERM, the permissions of a document by position, from a catalogue of defaults or
 * for a single user or position. Both writing functions check the document key first and call
 * RecreateDocumentPermissions after their inserts, so that the per-user rows follow. For a new
 * document the defaults must come first: a row added by GrantDocumentEditPermission makes
 * CreateDefaultDocumentPermissions return without copying anything.
 */
#include "services/document_permissions.h"

#include "agents/agent_execute.h"
#include "platform/base/exception.h"
#include "storage/query/service_queries.h"

namespace zentra {

namespace {

QString keyOf(const QString& text)
{
    bool ok = false;
    const qlonglong key = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw Exception(QStringLiteral("\"%1\" is not a document").arg(text));
    return QString::number(key);
}

}  // namespace

// Prefixes are case-sensitive: "OV_USER" gives 1, "e_orders" gives 3, but "E_orders" gives 2 like
// any other name.
int DocumentKind(const QString& tableName)
{
    if (tableName.startsWith(QStringLiteral("OV_")))
        return 1;
    if (tableName.startsWith(QStringLiteral("e_")))
        return 3;
    return 2;
}

void CreateDefaultDocumentPermissions(const QString& documentKey, const QString& tableName, int kind, TZThread& session)
{
    const QString document = keyOf(documentKey);
    // One existing row of any sort is enough to stop here, without a rebuild. If the catalogue had
    // no rows for the table, the count stays 0 and a later call tries again.
    if (QueryValue(&session, QStringLiteral("SELECT COUNT(OV_DOC) FROM OV_DOC_PERM WHERE (OV_DOC = :D)"), {document})
            .toInt()
        > 0)
        return;
    // Any kind other than 1 and 3 uses the second catalogue. The name goes into the SQL text
    // unbound, which works because it is one of these three constants.
    const QString catalogue = kind == 1   ? QStringLiteral("OV_DOC_PERM_SYSTBL")
                              : kind == 3 ? QStringLiteral("OV_DOC_PERM_LOCTBL")
                                          : QStringLiteral("OV_DOC_PERM_ZENTBL");
    for (const ServiceRow& row : QueryRows(
             &session,
             QStringLiteral("SELECT ISOWNER, ISVIEWER, ISEDITOR, OV_POS FROM %1 WHERE (FILENAME = :T)").arg(catalogue),
             {tableName}))
        ExecuteStatement(
            &session,
            QStringLiteral("INSERT INTO OV_DOC_PERM (OV_DOC, OV_POS, ISOWNER, ISEDITOR, ISVIEWER) VALUES "
                           "(:D, :P, :O, :E, :V)"),
            {document, row.value("OV_POS"), row.value("ISOWNER"), row.value("ISEDITOR"), row.value("ISVIEWER")});
    RecreateDocumentPermissions(document, session);
}

void GrantDocumentEditPermission(const QString& documentKey, const QString& userName,
                                 const QString& positionDescription, TZThread& session)
{
    const QString document = keyOf(documentKey);
    // A position description takes precedence and userName is then ignored. Otherwise the user's
    // positions are taken where IS_GROUP is null, empty or '0'. No match adds nothing, without an
    // error.
    const QList<ServiceRow> positions =
        !positionDescription.isEmpty()
            ? QueryRows(&session, QStringLiteral("SELECT OV_POS FROM OV_POS WHERE (POS_D = :D)"), {positionDescription})
            : QueryRows(&session,
                        QStringLiteral("SELECT OV_POS.OV_POS FROM (OV_ORGAN INNER JOIN OV_USER ON OV_ORGAN.KUSER = "
                                       "OV_USER.OV_USER) INNER JOIN OV_POS ON OV_ORGAN.OV_POS = OV_POS.OV_POS WHERE "
                                       "(((OV_POS.IS_GROUP) IS NULL OR (OV_POS.IS_GROUP) = '0' OR (OV_POS.IS_GROUP) = "
                                       "'') AND ((OV_USER.UNAME) = :U))"),
                        {userName});
    for (const ServiceRow& row : positions) {
        const QString position = row.value("OV_POS");
        // Only rows with edit permission count, so a position that may just view gets a second row
        // beside its first, while a repeated grant adds none.
        if (QueryValue(&session,
                       QStringLiteral("SELECT COUNT(OV_POS) FROM OV_DOC_PERM WHERE (OV_DOC = :D) AND (OV_POS = :P) AND "
                                      "(ISEDITOR = '1')"),
                       {document, position})
                .toInt()
            == 0)
            ExecuteStatement(&session,
                             QStringLiteral("INSERT INTO OV_DOC_PERM (OV_DOC, OV_POS, ISEDITOR) VALUES (:D, :P, '1')"),
                             {document, position});
    }
    RecreateDocumentPermissions(document, session);
}

}  // namespace zentra
