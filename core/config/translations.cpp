/*
 * Loads one language's messages from the database, translates keys with them and keeps a copy in a
 * text file. Load fills the rows and the index of first rows while the query runs, and writes the
 * file only after the query has ended; Translate reads both without changing them. The holder
 * turns a failed reload into a returned error and still publishes what was read.
 */
#include "core/config/translations.h"

#include "core/config/parameters_row_source.h"
#include "core/config/translations_format.h"
#include "platform/base/codepage.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/path_resolver.h"

#include <QFile>
#include <QSaveFile>

namespace zentra {

// The mapping serves only the query. The table and the file name keep the session language, so
// ENGLISH reads the HELLENIC rows, yet Translate picks MSG2 and the file is ENGLISH.LNG.
QString TUMessages::RowLanguage(const QString& sessionLanguage)
{
    if (sessionLanguage == QLatin1String("GREEK") || sessionLanguage == QLatin1String("HELLENIC")
        || sessionLanguage == QLatin1String("ENGLISH"))
        return QStringLiteral("HELLENIC");
    return sessionLanguage;
}

QStringList TUMessages::QueryLines(const QString& rowLanguage)
{
    return {
        QStringLiteral("SELECT OV_UMESSAGE.*"),
        QStringLiteral("FROM OV_UMESSAGE INNER JOIN"),
        QStringLiteral("OV_LANGUAGE ON OV_UMESSAGE.OV_LANGUAGE = OV_LANGUAGE.OV_LANGUAGE"),
        QStringLiteral("WHERE (OV_LANGUAGE.OV_LANGUAGE_D = '") + SqlQuotedBody(rowLanguage) + QStringLiteral("')"),
    };
}

QString TUMessages::LngFilePath(const QString& resourceFolder, const QString& language)
{
    return ResolvePath(JoinPath(resourceFolder, language + QStringLiteral(".LNG")));
}

void TUMessages::Load(RowSource& source, const QString& language, const QString& resourceFolder)
{
    m_items.clear();
    m_firstIndex.clear();
    m_language = language;

    QList<QPair<QString, QString>> lines;
    source.Run(QueryLines(RowLanguage(language)), [&](const TextRow& row) {
        TUMessage item{row.Value(QStringLiteral("MNUMBER")), row.Value(QStringLiteral("MSG1")),
                       row.Value(QStringLiteral("MSG2")), row.Value(QStringLiteral("MSG3"))};
        // Copied before the item is moved away below. Repeated keys all go into the file, while
        // lookups see only the first.
        lines.append({item.MSG1, item.MSG3});
        if (!m_firstIndex.contains(item.MSG1))
            m_firstIndex.insert(item.MSG1, m_items.size());
        m_items.append(std::move(item));
    });
    WriteLngFile(LngFilePath(resourceFolder, language), lines);
}

QString TUMessages::Translate(const QString& key, const QStringList& args) const
{
    const auto it = m_firstIndex.constFind(key);
    if (it == m_firstIndex.constEnd()) {
        QString result = key;
        // All arguments are appended here, not just four: key A with B and C gives "A B C".
        for (const QString& arg : args)
            result += QLatin1Char(' ') + arg;
        return result;
    }
    const TUMessage& item = m_items[*it];
    const QString& tmpl = (item.MSG3.isEmpty() || m_language == QLatin1String("ENGLISH")) ? item.MSG2 : item.MSG3;
    // A placeholder that reaches for a fifth argument finds none and raises.
    return FormatTextArgs(tmpl, args.mid(0, 4));
}

QString TUMessagesHolder::Reload(RowSource& source, const QString& language, const QString& resourceFolder)
{
    auto messages = std::make_shared<TUMessages>();
    QString error;
    try {
        messages->Load(source, language, resourceFolder);
    } catch (const std::exception& e) {
        error = ExceptionMessage(e);
    }
    Set(std::move(messages));
    return error;
}

QString TranslateWith(const TUMessages* messages, const QString& text)
{
    if (text.isEmpty() || !messages)
        return text;
    const QString translated = messages->Translate(text);
    return translated.isEmpty() ? text : translated;
}

void WriteLngFile(const QString& path, const QList<QPair<QString, QString>>& lines)
{
    QByteArray bytes;
    for (const auto& [key, text] : lines) {
        bytes += cp1253::encode(key);
        bytes += '=';
        bytes += cp1253::encode(text);
        bytes += "\r\n";
    }
    // Until the commit succeeds the former file stays in place, so a failed write cannot leave
    // half of one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(path, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()));
}

QList<QPair<QString, QString>> ReadLngFile(const QString& path)
{
    // Only the opening uses the resolved path; the error names the path as given.
    QFile file(ResolvePath(path));
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    QList<QPair<QString, QString>> lines;
    // Splitting at LF and then dropping one CR accepts both kinds of line end; the empty piece
    // after the last line end is skipped.
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // A=B=C gives the key A and the text B=C.
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            lines.append({cp1253::decode(line), QString()});
        else
            lines.append({cp1253::decode(line.left(eq)), cp1253::decode(line.mid(eq + 1))});
    }
    return lines;
}

}  // namespace zentra
