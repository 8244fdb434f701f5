/*
 * Turns script text, or lines saved as token records, into tokens that are read one at a time, and
 * holds the argument lists of calls. A reader gets its source from SetText or SetTokens, then each
 * GetToken fills tokenCode, varIndex and the text behind m_textRef, with tkEnd once nothing is
 * left. Tokens put back wait in m_pushback or are reached again by moving the position back.
 * Arguments keeps whole numbers as numbers and writes their text only when it is read.
 */
#include "script/lexer.h"

#include "script/engine.h"
#include "script/format_bridge.h"
#include "script/script_error.h"

#include <QStringList>

#include <algorithm>

namespace zentra {

namespace {

// A longer token keeps its first 2002 characters, but the cursor still moves past all of it, so
// the rest is not read as a token of its own.
constexpr int kMaxTokenText = 2002;

// 0 means that the character is no symbol. Only single characters are known here; getTextToken
// joins "<=", "<>" and ">=".
std::uint8_t symbolCode(QChar c)
{
    switch (c.unicode()) {
    case ';': return tkSemicolon;
    case ':': return tkColon;
    case '+': return tkPlus;
    case '-': return tkMinus;
    case '<': return tkLess;
    case '>': return tkGreater;
    case '/': return tkSlash;
    case '*': return tkStar;
    case '%': return tkPercent;
    case '^': return tkCaret;
    case '=': return tkEq;
    case '(': return tkLParen;
    case ')': return tkRParen;
    case '[': return tkLBracket;
    case ']': return tkRBracket;
    case '|': return tkBar;
    case ',': return tkComma;
    default: return 0;
    }
}

// An empty field, a field that is no number and a value outside 0 to 255 are refused, as the
// caller narrows the code to one byte.
bool parseCode(const QString& field, int& code)
{
    bool ok = false;
    code = field.toInt(&ok);
    return ok && code >= 0 && code <= 255;
}

}  // namespace

// ---- Token lines ----

void AppendTokenRecord(QString& out, const Token& t)
{
    // Every field ends with the separator, the last one too: DecodeTokenLine counts on this when
    // it drops what follows the last separator.
    out += QString::number(t.code);
    out += kFieldSep;
    if (t.code == tkIdent) {
        out += QString::number(t.varIndex);
        out += kFieldSep;
        out += t.text;
        out += kFieldSep;
    } else if (t.code == tkString || t.code == tkNumber) {
        out += t.text;
        out += kFieldSep;
    }
}

QString EncodeTokenLine(const TokenLine& tokens)
{
    QString out;
    for (const Token& t : tokens)
        AppendTokenRecord(out, t);
    return out;
}

// Decoding stops at the first record that cannot be read and keeps the tokens before it. A token
// is added only after its fields were read, so a record cut off in the middle leaves nothing
// behind.
TokenLine DecodeTokenLine(const QString& line)
{
    TokenLine tokens;
    const QStringList fields = line.split(kFieldSep);
    // The text after the last separator is no field.
    const qsizetype n = fields.size() - 1;
    for (qsizetype i = 0; i < n;) {
        int code = 0;
        if (!parseCode(fields[i], code))
            break;
        Token t;
        t.code = static_cast<std::uint8_t>(code);
        ++i;
        if (t.code == tkIdent) {
            if (i + 1 >= n)
                break;
            t.varIndex = fields[i].toInt();
            t.text = fields[i + 1];
            i += 2;
        } else if (t.code == tkString || t.code == tkNumber) {
            if (i >= n)
                break;
            t.text = fields[i];
            ++i;
        }
        tokens.push_back(std::move(t));
    }
    // The record does not hold the plain-name mark, so it is worked out again after each decoding.
    MarkPlainNames(tokens);
    return tokens;
}

// Finds the first keyword outside brackets. When there is none, the first one inside brackets
// counts, so an unclosed bracket does not hide it: in "( a then" the depth stays 1 and the result
// is 2. Without any keyword the result is end.
std::size_t ConditionEnd(const TokenLine& line, std::size_t from, std::size_t end, std::uint8_t keyword)
{
    int depth = 0;
    std::size_t first = end;
    for (std::size_t p = from; p < end; ++p) {
        const std::uint8_t c = line[p].code;
        if (c == tkLParen || c == tkLBracket)
            ++depth;
        else if ((c == tkRParen || c == tkRBracket) && depth > 0)
            --depth;
        else if (c == keyword) {
            first = std::min(first, p);
            if (depth == 0)
                return p;
        }
    }
    return first;
}

void MarkPlainNames(TokenLine& tokens)
{
    for (Token& t : tokens)
        t.plainName = t.code == tkIdent && IsPlainVariableName(t.text);
}

// ---- Arguments ----

const QString& Arguments::text(const Slot& slot)
{
    // The text of a number is made at its first reading, through the const slot so that at() can
    // stay const. Clearing pending keeps it from being made again.
    if (slot.pending) {
        Slot& written = const_cast<Slot&>(slot);
        AssignWholeText(written.text, static_cast<qint64>(slot.number));
        written.pending = false;
    }
    return slot.text;
}

// An index outside the list reads as empty text and does not grow the list, while growSlot raises
// ERangeError for one outside its limits.
const QString& Arguments::at(int i) const
{
    static const QString empty;
    return i >= 0 && i < count() ? text(m_values[static_cast<std::size_t>(i)]) : empty;
}

// Writing past the end grows the list: with one argument in use, setting index 3 makes the count 4
// and empties slots 1 to 3.
QString& Arguments::operator[](int i)
{
    const int was = m_count;
    Slot& s = slot(i);
    // The caller may read an argument before it sets it.
    if (i < was)
        text(s);
    // Slots an earlier list left filled are emptied as they come back into use.
    for (int j = was; j < m_count; ++j) {
        m_values[static_cast<std::size_t>(j)].text.clear();
        m_values[static_cast<std::size_t>(j)].pending = false;
        m_values[static_cast<std::size_t>(j)].whole = false;
    }
    // The caller may change the text.
    s.whole = false;
    return s.text;
}

Arguments::Slot& Arguments::growSlot(int i)
{
    if (i < 0 || i >= kMaxArguments)
        throw ERangeError();
    // The storage can be longer than the count, with slots left from an earlier list. Growing it
    // may move the slots, so a reference to an argument's text must not be kept across this call.
    if (static_cast<std::size_t>(i) >= m_values.size()) {
        // Most calls pass a few arguments: one allocation for them, not one per argument.
        if (m_values.capacity() == 0)
            m_values.reserve(4);
        m_values.resize(static_cast<std::size_t>(i) + 1);
    }
    m_count = std::max(m_count, i + 1);
    return m_values[static_cast<std::size_t>(i)];
}

// Unlike operator[], this leaves the old text in the slot and does not empty slots that were
// skipped, so the caller must set the text and fill the list without gaps.
QString& Arguments::reuse(int i)
{
    Slot& s = slot(i);
    // The caller sets the text: a number left from an earlier list is not written out.
    s.pending = false;
    s.whole = false;
    return s.text;
}

// The slot's text is out of date from here until text() writes the number out, so it must be read
// through text() or at().
void Arguments::setWholeNumber(int i, double number)
{
    Slot& s = slot(i);
    s.number = number;
    s.pending = true;
    s.whole = true;
}

// The list has n entries even when fewer arguments exist: with two arguments, texts(1, 3) gives
// the second one and two empty texts.
QStringList Arguments::texts(int first, int n) const
{
    QStringList list;
    list.reserve(std::max(n, 0));
    for (int i = first; i < first + n; ++i)
        list.append(at(i));
    return list;
}

QString Arguments::joined(int n) const
{
    const int parts = std::min(n, count());
    if (parts == 1)
        return at(0);
    // One allocation for the whole text.
    qsizetype size = 0;
    // Calling at() here also writes out pending numbers, which the second loop needs because it
    // reads the slots' text directly.
    for (int i = 0; i < parts; ++i)
        size += at(i).size();
    QString s;
    s.reserve(size);
    for (int i = 0; i < parts; ++i)
        s += m_values[static_cast<std::size_t>(i)].text;
    return s;
}

// ---- Lexer ----

TComp::TComp(ScriptEngine& engine) : m_engine(engine), m_traceFlag(&RunState().ScriptTrace) {}

TComp::SavedToken TComp::saveToken() const
{
    SavedToken t;
    t.code = tokenCode;
    t.varIndex = varIndex;
    // A text inside the line is kept as a pointer, without a copy. The own buffer is copied
    // because the next token overwrites it.
    if (m_textRef != &m_ownText)
        t.ref = m_textRef;
    else
        t.own = m_ownText;
    return t;
}

void TComp::restoreToken(const SavedToken& t)
{
    tokenCode = t.code;
    varIndex = t.varIndex;
    // The position no longer stands just behind this token, so putting it back again must go
    // through m_pushback and not move m_pos.
    m_fromLine = false;
    if (t.ref) {
        m_textRef = t.ref;
    } else {
        m_ownText = t.own;
        m_textRef = &m_ownText;
    }
}

void TComp::SetText(const QString& text)
{
    m_mode = 1;
    m_text = text;
    m_cursor = 0;
    m_tokenStart = 0;
    m_cutShort = false;
    m_pushback.clear();
}

// Sharing the line keeps the texts that m_textRef points to alive while it is read. With no line
// m_end is 0, and the first GetToken gives tkEnd.
void TComp::SetTokens(std::shared_ptr<const TokenLine> line, std::size_t from, std::size_t to)
{
    m_mode = 0;
    m_line = std::move(line);
    m_pos = from;
    m_end = m_line ? std::min(to, m_line->size()) : 0;
    m_pushback.clear();
}

void TComp::Reset()
{
    owner = nullptr;
    session = nullptr;
    control = nullptr;
    tokenCode = tkEnd;
    varIndex = 0;
    m_cursor = 0;
    m_tokenStart = 0;
    m_pos = 0;
    m_end = 0;
    // This comes before the line is released below, as the current text may point into it.
    m_textRef = &m_ownText;
    m_fromLine = false;
    m_traceFlag = &RunState().ScriptTrace;
    m_detached = false;
    m_callDepth = 0;
    // What a text or a walk of tokens leaves (a run of instructions alone leaves none of
    // it, and a called function's frame is put aside after every call).
    if (m_mode != 0 || m_line || !m_text.isNull() || !m_ownText.isNull() || !m_pushback.empty() || !m_refCallers.empty()
        || !m_refCallees.empty()) {
        m_mode = 0;
        m_text.clear();
        m_line.reset();
        m_pushback.clear();
        m_refCallers.clear();
        m_refCallees.clear();
        m_ownText.clear();
    }
}

void TComp::SetTokenLineText(const QString& line)
{
    SetTokens(std::make_shared<const TokenLine>(DecodeTokenLine(line)));
}

// The current token stays as it is, and the next GetToken gives tkEnd. Tokens put back must go
// too, since they would be returned first.
void TComp::ClearRest()
{
    m_pushback.clear();
    if (m_mode == 1)
        m_cursor = static_cast<int>(m_text.size());
    else
        m_pos = m_end;
}

void TComp::setCurrentToken(const Token& t)
{
    tokenCode = t.code;
    varIndex = t.varIndex;
    m_ownText = t.text;
    m_textRef = &m_ownText;
    m_fromLine = false;
}

// These characters end a name. Every symbol of symbolCode is among them, and a new one is needed
// in both places or it would be swallowed by the name before it. A point is not one, so "a.b+1"
// starts with the single name "a.b".
bool TComp::IsDelimiter(QChar c)
{
    switch (c.unicode()) {
    case ' ':
    case '\t':
    case '\r':
    case 0:
    case '%':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '/':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '^':
    case '|': return true;
    default: return false;
    }
}

// Decides only how a name may start; after that, whatever is no delimiter belongs to it, digits
// included.
bool TComp::IsLetter(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
        return true;
    if (u == '!' || u == '#' || u == '$' || u == '@' || u == '_')
        return true;
    // Greek capitals Alpha..Omega (with the unassigned slot between them), small eta with
    // tonos, and the small letters alpha..omega with final sigma.
    return (u >= 0x0391 && u <= 0x03A9) || u == 0x03AE || (u >= 0x03B1 && u <= 0x03C9);
}

void TComp::GetToken()
{
    if (!m_pushback.empty()) {
        restoreToken(m_pushback.back());
        m_pushback.pop_back();
        return;
    }
    if (m_mode == 0 && m_line && m_pos < m_end) {
        // The common case of a compiled line, taken without touching the own buffer.
        getLineToken();
        return;
    }
    // The readers return without setting anything when nothing is left, so these values are what
    // the caller then sees as the end.
    tokenCode = tkEnd;
    varIndex = 0;
    m_fromLine = false;
    if (!m_ownText.isEmpty())
        m_ownText.clear();
    m_textRef = &m_ownText;
    if (m_mode == 1)
        getTextToken();
    else
        getLineToken();
}

// In text the token is read again from its start, so only one step back is possible. In a line,
// the position moves back only for a token just taken from it; others, the end included, are
// stacked and come back last in, first out.
void TComp::UngetToken()
{
    if (m_mode == 1) {
        m_cursor = m_tokenStart;
    } else if (m_fromLine && m_pushback.empty()) {
        --m_pos;
        m_fromLine = false;
    } else {
        m_pushback.push_back(saveToken());
    }
}

void TComp::getLineToken()
{
    if (!m_line || m_pos >= m_end)
        return;
    const Token& t = (*m_line)[m_pos++];
    tokenCode = t.code;
    varIndex = t.varIndex;
    m_textRef = &t.text;
    m_fromLine = true;
}

void TComp::getTextToken()
{
    const int n = static_cast<int>(m_text.size());
    const QChar* s = m_text.constData();
    int i = m_cursor;
    if (i < n && s[i] == u'\t')
        ++i;
    while (i < n && IsBlank(s[i]))
        ++i;
    m_cursor = i;
    // Set after the blanks were skipped, as this is where UngetToken returns to.
    m_tokenStart = i;
    if (i >= n)
        return;
    const QChar c = s[i];

    if (c == u'\n') {
        tokenCode = tkEol;
        m_ownText = QStringLiteral("\n\r");
        ++i;
        // Only the carriage return of a line feed and carriage return pair goes with it.
        if (i < n && s[i] == u'\r')
            ++i;
        m_cursor = i;
        return;
    }
    // Symbols are tested before numbers, so "-5" gives tkMinus and then the number 5.
    if (const std::uint8_t sym = symbolCode(c)) {
        tokenCode = sym;
        m_ownText = c;
        ++i;
        if (c == u'<' && i < n && s[i] == u'=') {
            tokenCode = tkLessEq;
            m_ownText += s[i++];
        }
        if (c == u'<' && i < n && s[i] == u'>') {
            tokenCode = tkNotEq;
            m_ownText += s[i++];
        } else if (c == u'>' && i < n && s[i] == u'=') {
            tokenCode = tkGreaterEq;
            m_ownText += s[i++];
        }
        m_cursor = i;
        return;
    }
    if (c == u'"') {
        ++i;
        const int start = i;
        // Two quotes in a row stay in the text and do not end the literal.
        while (i < n && s[i] != u'\n') {
            if (s[i] == u'"') {
                if (i + 1 < n && s[i + 1] == u'"') {
                    i += 2;
                    continue;
                }
                break;
            }
            ++i;
        }
        tokenCode = tkString;
        m_ownText = m_text.mid(start, std::min(i - start, kMaxTokenText));
        // A literal that meets a line feed or the end of the text is still returned as a string,
        // but m_cutShort records that its quote was missing. The line feed is consumed with it, so
        // no tkEol follows.
        if (i >= n || s[i] != u'"')
            m_cutShort = true;
        if (i < n)
            ++i;  // the closing quote or the line feed
        m_cursor = i;
        return;
    }
    if (IsDigit(c)) {
        const int start = i;
        while (i < n && IsDigit(s[i])) {
            // IsDigit takes the point as well, so "1.5" is one token. In "1..5" the number ends as
            // "1", and the next call finds the two points and reports the end.
            if (s[i] == u'.' && i + 1 < n && s[i + 1] == u'.')
                break;
            ++i;
        }
        if (i == start) {
            m_cutShort = true;
            return;  // two points where a token would start: end of text
        }
        tokenCode = tkNumber;
        m_ownText = m_text.mid(start, std::min(i - start, kMaxTokenText));
        m_cursor = i;
        return;
    }
    if (IsLetter(c)) {
        const int start = i;
        ++i;
        while (i < n && !IsDelimiter(s[i]))
            ++i;
        m_ownText = m_text.mid(start, std::min(i - start, kMaxTokenText));
        // The word is looked up after any cut to the longest length. varIndex stays 0, since plain
        // text carries no variable index as token records do.
        tokenCode = LookupKeyword(m_ownText);
        m_cursor = i;
        return;
    }
    // Anything else ends the text; nothing is consumed.
    m_cutShort = true;
}

}  // namespace zentra
