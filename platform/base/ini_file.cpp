#include "platform/base/ini_file.h"

#include "platform/base/codepage.h"
#include "platform/base/exception.h"
#include "platform/base/kept_text.h"
#include "platform/base/log_sink.h"

#include <QFile>
#include <QSaveFile>

// A value holding what the code page cannot hold is written with it escaped and read back
// as it was (platform/base/kept_text.h).

namespace zentra {

namespace {

// The lines of an INI text, decoded; a UTF-8 text (with its byte-order mark) is read as
// such. `what` names it in the log.
QStringList decodeLines(const QByteArray& bytes, const QString& what)
{
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        LogTrace(QStringLiteral("INI file %1 is UTF-8, not code page 1253; read as UTF-8").arg(what));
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

// The lines of the file.
QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(kMaxIniFileBytes);
    if (!file.atEnd())
        LogTrace(
            QStringLiteral("INI file %1 is longer than %2 bytes; the rest is ignored").arg(path).arg(kMaxIniFileBytes));
    return decodeLines(bytes, path);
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

// The value of key in section of those lines.
QString valueOf(const QStringList& lines, const QString& section, const QString& key)
{
    bool inSection = false;
    for (const QString& line : lines) {
        QString name;
        if (isSection(line, &name)) {
            inSection = same(name, section);
            continue;
        }
        if (inSection && same(keyOf(line), key)) {
            QString value = line.mid(line.indexOf(u'=') + 1).trimmed();
            if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
                value = value.mid(1, value.size() - 2);
            return cp1253::unkept(value).left(kMaxIniValue);
        }
    }
    return QString();
}

}  // namespace

QString ReadIniValue(const QString& path, const QString& section, const QString& key)
{
    return valueOf(readLines(path), section, key);
}

QString IniTextValue(const QByteArray& text, const QString& section, const QString& key)
{
    return valueOf(decodeLines(text.left(kMaxIniFileBytes), QStringLiteral("text")), section, key);
}

void WriteIniValue(const QString& path, const QString& section, const QString& key, const QString& value)
{
    QStringList lines = readLines(path);
    // What the code page cannot hold is written escaped and read back as it was.
    const QString entry =
        key + u'=' + cp1253::keepable(QString(value).remove(u'\r').replace(u'\n', u' ').left(kMaxIniValue));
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

}  // namespace zentra
