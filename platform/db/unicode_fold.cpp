/*
 * Compares and matches UTF-8 texts without regard to case, using tables built once from ICU for
 * the code points below 0x10000. The readers are layered: FoldReader decodes and folds, BaseReader
 * and DecomposedReader build on it, and AccentReader groups the marks that DecomposedReader
 * yields. compareUtf8 settles what it can on plain ASCII, then compares letters, and turns to
 * accents only when the letters are equal. likeUtf8 drops accents altogether and matches whole
 * folded arrays. caseFolded works on UTF-16 apart from the tables and keeps the accents.
 */
#include "platform/db/unicode_fold.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace zentra::db::fold {

namespace {

// Characters whose full folding is longer than one code point ("ß" → "ss"), found once
// from the library's own folding so the table follows its Unicode version.
struct Expansions {
    // One bit for each code point below 0x10000, so the map is looked up only for characters known
    // to be in it. Both are filled together, which is why FoldReader can use at().
    std::bitset<0x10000> has;
    std::unordered_map<char32_t, std::u32string> text;
    // The base letter of each folded character ("ά" → "α"), 0 for a combining mark:
    // texts are ordered by their letters first and by their accents only after that.
    std::vector<char16_t> base;
    // Canonical decompositions ("ά" → "α" + acute), for ordering accents after letters.
    std::unordered_map<char32_t, std::u32string> decomposition;
    // The letter without its accents, for searches: the base letter where the rest of
    // the decomposition is accents only (a Hangul syllable stays itself), 0 for an accent.
    std::vector<char16_t> unaccented;
};

// The first caller builds the table while others wait in call_once. After that it is only read, so
// connections on several threads can share it without a lock.
const Expansions& expansions()
{
    static Expansions table;
    static std::once_flag once;
    std::call_once(once, [] {
        UErrorCode nfdError = U_ZERO_ERROR;
        const UNormalizer2* nfd = unorm2_getNFDInstance(&nfdError);
        table.base.resize(0x10000);
        for (char32_t c = 0; c < 0x10000; ++c) {
            table.base[c] = char16_t(c);
            // ASCII and surrogates stay their own base. FoldReader gives malformed bytes values in
            // the surrogate range, and these must survive as distinct characters.
            if (c < 0x80 || (c >= 0xD800 && c <= 0xDFFF))
                continue;
            if (u_charType(UChar32(c)) == U_NON_SPACING_MARK) {
                table.base[c] = 0;
                continue;
            }
            UChar decomposed[8];
            UErrorCode err = U_ZERO_ERROR;
            const int32_t n = U_SUCCESS(nfdError) ? unorm2_getDecomposition(nfd, UChar32(c), decomposed, 8, &err) : -1;
            // A first part beyond 0xFFFF would not fit the char16_t table, so such a character
            // stays its own base. The decomposition is the full one: "ǖ" gives "u", diaeresis,
            // macron.
            if (U_SUCCESS(err) && n > 0 && !U16_IS_SURROGATE(decomposed[0])) {
                table.base[c] = char16_t(decomposed[0]);
                std::u32string d;
                for (int32_t k = 0; k < n;) {
                    UChar32 cp;
                    U16_NEXT(decomposed, k, n, cp);
                    d.push_back(char32_t(cp));
                }
                table.decomposition.emplace(c, std::move(d));
            }
        }
        // This needs the finished base table, since a part of a decomposition may have a higher
        // code point than the character itself. A part after the first that is no mark, such as
        // the vowel of a Hangul syllable, puts the character back to itself.
        table.unaccented = table.base;
        for (const auto& [c, d] : table.decomposition)
            if (std::any_of(d.begin() + 1, d.end(), [](char32_t m) { return m >= 0x10000 || table.base[m] != 0; }))
                table.unaccented[c] = char16_t(c);
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            UChar src[1] = {UChar(c)};
            UChar dst[8];
            UErrorCode err = U_ZERO_ERROR;
            const int32_t n = u_strFoldCase(dst, 8, src, 1, U_FOLD_CASE_DEFAULT, &err);
            // Foldings of one unit are left to u_foldCase when the text is read.
            if (U_FAILURE(err) || n <= 1)
                continue;
            std::u32string out;
            for (int32_t i = 0; i < n;) {
                UChar32 cp;
                U16_NEXT(dst, i, n, cp);
                out.push_back(char32_t(cp));
            }
            // n counts UTF-16 units, so a surrogate pair gets this far although it is a single
            // code point.
            if (out.size() > 1) {
                table.has.set(c);
                table.text.emplace(c, std::move(out));
            }
        }
    });
    return table;
}

