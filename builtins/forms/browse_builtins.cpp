/*
 * Opens browser pages for scripts. One command passes its address straight on; the other turns an
 * activity number into a local help file, shows it, then queries the related documents and copies
 * each into the same folder before opening its page. A bad number, a lacking session or an
 * unwritable help file ends the command with a script error, while trouble with one document is
 * logged and the loop goes on.
 */
#include "builtins/forms/browse_builtins.h"

#include "builtins/data/server_file_copy.h"
#include "builtins/system/user_messages.h"
#include "controls/browse_form.h"
#include "core/config/application_folders.h"
#include "forms/form_runtime.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/db/field.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/query/zquery.h"
#include "storage/resources/project_folders.h"
#include "storage/tables/table_builtins.h"

#include <QDir>
#include <QSaveFile>

namespace zentra {

namespace {

void showActivityHelp(FormRuntime& runtime, CommandCall& call)
{
    const QString activity = call.args.at(0).trimmed();
    if (activity.isEmpty() || activity == u"0") {
        LogTrace(QStringLiteral("ShowActivityHelp: no activity given, and no open activity window names one"));
        return;
    }
    // The number is placed in the text of two SQL statements, so only text that reads wholly as an
    // integer gets past this point; "12a" raises.
    bool number = false;
    const qint64 id = activity.toLongLong(&number);
    if (!number)
        throw EScriptError(QStringLiteral("ShowActivityHelp: \"%1\" is no activity number").arg(activity));
    TZThread* session = call.session;
    if (!session)
        throw EScriptError(QStringLiteral("ShowActivityHelp needs a session"));
    const QStringList folders = ApplicationFolders(session);
    const QString edits = ResolvePath(MyEditsFolderOf(*session));
    // Creates missing parent folders too; the help file and the fetched documents all go into this
    // folder.
    QDir().mkpath(edits);

    const QString text = SelectFrom(
        QStringLiteral("SELECT HTEXT FROM OV_ACTIV_HELP WHERE (OV_ACTIVITY=%1) AND (IS_VALID='1')").arg(id), session);
    const QString helpFile = QDir(edits).filePath(QStringLiteral("_HELP.HTM"));
    // QSaveFile replaces the target only on commit, so a failed write leaves an earlier help file
    // whole.
    QSaveFile file(helpFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw EScriptError(QStringLiteral("ShowActivityHelp: cannot write \"%1\"").arg(helpFile));
    OpenBrowsePage(runtime, QStringLiteral("file://") + helpFile, 0,
                   UserMessageText(session, QStringLiteral("Help"), {}), folders);

    TZQuery related(session);
    // The right joins keep the help row even when no document is related to it. Such a row arrives
    // with an empty document number, which the loop skips.
    related.SQL = {QStringLiteral("SELECT OV_ACTIV_HELP.HTEXT, OV_ACTIV_HELP.IS_VALID, OV_DOC_REL.RTYPE,"),
                   QStringLiteral("OV_DOC.OV_DOC, OV_DOC.FILE_NAME"),
                   QStringLiteral("FROM (OV_DOC RIGHT JOIN OV_DOC_REL ON OV_DOC.OV_DOC = OV_DOC_REL.OV_DOC)"),
                   QStringLiteral("RIGHT JOIN OV_ACTIV_HELP ON OV_DOC_REL.REL_REC_ID = OV_ACTIV_HELP.OV_ACTIV_HELP"),
                   QStringLiteral("WHERE ((OV_ACTIV_HELP.OV_ACTIVITY=%1) AND (OV_ACTIV_HELP.IS_VALID='1'))").arg(id)};
    related.Activate(true);
    if (!related.isActive())
        return;  // the query logged why
    for (related.first(); !related.eof(); related.next()) {
        // Fields are read by position in the SELECT list: 3 is OV_DOC and 4 is FILE_NAME. A change
        // to that list has to be followed here.
        const QString document = related.field(3).asString().trimmed();
        const QString name = related.field(4).asString().trimmed();
        if (document.isEmpty() || document == u"0")
            continue;
        // The name comes from a table row: one plain name inside the edits folder.
        try {
            // The check has to come before the path is built, because filePath returns an absolute
            // name unchanged, without the folder.
            if (!IsPlainFileName(name))
                throw EScriptError(QStringLiteral("ShowActivityHelp: \"%1\" is no plain file name").arg(name));
            const QString local = QDir(edits).filePath(name);
            if (CopyFileFromServer(QStringLiteral("Documents"), QStringLiteral("Path"), name, local, document,
                                   QString(), *session))
                OpenBrowsePage(runtime, QStringLiteral("file://") + local, 0, QString(), folders);
            else
                LogTrace(QStringLiteral("ShowActivityHelp: the server sent nothing for document %1").arg(document));
        } catch (const std::exception& e) {
            // One document that cannot be shown does not keep the others from showing.
            LogError(e);
        }
    }
}

}  // namespace

// Both handlers capture the runtime by reference, so it has to outlive the commands registered in
// its engine.
void RegisterBrowseBuiltins(FormRuntime& runtime)
{
    using namespace builtin_kinds;
    auto& commands = runtime.Engine().commands();
    commands.add(QStringLiteral("Browse"), Takes(Text), [&runtime](CommandCall& call) {
        OpenBrowsePage(runtime, call.args.at(0), 0, QString(), ApplicationFolders(call.session));
    });
    commands.add(QStringLiteral("ShowActivityHelp"), Takes().Optional({Text}),
                 [&runtime](CommandCall& call) { showActivityHelp(runtime, call); });
}

}  // namespace zentra
