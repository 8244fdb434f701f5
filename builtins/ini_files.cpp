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
#include <QSaveFile>

namespace zentra {

namespace {

// The lines of the file, decoded; a UTF-8 file (with its byte-order mark) is read as such.
QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.read(kMaxIniFileBytes);
    if (!file.atEnd())
        LogTrace(
            QStringLiteral("INI file %1 is longer than %2 bytes; the rest is ignored").arg(path).arg(kMaxIniFileBytes));
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        LogTrace(QStringLiteral("INI file %1 is UTF-8, not code page 1253; read as UTF-8").arg(path));
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        text = cp1253::decode(bytes);
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

bool isSection(const QString& line, QString* name = nullptr)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'[') || !t.endsWith(u']'))
        return false;
    if (name)
        *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// The key of a "key=value" line, empty for other lines.
QString keyOf(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq <= 0 ? QString() : line.left(eq).trimmed();
}

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

QString ReadIniValue(const QString& path, const QString& section, const QString& key)
{
    bool inSection = false;
    for (const QString& line : readLines(path)) {
        QString name;
        if (isSection(line, &name)) {
            inSection = same(name, section);
            continue;
        }
        if (inSection && same(keyOf(line), key)) {
            QString value = line.mid(line.indexOf(u'=') + 1).trimmed();
            if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
                value = value.mid(1, value.size() - 2);
            return value.left(kMaxIniValue);
        }
    }
    return QString();
}

void WriteIniValue(const QString& path, const QString& section, const QString& key, const QString& value)
{
    QStringList lines = readLines(path);
    const QString entry = key + u'=' + QString(value).remove(u'\r').replace(u'\n', u' ').left(kMaxIniValue);
    qsizetype sectionAt = -1, sectionEnd = lines.size();
    bool written = false;
    for (qsizetype i = 0; i < lines.size() && !written; ++i) {
        QString name;
        if (isSection(lines[i], &name)) {
            if (sectionAt >= 0) {
                sectionEnd = i;
                break;
            }
            if (same(name, section))
                sectionAt = i;
        } else if (sectionAt >= 0 && same(keyOf(lines[i]), key)) {
            lines[i] = entry;
            written = true;
        }
    }
    if (!written) {
        if (sectionAt < 0) {
            lines << QStringLiteral("[%1]").arg(section) << entry;
        } else {
            // After the section's last non-blank line.
            qsizetype at = sectionEnd;
            while (at > sectionAt + 1 && lines[at - 1].trimmed().isEmpty())
                --at;
            lines.insert(at, entry);
        }
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot create the INI file %1: %2").arg(path, file.errorString()));
    file.write(cp1253::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    if (!file.commit())
        throw Exception(QStringLiteral("Cannot write the INI file %1: %2").arg(path, file.errorString()));
}

QString ConfinedScriptPath(const QString& name, const QStringList& folders, const QString& builtin)
{
    const auto refuse = [&] {
        return EScriptError(
            QStringLiteral("%1: the file \"%2\" is outside the application's folders").arg(builtin, name));
    };
    if (name.trimmed().isEmpty() || folders.isEmpty())
        throw refuse();
    const QString stored = QString(name).replace(u'\\', u'/');
    const bool absolute = stored.startsWith(u'/') || (stored.size() > 1 && stored[1] == u':');
    const QString path = QDir::cleanPath(ResolvePath(absolute ? name : JoinPath(folders.front(), name)));
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString root = QDir::cleanPath(ResolvePath(folder));
        if (path.startsWith(root + u'/'))
            return path;
    }
    throw refuse();
}

QStringList ApplicationFolders(const TZThread* session)
{
    QStringList folders;
    const TZServer* application = session ? session->Application : nullptr;
    if (!application) {
        TDAppl* appl = TDAppl::Instance();
        application = appl && appl->MainContext ? appl->MainContext->Application : nullptr;
    }
    if (application)
        folders << application->ResourceFolder << application->DocumentsFolder << application->InstalledFolder;
    if (TDAppl* appl = TDAppl::Instance())
        folders << appl->TempFolder;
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
