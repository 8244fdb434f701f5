// Built-in functions on texts.

#include "platform/base/codepage.h"
#include "script/builtin_args.h"
#include "script/builtin_signature_up_to.h"
#include "script/colour_names.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "script/script_error.h"
#include "script/text_format.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>

#include <iconv.h>

namespace zentra {

namespace {

// Position and length of the longest run of "#" in a mask (the first of equal runs).
// Runs of 99 or more do not count: such a mask has no digit run at all.
std::pair<int, int> longestHashRun(const QString& mask)
{
    // A mask "AB##-###" gives start 5 and length 3.
    int bestStart = -1, bestLen = 0;
    bool tooLong = false;
    for (int i = 0; i < mask.size();) {
        if (mask[i] != u'#') {
            ++i;
            continue;
        }
        int j = i;
        while (j < mask.size() && mask[j] == u'#')
            ++j;
        tooLong = tooLong || j - i >= 99;
        // Only a strictly longer run replaces the best one, so "##-##" keeps start 0.
        if (j - i > bestLen && j - i < 99) {
            bestStart = i;
            bestLen = j - i;
        }
        i = j;
    }
    // The run is found by trying "#", "##", ... until one is absent, so a run of 99 or
    // more stops the search at 98 and gives none.
    if (tooLong)
        return {-1, 0};
    return {bestStart, bestLen};
}

// Every occurrence of old replaced by new, left to right, without searching replaced
// text again. An empty old changes nothing; the result may not pass the text cap.
QString replaceAll(const QString& text, const QString& old, const QString& replacement)
{
    // An empty text is found at every position with length 0, so from would never move on and the
    // loop below would not advance.
    if (old.isEmpty())
        return text;
    QString out;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(old); at >= 0; at = text.indexOf(old, from)) {
        // The size is checked before each append, counting the untouched stretch from the last
        // match up to this one. With "aaa", "aa" and "a" the first match leaves from at 2, the
        // rest "a" is copied, and the result "aa" is not searched again.
        CheckTextSize(out.size() + (at - from) + replacement.size());
        out += QStringView(text).mid(from, at - from);
        out += replacement;
        from = at + old.size();
    }
    CheckTextSize(out.size() + text.size() - from);
    out += QStringView(text).mid(from);
    return out;
}

// The n-th item (from 1) of a separated list: items are not trimmed, two adjacent
// separators give an empty item, n of 0 or less or past the last item gives empty. A
// separator that never occurs (an empty one included) makes the whole text one item.
QString argumentNo(const QString& text, const QString& sep, qint64 n)
{
    QString item;
    qsizetype from = 0;
    bool done = false;
    // Walks item by item from the start. In "a,,b" item 2 is the empty text between the commas,
    // item 3 is "b" and sets done, and item 4 returns empty; a huge n therefore costs no more than
    // the items there are.
    for (qint64 i = 0; i < n; ++i) {
        if (done)
            return QString();
        // An empty separator would match at from again and again without moving it, so it is
        // treated as absent.
        const qsizetype at = sep.isEmpty() ? -1 : text.indexOf(sep, from);
        if (at < 0) {
            item = text.mid(from);
            done = true;
        } else {
            item = text.mid(from, at - from);
            from = at + sep.size();
        }
    }
    return item;
}

// A character of the 8-bit code page by its code; codes outside 0..255 are a range error.
QChar codePageChar(qint64 code)
{
    if (code < 0 || code > 255)
        throw ERangeError();
    return QChar(cp1253::decodeByte(static_cast<unsigned char>(code)));
}

// Takes out the blanks inside the text as well as those at its ends: " a b" becomes "ab". Other
// white space stays.
QString removeBlanks(QString s)
{
    return s.remove(u' ');
}

// One value formatted with a Format pattern: %s, %d, %x, %f, %n, %e, %g with width and
// precision.
QString formatOne(const QString& pattern, const QString& value, const ScriptFormatSettings& fs)
{
    // There is one value for the whole pattern, so a pattern with two conversions writes the same
    // value twice. Characters outside a conversion are copied as they are.
    QString out;
    for (int i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'%') {
            out += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        int j = i + 1;
        bool left = false;
        if (j < pattern.size() && pattern[j] == u'-') {
            left = true;
            ++j;
        }
        // Widths and precisions past the text cap are refused before anything is built.
        qint64 width = 0, precision = -1;
        // Checking after each digit stops a long row of digits before the 64-bit width can
        // overflow.
        while (j < pattern.size() && pattern[j].isDigit()) {
            width = width * 10 + pattern[j++].digitValue();
            CheckTextSize(width);
        }
        // Without a dot the precision stays -1 and each conversion takes its own default; a dot
        // without digits means 0. So "%f" writes two decimals and "%.f" none.
        if (j < pattern.size() && pattern[j] == u'.') {
            precision = 0;
            ++j;
            while (j < pattern.size() && pattern[j].isDigit()) {
                precision = precision * 10 + pattern[j++].digitValue();
                CheckTextSize(precision);
            }
        }
        // The pattern ended inside a conversion: what is left of it, from the percent sign on, is
        // written as plain text.
        if (j >= pattern.size()) {
            out += pattern.mid(i);
            break;
        }
        const char16_t conv = pattern[j].toLower().unicode();
        QString piece;
        const double number = StrToFloatApp(value, 0, fs);
        switch (conv) {
        case 's': piece = precision >= 0 ? value.left(precision) : value; break;
        case 'd': {
            // The sign is put on after the zeros, so the precision counts digits only: -5 with
            // "%.3d" gives "-005", and with "%6.3d" two blanks in front of that.
            QString digits = QString::number(std::llabs(StrToInt64Safe(value, 0)));
            while (precision > 0 && digits.size() < precision)
                digits.prepend(u'0');
            piece = (StrToInt64Safe(value, 0) < 0 ? QStringLiteral("-") : QString()) + digits;
            break;
        }
        case 'x': piece = QString::number(StrToInt64Safe(value, 0), 16).toUpper(); break;
        case 'f':
        case 'n':
        case 'm': {
            // The number is written without its sign and with "." as separator whatever the
            // settings, so it can be cut at the dot; the separators of the settings are put in
            // afterwards.
            piece = QString::number(std::fabs(number), 'f', precision < 0 ? 2 : int(precision));
            QString ip = piece.section(u'.', 0, 0), fp = piece.section(u'.', 1);
            // Goes from the right in steps of three and stops before position 0, so no separator
            // leads the number: "1234567" is split at 4 and then at 1, while "123" is left alone.
            if (conv != 'f')
                for (qsizetype k = ip.size() - 3; k > 0; k -= 3)
                    ip.insert(k, fs.thousandSeparator);
            piece = ip + (fp.isEmpty() ? QString() : fs.decimalSeparator + fp);
            // The sign returns only if a digit other than 0 survived the rounding: -0.004 with two
            // decimals is written as a plain zero, without a minus.
            if (number < 0 && piece.contains(QRegularExpression(QStringLiteral("[1-9]"))))
                piece.prepend(u'-');
            break;
        }
        case 'e': piece = QString::number(number, 'E', precision < 0 ? 15 : int(precision)); break;
        case 'g': piece = FloatToStrApp(number, fs); break;
        // An unknown conversion letter is copied through with its flags and digits.
        default: piece = pattern.mid(i, j - i + 1); break;
        }
        // The width only fills up with blanks and never cuts: 42 with "%-5d" gets three blanks
        // behind it, 1234 with "%2d" stays whole.
        if (piece.size() < width)
            piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        CheckTextSize(out.size() + piece.size());
        out += piece;
        i = j;
    }
    return out;
}

// Halves go away from zero, where FormatNumberFmt takes them to the even neighbour: 0.125 with two
// decimals is scaled to 12.5, rounded to 13 and gives 0.13; RoundHalfEven would give 0.12.
double roundHalfAway(double v, int decimals)
{
    const double f = std::pow(10.0, decimals);
    return std::round(v * f) / f;
}

// The text in the OEM code page of Greek DOS (737), one character per byte, held as the
// characters whose code page 1253 bytes those are, so that writing the text out gives the
// OEM bytes. A character the code page lacks becomes "?".
QString AnsiToOemText(const QString& text)
{
    iconv_t cd = iconv_open("CP737", "UTF-8");
    // Where iconv does not know the code page, the text goes back unchanged.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return text;
    QByteArray out;
    // Converting one character at a time confines a failure to its own "?"; the rest of the text
    // is still converted.
    for (QChar ch : text) {
        QByteArray in = QString(ch).toUtf8();
        char buffer[8];
        char* inPtr = in.data();
        size_t inLeft = static_cast<size_t>(in.size());
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        // This call with null buffers resets the converter, so a failed character leaves no state
        // behind for the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // A conversion that reports success but wrote no byte counts as failed too, which keeps
        // one output character for each input character.
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || outPtr == buffer)
            out.append('?');
        else
            out.append(buffer, outPtr - buffer);
    }
    iconv_close(cd);
    return cp1253::decode(out);
}

}  // namespace

