/*
 * Lets a translation be edited on the form element that shows it and stores it in OV_UMESSAGE. The
 * client side looks up the element's text, shows a dialog and sends the result to the server
 * agent, whose handler updates the matching row or inserts one. After a good reply the session
 * reloads its translations. Both sides must agree on the message name and on the order of its four
 * parameters.
 */
#include "devtools/language_expression.h"

#include "agents/agent_execute.h"
#include "agents/agent_messages.h"
#include "comm/command.h"
#include "controls/element_label.h"
#include "core/config/translations.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "devtools/dictionary_tools.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "platform/base/exception.h"
#include "storage/query/service_queries.h"
#include "storage/query/zquery_services.h"
#include "storage/schema/schema_model.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

namespace zentra {

namespace {

// The rows a session's language reads (a Greek or English session reads the HELLENIC
// rows): the language the expression is stored under, so that the reload shows it.
QString rowLanguageOf(const QString& sessionLanguage)
{
    return TUMessages::RowLanguage(sessionLanguage);
}

// The column an English session shows (MSG2) or any other (MSG3): the translation is
// written where the session will read it.
QString translationColumnOf(const QString& sessionLanguage)
{
    // The comparison is exact: ENGLISH gives MSG2, while GREEK or any other name gives MSG3. Greek
    // and English sessions share one row per text, each writing its own column of it.
    return sessionLanguage == u"ENGLISH" ? QStringLiteral("MSG2") : QStringLiteral("MSG3");
}

QString languageKey(TZThread& session, const QString& language)
{
    // Finds the key of a language by its name; the server's handler takes an empty key for an
    // unknown language.
    return FirstRowOnSession(session, QStringLiteral("SELECT OV_LANGUAGE FROM OV_LANGUAGE WHERE (OV_LANGUAGE_D = :L)"),
                             {language}, 1)
        .at(0);
}

// [standard, translation, system flag, the session's language] -> "ok".
CommandReply serverSetLanguageExpression(TActionCall& call)
{
    if (call.identity && !call.identity->isAdmin && !call.identity->isDeveloper)
        return ActionErrorReply(QStringLiteral("Only developers and administrators translate the application"));
    TZThread& session = ActionSession(call);
    const QStringList& p = call.parameters;
    const QString language = languageKey(session, rowLanguageOf(p[3]));
    if (language.isEmpty())
        return ActionErrorReply(QStringLiteral("The language %1 is not in OV_LANGUAGE").arg(rowLanguageOf(p[3])));
    const QString column = translationColumnOf(p[3]);
    // An older messages table has no system flag: the rest is stored all the same.
    const TRdb* schema = session.Application ? session.Application->Schema.get() : nullptr;
    const TSTable* messages = schema ? schema->FindTable(QStringLiteral("OV_UMESSAGE")) : nullptr;
    // The column is taken to exist when there is no schema or table definition to ask; it is left
    // out only when the definition is known to lack it.
    const bool flagged = !messages || messages->FindFieldDef(QStringLiteral("SYSTEM_FLAG"));
    const QString flag = flagged ? QStringLiteral("SYSTEM_FLAG, ") : QString();
    const QString flagValue = flagged ? QStringLiteral(":S, ") : QString();
    const QString flagSet = flagged ? QStringLiteral("SYSTEM_FLAG = :S, ") : QString();
    // The values carry no names, so they follow the order of the parameters in the SQL: M, T, S
    // when flagged, then L. The flag must be left out of both together.
    QStringList values{p[0], p[1]};
    if (flagged)
        values << p[2];
    values << language;
    const QString key =
        FirstRowOnSession(
            session, QStringLiteral("SELECT OV_UMESSAGE FROM OV_UMESSAGE WHERE (MSG1 = :M) AND (OV_LANGUAGE = :L)"),
            {p[0], language}, 1)
            .at(0);
    // An empty key or "0" means no row yet. With the flag, an English session inserts (MSG1, MSG2,
    // SYSTEM_FLAG, OV_LANGUAGE) with (:M, :T, :S, :L); without it, SYSTEM_FLAG and :S drop out
    // along with their commas.
    if (key.isEmpty() || key == u"0") {
        ExecuteStatement(&session,
                         QStringLiteral("INSERT INTO OV_UMESSAGE (MSG1, %1, %2OV_LANGUAGE) VALUES (:M, :T, %3:L)")
                             .arg(column, flag, flagValue),
                         values);
    } else {
        // Only the session's own column is set, so a translation in the other column survives. The
        // key goes last because :K ends the statement.
        ExecuteStatement(&session,
                         QStringLiteral("UPDATE OV_UMESSAGE SET MSG1 = :M, %1 = :T, %2OV_LANGUAGE = :L "
                                        "WHERE (OV_UMESSAGE = :K)")
                             .arg(column, flagSet),
                         values << key);
    }
    auto reply = std::make_shared<TCommand>(NewCommand(0));
    AddCommandString(*reply, QStringLiteral("ok"));
    return reply;
}

// Edits the three texts without storing anything: the caller reads entered() after an accepted
// exec(). Each row's caption is also the object name of its edit.
class LanguageExpressionDialog : public QDialog {
public:
    LanguageExpressionDialog(const QString& language, const LanguageExpression& e)
    {
        setObjectName(QStringLiteral("LanguageExpressionDialog"));
        setWindowTitle(QStringLiteral("Language Expressions for ") + language);
        auto* layout = new QFormLayout(this);
        const auto line = [&](const QString& name, const QString& value) {
            auto* edit = new QLineEdit(value, this);
            edit->setObjectName(name);
            layout->addRow(name, edit);
            return edit;
        };
        standard = line(QStringLiteral("Standard Expression"), e.standard);
        translation = line(language, e.translation);
        systemFlag = line(QStringLiteral("System Flag"), e.systemFlag);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addRow(buttons);
    }
    LanguageExpression entered() const { return {standard->text(), translation->text(), systemFlag->text()}; }

