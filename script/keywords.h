#pragma once
// The one word list of the language: every keyword in lower case with its token code. The
// lexer looks words up in it (LookupKeyword) and the code editor colours by it.

#include <cstdint>
#include <span>

namespace zentra {

struct KeywordEntry {
    const char* word;
    std::uint8_t code;
};
std::span<const KeywordEntry> ScriptKeywords();

}  // namespace zentra
