#pragma once
// How often one character stands in a text: a reference "table!field" names one table
// only when it holds exactly one "!".

#include <QString>

namespace zentra {

// The positions of `text` holding exactly `character`; an empty text gives 0.
int CountChar(const QString& text, QChar character);

}  // namespace zentra
