#include "builtins/system/ini_files.h"

#include "platform/base/path_resolver.h"
#include "script/builtin_args.h"
#include "script/confined_run.h"
#include "script/engine.h"
#include "script/script_error.h"

#include <QDir>

namespace zentra {

QString ConfinedScriptPath(const QString& name, const QStringList& folders, const QString& builtin)
{
    const QString path = PathInsideFolders(name, folders);
    if (path.isEmpty())
        throw EScriptError(
            QStringLiteral("%1: the file \"%2\" is outside the application's folders").arg(builtin, name));
    return path;
}

QString ScriptFilePath(const QString& name, const TZThread* session, const QString& builtin)
{
    if (InConfinedRun())
        return ConfinedScriptPath(name, ApplicationFolders(session), builtin);
    return name.isEmpty() ? QString() : ResolvePath(name);
}

void RefuseInConfinedRun(const QString& builtin)
{
    if (InConfinedRun())
        throw EScriptError(
            QStringLiteral("%1 is not available to a run that serves a request from another computer").arg(builtin));
}

namespace {

// An INI file as a script names it: the application's own runs use the name as given, a
// relative one in the application's resources folder (where the platform keeps its own INI
// files); a run that serves a request keeps to the application's folders.
QString iniPath(const QString& name, const TZThread* session, const QString& builtin)
{
    const QStringList folders = ApplicationFolders(session);
    if (InConfinedRun() || name.isEmpty())
        return ConfinedScriptPath(name, folders, builtin);
    const bool relative = QDir::isRelativePath(QString(name).replace(u'\\', u'/'));
    return ResolvePath(relative && !folders.isEmpty() ? JoinPath(folders.first(), name) : name);
}

}  // namespace

void RegisterIniBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    engine.functions().add(QStringLiteral("ReadIni"), Takes(Text, Text, Text).Returns(Text), [](FunctionCall& c) {
        const QString path = iniPath(c.args.at(0), c.session, QStringLiteral("ReadIni"));
        c.result = ReadIniValue(path, c.args.at(1), c.args.at(2));
        c.typeCode = 1;
    });
    engine.commands().add(QStringLiteral("WriteIni"), Takes(Text, Text, Text, Text), [](CommandCall& c) {
        const QString path = iniPath(c.args.at(0), c.session, QStringLiteral("WriteIni"));
        WriteIniValue(path, c.args.at(1), c.args.at(2), c.args.at(3));
    });
    // Kind "string" writes the text, "integer" the whole number it holds (0 for none);
    // other kinds, including other letter cases, write nothing.
    engine.commands().add(QStringLiteral("EditIniFile"), Takes(Text, Text, Text, Text, Text), [](CommandCall& c) {
        const QString& kind = c.args.at(4);
        if (kind != u"string" && kind != u"integer")
            return;
        const QString path = iniPath(c.args.at(0), c.session, QStringLiteral("EditIniFile"));
        const QString value = kind == u"integer" ? QString::number(StrToInt64Safe(c.args.at(3), 0)) : c.args.at(3);
        WriteIniValue(path, c.args.at(1), c.args.at(2), value);
    });
}

}  // namespace zentra
