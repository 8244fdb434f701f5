#pragma once
// Text compared without regard to case, for every script the data holds (Greek final
// sigma, accented capitals, the German sharp s): full Unicode case folding. Used by the
// collation and the LIKE of the embedded provider and by case-insensitive locates.

#include <QString>
#include <QStringView>

#include <string_view>

namespace zentra::db::fold {

// <0, 0 or >0 for two UTF-8 texts: equal when their case foldings are (canonically);
// ordered by their base letters first ("ά" as "α"), then with accents after the bare
// letter, so accented Greek sorts among its letters instead of before the alphabet.
int compareUtf8(std::string_view a, std::string_view b);

// SQL LIKE as a user searching means it: case folded and accents ignored, so "πάτρα"
// finds "ΠΑΤΡΑ" (capitals are written without them) and "Πάτρα". "%" any run, "_" one
// character, escape (0 for none) making the next pattern character literal.
bool likeUtf8(std::string_view pattern, std::string_view text, char32_t escape);
bool like(QStringView pattern, QStringView text);

// The fully case-folded text.
QString caseFolded(QStringView text);

}  // namespace zentra::db::fold
