/*
 * Opens the sharing form for the document behind the top form, as a script command. The command
 * reads the top form's record, looks up the document stored for that table and key, then looks for
 * an owner row that reaches the session's user. When either lookup fails, a message is shown and
 * the command ends without an error; a missing session or application raises instead. The lookups
 * run as client-mode queries, and the form opens only after both.
 */
#include "documents/document_sharing.h"

#include "builtins/forms/form_access.h"
#include "core/command_text.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "documents/form_record.h"
#include "forms/dform.h"
#include "platform/base/log_sink.h"
#include "script/builtin_signature.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/query/zquery.h"

namespace zentra {

namespace {

// Reads the first column of the first row, trimmed. No row and a null both come back as an empty
// string, so callers need just one test.
QString clientValue(TZThread& session, const QString& sql, const QStringList& values)
{
    TZQuery query(&session);
    query.UseClientMode();
    query.SQL = QStringList{sql};
    query.ParamValues = values;
    query.Activate(true);
    return query.IsOpen() && !query.eof() && !query.Field(0).isNull() ? query.Field(0).asString().trimmed() : QString();
}

// A key of 0 counts as no key, the same as an empty one.
bool isKey(const QString& text)
{
    return !text.isEmpty() && text != u"0";
}

void shareDocument(CommandCall& call)
{
    if (!call.session || !call.session->Application)
        throw EScriptError(QStringLiteral("%1 needs the session of an application").arg(call.name));
    TZThread& session = *call.session;
    const auto tell = [&session](const char* text) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                                   TranslateText(&session, QString::fromLatin1(text)));
    };
    TDForm* form = TopRunForm();
    const FormRecord record = form ? FormRecordOf(*form) : FormRecord{};
    const QString document =
        record.Table.isEmpty() || !isKey(record.Key)
            ? QString()
            : clientValue(session, QStringLiteral("SELECT OV_DOC FROM OV_DOC WHERE (TBLNAME = :T) AND (RID = :R)"),
                          {record.Table, record.Key});
    if (!isKey(document)) {
        tell("This Form is not a document!");
        return;
    }
    // Holds the document's key when an owner row is found, not a flag. The left join keeps rows
    // granted straight to a user, whose position matches no row of OV_ORGAN; an inner join would
    // lose them.
    const QString owned =
        isKey(session.UserKey)
            ? clientValue(session,
                          QStringLiteral("SELECT OV_DOC_PERM.OV_DOC FROM OV_DOC_PERM LEFT JOIN OV_ORGAN ON "
                                         "OV_DOC_PERM.OV_POS = OV_ORGAN.OV_POS WHERE (OV_DOC_PERM.OV_DOC = :D) AND "
                                         "(OV_DOC_PERM.ISOWNER = '1') AND ((OV_DOC_PERM.OV_USER = :U) OR "
                                         "(OV_ORGAN.KUSER = :K))"),
                          {document, session.UserKey, session.UserKey})
            : QString();
    // An administrator passes with no owner row at all.
    if (!isKey(owned) && !session.State<UserRights>().Administrator) {
        tell("You are not the owner of this document!");
        return;
    }
    LogTrace(QStringLiteral("str=%1 str1=%2 userid=%3").arg(document, owned, session.UserKey));
    // For document 57 the last argument reads 57=OV_DOC.
    call.engine.RunCommandText(CallCommandText(QStringLiteral("OpenFormTop"),
                                               {QStringLiteral("ptEdit"), QStringLiteral("OV_DOC_SHARE.FM"),
                                                QStringLiteral("WORK.OV_DOC"), document + QStringLiteral("=OV_DOC")}),
                               form ? ControlRef(form) : call.form, &session);
}

}  // namespace

void RegisterDocumentSharing(ScriptEngine& engine)
{
    engine.commands().add(QStringLiteral("DocumentSharing"), Takes(), shareDocument);
}

}  // namespace zentra
