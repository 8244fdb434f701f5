// Built-in functions on texts.

#include "platform/base/codepage.h"
#include "script/colour_names.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "script/script_error.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>

#include <iconv.h>

namespace zentra {

namespace {

qint32 int32Arg(const QString& text, qint32 def)
{
    const qint64 v = StrToInt64Safe(text, def);
    if (v < INT32_MIN || v > INT32_MAX)
        throw ERangeError();
    return static_cast<qint32>(v);
}

QChar charArg(const QString& text)
{
    if (text.isEmpty())
        throw ERangeError();
    return text.at(0);
}

// Position and length of the longest run of "#" in a mask (first of equal runs).
std::pair<int, int> longestHashRun(const QString& mask)
{
    int bestStart = -1, bestLen = 0;
    for (int i = 0; i < mask.size();) {
        if (mask[i] != u'#') {
            ++i;
            continue;
        }
        int j = i;
        while (j < mask.size() && mask[j] == u'#')
            ++j;
        if (j - i > bestLen) {
            bestStart = i;
            bestLen = j - i;
        }
        i = j;
    }
    return {bestStart, bestLen};
}

QString removeBlanks(QString s)
{
    return s.remove(u' ');
}

// One value formatted with a Format pattern: %s, %d, %x, %f, %n, %e, %g with width and
// precision.
QString formatOne(const QString& pattern, const QString& value, const ScriptFormatSettings& fs)
{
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
        int width = 0, precision = -1;
        while (j < pattern.size() && pattern[j].isDigit())
            width = width * 10 + pattern[j++].digitValue();
        if (j < pattern.size() && pattern[j] == u'.') {
            precision = 0;
            ++j;
            while (j < pattern.size() && pattern[j].isDigit())
                precision = precision * 10 + pattern[j++].digitValue();
        }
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
            piece = QString::number(std::fabs(number), 'f', precision < 0 ? 2 : precision);
            QString ip = piece.section(u'.', 0, 0), fp = piece.section(u'.', 1);
            if (conv != 'f')
                for (qsizetype k = ip.size() - 3; k > 0; k -= 3)
                    ip.insert(k, fs.thousandSeparator);
            piece = ip + (fp.isEmpty() ? QString() : fs.decimalSeparator + fp);
            if (number < 0 && piece.contains(QRegularExpression(QStringLiteral("[1-9]"))))
                piece.prepend(u'-');
            break;
        }
        case 'e': piece = QString::number(number, 'E', precision < 0 ? 15 : precision); break;
        case 'g': piece = FloatToStrApp(number, fs); break;
        default: piece = pattern.mid(i, j - i + 1); break;
        }
        if (piece.size() < width)
            piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
        i = j;
    }
    return out;
}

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
    if (cd == reinterpret_cast<iconv_t>(-1))
        return text;
    QByteArray out;
    for (QChar ch : text) {
        QByteArray in = QString(ch).toUtf8();
        char buffer[8];
        char* inPtr = in.data();
        size_t inLeft = static_cast<size_t>(in.size());
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || outPtr == buffer)
            out.append('?');
        else
            out.append(buffer, outPtr - buffer);
    }
    iconv_close(cd);
    return cp1253::decode(out);
}

}  // namespace

