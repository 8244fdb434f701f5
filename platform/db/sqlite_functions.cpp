/*
 * Gives SQLite the functions and the text collation that translated Access SQL calls.
 * registerAccessFunctions binds each callback to a connection, and SQLite then calls them while a
 * statement runs. The date functions share dateArgument, which reads the FormatSettings passed as
 * user data; the others need no state. LIKE and ZNOCASE hand the raw UTF-8 to the fold functions,
 * so matching and ordering follow the same case folding. A callback answers through its context,
 * with a value, a null or an error that fails the statement.
 */
#include "platform/db/sqlite_functions.h"

#include "platform/db/iso_date.h"
#include "platform/db/unicode_fold.h"
#include "platform/format/date_text.h"

#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace zentra::db {

namespace {

// The text is asked for before its length, because sqlite3_value_text may convert the value and
// sqlite3_value_bytes then counts the converted bytes. The view points into SQLite's own buffer,
// so it must not outlive the callback. A null gives an empty view.
std::string_view textOf(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, size_t(sqlite3_value_bytes(v))) : std::string_view();
}

// A date argument: stored ISO text, a day number, or a text in the application's format.
std::optional<DateParts> dateArgument(sqlite3_context* ctx, sqlite3_value* v)
{
    // Nulls and blobs both give nullopt; the callers look at the type again to tell a null from a
    // value that is no date.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return datePartsOf(sqlite3_value_double(v));
    case SQLITE_TEXT: {
        const std::string_view s = textOf(v);
        const QString text = QString::fromUtf8(s.data(), qsizetype(s.size())).trimmed();
        // ISO comes before the application's format, so stored dates read the same whatever the
        // format settings are.
        if (auto iso = readIsoDateParts(text))
            return iso;
        const auto* format = static_cast<const FormatSettings*>(sqlite3_user_data(ctx));
        double value = 0;
        if (TryStrToDateTime(text, value, *format))
            return datePartsOf(value);
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once; the QByteArray is gone when this
    // function returns.
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void cdateFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // A null stays null, while a value that cannot be read as a date fails the statement.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (auto d = dateArgument(ctx, argv[0]))
        resultText(ctx, isoDateText(*d));
    else
        sqlite3_result_error(ctx, "Data type mismatch in criteria expression.", -1);
}

// Part picks the field when the function is registered: 0 is the year, 1 the month, anything else
// the day.
template <int Part>
void datePartFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto d = dateArgument(ctx, argv[0]);
    if (!d) {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
            sqlite3_result_null(ctx);
        else
            sqlite3_result_error(ctx, "Data type mismatch in criteria expression.", -1);
        return;
    }
    const QDate date = d->date;
    sqlite3_result_int(ctx, Part == 0 ? date.year() : Part == 1 ? date.month() : date.day());
}

// The number at the start of a text, as Access reads it: blanks anywhere are skipped,
// "&H" and "&O" start hexadecimal and octal numbers, reading stops at the first other
// character; no number gives 0.
void valFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    // Dropping the blanks first lets a number continue across them: "12 34 x" becomes "1234x" and
    // gives 1234.
    std::string s;
    for (char c : textOf(argv[0]))
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            s.push_back(c);
    // The size test wants at least one character after the prefix. "&H1F" gives 1 * 16 + 15 = 31,
    // and "&O18" stops at the 8 and gives 1.
    if (s.size() > 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
        const int base = (s[1] == 'H' || s[1] == 'h') ? 16 : 8;
        sqlite3_int64 v = 0;
        for (size_t i = 2; i < s.size(); ++i) {
            const int d = std::isdigit(static_cast<unsigned char>(s[i])) ? s[i] - '0'
                          : (base == 16 && std::isxdigit(static_cast<unsigned char>(s[i])))
                              ? (std::tolower(s[i]) - 'a' + 10)
                              : -1;
            // In octal the digits 8 and 9 pass isdigit, so the base is checked here too.
            if (d < 0 || d >= base)
                break;
            v = v * base + d;
        }
        sqlite3_result_int64(ctx, v);
        return;
    }
    size_t i = 0;
    std::string num;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        num.push_back(s[i++]);
    // "digits" records that there is a number at all, so a lone "-" or "." gives 0. "real" records
    // a point or an exponent, which makes the result a double even when it is whole.
    bool digits = false, real = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        num.push_back(s[i++]);
        digits = true;
    }
    if (i < s.size() && s[i] == '.') {
        num.push_back(s[i++]);
        real = true;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            num.push_back(s[i++]);
            digits = true;
        }
    }
    // The exponent is gathered apart and added only if it has a digit, so "5E" and "5E+" read as
    // 5. A "D" exponent is rewritten with "e", which strtod understands: "1D2" becomes "1e2" and
    // gives 100.0.
    if (digits && i + 1 < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        size_t j = i + 1;
        std::string exp = "e";
        if (s[j] == '+' || s[j] == '-')
            exp.push_back(s[j++]);
        if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
                exp.push_back(s[j++]);
            num += exp;
            real = true;
        }
    }
    if (!digits) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const double d = std::strtod(num.c_str(), nullptr);
    // The limit lies just under the largest 64-bit integer (about 9.22e18), so strtoll cannot
    // overflow; longer whole numbers are returned as doubles.
    if (!real && std::fabs(d) < 9.0e18)
        sqlite3_result_int64(ctx, std::strtoll(num.c_str(), nullptr, 10));
    else
        sqlite3_result_double(ctx, d);
}

void iifFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // A null condition counts as false and picks the third argument. A text condition is converted
    // to a number first, so one without a leading number is false too.
    const bool condition = sqlite3_value_type(argv[0]) != SQLITE_NULL && sqlite3_value_double(argv[0]) != 0.0;
    sqlite3_result_value(ctx, argv[condition ? 1 : 2]);
}

// The chosen argument is passed on as it is, so it keeps its own SQLite type.
void nzFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL)
        sqlite3_result_value(ctx, argv[0]);
    else if (argc > 1)
        sqlite3_result_value(ctx, argv[1]);
    else
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
}

// ZCONCAT(a, b, ...): Access's "&": nulls count as empty texts, and only when every
// operand is null is the result null ("a" & Null is "a"; SQLite's "||" would give null).
void concatFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    std::string out;
    // Tells "every operand was null" from "the operands were empty texts"; out is empty in both
    // cases.
    bool any = false;
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            continue;
        any = true;
        // Numbers are turned into text by this call, so it must run before the byte count is read.
        const unsigned char* text = sqlite3_value_text(argv[i]);
        out.append(reinterpret_cast<const char*>(text), size_t(sqlite3_value_bytes(argv[i])));
    }
    if (any)
        sqlite3_result_text(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
    else
        sqlite3_result_null(ctx);
}

// like(pattern, text [, escape]): "text LIKE pattern" of SQL.
void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    char32_t escape = 0;
    if (argc > 2) {
        const QString e = QString::fromUtf8(textOf(argv[2]).data(), qsizetype(textOf(argv[2]).size()));
        // Counted in code points, because a character beyond 0xFFFF takes two QChars in e but is
        // still one escape character.
        if (e.size() == 0 || e.toUcs4().size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e.toUcs4().first();
    }
    sqlite3_result_int(ctx, fold::likeUtf8(textOf(argv[0]), textOf(argv[1]), escape) ? 1 : 0);
}

// SQLite passes lengths, not terminated strings, so the views are built from both. The order must
// stay the same for a database's lifetime: indexes on ZNOCASE columns are stored sorted by it.
int noCaseCollation(void*, int na, const void* a, int nb, const void* b)
{
    return fold::compareUtf8(std::string_view(static_cast<const char*>(a), size_t(na)),
                             std::string_view(static_cast<const char*>(b), size_t(nb)));
}

}  // namespace

void registerAccessFunctions(sqlite3* db, const FormatSettings* format)
{
    // The cast only satisfies the void* parameter; dateArgument reads the settings back as const.
    void* fmt = const_cast<FormatSettings*>(format);
    // SQLITE_DETERMINISTIC promises equal results for equal arguments, so SQLite may reuse a
    // result within a statement. The date functions keep that promise only while the format
    // settings stay unchanged.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "CDATE", 1, flags, fmt, cdateFunction, nullptr, nullptr);
    sqlite3_create_function(db, "YEAR", 1, flags, fmt, datePartFunction<0>, nullptr, nullptr);
    sqlite3_create_function(db, "MONTH", 1, flags, fmt, datePartFunction<1>, nullptr, nullptr);
    sqlite3_create_function(db, "DAY", 1, flags, fmt, datePartFunction<2>, nullptr, nullptr);
    sqlite3_create_function(db, "VAL", 1, flags, nullptr, valFunction, nullptr, nullptr);
    sqlite3_create_function(db, "IIF", 3, flags, nullptr, iifFunction, nullptr, nullptr);
    sqlite3_create_function(db, "NZ", 1, flags, nullptr, nzFunction, nullptr, nullptr);
    sqlite3_create_function(db, "NZ", 2, flags, nullptr, nzFunction, nullptr, nullptr);
    // An argument count of -1 accepts any number of operands.
    sqlite3_create_function(db, "ZCONCAT", -1, flags, nullptr, concatFunction, nullptr, nullptr);
    // SQLite runs its LIKE operator through the function of this name, so both forms, without and
    // with ESCAPE, have to be replaced.
    sqlite3_create_function(db, "LIKE", 2, flags, nullptr, likeFunction, nullptr, nullptr);
    sqlite3_create_function(db, "LIKE", 3, flags, nullptr, likeFunction, nullptr, nullptr);
    sqlite3_create_collation(db, "ZNOCASE", SQLITE_UTF8, nullptr, noCaseCollation);
}

}  // namespace zentra::db