QString FormatNumber(const QString& pattern, double value, const FormatSettings& fs)
{
    // The value travels as text: it is written and read back with the same settings, so the
    // decimal separators agree. Faults from formatOne reach the caller.
    return formatOne(pattern, FloatToStrApp(value, fs), fs);
}

QString FormatNumberFmt(const QString& pattern, double value, const FormatSettings& fs)
{
    // Only this branch turns a script fault into "<format error>"; with a "." in the pattern the
    // fault goes on to the caller.
    if (!pattern.contains(u'.')) {
        try {
            return formatOne(pattern, FloatToStrApp(value, fs), fs);
        } catch (const EScriptError&) {
            return QStringLiteral("<format error>");
        }
    }
    // The place is fixed: in "%12.2f" the character at index 4 is the 2. The decimals are found
    // there only when the dot is the fourth character.
    const QChar fifth = pattern.size() > 4 ? pattern.at(4) : QChar();
    // isDigit also accepts digits of other scripts, so the code is limited to ASCII. The limit of
    // 6 keeps the scale at 1000000 or less.
    const int decimals = fifth.isDigit() && fifth.unicode() < 128 ? std::min(fifth.digitValue(), 6) : 0;
    const double scale = std::pow(10.0, decimals);
    // With two decimals 2.125 is scaled to 212.5, rounded to the even 212 and formatted as 2.12.
    return formatOne(pattern, FloatToStrApp(RoundHalfEven(value * scale) / scale, fs), fs);
}

