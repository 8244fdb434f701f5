#include "documents/attach_commands.h"

#include "builtins/forms/form_access.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "documents/attachments_frame.h"
#include "documents/document_client.h"
#include "documents/form_record.h"
#include "forms/dform.h"
#include "platform/base/exception.h"
#include "platform/base/path_resolver.h"
#include "script/builtin_signature.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/resources/project_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zentra {

namespace {

TDForm& currentForm(const CommandCall& c)
{
    TDForm* form = CallRunForm(c);
    if (!form)
        throw EScriptError(QStringLiteral("%1: there is no form to attach").arg(c.name));
    return *form;
}

TZThread& sessionOf(const CommandCall& c)
{
    if (!c.session)
        throw EScriptError(QStringLiteral("%1: no session").arg(c.name));
    return *c.session;
}

// A value written into a command text as a quoted literal.
QString quoted(const QString& text)
{
    return u'"' + QString(text).replace(u'"', u'#') + u'"';
}

// The document entry form on a new document whose open command is `openCommand`, tied to
// the record when table and key are given.
QString documentEntryCommand(const QString& table, const QString& key, const QString& openCommand)
{
    return QStringLiteral(
               "call OpenFormTop(\"ptAppend\",\"OV_DOC_E.FM\",\"WORK.OV_DOC\",1,\"?=OV_DOC\",%1,%2,\"\",\"\",%3)")
        .arg(quoted(table), quoted(key), quoted(openCommand));
}

// The one line of RESOURCES\_formtoattach: the form chosen to be attached.
QString selectionFile(const TZThread& session)
{
    return ResolvePath(JoinStoredPath(ResourceFolderOf(session), QStringLiteral("_formtoattach")));
}

void writeSelection(const TZThread& session, const QString& line)
{
    QSaveFile file(selectionFile(session));
    if (!file.open(QIODevice::WriteOnly) || file.write(line.toUtf8() + '\n') < 0 || !file.commit())
        throw Exception(QStringLiteral("The file %1 cannot be written").arg(file.fileName()));
}

// The file the user picks to attach; empty when he picks none.
QString chooseFileToAttach(TZThread& session)
{
    FileQuestion question;
    question.Title = TranslateText(&session, QStringLiteral("Attach File"));
    return UserAtScreen().ChooseFile(question).value_or(QString());
}

// Enters a local file as a document of the record at once: copied into RESOURCES\TEMP,
// where the upload takes it from, and listed again by the form's documents frames.
void attachFileNow(TDForm& form, const FormRecord& record, const QString& file, TZThread& session)
{
    const QString name = BareFileName(QDir::fromNativeSeparators(file).section(u'/', -1));
    if (!IsPlainFileName(name))
        throw Exception(QStringLiteral("\"%1\" names no file").arg(file));
    if (record.Key.isEmpty()) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                                   TranslateText(&session, QStringLiteral("Save the record before attaching a file")));
        return;
    }
    const QString temp = ResolvePath(JoinStoredPath(ResourceFolderOf(session), QStringLiteral("TEMP")));
    QDir().mkpath(temp);
    const QString copy = QDir(temp).filePath(name);
    QFile::remove(copy);
    if (!QFile::copy(file, copy))
        throw Exception(QStringLiteral("The file %1 cannot be read").arg(file));
    InsertDocumentToServer(record.Table, record.Key, name, name, QString(), QString(), session);
    QFile::remove(copy);
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (auto* frame = dynamic_cast<TAttFrame*>(form.Components(i)))
            frame->LoadDocuments(QString(), record.Table, record.Key);
}

}  // namespace

void RegisterAttachCommands(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& commands = engine.commands();
    commands.add(QStringLiteral("InsertFormToDoc"), Takes(), [](CommandCall& c) {
        TDForm& form = currentForm(c);
        c.engine.RunCommandText(documentEntryCommand({}, {}, FormOpenCommand(FormRecordOf(form))), &form,
                                &sessionOf(c));
    });
    commands.add(QStringLiteral("SelectForAttachment"), Takes(),
                 [](CommandCall& c) { writeSelection(sessionOf(c), FormOpenCommand(FormRecordOf(currentForm(c)))); });
    // The selection is used once: its line is emptied whatever becomes of it.
    commands.add(QStringLiteral("AttachForm"), Takes(), [](CommandCall& c) {
        TZThread& session = sessionOf(c);
        QFile file(selectionFile(session));
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QString chosen = QString::fromUtf8(file.readLine()).trimmed();
        file.close();
        writeSelection(session, QString());
        TDForm& form = currentForm(c);
        const FormRecord record = FormRecordOf(form);
        if (chosen.isEmpty() || record.Key.isEmpty())
            return;
        c.engine.RunCommandText(documentEntryCommand(record.Table, record.Key, chosen), &form, &session);
    });
    // A file from outside attached to the top form's record: through the application's
    // document form "OV_DOC_E0.FM" when it has one, else entered at once.
    commands.add(QStringLiteral("AttachExternalFile"), Takes().Optional({Text}), [](CommandCall& c) {
        TZThread& session = sessionOf(c);
        TDForm* form = TopRunForm();
        if (!form)
            throw EScriptError(QStringLiteral("%1: there is no form to attach to").arg(c.name));
        const FormRecord record = FormRecordOf(*form);
        const bool appending = record.Mode == TTask::ptAppend;
        const QString documentForm = JoinStoredPath(ResourceFolderOf(session), QStringLiteral("OV_DOC_E0.FM"));
        if (QFileInfo::exists(ResolvePath(documentForm))) {
            c.engine.RunCommandText(
                QStringLiteral(
                    "call OpenFormTop(\"ptAppend\",\"OV_DOC_E0.FM\",\"WORK.OV_DOC\",1,\"?=OV_DOC\",%1,%2,%3)")
                    .arg(quoted(appending ? QString() : record.Table), quoted(appending ? QString() : record.Key),
                         quoted(appending ? QString() : c.args.at(0))),
                form, &session);
            return;
        }
        const QString file = c.count > 0 && !c.args.at(0).isEmpty() ? c.args.at(0) : chooseFileToAttach(session);
        if (!file.isEmpty())
            attachFileNow(*form, record, file, session);
    });
    commands.add(QStringLiteral("AttachInternalFile"), Takes(), [](CommandCall& c) {
        TDForm& form = currentForm(c);
        const FormRecord record = FormRecordOf(form);
        c.engine.RunCommandText(
            QStringLiteral("call OpenFormTop(\"ptBrowse\",\"OV_ATTACHINTERNAL.FM\",\"QRY.DATA\",%1,%2)")
                .arg(quoted(record.Table), quoted(record.Key)),
            &form, &sessionOf(c));
    });
}

}  // namespace zentra