// Reads UTF-8 and yields folded code points; a malformed byte stands for itself.
class FoldReader {
public:
    // Keeps only pointers into the text and a reference to the shared table: the text must outlive
    // the reader, and a copied reader goes on from the same place by itself.
    FoldReader(std::string_view s, const Expansions& ex) : m_p(s.data()), m_end(s.data() + s.size()), m_ex(ex) {}

    bool next(char32_t& out)
    {
        // The rest of an expansion goes out before more input is read: "ß" gives "s" now and the
        // second "s" at the next call.
        if (m_pending < m_expansion.size()) {
            out = m_expansion[m_pending++];
            return true;
        }
        if (m_p >= m_end)
            return false;
        const auto b = static_cast<unsigned char>(*m_p);
        if (b < 0x80) {
            ++m_p;
            out = (b >= 'A' && b <= 'Z') ? char32_t(b + 32) : char32_t(b);
            return true;
        }
        char32_t c = decode();
        if (c < 0x10000 && m_ex.has.test(c)) {
            m_expansion = m_ex.text.at(c);
            // The first character is returned right here, so the next call starts at index 1.
            m_pending = 1;
            out = m_expansion[0];
            return true;
        }
        out = char32_t(u_foldCase(UChar32(c), U_FOLD_CASE_DEFAULT));
        return true;
    }

private:
    // Expects at least one byte left, and that byte to be 0x80 or above. The lead byte gives the
    // length and the top bits, each following byte six more: CE B1 gives (0x0E << 6) | 0x31 =
    // 0x3B1, "α".
    char32_t decode()
    {
        const auto* p = reinterpret_cast<const unsigned char*>(m_p);
        const auto* end = reinterpret_cast<const unsigned char*>(m_end);
        int len = 0;
        char32_t c = 0;
        if ((p[0] & 0xE0) == 0xC0) {
            len = 2;
            c = p[0] & 0x1F;
        } else if ((p[0] & 0xF0) == 0xE0) {
            len = 3;
            c = p[0] & 0x0F;
        } else if ((p[0] & 0xF8) == 0xF0) {
            len = 4;
            c = p[0] & 0x07;
        }
        // Covers a stray continuation byte, an impossible lead byte and a sequence cut off by the
        // end of the text.
        if (len == 0 || p + len > end) {
            ++m_p;
            return 0xDC00 + p[0];  // a lone byte keeps its own identity
        }
        for (int i = 1; i < len; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                // Only the lead byte is used up, so the byte that broke the sequence is read
                // afresh as the start of a character.
                ++m_p;
                return 0xDC00 + p[0];
            }
            c = (c << 6) | (p[i] & 0x3F);
        }
        m_p += len;
        return c;
    }

    const char* m_p;
    const char* m_end;
    const Expansions& m_ex;
    std::u32string m_expansion;
    size_t m_pending = 0;
};

// Folded characters as their base letters, combining marks left out.
class BaseReader {
public:
    BaseReader(std::string_view s, const Expansions& ex) : m_fold(s, ex), m_base(ex.base) {}
    bool next(char32_t& out)
    {
        char32_t c;
        // Marks are skipped, so "é" and "e" with a combining acute yield the same letters.
        // Characters beyond the table pass unchanged.
        while (m_fold.next(c)) {
            const char32_t b = c < 0x10000 ? char32_t(m_base[c]) : c;
            if (b != 0) {
                out = b;
                return true;
            }
        }
        return false;
    }

private:
    FoldReader m_fold;
    const std::vector<char16_t>& m_base;
};

// Folded characters in their canonical decomposition.
class DecomposedReader {
public:
    DecomposedReader(std::string_view s, const Expansions& ex) : m_fold(s, ex), m_ex(ex) {}
    bool next(char32_t& out)
    {
        if (m_pending < m_parts.size()) {
            out = m_parts[m_pending++];
            return true;
        }
        char32_t c;
        if (!m_fold.next(c))
            return false;
        // A cheap test that spares most characters the map lookup. A combining mark passes it too,
        // as its base is 0, but has no entry and goes out as itself below.
        if (c >= 0x80 && c < 0x10000 && m_ex.base[c] != c) {
            auto it = m_ex.decomposition.find(c);
            if (it != m_ex.decomposition.end()) {
                m_parts = it->second;
                m_pending = 1;
                out = m_parts[0];
                return true;
            }
        }
        out = c;
        return true;
    }

private:
    FoldReader m_fold;
    const Expansions& m_ex;
    std::u32string m_parts;
    size_t m_pending = 0;
};

