#pragma once
// The colours of a phrase in the language editor: placeholders x1 to x9 red; in a script
// also the comparisons blue and the parentheses, "and" and "or" green; every quoted text
// (its quotes included) teal, over whatever else it holds.

#include <QColor>
#include <QList>
#include <QString>

namespace zentra {

struct ColouredSpan {
    int start = 0;
    int length = 0;
    QColor colour;
    bool operator==(const ColouredSpan&) const = default;
};

// The spans in the order they are laid on the text (a later one wins where they overlap).
QList<ColouredSpan> PhraseColouring(const QString& text, bool script);

}  // namespace zentra
