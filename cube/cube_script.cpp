/*
 * Pure text building: nothing here keeps state or runs a query. CubeScriptLines turns a finished
 * design into script lines, quoting each design value through ScriptLiteral and letting only the
 * SQL lines through as they are. SqlParameters and SqlWithMarks share one scanner, so the names
 * listed are the names marked. NumericTextMeasures works on the select clause by text search, not
 * by parsing it, and the open commands leave their argument list to CallCommandText.
 */
#include "cube/cube_script.h"

#include "core/command_text.h"

#include <QRegularExpression>

#include <algorithm>

namespace zentra::cube {

namespace {

QString indented(int blanks, const QString& text)
{
    return QString(blanks, u' ') + text;
}

}  // namespace

// The order of the lines is the order the script works in: the query is found by QueryByName,
// given its parameters and executed, and only then handed over as the facts. Dimensions and
// measures follow, and PivotCube_Activate comes last, when all of them are known.
QStringList CubeScriptLines(const CubeDesign& design)
{
    QStringList lines;
    lines << QStringLiteral("lib") << QString() << QStringLiteral("proc Form_Start()") << QString();
    lines << indented(5, QStringLiteral("f = FindComponent( _app, %1)").arg(ScriptLiteral(kCubeFormName)));
    lines << indented(5, QStringLiteral("call SetCaption(%1)").arg(ScriptLiteral(design.title))) << QString();
    lines << indented(5, QStringLiteral("start_sql \"*\" \"ZENTRA\""));
    for (const QString& line : design.sql)
        lines << indented(11, line);
    lines << indented(5, QStringLiteral("end_sql")) << indented(5, QStringLiteral("q = QueryByName()"));
    for (const auto& [name, value] : design.parameters)
        lines << indented(5,
                          QStringLiteral("call TSetParam(q, %1, %2)").arg(ScriptLiteral(name), ScriptLiteral(value)));
    lines << indented(5, QStringLiteral("call SetFetchRowCount(q,10000000)"))
          << indented(5, QStringLiteral("call TExecute(q)")) << QString();
    lines << indented(5, QStringLiteral("call PivotCube_SetFactsData ( f, q )"));
    // The many-argument arg() fills its places in one pass, so a display text that itself holds
    // "%2" is kept as typed. The keys written here (display, type, wrapto) are the ones
    // DimensionFromOptions looks up.
    for (const DesignDimension& d : design.dimensions)
        lines << indented(
            5,
            QStringLiteral("call PivotCube_SetDimension ( f, %1, %2)")
                .arg(ScriptLiteral(d.field),
                     ScriptLiteral(QStringLiteral("display=%1;type=%2;wrapto=%3").arg(d.display, d.type, d.wrapTo))));
    lines << QString();
    for (const DesignMeasure& m : design.measures)
        lines << indented(
            5, QStringLiteral("call PivotCube_SetMeasure ( f, %1, %2)")
                   .arg(ScriptLiteral(m.field),
                        ScriptLiteral(
                            QStringLiteral("display=%1;format=%2;calctype=%3").arg(m.display, m.format, m.calcType))));
    lines << QString() << indented(5, QStringLiteral("call PivotCube_Activate (f)")) << QStringLiteral("end");
    return lines;
}

namespace {

// Calls `found` with the place and length of each "@NAME" outside quoted literals.
template <class F>
void scanParameters(const QString& sql, F found)
{
    // A doubled quote inside a literal flips the flag twice and so changes nothing: in 'it''s @X'
    // the flag is set again before the "s", and @X is passed over.
    bool quoted = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || c != u'@' || i + 1 >= sql.size() || !(sql[i + 1].isLetter() || sql[i + 1] == u'_'))
            continue;
        qsizetype end = i + 1;
        while (end < sql.size() && (sql[end].isLetterOrNumber() || sql[end] == u'_'))
            ++end;
        // The length counts the "@": for "a=@ID" the call is found(2, 3).
        found(i, end - i);
        // The loop's own ++i then lands on the character right after the name, so a quote standing
        // there still flips the flag.
        i = end - 1;
    }
}

}  // namespace

QStringList SqlParameters(const QString& sql)
{
    QStringList names;
    scanParameters(sql, [&](qsizetype at, qsizetype length) {
        // Skips the "@". Names are compared with their letter case, so "@Id" and "@ID" are two
        // parameters.
        const QString name = sql.mid(at + 1, length - 1);
        if (!names.contains(name))
            names << name;
    });
    return names;
}

QString SqlWithMarks(const QString& sql)
{
    QString marked = sql;
    // One character replaces one, so the places found in `sql` hold in the copy however many marks
    // were already written.
    scanParameters(sql, [&](qsizetype at, qsizetype) { marked[at] = u':'; });
    return marked;
}

QString OpenCubeReportCommand(const QString& reportFile)
{
    return CallCommandText(QStringLiteral("OpenMISReport"), {reportFile});
}

QString OpenCubeViewCommand(const QString& reportFile, const QString& viewTitle)
{
    return CallCommandText(QStringLiteral("OpenMISReport"), {reportFile, kViewMode, viewTitle});
}

QString CubeViewDescription(const QString& cubeName, const QString& viewTitle)
{
    return cubeName + QStringLiteral(" : ") + viewTitle;
}

QString NumericTextMeasures(const QString& select, const QStringList& textMeasureFields, const QString& dialect)
{
    if (dialect != u"MSACCESS" || textMeasureFields.isEmpty())
        return select;
    QStringList items;
    for (const QString& item : select.split(u','))
        if (const QString trimmed = item.trimmed(); !trimmed.isEmpty())
            items << trimmed;
        else
            break;
    // Counted on the trimmed items, so exactly 100 items are still rewritten and 101 leave the
    // clause alone.
    constexpr int kMostItems = 100;
    if (items.size() > kMostItems)
        return select;
    QString rewritten = select;
    for (const QString& field : textMeasureFields) {
        const auto item = std::find_if(items.begin(), items.end(), [&](const QString& i) { return i.contains(field); });
        // A field that stands in no item is skipped; the other fields are still rewritten.
        if (item == items.end())
            continue;
        // An item that names itself ("<expression> AS <name>") is read by its expression:
        // the alias inside IIF would make no statement at all.
        static const QRegularExpression alias(QStringLiteral("\\s+AS\\s+\\S+$"),
                                              QRegularExpression::CaseInsensitiveOption);
        // Works on a copy, because remove() changes the string in place and the full item is still
        // needed as the text to search for. With field Q1, "T.QTY AS Q1" gives the expression
        // "T.QTY" and is replaced by "IIF(T.QTY IS NULL, 0, VAL(T.QTY)) AS Q1".
        const QString expression = QString(*item).remove(alias);
        rewritten.replace(*item, QStringLiteral("IIF(%1 IS NULL, 0, VAL(%1)) AS %2").arg(expression, field));
    }
    return rewritten;
}

}  // namespace zentra::cube