void RegisterTextFunctions(ScriptEngine& engine)
{
    auto& f = engine.functions();
    const auto length = [](FunctionCall& c) {
        c.result = QString::number(c.args.at(0).size());
        c.typeCode = 6;
    };
    f.add(QStringLiteral("len"), length);
    f.add(QStringLiteral("Length"), length);
    f.add(QStringLiteral("Left"),
          [](FunctionCall& c) { c.result = c.args.at(0).left(std::max(0, int32Arg(c.args.at(1), 0))); });
    f.add(QStringLiteral("Copy"), [](FunctionCall& c) {
        const qint32 from = int32Arg(c.args.at(1), 0), count = int32Arg(c.args.at(2), 0);
        const QString& s = c.args.at(0);
        const int start = std::max(from, 1) - 1;
        c.result = count > 0 && start < s.size() ? s.mid(start, count) : QString();
    });
    f.add(QStringLiteral("Char"), [](FunctionCall& c) {
        const qint32 i = int32Arg(c.args.at(1), 0);
        if (i < 1 || i > c.args.at(0).size())
            throw ERangeError();
        c.result = c.args.at(0).at(i - 1);
    });
    f.add(QStringLiteral("Pos"),
          [](FunctionCall& c) { c.result = QString::number(c.args.at(1).indexOf(c.args.at(0)) + 1); });
    f.add(QStringLiteral("strcat"), [](FunctionCall& c) { c.result = c.args.joined(c.count); });
    f.add(QStringLiteral("strcatln"),
          [](FunctionCall& c) { c.result = c.args.joined(c.count) + QStringLiteral("\r\n"); });
    f.add(QStringLiteral("strcomp"),
          [](FunctionCall& c) { c.result = c.args.at(0) == c.args.at(1) ? QStringLiteral("1") : QStringLiteral("0"); });
    f.add(QStringLiteral("iif"),
          [](FunctionCall& c) { c.result = c.args.at(0) == u"1" ? c.args.at(1) : c.args.at(2); });
    f.add(QStringLiteral("eval"), [](FunctionCall& c) {
        int tc = 1;
        c.engine.EvaluateExpression(c.procedure, u'=' + c.args.at(0), false, c.result, c.session, c.control, tc);
        c.typeCode = tc;
    });
    f.add(QStringLiteral("Trim"),
          [](FunctionCall& c) { c.result = QString(c.args.at(0)).remove(charArg(c.args.at(1))); });
    f.add(QStringLiteral("LTrim"), [](FunctionCall& c) {
        const QChar ch = charArg(c.args.at(1));
        const QString& s = c.args.at(0);
        int i = 0;
        while (i < s.size() && s[i] == ch)
            ++i;
        c.result = s.mid(i);
    });
    f.add(QStringLiteral("RTrim"), [](FunctionCall& c) {
        const QChar ch = charArg(c.args.at(1));
        QString s = c.args.at(0);
        while (!s.isEmpty() && s.back() == ch)
            s.chop(1);
        c.result = s;
    });
    f.add(QStringLiteral("LeftPad"), [](FunctionCall& c) {
        c.result = c.args.at(0).leftJustified(int32Arg(c.args.at(2), 0), charArg(c.args.at(1)));
    });
    f.add(QStringLiteral("RightPad"), [](FunctionCall& c) {
        c.result = c.args.at(0).rightJustified(int32Arg(c.args.at(2), 0), charArg(c.args.at(1)));
    });
    f.add(QStringLiteral("LeftChars"), [](FunctionCall& c) {
        const qint32 n = int32Arg(c.args.at(2), 0);
        c.result = QString(std::clamp(n, 0, 1'000'000), charArg(c.args.at(1))) + c.args.at(0);
    });
    f.add(QStringLiteral("RepeatChar"), [](FunctionCall& c) {
        const qint32 n = int32Arg(c.args.at(1), 0);
        if (qint64(n) * c.args.at(0).size() > 10'000'000)
            throw ERangeError();
        c.result = n > 0 ? c.args.at(0).repeated(n) : QString();
    });
    f.add(QStringLiteral("RepeatAsciiChar"), [](FunctionCall& c) {
        const qint32 code = int32Arg(c.args.at(0), 0), n = int32Arg(c.args.at(1), 0);
        if (n < -1 || n > 10'000'000 || code < 0 || code > 0xFFFF)
            throw ERangeError();
        c.result = QString(n + 1, QChar(static_cast<char16_t>(code)));
    });
    f.add(QStringLiteral("Replace"), [](FunctionCall& c) {
        c.result = c.args.at(1).isEmpty() ? c.args.at(0) : QString(c.args.at(0)).replace(c.args.at(1), c.args.at(2));
    });
    f.add(QStringLiteral("replace_in_code"), [](FunctionCall& c) {
        QString code = c.args.at(0);
        const auto [start, len] = longestHashRun(code);
        if (start >= 0) {
            QString digits = QString::number(int32Arg(c.args.at(1), 0)).rightJustified(len, u'0');
            code.replace(start, len, digits.right(len));
        }
        c.result = code;
    });
    f.add(QStringLiteral("get_str_from_code"), [](FunctionCall& c) {
        const auto [start, len] = longestHashRun(c.args.at(1));
        c.result = start >= 0 ? c.args.at(0).mid(start, len) : QString();
    });
    f.add(QStringLiteral("get_float_from_code"), [](FunctionCall& c) {
        const auto [start, len] = longestHashRun(c.args.at(1));
        const QString part = start >= 0 ? c.args.at(0).mid(start, len) : QString();
        c.result = FloatToStrApp(StrToFloatApp(part, 0, c.engine.format()), c.engine.format());
        c.typeCode = 6;
    });
    f.add(QStringLiteral("get_first_list_item"), [](FunctionCall& c) {
        const qsizetype at = c.args.at(1).isEmpty() ? -1 : c.args.at(0).indexOf(c.args.at(1));
        c.result = at < 0 ? QString() : removeBlanks(c.args.at(0).left(at));
    });
    f.add(QStringLiteral("get_last_list_item"), [](FunctionCall& c) {
        const qsizetype at = c.args.at(1).isEmpty() ? -1 : c.args.at(0).indexOf(c.args.at(1));
        c.result = at < 0 ? QString() : removeBlanks(c.args.at(0).mid(at + c.args.at(1).size(), 1000));
    });
    const auto argumentNo = [](const QString& text, const QString& sep, qint64 n) {
        if (n < 1 || sep.isEmpty())
            return QString();
        const QStringList items = text.split(sep);
        return n <= items.size() ? items[static_cast<int>(n - 1)] : QString();
    };
    f.add(QStringLiteral("GetStrArgumentNo"), [argumentNo](FunctionCall& c) {
        c.result = argumentNo(c.args.at(0), c.args.at(1), int32Arg(c.args.at(2), 1));
    });
    f.add(QStringLiteral("GetSQLSelectItem"), [argumentNo](FunctionCall& c) {
        c.result = argumentNo(c.args.at(0), QString(QChar(1)), int32Arg(c.args.at(1), 1));
    });
    f.add(QStringLiteral("MatchPattern1"), [](FunctionCall& c) {
        const QString& text = c.args.at(0);
        const QString& pattern = c.args.at(1);
        bool ok = text.size() <= pattern.size();
        for (int i = 0; ok && i < text.size(); ++i) {
            const QChar p = pattern[i];
            ok = p == u'#' ? text[i].isDigit() && text[i].unicode() < 128 : ((p == u'-' || p == u'.') && text[i] == p);
        }
        if (ok && text.size() < pattern.size())
            ok = pattern[text.size()] == u'-' || pattern[text.size()] == u'.';
        c.result = ok ? QStringLiteral("1") : QStringLiteral("0");
    });
    f.add(QStringLiteral("FrancoLev"), [](FunctionCall& c) {
        static const QHash<char16_t, char16_t> map = {
            {u'X', u'Χ'}, {u'Α', u'A'}, {u'Β', u'B'}, {u'Ε', u'E'}, {u'Ζ', u'Z'}, {u'Η', u'H'}, {u'Ι', u'I'},
            {u'Κ', u'K'}, {u'Μ', u'M'}, {u'Ν', u'N'}, {u'Ο', u'O'}, {u'Ρ', u'P'}, {u'Τ', u'T'}, {u'Υ', u'Y'}};
        QString s = c.args.at(0);
        for (QChar& ch : s)
            ch = QChar(map.value(ch.unicode(), ch.unicode()));
        c.result = s;
    });
    f.add(QStringLiteral("Escape"), [](FunctionCall& c) {
        QString s;
        for (int i = 0; i < 8; ++i) {
            const qint64 code = StrToInt64Safe(c.args.at(i), -1);
            if (code == -1 || code >= 256 || code < 0)
                break;
            s += QChar(static_cast<char16_t>(code));
        }
        c.result = s;
    });
    f.add(QStringLiteral("StringToHex"), [](FunctionCall& c) {
        QString s;
        for (QChar ch : c.args.at(0))
            s += QStringLiteral("%1").arg(ch.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        c.result = s;
    });
    f.add(QStringLiteral("AnsiToUtf8"), [](FunctionCall& c) { c.result = QString::fromLatin1(c.args.at(0).toUtf8()); });
    f.add(QStringLiteral("format"), [](FunctionCall& c) {
        const QString& p = c.args.at(0);
        const QString& v = c.args.at(1);
        const ScriptFormatSettings& fs = c.engine.format();
        if (p.contains(QLatin1String("hh:"))) {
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
            const double number = StrToFloatApp(v, 0, fs);
            if ((p.contains(u'f') && p.contains(QLatin1String(".2f")))
                || (p.contains(u'n') && p.contains(QLatin1String(".2n"))))
                value = FloatToStrApp(roundHalfAway(number, 2), fs);
            else if (p.contains(QLatin1String(".1f")) || p.contains(QLatin1String(".1n")))
                value = FloatToStrApp(roundHalfAway(number, 1), fs);
            c.result = formatOne(p, value, fs);
        }
    });
    f.add(QStringLiteral("formatfloat"), [](FunctionCall& c) {
        const ScriptFormatSettings& fs = c.engine.format();
        c.result = FormatFloatApp(c.args.at(0), StrToFloatApp(c.args.at(1), 0, fs), fs);
    });
    f.add(QStringLiteral("StringToColor"), [](FunctionCall& c) {
        qint64 colour = 0;
        if (!StringToColor(c.args.at(0), colour))
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(c.args.at(0)));
        c.result = QString::number(colour);
    });
    f.add(QStringLiteral("RGBToColor"), [](FunctionCall& c) {
        qint64 rgb[3];
        for (int i = 0; i < 3; ++i) {
            rgb[i] = int32Arg(c.args.at(i), 0);
            if (rgb[i] < 0 || rgb[i] > 255)
                throw ERangeError();
        }
        c.result = QString::number(rgb[0] | (rgb[1] << 8) | (rgb[2] << 16));
    });
    // Amounts in Greek words and the OEM code page belong to the built-in library layer.
    f.add(QStringLiteral("AnsiToOem"), [](FunctionCall& c) { c.result = AnsiToOemText(c.args.at(0)); });
    for (const char* name : {"script", "script1", "script2"}) {
        const QString n = QString::fromLatin1(name);
        f.add(n, [n](FunctionCall&) {
            throw EScriptError(QStringLiteral("The function %1 (amounts in words) is not available yet").arg(n));
        });
    }
    f.add(QStringLiteral("getvar"), [](FunctionCall& c) {
        if (!c.procedure)
            return;
        try {
            std::array<qint32, 10> idx{};
            for (int i = 0; i < 10; ++i)
                idx[static_cast<std::size_t>(i)] = int32Arg(c.args.at(i + 1), 0);
            c.result = c.procedure->GetArrayElement(c.args.at(0), idx);
        } catch (const std::exception&) {
            c.result.clear();
        }
    });
}

}  // namespace zentra
