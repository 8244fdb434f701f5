/*
 * Carries out the script command Recording, whose first argument, trimmed and upper-cased, selects
 * an action on the action recorder or the playback ports. Recorded lines go from the recorder into
 * a file in the edits folder; storeRecording then copies a file into the resource folder and ties
 * an OV_DOC row to it by file name. Playback runs the other way: document key, file name in the
 * row, file, lines, playback port. Since the row holds just a name, both directions cut it to its
 * last path part before joining it to the resource folder.
 */
#include "builtins/system/demo_recording.h"

#include "builtins/builtin_ports.h"
#include "core/command_text.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/macro_recorder.h"
#include "core/users/user_interaction.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/tables/table_builtins.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace zentra {

namespace {

// A null session gives a null application, so the folder helpers below test one pointer for both
// cases.
const TZServer* applicationOf(TZThread* session)
{
    return session ? session->Application : nullptr;
}

// An unset folder stays an empty text instead of being resolved, so callers can tell it from a
// real one.
QString editsFolder(TZThread* session)
{
    const TZServer* application = applicationOf(session);
    return application && !application->MyEditsFolder.isEmpty() ? ResolvePath(application->MyEditsFolder) : QString();
}

QString resourceFolder(TZThread* session)
{
    const TZServer* application = applicationOf(session);
    return application && !application->ResourceFolder.isEmpty() ? ResolvePath(application->ResourceFolder) : QString();
}

// QSaveFile writes beside the target and replaces it on commit, so a failed write leaves an
// earlier recording intact. The result of write needs no check of its own: commit fails after a
// failed write.
void writeLines(const QString& path, const QStringList& lines)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw Exception(QStringLiteral("Cannot write the recording %1").arg(path));
    file.write((lines.join(u'\n') + u'\n').toUtf8());
    if (!file.commit())
        throw Exception(QStringLiteral("Cannot write the recording %1").arg(path));
}

// A plain file name: a stored or typed name cannot leave its folder.
QString plainName(const QString& name)
{
    // Backslashes are turned first so that Windows paths are cut too: "C:\rec\a.krec" gives
    // "a.krec". A name ending in a slash gives an empty text, which the callers treat as no name.
    return QString(name).replace(u'\\', u'/').section(u'/', -1).trimmed();
}

// Stores a recording file as a document: asks its name, copies it into the resource
// folder under that name and writes its OV_DOC row (a new one, or the row of that name).
void storeRecording(const QString& path, TZThread* session)
{
    const QString name = plainName(
        UserAtScreen().InputText(TranslateText(session, QStringLiteral("Recording Parameters")),
                                 TranslateText(session, QStringLiteral("File Name")), QFileInfo(path).fileName()));
    const QString folder = resourceFolder(session);
    if (name.isEmpty() || folder.isEmpty())
        return;
    const QString target = QDir(folder).filePath(name);
    // A file picked from the resource folder under its own name is already in place. Without this
    // test the remove below would delete the very file to be copied; here just its row is written.
    if (QFileInfo(target).absoluteFilePath() != QFileInfo(path).absoluteFilePath()) {
        // QFile::copy does not overwrite, so an older file of that name has to go first.
        QFile::remove(target);
        if (!QFile::copy(path, target))
            throw Exception(QStringLiteral("Cannot store the recording as %1").arg(target));
    }
    const QString key = SelectFrom(
        QStringLiteral("SELECT OV_DOC FROM OV_DOC WHERE (FILE_NAME=") + SqlTextLiteral(name) + u')', session);
    // Names and values alternate. DESCR is passed empty for a known document as well as for a new
    // one.
    const QStringList pairs{QStringLiteral("FILE_NAME"), name, QStringLiteral("DESCR"), QString()};
    if (key.isEmpty() || key == u"0")
        InsertInto(QStringLiteral("OV_DOC"), pairs, session);
    else
        UpdateTable(QStringLiteral("OV_DOC"), key, pairs, session);
}

QString pickRecording(TZThread* session)
{
    FileQuestion question;
    question.Title = TranslateText(session, QStringLiteral("Recording"));
    question.Filter = QStringLiteral("Recordings (*.krec)");
    question.InitialDir = editsFolder(session);
    return UserAtScreen().ChooseFile(question).value_or(QString());
}

