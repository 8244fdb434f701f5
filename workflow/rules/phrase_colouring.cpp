/*
 * Finds the stretches of a phrase to colour by plain, case-sensitive searches and returns them as
 * a list of spans. Since later spans win, the order of the passes is part of the result: the
 * quoted texts have to come last to cover placeholders and joints inside them.
 */
#include "workflow/rules/phrase_colouring.h"

namespace zentra {

namespace {

// Positions before the start or past the end count as no word character, so a word at either edge
// of the text stands alone.
bool wordCharacter(const QString& text, qsizetype at)
{
    return at >= 0 && at < text.size() && (text[at].isLetterOrNumber() || text[at] == u'_');
}

// Every occurrence of `word`; a word made of letters only where it stands alone (so the
// "or" of "order" stays plain).
void mark(QList<ColouredSpan>& spans, const QString& text, const QString& word, const QColor& colour)
{
    // For placeholders the same test keeps the x1 of "x12" plain; symbols are marked wherever they
    // occur.
    const bool whole = word[0].isLetterOrNumber();
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + word.size())) {
        if (whole && (wordCharacter(text, at - 1) || wordCharacter(text, at + word.size())))
            continue;
        spans.append({static_cast<int>(at), static_cast<int>(word.size()), colour});
    }
}

}  // namespace

QList<ColouredSpan> PhraseColouring(const QString& text, bool script)
{
    QList<ColouredSpan> spans;
    for (int n = 1; n <= 9; ++n)
        mark(spans, text, QStringLiteral("x%1").arg(n), Qt::red);
    if (script) {
        // A ">=" is found as "=", ">=" and ">", three overlapping spans of one colour, so their
        // order does not matter.
        for (const char* comparison : {"=", ">=", "<=", ">", "<"})
            mark(spans, text, QString::fromLatin1(comparison), Qt::blue);
        for (const char* joint : {"(", ")", "and", "or"})
            mark(spans, text, QString::fromLatin1(joint), Qt::darkGreen);
    }
    for (qsizetype open = text.indexOf(u'"'); open >= 0;) {
        const qsizetype close = text.indexOf(u'"', open + 1);
        // A quote without a partner colours nothing. In a "b" c the quotes sit at 2 and 4, giving
        // a span of length 3.
        if (close < 0)
            break;
        spans.append({static_cast<int>(open), static_cast<int>(close - open + 1), Qt::darkCyan});
        open = text.indexOf(u'"', close + 1);
    }
    return spans;
}

}  // namespace zentra
