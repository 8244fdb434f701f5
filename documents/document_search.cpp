/*
 * Finds documents by words, with a server half and a client half. The server half turns the words
 * into one escaped LIKE pattern, tries it on several text columns, drops the rows the caller may
 * not read and writes each hit into the reply as a fixed run of strings. The client half sends the
 * words and cuts the flat list back into hits. Nothing in the reply marks where a hit begins, so
 * both halves must agree on the number and order of the strings.
 */
#include "documents/document_search.h"

#include "agents/agent_execute.h"
#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "documents/document_client.h"
#include "documents/document_open_command.h"
#include "documents/document_rights.h"
#include "storage/query/service_queries.h"

#include <memory>

namespace zentra {

namespace {

CommandReply ServerSearchDocuments(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString pattern = ContainsPattern(call.parameters[0].trimmed());
    QStringList conditions;
    // One condition per column, each with its own placeholder, :W0 to :W4. The same pattern is
    // bound to each, so the list of values is sized by the conditions and follows a change of
    // columns by itself.
    for (const char* column : {"DESCR", "FILE_NAME", "KEYWORDS", "FIELDS", "TBLDESCR"})
        conditions << QStringLiteral("(%1 LIKE :W%2 ESCAPE '!')").arg(QLatin1String(column)).arg(conditions.size());
    const QList<ServiceRow> rows = QueryRows(
        &session,
        QStringLiteral(
            "SELECT OV_DOC, DESCR, FILE_NAME, OPENCOMMAND, TBLNAME, FNAME, RID FROM OV_DOC WHERE ((ISCATALOG IS NULL) "
            "OR (ISCATALOG <> '1')) AND (%1) ORDER BY OV_DOC")
            .arg(conditions.join(QStringLiteral(" OR "))),
        QStringList(conditions.size(), pattern));
    auto reply = std::make_shared<TCommand>(NewReplyCommand());
    const TRdb* schema = session.Application ? session.Application->Schema.get() : nullptr;
    int hits = 0;
    for (const ServiceRow& row : rows) {
        const QString key = row.value(QStringLiteral("OV_DOC"));
        // A request from the network sees only what its user may read.
        if (call.identity && !DocumentAccessRefusal(session, key, *call.identity, DocumentAccess::Read).isEmpty())
            continue;
        for (const char* column : {"OV_DOC", "DESCR", "FILE_NAME"})
            AddReplyString(*reply, row.value(QString::fromLatin1(column)));
        // The open command is built from the record the row names, never the row's text.
        AddReplyString(*reply,
                       DocumentOpenCommand({row.value(QStringLiteral("TBLNAME")), row.value(QStringLiteral("FNAME")),
                                            row.value(QStringLiteral("RID")), row.value(QStringLiteral("OPENCOMMAND"))},
                                           schema));
        // Counts only hits that passed the read check, so refused rows do not use up the limit.
        if (++hits == kMostDocumentHits)
            break;
    }
    return reply;
}

const ServerAgentHandlerRow kSearchActions[] = {
    {"search_documents", ServerSearchDocuments},
};

}  // namespace

QString ContainsPattern(const QString& words)
{
    // The words 50%_a become %50!%!_a%; empty words become %%, which matches any text that is not
    // null.
    QString escaped;
    for (const QChar c : words) {
        if (c == u'!' || c == u'%' || c == u'_' || c == u'[')
            escaped += u'!';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

QList<DocumentHit> SearchDocuments(const QString& words, TZThread& session)
{
    const QStringList texts = SendDocumentAction(session, QStringLiteral("search_documents"), {words});
    QList<DocumentHit> hits;
    // An incomplete group at the end is dropped: 9 strings give 2 hits.
    for (qsizetype i = 0; i + 3 < texts.size(); i += 4)
        hits.append({texts[i], texts[i + 1], texts[i + 2], texts[i + 3]});
    return hits;
}

void RegisterDocumentSearch()
{
    RegisterServerAgentHandlers(kSearchActions);
}

void UnregisterDocumentSearch()
{
    UnregisterServerAgentHandlers(kSearchActions);
}

}  // namespace zentra