// The accents of each letter in turn, for texts whose letters are the same.
class AccentReader {
public:
    AccentReader(std::string_view s, const Expansions& ex) : m_chars(s, ex), m_ex(ex) {}

    // Holds up to four marks of one letter; further ones are ignored. Unused places stay 0, so a
    // letter with fewer marks sorts first: "e" before "é".
    struct Accents {
        std::array<char32_t, 4> marks{};
        int count = 0;
        int compare(const Accents& o) const
        {
            for (int i = 0; i < 4; ++i)
                if (marks[size_t(i)] != o.marks[size_t(i)])
                    return marks[size_t(i)] < o.marks[size_t(i)] ? -1 : 1;
            return 0;
        }
    };

    // Each call uses up one letter and the marks after it. The end of a group shows only when the
    // next letter has been read, so that letter is kept in m_ahead for the following call.
    bool next(Accents& out)
    {
        char32_t c;
        if (m_hasAhead) {
            c = m_ahead;
            m_hasAhead = false;
        } else if (!m_chars.next(c)) {
            return false;
        }
        out = Accents{};
        // This happens when compareUtf8 has cut the letter off with the common start: for "ex"
        // against "e", acute, "x" the second reader begins at the acute.
        if (isMark(c))  // a mark without a letter before it
            out.marks[size_t(out.count++)] = c;
        while (m_chars.next(c)) {
            if (!isMark(c)) {
                m_ahead = c;
                m_hasAhead = true;
                break;
            }
            if (out.count < 4)
                out.marks[size_t(out.count++)] = c;
        }
        return true;
    }

private:
    bool isMark(char32_t c) const { return c < 0x10000 && m_ex.base[c] == 0; }

    DecomposedReader m_chars;
    const Expansions& m_ex;
    char32_t m_ahead = 0;
    bool m_hasAhead = false;
};

// Meant for texts whose base letters are equal. The first letter with different accents decides;
// if there is none, the text with fewer groups comes first.
int compareAccents(AccentReader ra, AccentReader rb)
{
    for (;;) {
        AccentReader::Accents a, b;
        const bool ha = ra.next(a), hb = rb.next(b);
        if (!ha || !hb)
            return ha == hb ? 0 : (ha ? 1 : -1);
        if (const int c = a.compare(b))
            return c;
    }
}

// Walks both texts in step: the first different code point decides, and a text that ends first is
// the smaller. The readers are taken by value because reading uses them up.
template <typename Reader>
int compareReaders(Reader ra, Reader rb)
{
    for (;;) {
        char32_t ca, cb;
        const bool ha = ra.next(ca), hb = rb.next(cb);
        if (!ha || !hb)
            return ha == hb ? 0 : (ha ? 1 : -1);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
}

std::u32string foldAll(std::string_view s, const Expansions& ex)
{
    std::u32string out;
    // Only a first estimate, as folding can lengthen a text: "ΐ" is two bytes but folds to three
    // code points.
    out.reserve(s.size());
    FoldReader r(s, ex);
    char32_t c;
    while (r.next(c))
        out.push_back(c);
    return out;
}

// Folded text by its letters alone: accents dropped ("ά" as "α"), combining marks left out.
std::u32string baseLetters(const std::u32string& folded, const Expansions& ex)
{
    std::u32string out;
    out.reserve(folded.size());
    for (char32_t c : folded) {
        if (c < 0x80 || c >= 0x10000) {
            out.push_back(c);
        } else if (const char16_t letter = ex.unaccented[c]) {
            out.push_back(char32_t(letter));
        }
    }
    return out;
}

// Both sides must already be folded; an esc of 0 means there is none. With the pattern "%ab" and
// the text "aab", the first try matches "a" and fails on the second "a"; it then restarts one
// character later and matches. Remembering only the last "%" is enough, because an earlier one
// could not help where the last fails.
bool likeFolded(const char32_t* p, const char32_t* pe, const char32_t* t, const char32_t* te, char32_t esc)
{
    // Iterative match with one backtrack point for the last "%", as glob matchers do.
    const char32_t* starP = nullptr;
    const char32_t* starT = nullptr;
    while (t < te) {
        // When "%" is itself the escape character it is no wildcard, and the escape handling below
        // takes it.
        if (p < pe && *p == U'%' && *p != esc) {
            while (p < pe && *p == U'%')
                ++p;
            if (p == pe)
                return true;
            starP = p;
            starT = t;
            continue;
        }
        if (p < pe) {
            bool literal = false;
            char32_t pc = *p;
            const char32_t* pnext = p + 1;
            // An escape character at the very end of the pattern has nothing to escape and stands
            // for itself.
            if (esc && pc == esc && pnext < pe) {
                pc = *pnext;
                ++pnext;
                literal = true;
            }
            if ((!literal && pc == U'_') || pc == *t) {
                p = pnext;
                ++t;
                continue;
            }
        }
        // Without an earlier "%" nothing can absorb the difference, so the match has failed.
        if (!starP)
            return false;
        // Lets the last "%" take one more character of the text and tries the rest of the pattern
        // again from there.
        p = starP;
        t = ++starT;
    }
    // The text is used up, so what remains of the pattern may only be "%", which also matches
    // nothing.
    while (p < pe && *p == U'%')
        ++p;
    return p == pe;
}

}  // namespace