    QLineEdit *standard, *translation, *systemFlag;
};

// Climbs the owner chain, starting at the element itself, to the nearest form; null when there is
// none.
TDForm* formOf(TControl& element)
{
    for (TComponent* c = &element; c; c = c->Owner())
        if (auto* form = dynamic_cast<TDForm*>(c))
            return form;
    return nullptr;
}

}  // namespace

LanguageExpression ReadLanguageExpression(TZThread& session, const QString& standard)
{
    const QString language = languageKey(session, rowLanguageOf(session.Language));
    const QStringList row = FirstRowOnSession(
        session, QStringLiteral("SELECT SYSTEM_FLAG FROM OV_UMESSAGE WHERE (MSG1 = :M) AND (OV_LANGUAGE = :L)"),
        {standard, language}, 1);
    // The translation comes from the table the session has loaded, not from the row read above.
    const TUMessagesPtr table = session.Translations ? session.Translations->Get() : nullptr;
    const QString translated = TranslateWith(table.get(), standard);
    return {standard, translated, row.at(0)};
}

QString WriteLanguageExpression(TZThread& session, const LanguageExpression& e)
{
    // The session's language is sent unchanged; the server derives both the row's language and the
    // column from it.
    const CommandReply reply = SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("set_language_expression"),
                                                {e.standard, e.translation, e.systemFlag, session.Language}, QString(),
                                                session.SessionKey, true, false, session);
    if (!reply)
        return QStringLiteral("The server did not answer");
    // A refusal has "error" at position 2 and its reason at 3; any other reply counts as stored
    // and gives an empty result.
    if (reply->count >= 3 && GetCommandString(*reply, 2) == u"error")
        return GetCommandString(*reply, 3);
    // The session translates with a table read anew; a failed read leaves what was read.
    if (!session.Translations)
        session.Translations = std::make_shared<TUMessagesHolder>();
    TZQueryRowSource rows(&session);
    session.Translations->Reload(rows, session.Language,
                                 session.Application ? session.Application->ResourceFolder : QString());
    return {};
}

void EditLanguageExpression(TControl& element)
{
    auto* label = dynamic_cast<TLabel1*>(&element);
    auto* field = dynamic_cast<TEdit1*>(&element);
    if (!label && !field)
        return;
    TDForm* form = formOf(element);
    TZThread* session = form ? form->Session() : nullptr;
    if (!session)
        return;
    // The server finds the row by this text. If it is changed in the dialog, the row of the new
    // text is written and the old row stays as it was.
    const QString standard = label ? label->CaptionText : field->PromptText();
    LanguageExpressionDialog dialog(session->Language, ReadLanguageExpression(*session, standard));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const LanguageExpression entered = dialog.entered();
    // A field is given the translation directly, before the server is asked; a label has to wait
    // for the reloaded table.
    if (field)
        field->SetPrompt(entered.translation);
    const QString refusal = WriteLanguageExpression(*session, entered);
    if (!refusal.isEmpty())
        throw Exception(refusal);
    // A label shows its stored text through the translations, which now hold the new one.
    if (label)
        label->SetCaptionText(label->CaptionText);
}

void RegisterLanguageExpressionAction()
{
    RegisterServerAgentHandler(QStringLiteral("set_language_expression"), serverSetLanguageExpression);
}

}  // namespace zentra
