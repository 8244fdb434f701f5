/*
 * Turns the fields of a filled Word form into a row of the table registered for its file name. The
 * registration is looked up first, then the table's columns are read and matched with the form's
 * fields, and the row is inserted. Its new key then ties the attachment to the row and is handed
 * to the process agent, so these steps must keep their order. Failures end the import without
 * reaching the caller as standard exceptions; most are logged.
 */
#include "mail/word_form_import.h"

#include "agents/agent_lookup.h"
#include "agents/workflow_sql.h"
#include "builtins/office/word_input_forms.h"
#include "core/context/zthread.h"
#include "mail/mail_rows.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/db/field.h"
#include "script/engine.h"
#include "storage/query/service_queries.h"
#include "storage/query/zquery.h"
#include "storage/resources/path_macros.h"

#include <QRegularExpression>

namespace zentra {

namespace {

// The columns of a table as the database names them; none when it has no such table.
QStringList tableColumns(TZThread& session, const QString& table)
{
    TZQuery query(&session);
    // The condition is never true, so the query brings the column names without reading rows. The
    // table name becomes part of the statement's text, so the caller must have checked it against
    // its pattern first.
    query.SQL = QStringList{QStringLiteral("SELECT * FROM [%1] WHERE (1=0)").arg(table)};
    query.Activate(true);
    QStringList columns;
    // With no columns every form field is unknown, and the import ends without inserting anything.
    if (!query.LastError.isEmpty())
        return columns;
    for (int i = 0; i < query.fieldCount(); ++i)
        columns << query.field(i).fieldName();
    return columns;
}

// The form type's process agent, handed the new row's key, the contact and the business. Its
// start is the application's business: one that is missing or fails is logged, and the row stays.
void startFormAgent(TZThread& session, const QString& agent, const QString& key, const QString& contact,
                    const QString& business)
{
    // The name is placed between quotes in a script command, so quotes, blanks and brackets must
    // not get through. Dots are allowed here, unlike in the table name's pattern.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.]*$"));
    if (agent.isEmpty())
        return;
    ScriptEngine* engine = AgentEngine();
    if (!plainName.match(agent).hasMatch() || !engine) {
        LogTrace(QStringLiteral("The input form's agent \"%1\" was not started").arg(agent));
        return;
    }
    // The keys are passed as numbers; an empty or non-numeric one becomes 0. The exception stops
    // here because the row has already been inserted.
    try {
        engine->RunCommandText(QStringLiteral("call bpm_startagent(\"%1\",%2,%3,%4)")
                                   .arg(agent)
                                   .arg(key.toLongLong())
                                   .arg(contact.toLongLong())
                                   .arg(business.toLongLong()),
                               nullptr, &session);
    } catch (const std::exception& e) {
        LogTrace(QStringLiteral("The input form's agent %1 did not start: %2").arg(agent, ExceptionMessage(e)));
    }
}

}  // namespace

void ImportWordFormAttachment(TZThread& session, const QString& businessTie, const QString& fileName,
                              const QString& document, const QString& contact, const QString& business)
{
    QList<ServiceRow> types;
    try {
        types = QueryRows(
            &session,
            QStringLiteral(
                "SELECT TABLE_NAME, PROCESS_NAME, OV_FORMINPUTTYPE FROM OV_FORMINPUTTYPE WHERE (DOC_NAME=:N)"),
            {fileName});
    } catch (const std::exception&) {
        return;  // an application without input forms
    }
    if (types.isEmpty())
        return;
    // Only the first registration counts when several share the file name.
    const QString table = types.first().value(QStringLiteral("TABLE_NAME")).trimmed();
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plainName.match(table).hasMatch()) {
        if (!table.isEmpty())
            LogTrace(QStringLiteral("The input form %1 names no table: \"%2\"").arg(fileName, table));
        return;
    }
    try {
        const QStringList columns = tableColumns(session, table);
        const QString stored =
            QueryValue(&session, QStringLiteral("SELECT STORED_FILE_NAME FROM OV_DOC WHERE (OV_DOC=:D)"), {document});
        RowWrite row;
        int written = 0;
        for (const auto& [name, value] : DocxFormFields(ResolvePath(ExpandPathMacros(stored, session)))) {
            // An exact match wins over one that differs in case. With columns Name and NAME, the
            // field NAME takes the second, while name falls through to the loop and takes the
            // first. The row is written with the database's own spelling.
            const qsizetype column = columns.indexOf(name, 0);
            const QString known = column >= 0 ? columns[column] : [&] {
                for (const QString& c : columns)
                    if (c.compare(name, Qt::CaseInsensitive) == 0)
                        return c;
                return QString();
            }();
            if (known.isEmpty())
                continue;
            row.Set(known, QString(value).remove(u'?').remove(QChar(0x15)));
            ++written;
        }
        // A form without a single matching field leaves no empty row behind.
        if (written == 0)
            return;
        row.Insert(session, table);
        // Read straight after the insert, before another statement can change which key was
        // inserted last.
        const QString key = LastInsertedKey(&session);
        RelateMailDocument(session, document, table, key, QStringLiteral("Activ Form"));
        // This has its own try so that a failure here still lets the agent start.
        try {
            const QString relationType = QueryValue(
                &session, QStringLiteral("SELECT OV_DOC_RELTYPE2 FROM OV_DOC_RELTYPE2 WHERE (OV_FORMINPUTTYPE=:T)"),
                {types.first().value(QStringLiteral("OV_FORMINPUTTYPE"))});
            // Without a relation type, or when the tie is not a valid key, the business relation
            // stays as it was.
            if (!relationType.isEmpty() && IsMailKey(businessTie))
                ExecuteStatement(&session,
                                 QStringLiteral("UPDATE OV_DOC_REL SET OV_DOC_RELTYPE2=:R WHERE (OV_DOC_REL=:K)"),
                                 {relationType, businessTie});
        } catch (const std::exception&) {
            // an application without relation types of input forms
        }
        startFormAgent(session, types.first().value(QStringLiteral("PROCESS_NAME")).trimmed(), key, contact, business);
    } catch (const std::exception& e) {
        LogTrace(QStringLiteral("The Word form %1 was not imported: %2").arg(fileName, ExceptionMessage(e)));
    }
}

}  // namespace zentra
