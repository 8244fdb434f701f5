#include "platform/db/unicode_fold.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <array>
#include <bitset>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zentra::db::fold {

namespace {

// Characters whose full folding is longer than one code point ("ß" → "ss"), found once
// from the library's own folding so the table follows its Unicode version.
struct Expansions {
    std::bitset<0x10000> has;
    std::unordered_map<char32_t, std::u32string> text;
};

const Expansions& expansions()
{
    static Expansions table;
    static std::once_flag once;
    std::call_once(once, [] {
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            UChar src[1] = {UChar(c)};
            UChar dst[8];
            UErrorCode err = U_ZERO_ERROR;
            const int32_t n = u_strFoldCase(dst, 8, src, 1, U_FOLD_CASE_DEFAULT, &err);
            if (U_FAILURE(err) || n <= 1)
                continue;
            std::u32string out;
            for (int32_t i = 0; i < n;) {
                UChar32 cp;
                U16_NEXT(dst, i, n, cp);
                out.push_back(char32_t(cp));
            }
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
    FoldReader(std::string_view s, const Expansions& ex) : m_p(s.data()), m_end(s.data() + s.size()), m_ex(ex) {}

    bool next(char32_t& out)
    {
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
            m_pending = 1;
            out = m_expansion[0];
            return true;
        }
        out = char32_t(u_foldCase(UChar32(c), U_FOLD_CASE_DEFAULT));
        return true;
    }

private:
    char32_t decode()
    {
        const auto* p = reinterpret_cast<const unsigned char*>(m_p);
        const auto* end = reinterpret_cast<const unsigned char*>(m_end);
        int len = 0;
        char32_t c = 0;
        if ((p[0] & 0xE0) == 0xC0) { len = 2; c = p[0] & 0x1F; }
        else if ((p[0] & 0xF0) == 0xE0) { len = 3; c = p[0] & 0x0F; }
        else if ((p[0] & 0xF8) == 0xF0) { len = 4; c = p[0] & 0x07; }
        if (len == 0 || p + len > end) {
            ++m_p;
            return 0xDC00 + p[0];  // a lone byte keeps its own identity
        }
        for (int i = 1; i < len; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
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

std::u32string foldAll(std::string_view s, const Expansions& ex)
{
    std::u32string out;
    out.reserve(s.size());
    FoldReader r(s, ex);
    char32_t c;
    while (r.next(c))
        out.push_back(c);
    return out;
}

bool likeFolded(const char32_t* p, const char32_t* pe, const char32_t* t, const char32_t* te, char32_t esc)
{
    // Iterative match with one backtrack point for the last "%", as glob matchers do.
    const char32_t* starP = nullptr;
    const char32_t* starT = nullptr;
    while (t < te) {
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
        if (!starP)
            return false;
        p = starP;
        t = ++starT;
    }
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
        if ((ca | cb) & 0x80)
            break;
        if (ca >= 'A' && ca <= 'Z') ca += 32;
        if (cb >= 'A' && cb <= 'Z') cb += 32;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (i == n)  // every character folds to at least one, so the longer text is greater
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    const Expansions& ex = expansions();
    FoldReader ra(a.substr(i), ex), rb(b.substr(i), ex);
    for (;;) {
        char32_t ca, cb;
        const bool ha = ra.next(ca), hb = rb.next(cb);
        if (!ha || !hb)
            return ha == hb ? 0 : (ha ? 1 : -1);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
}

bool likeUtf8(std::string_view pattern, std::string_view text, char32_t escape)
{
    const Expansions& ex = expansions();
    const std::u32string p = foldAll(pattern, ex);
    const std::u32string t = foldAll(text, ex);
    if (escape)
        escape = escape < 0x80 ? char32_t(escape >= 'A' && escape <= 'Z' ? escape + 32 : escape)
                               : char32_t(u_foldCase(UChar32(escape), U_FOLD_CASE_DEFAULT));
    return likeFolded(p.data(), p.data() + p.size(), t.data(), t.data() + t.size(), escape);
}

QString caseFolded(QStringView text)
{
    if (text.isEmpty())
        return {};
    QString out(text.size() * 3 + 4, Qt::Uninitialized);
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = u_strFoldCase(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                                    reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()),
                                    U_FOLD_CASE_DEFAULT, &err);
    if (U_FAILURE(err))
        return text.toString().toCaseFolded();
    out.truncate(n);
    return out;
}

}  // namespace zentra::db::fold