int compareUtf8(std::string_view a, std::string_view b)
{
    // Plain ASCII needs no tables; most keys are settled here.
    size_t i = 0;
    const size_t n = std::min(a.size(), b.size());
    for (; i < n; ++i) {
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[i]);
        // Leaves the loop as soon as either byte is not ASCII. All bytes before i are ASCII on
        // both sides, so i is the start of a character in both texts.
        if ((ca | cb) & 0x80)
            break;
        if (ca >= 'A' && ca <= 'Z')
            ca += 32;
        if (cb >= 'A' && cb <= 'Z')
            cb += 32;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (i == n)  // every character folds to at least one, so the longer text is greater
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    const Expansions& ex = expansions();
    // The common start is equal after folding and can be left out of both passes.
    const std::string_view ra = a.substr(i), rb = b.substr(i);
    // Letters decide over the whole rest before accents count: "άβ" comes before "αγ" because β is
    // less than γ, although "ά" alone sorts after "α".
    if (const int byLetters = compareReaders(BaseReader(ra, ex), BaseReader(rb, ex)))
        return byLetters;
    return compareAccents(AccentReader(ra, ex), AccentReader(rb, ex));
}

bool likeUtf8(std::string_view pattern, std::string_view text, char32_t escape)
{
    const Expansions& ex = expansions();
    const std::u32string p = baseLetters(foldAll(pattern, ex), ex);
    const std::u32string t = baseLetters(foldAll(text, ex), ex);
    // The escape goes through the same steps as the pattern, or it would no longer equal its own
    // occurrences there: "É" folds to "é" and then becomes "e".
    if (escape)
        escape = escape < 0x80 ? char32_t(escape >= 'A' && escape <= 'Z' ? escape + 32 : escape)
                               : char32_t(u_foldCase(UChar32(escape), U_FOLD_CASE_DEFAULT));
    // An escape of 0 maps to 0 and so remains "none".
    if (escape < 0x10000 && ex.unaccented[escape])
        escape = ex.unaccented[escape];
    return likeFolded(p.data(), p.data() + p.size(), t.data(), t.data() + t.size(), escape);
}

bool like(QStringView pattern, QStringView text)
{
    const QByteArray p = pattern.toUtf8(), t = text.toUtf8();
    return likeUtf8(std::string_view(p.constData(), size_t(p.size())),
                    std::string_view(t.constData(), size_t(t.size())), 0);
}

QString caseFolded(QStringView text)
{
    // An empty text returns early as a null QString.
    if (text.isEmpty())
        return {};
    // Full folding makes a UTF-16 text at most three times as long, so the result fits in one pass
    // and is cut to its real length afterwards.
    QString out(text.size() * 3 + 4, Qt::Uninitialized);
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n =
        u_strFoldCase(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                      reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), U_FOLD_CASE_DEFAULT, &err);
    // If ICU reports an error, Qt's own case folding is used instead, so the caller still gets a
    // folded text.
    if (U_FAILURE(err))
        return text.toString().toCaseFolded();
    out.truncate(n);
    return out;
}

}  // namespace zentra::db::fold