// Adds the text functions to the engine's table under the names scripts call them by. Handlers
// read their arguments as texts by position and leave the answer in c.result; a few also set
// c.typeCode. Faults they throw are left to the caller, except in getvar.
void RegisterTextFunctions(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& f = engine.functions();
    // One handler serves both names below, so they cannot drift apart.
    const auto length = [](FunctionCall& c) {
        c.result = QString::number(c.args.at(0).size());
        c.typeCode = 6;
    };
    f.add(QStringLiteral("len"), Takes(Text).Returns(Whole), length);
    f.add(QStringLiteral("Length"), Takes(Text).Returns(Whole), length);
    // QString::left gives the whole text for a negative count; the lower limit of 0 makes such a
    // call give an empty text instead.
    f.add(QStringLiteral("Left"), Takes(Text).Optional({Whole}),
          [](FunctionCall& c) { c.result = c.args.at(0).left(std::max(0, IntArg(c.args.at(1), 0))); });
    f.add(QStringLiteral("Copy"), Takes(Text).Optional({Whole, Whole}), [](FunctionCall& c) {
        const qint32 from = IntArg(c.args.at(1), 0), count = IntArg(c.args.at(2), 0);
        const QString& s = c.args.at(0);
        // Positions count from 1. A start below 1 is moved to the first character without
        // shortening the count: on "abcdef", 3 and 2 give "cd", -1 and 2 give "ab".
        const int start = std::max(from, 1) - 1;
        c.result = count > 0 && start < s.size() ? s.mid(start, count) : QString();
    });
    f.add(QStringLiteral("Char"), Takes(Text, Whole).Returns(Character), [](FunctionCall& c) {
        const qint32 i = IntArg(c.args.at(1), 0);
        // A position outside the text is a fault here, where Copy answers with an empty text. An
        // empty text has no valid position.
        if (i < 1 || i > c.args.at(0).size())
            throw ERangeError();
        c.result = c.args.at(0).at(i - 1);
    });
    // The text to look for comes first, the text to search second. indexOf gives -1 when nothing
    // is found, so the added 1 makes that 0 and the first character 1.
    f.add(QStringLiteral("Pos"), Takes(Text, Text).Returns(Whole),
          [](FunctionCall& c) { c.result = QString::number(c.args.at(1).indexOf(c.args.at(0)) + 1); });
    const auto joined = [](FunctionCall& c) {
        // The sizes are added up before anything is joined, so a result past the cap is refused
        // before it is built. The 2 leaves room for the line end strcatln adds; strcat counts it
        // too.
        qint64 size = 0;
        for (int i = 0; i < c.count; ++i)
            size += c.args.at(i).size();
        CheckTextSize(size + 2);
        return c.args.joined(c.count);
    };
    f.add(QStringLiteral("strcat"), Takes().Rest(Text), [joined](FunctionCall& c) { c.result = joined(c); });
    f.add(QStringLiteral("strcatln"), Takes().Rest(Text),
          [joined](FunctionCall& c) { c.result = joined(c) + QStringLiteral("\r\n"); });
    // Gives 1 for equal texts and 0 for different ones, the reverse of C's strcmp; letter case
    // counts.
    f.add(QStringLiteral("strcomp"), Takes(Text, Text).Returns(Flag),
          [](FunctionCall& c) { c.result = c.args.at(0) == c.args.at(1) ? QStringLiteral("1") : QStringLiteral("0"); });
    // Only the exact text "1" picks the second argument; "01" or "true" picks the third.
    f.add(QStringLiteral("iif"), Takes(Flag, Text, Text),
          [](FunctionCall& c) { c.result = c.args.at(0) == u"1" ? c.args.at(1) : c.args.at(2); });
    f.add(QStringLiteral("eval"), Takes(Text), [](FunctionCall& c) {
        int tc = 1;
        // The expression is evaluated with the calling procedure, session and control. Its value
        // is written straight into c.result, its type code comes back through tc.
        c.engine.EvaluateExpression(c.procedure, u'=' + c.args.at(0), false, c.result, c.session, c.control, tc);
        c.typeCode = tc;
    });
    // Removes the character wherever it stands, not only at the ends: "a-b-" without "-" is "ab".
    // LTrim and RTrim keep to their own end.
    f.add(QStringLiteral("Trim"), Takes(Text, Character),
          [](FunctionCall& c) { c.result = QString(c.args.at(0)).remove(CharArg(c.args.at(1))); });
    f.add(QStringLiteral("LTrim"), Takes(Text, Character), [](FunctionCall& c) {
        const QChar ch = CharArg(c.args.at(1));
        const QString& s = c.args.at(0);
        int i = 0;
        while (i < s.size() && s[i] == ch)
            ++i;
        c.result = s.mid(i);
    });
    f.add(QStringLiteral("RTrim"), Takes(Text, Character), [](FunctionCall& c) {
        const QChar ch = CharArg(c.args.at(1));
        QString s = c.args.at(0);
        // The test for an empty text must come first, since back() needs a character; a text made
        // only of ch ends up empty.
        while (!s.isEmpty() && s.back() == ch)
            s.chop(1);
        c.result = s;
    });
    // LeftPad fills after the text, RightPad in front of it, up to the width.
    f.add(QStringLiteral("LeftPad"), Takes(Text, Character).Optional({Whole}), [](FunctionCall& c) {
        const qint32 width = IntArg(c.args.at(2), 0);
        CheckTextSize(width);
        // A text already as wide as asked stays whole. "7" filled with "0" to width 3 becomes
        // "700" here and "007" in RightPad.
        c.result = c.args.at(0).leftJustified(width, CharArg(c.args.at(1)));
    });
    f.add(QStringLiteral("RightPad"), Takes(Text, Character).Optional({Whole}), [](FunctionCall& c) {
        const qint32 width = IntArg(c.args.at(2), 0);
        CheckTextSize(width);
        c.result = c.args.at(0).rightJustified(width, CharArg(c.args.at(1)));
    });
    f.add(QStringLiteral("LeftChars"), Takes(Text, Character, Whole), [](FunctionCall& c) {
        // The count is the number of characters put in front, not a final width: "7", "0" and 3
        // give "0007". A negative count adds nothing.
        const qint32 n = std::max(IntArg(c.args.at(2), 0), 0);
        CheckTextSize(qint64(n) + c.args.at(0).size());
        c.result = QString(n, CharArg(c.args.at(1))) + c.args.at(0);
    });
    f.add(QStringLiteral("RepeatChar"), Takes(Text).Optional({Whole}), [](FunctionCall& c) {
        const qint32 n = IntArg(c.args.at(1), 0);
        // The product is taken in 64 bits, so it cannot overflow before the check. The whole text
        // is repeated: "ab" and 3 give "ababab".
        CheckTextSize(qint64(n) * c.args.at(0).size());
        c.result = n > 0 ? c.args.at(0).repeated(n) : QString();
    });
    // The character and count more copies of it: count + 1 characters.
    f.add(QStringLiteral("RepeatAsciiChar"), Takes().Optional({Whole, Whole}), [](FunctionCall& c) {
        const qint32 code = IntArg(c.args.at(0), 0), n = IntArg(c.args.at(1), 0);
        // Checked in 64 bits before n + 1 is taken in 32 bits below. Code 45 and count 3 give
        // "----"; a negative count still gives one character.
        CheckTextSize(qint64(n) + 1);
        c.result = QString(std::max(n + 1, 1), codePageChar(code));
    });
    f.add(QStringLiteral("Replace"), Takes(Text, Text, Text),
          [](FunctionCall& c) { c.result = replaceAll(c.args.at(0), c.args.at(1), c.args.at(2)); });
    // The number right-aligned in zeros as wide as the code's longest "#" run, written
    // over every occurrence of that run; a number too wide leaves the code as it is.
    f.add(QStringLiteral("replace_in_code"), Takes(Text).Optional({Whole}), [](FunctionCall& c) {
        const QString& code = c.args.at(0);
        const auto [start, len] = longestHashRun(code);
        const QString number = QString::number(IntArg(c.args.at(1), 0));
        // No run is longer than len, so each match is a whole run. "AB-####" with 57 becomes
        // "AB-0057", and "##-##" with 5 becomes "05-05"; 12345 does not fit four places.
        c.result = start < 0 || number.size() > len
                       ? code
                       : replaceAll(code, QString(len, u'#'), number.rightJustified(len, u'0'));
    });
    f.add(QStringLiteral("get_str_from_code"), Takes(Text, Text), [](FunctionCall& c) {
        const auto [start, len] = longestHashRun(c.args.at(1));
        // The mask only gives the place, so text and mask must line up from their first character:
        // "AB0057" with "AB####" gives "0057". A shorter text gives whatever it has there.
        c.result = start >= 0 ? c.args.at(0).mid(start, len) : QString();
    });
    f.add(QStringLiteral("get_float_from_code"), Takes(Text, Text).Returns(Number), [](FunctionCall& c) {
        const auto [start, len] = longestHashRun(c.args.at(1));
        const QString part = start >= 0 ? c.args.at(0).mid(start, len) : QString();
        // Reading the digits and writing them again drops leading zeros: "0057" comes back as
        // "57".
        c.result = FloatToStrApp(StrToFloatApp(part, 0, c.engine.format()), c.engine.format());
        c.typeCode = 6;
    });
    f.add(QStringLiteral("get_first_list_item"), Takes(Text, Text), [](FunctionCall& c) {
        // Without the separator the answer is empty, where GetStrArgumentNo would give the whole
        // text.
        const qsizetype at = c.args.at(1).isEmpty() ? -1 : c.args.at(0).indexOf(c.args.at(1));
        c.result = at < 0 ? QString() : removeBlanks(c.args.at(0).left(at));
    });
    f.add(QStringLiteral("get_last_list_item"), Takes(Text, Text), [](FunctionCall& c) {
        const qsizetype at = c.args.at(1).isEmpty() ? -1 : c.args.at(0).indexOf(c.args.at(1));
        // The search finds the first separator, so the answer is everything behind it: "a;b;c"
        // gives "b;c". The cut at 1000 characters comes before the blanks are removed.
        c.result = at < 0 ? QString() : removeBlanks(c.args.at(0).mid(at + c.args.at(1).size(), 1000));
    });
    f.add(QStringLiteral("GetStrArgumentNo"), Takes(Text, Text).Optional({Whole}),
          [](FunctionCall& c) { c.result = argumentNo(c.args.at(0), c.args.at(1), IntArg(c.args.at(2), 1)); });
    // Items are separated by the control character with code 1, so commas and blanks inside an
    // item do not split it.
    f.add(QStringLiteral("GetSQLSelectItem"), Takes(Text).Optional({Whole}),
          [](FunctionCall& c) { c.result = argumentNo(c.args.at(0), QString(QChar(1)), IntArg(c.args.at(1), 1)); });
    f.add(QStringLiteral("MatchPattern1"), Takes(Text, Text).Returns(Flag), [](FunctionCall& c) {
        const QString& text = c.args.at(0);
        const QString& pattern = c.args.at(1);
        // The text is compared with the start of the pattern: "#" takes one ASCII digit, "-" and
        // "." take themselves, and no other pattern character matches anything.
        bool ok = text.size() <= pattern.size();
        for (int i = 0; ok && i < text.size(); ++i) {
            const QChar p = pattern[i];
            ok = p == u'#' ? text[i].isDigit() && text[i].unicode() < 128 : ((p == u'-' || p == u'.') && text[i] == p);
        }
        // A shorter text passes only if it stops right before a separator of the pattern. With
        // "##-##", "12" and "12-34" pass, "1" and "12-" do not.
        if (ok && text.size() < pattern.size())
            ok = pattern[text.size()] == u'-' || pattern[text.size()] == u'.';
        c.result = ok ? QStringLiteral("1") : QStringLiteral("0");
    });
    f.add(QStringLiteral("FrancoLev"), Takes(Text), [](FunctionCall& c) {
        // Maps capitals that look alike in the Greek and Latin alphabets, one character for one,
        // so the length stays the same. The table is built once, at the first call; characters not
        // in it pass through.
        static const QHash<char16_t, char16_t> map = {
            {u'X', u'Χ'}, {u'Α', u'A'}, {u'Β', u'B'}, {u'Ε', u'E'}, {u'Ζ', u'Z'}, {u'Η', u'H'}, {u'Ι', u'I'},
            {u'Κ', u'K'}, {u'Μ', u'M'}, {u'Ν', u'N'}, {u'Ο', u'O'}, {u'Ρ', u'P'}, {u'Τ', u'T'}, {u'Υ', u'Y'}};
        QString s = c.args.at(0);
        for (QChar& ch : s)
            ch = QChar(map.value(ch.unicode(), ch.unicode()));
        c.result = s;
    });
    f.add(QStringLiteral("Escape"), UpTo(Takes(), Whole, 8), [](FunctionCall& c) {
        QString s;
        for (int i = 0; i < 8; ++i) {
            const qint64 code = StrToInt64Safe(c.args.at(i), -1);
            // The first code outside 0 to 255 ends the text without a fault: 65, 66, 300, 67 gives
            // "AB". codePageChar therefore never sees a code it would refuse.
            if (code < 0 || code >= 256)
                break;
            s += codePageChar(code);
        }
        c.result = s;
    });
    f.add(QStringLiteral("StringToHex"), Takes(Text), [](FunctionCall& c) {
        // Each UTF-16 unit becomes four hex digits of its Unicode code, hence the factor: "A"
        // gives "0041".
        CheckTextSize(qint64(c.args.at(0).size()) * 4);
        QString s;
        for (QChar ch : c.args.at(0))
            s += QStringLiteral("%1").arg(ch.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        c.result = s;
    });
    f.add(QStringLiteral("AnsiToUtf8"), Takes(Text), [](FunctionCall& c) {
        CheckTextSize(qint64(c.args.at(0).size()) * 3);
        // Each UTF-8 byte becomes one character with that code, so the result may be longer than
        // the text. One UTF-16 unit needs at most three bytes, which is what the check allows for.
        c.result = QString::fromLatin1(c.args.at(0).toUtf8());
    });
    f.add(QStringLiteral("format"), Takes(Text, Text), [](FunctionCall& c) {
        const QString& p = c.args.at(0);
        const QString& v = c.args.at(1);
        const ScriptFormatSettings& fs = c.engine.format();
        // The order of these tests decides the meaning. "hh:mm:ss" contains an s and must be
        // caught before the text branch, and "dd/mm/yyyy" contains a d and must be caught before
        // the whole-number branch.
        if (p.contains(QLatin1String("hh:"))) {
            // A negative day number stands for a text that is no date. Here the message becomes
            // the result and the statement goes on; the date branch below throws it as a fault.
            const double d = StrToDateApp(v, -1, fs);
            c.result = d < 0 ? QStringLiteral("'%1' is not a valid date").arg(v) : FormatDateTimeApp(p, d, fs);
        } else if (p.contains(u's')) {
            c.result = formatOne(p, v, fs);
        } else if (p.contains(u'y') || p.contains(u'/')) {
            const double d = StrToDateApp(v, -1, fs);
            if (d < 0)
                throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(v));
            c.result = FormatDateTimeApp(p, d, fs);
        } else if (p.contains(u'd')) {
            c.result = formatOne(p, QString::number(StrToInt64Safe(v, 0)), fs);
        } else {
            QString value = v;
            // For one or two decimals the value is rounded first, halves away from zero, so
            // formatOne finds nothing left to round: 0.125 with "%.2f" reaches it as 0.13. Other
            // patterns get the text unchanged.
            const double number = StrToFloatApp(v, 0, fs);
            if ((p.contains(u'f') && p.contains(QLatin1String(".2f")))
                || (p.contains(u'n') && p.contains(QLatin1String(".2n"))))
                value = FloatToStrApp(roundHalfAway(number, 2), fs);
            else if (p.contains(QLatin1String(".1f")) || p.contains(QLatin1String(".1n")))
                value = FloatToStrApp(roundHalfAway(number, 1), fs);
            c.result = formatOne(p, value, fs);
        }
    });
    f.add(QStringLiteral("formatfloat"), Takes(Text, Number), [](FunctionCall& c) {
        const ScriptFormatSettings& fs = c.engine.format();
        c.result = FormatFloatApp(c.args.at(0), StrToFloatApp(c.args.at(1), 0, fs), fs);
    });
    f.add(QStringLiteral("StringToColor"), Takes(Text).Returns(Whole), [](FunctionCall& c) {
        qint64 colour = 0;
        if (!StringToColor(c.args.at(0), colour))
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(c.args.at(0)));
        c.result = QString::number(colour);
    });
    f.add(QStringLiteral("RGBToColor"), Takes().Optional({Whole, Whole, Whole}).Returns(Whole), [](FunctionCall& c) {
        qint64 rgb[3];
        for (int i = 0; i < 3; ++i) {
            rgb[i] = IntArg(c.args.at(i), 0);
            // The range check keeps each part within its own byte of the result.
            if (rgb[i] < 0 || rgb[i] > 255)
                throw ERangeError();
        }
        // The first part takes the lowest byte: 255, 128 and 0 give 255 + 32768 = 33023.
        c.result = QString::number(rgb[0] | (rgb[1] << 8) | (rgb[2] << 16));
    });
    // The amounts in Greek words ("script", "script1", "script2") are the built-in
    // library's (builtins/system/greek_words.h).
    f.add(QStringLiteral("AnsiToOem"), Takes(Text), [](FunctionCall& c) { c.result = AnsiToOemText(c.args.at(0)); });
    f.add(QStringLiteral("getvar"), UpTo(Takes(Text), Whole, 10), [](FunctionCall& c) {
        // Outside a procedure there is nothing to look up, and c.result is left as it came.
        if (!c.procedure)
            return;
        try {
            // Argument 0 is the name, so index i comes from argument i + 1; all ten places are
            // filled before the lookup.
            std::array<qint32, 10> idx{};
            for (int i = 0; i < 10; ++i)
                idx[static_cast<std::size_t>(i)] = IntArg(c.args.at(i + 1), 0);
            c.result = c.procedure->GetArrayElement(c.args.at(0), idx);
        } catch (const std::exception&) {
            // A standard exception from reading the indexes or the element becomes an empty text,
            // so the statement is not lost.
            c.result.clear();
        }
    });
}

}  // namespace zentra
