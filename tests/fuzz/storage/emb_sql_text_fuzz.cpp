// Embedded queries: the input's first line is a value, the others the query's lines. Each
// declaration line ("ZENTRA_PARAM <token>") names a token whose occurrences in the other
// lines take the value. Nothing may crash, and the value never changes the statement's
// shape: with every quoted literal reduced to '', the line reads as it does with a value
// that needs no quoting; a statement literal is one literal (or Oracle's TO_DATE of two).

#include "platform/format/format_settings.h"
#include "storage/sql/emb_sql_text.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace zentra;

// The line with each quoted literal (either quote, doubled quotes inside) reduced to ''.
QString shape(const QString& line)
{
    QString out;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c != u'\'' && c != u'"') {
            out += c;
            continue;
        }
        for (++i; i < line.size(); ++i) {
            if (line[i] != c)
                continue;
            if (i + 1 < line.size() && line[i + 1] == c) {
                ++i;
                continue;
            }
            break;
        }
        out += QStringLiteral("''");
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList lines = text.split(u'\n');
    const QString value = lines.takeFirst();
    const FormatSettings format = FormatSettings::invariant();

    QStringList tokens;
    QStringList query;
    for (const QString& line : lines) {
        if (emb_sql::IsDeclarationLine(line)) {
            if (tokens.size() < emb_sql::kMaxDeclaredTokens)
                tokens << emb_sql::DeclaredToken(line);
        } else {
            query << emb_sql::ReplaceSysDate(line, 46000.5, format);
        }
    }
    const QString harmless = emb_sql::IsPlainNumber(value) ? value : QStringLiteral("v");
    for (const QString& token : tokens) {
        for (QString& line : query) {
            const QString placed = emb_sql::SubstituteValue(line, token, value);
            if (shape(placed) != shape(emb_sql::SubstituteValue(line, token, harmless)))
                __builtin_trap();
            line = placed;
        }
    }
    for (const char* dialect : {"MSSQLSERVER", "ORACLE", "MSACCESS"}) {
        emb_sql::DialectParameterValue(value, QString::fromLatin1(dialect), format);
        const QString literal = shape(emb_sql::StatementLiteral(value, QString::fromLatin1(dialect), format));
        if (literal != u"''" && literal != u"TO_DATE('', '')")
            __builtin_trap();
    }
    emb_sql::NumberParameterMarkers(query);
    for (const QString& line : query)
        emb_sql::ReplaceMarker(line, QStringLiteral(":P1"), QStringLiteral("?"));
    return 0;
}
