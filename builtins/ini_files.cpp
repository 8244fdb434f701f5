/*
 * Lets scripts read and write INI values, but only in files below the application's own folders.
 * Each of the three built-ins gathers the permitted folders with ApplicationFolders, has
 * ConfinedScriptPath turn the script's file name into a full path or throw, and only then touches
 * the file.
 */
#include "builtins/ini_files.h"

#include "core/appl.h"
#include "core/zserver.h"
#include "core/zthread.h"
#include "platform/base/codepage.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "script/builtin_args.h"
#include "script/engine.h"
#include "script/script_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zentra {

QString ConfinedScriptPath(const QString& name, const QStringList& folders, const QString& builtin)
{
    const auto refuse = [&] {
        return EScriptError(
            QStringLiteral("%1: the file \"%2\" is outside the application's folders").arg(builtin, name));
    };
    if (name.trimmed().isEmpty() || folders.isEmpty())
        throw refuse();
    const QString stored = QString(name).replace(u'\\', u'/');
    // The slashes are unified only for this test, which takes both "/etc/a.ini" and "C:\a.ini" as
    // absolute. Other names are placed below the first folder.
    const bool absolute = stored.startsWith(u'/') || (stored.size() > 1 && stored[1] == u':');
    const QString path = QDir::cleanPath(ResolvePath(absolute ? name : JoinPath(folders.front(), name)));
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString root = QDir::cleanPath(ResolvePath(folder));
        // Both sides are cleaned of ".." first: with the folder "/app/res", the name "../x.ini"
        // becomes "/app/x.ini" and is refused. The added slash keeps "/app/res2/x.ini" from
        // matching "/app/res".
        if (path.startsWith(root + u'/'))
            return path;
    }
    throw refuse();
}

QStringList ApplicationFolders(const TZThread* session)
{
    QStringList folders;
    // Without an application on the session, that of the main context is used; with neither, only
    // the temporary folder can remain.
    const TZServer* application = session ? session->Application : nullptr;
    if (!application) {
        TDAppl* appl = TDAppl::Instance();
        application = appl && appl->MainContext ? appl->MainContext->Application : nullptr;
    }
    if (application)
        folders << application->ResourceFolder << application->DocumentsFolder << application->InstalledFolder;
    if (TDAppl* appl = TDAppl::Instance())
        folders << appl->TempFolder;
    // The order matters: the first folder left after this is where relative names land.
    folders.removeAll(QString());
    return folders;
}

void RegisterIniBuiltins(ScriptEngine& engine)
{
    engine.functions().add(QStringLiteral("ReadIni"), [](FunctionCall& c) {
        const QString path = ConfinedScriptPath(c.args.at(0), ApplicationFolders(c.session), QStringLiteral("ReadIni"));
        c.result = ReadIniValue(path, c.args.at(1), c.args.at(2));
        c.typeCode = 1;
    });
    engine.commands().add(QStringLiteral("WriteIni"), [](CommandCall& c) {
        const QString path =
            ConfinedScriptPath(c.args.at(0), ApplicationFolders(c.session), QStringLiteral("WriteIni"));
        WriteIniValue(path, c.args.at(1), c.args.at(2), c.args.at(3));
    });
    // Kind "string" writes the text, "integer" the whole number it holds (0 for none);
    // other kinds, including other letter cases, write nothing.
    engine.commands().add(QStringLiteral("EditIniFile"), [](CommandCall& c) {
        // The kind is tested before the path, so an unknown kind returns quietly even for a file
        // that would be refused.
        const QString& kind = c.args.at(4);
        if (kind != u"string" && kind != u"integer")
            return;
        const QString path =
            ConfinedScriptPath(c.args.at(0), ApplicationFolders(c.session), QStringLiteral("EditIniFile"));
        const QString value = kind == u"integer" ? QString::number(StrToInt64Safe(c.args.at(3), 0)) : c.args.at(3);
        WriteIniValue(path, c.args.at(1), c.args.at(2), value);
    });
}

}  // namespace zentra