// The recording of the first listed document (its file in the resource folder), or of a
// file the user picks when none is listed.
QStringList demonstrationLines(const QString& keys, TZThread* session)
{
    // Just the first key counts: "12, 15" plays document 12.
    const QString first = keys.section(u',', 0, 0).trimmed();
    QString path;
    if (first.isEmpty()) {
        path = pickRecording(session);
    } else {
        bool number = false;
        // The key enters the query as a number, so a text such as "12a" raises here and never
        // becomes part of the SQL.
        const qint64 key = first.toLongLong(&number);
        if (!number)
            throw Exception(QStringLiteral("Recording: \"%1\" is not a document number").arg(first));
        const QString name =
            plainName(SelectFrom(QStringLiteral("SELECT FILE_NAME FROM OV_DOC WHERE (OV_DOC=%1)").arg(key), session));
        if (name.isEmpty())
            throw Exception(QStringLiteral("Recording: there is no document %1").arg(key));
        path = QDir(resourceFolder(session)).filePath(name);
    }
    // Empty when the user picked no file; the caller then starts no playback.
    if (path.isEmpty())
        return {};
    return ReadRecordingFile(path);
}

void recording(CommandCall& call)
{
    const BuiltinPorts& ports = Ports();
    TMacroRecorder* macro = ports.Macro ? ports.Macro() : nullptr;
    // Tested before the command word is looked at, so the playback words need a recorder as well.
    if (!macro)
        throw EScriptError(QStringLiteral("Recording: there is no action recorder"));
    TZThread* session = call.session;
    const QString command = call.args.at(0).trimmed().toUpper();
    if (command == u"START") {
        // A second START leaves the running recording as it is.
        if (macro->Recording())
            return;
        TCustomForm* main = Application()->MainForm();
        macro->Start(main ? main->Width() : 0, main ? main->Height() : 0);
    } else if (command == u"STOP") {
        if (!macro->Recording())
            return;
        const QString path = QDir(editsFolder(session)).filePath(QStringLiteral("sample.krec"));
        // The file is written before the user is asked for a name, so leaving the name empty still
        // keeps sample.krec until the next recording overwrites it.
        writeLines(path, macro->Stop());
        storeRecording(path, session);
    } else if (command == u"SAVE") {
        // A running recording is ended and written first, so it can be chosen in the file
        // question, which opens in the same edits folder.
        if (macro->Recording()) {
            const QString path = QDir(editsFolder(session)).filePath(QStringLiteral("sample.krec"));
            writeLines(path, macro->Stop());
        }
        const QString picked = pickRecording(session);
        if (!picked.isEmpty())
            storeRecording(picked, session);
    } else if (command == u"PLAYBACK") {
        if (macro->Recording())
            return;
        // A demonstration starts where its recording did; each step that fails is logged.
        if (ports.PrepareDemonstration)
            ports.PrepareDemonstration();
        const QStringList lines = demonstrationLines(call.args.at(1), session);
        if (lines.isEmpty())
            return;
        // A damaged recording is refused before anything plays, with its reason.
        if (HasPort(bool(ports.StartDemoPlayback), "Recording", "the demo playback"))
            ports.StartDemoPlayback(lines);
    } else if (command == u"STOPPLAYBACK") {
        if (HasPort(bool(ports.StopDemoPlayback), "Recording", "the demo playback"))
            ports.StopDemoPlayback();
    }
}

}  // namespace

QStringList ReadRecordingFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Exception(QStringLiteral("Cannot read the recording %1").arg(path));
    // CR LF stands first so that the pair counts as one break; otherwise it would give an extra
    // empty line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = QString::fromUtf8(file.readAll()).split(breaks);
    // Drops the piece after the final break that writeLines adds: "a\nb\n" gives two lines. An
    // empty file gives an empty list, which PLAYBACK ignores.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void RegisterDemoRecording(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    engine.commands().add(QStringLiteral("Recording"), Takes(Text).Optional({Text}), recording);
}

}  // namespace zentra
