/*
 * Compares single UTF-16 units, case-sensitively, and narrows the count to int.
 */
#include "builtins/count_char.h"

namespace zentra {

int CountChar(const QString& text, QChar character)
{
    return int(text.count(character));
}

}  // namespace zentra
