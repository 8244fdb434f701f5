#pragma once
// Amounts as the ledgers add, compare and convert them: ten-thousandths in a 64-bit
// integer, so that a sum of many rows is exact and two sides that balance compare equal.
// A value comes in as x × 10000 rounded to the nearest integer, halves to even, read from
// the shortest decimal text of the number (100.00005 is exactly half a unit, whatever its
// binary neighbour says). Stored columns keep ordinary decimal values.

#include <QString>
#include <QtGlobal>

#include <compare>

namespace zentra::erp {

// Raises "The amount is out of range".
[[noreturn]] void AmountOutOfRange();

class Amount {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Amount() = default;
    static constexpr Amount FromUnits(qint64 units)
    {
        Amount a;
        a.m_units = units;
        return a;
    }
    // Raises a range error beyond what 64 bits of ten-thousandths hold.
    static Amount FromDouble(double value);
    // A decimal text with "." as its point (as databases give numbers), or else in the
    // application's number format. `ok` (when given) tells whether it was a number; a text
    // that is none gives 0.
    static Amount FromText(const QString& text, bool* ok = nullptr);

    constexpr qint64 units() const { return m_units; }
    double toDouble() const { return double(m_units) / Scale; }
    // Rounded half to even to a currency's decimals (0 to 4; more keep the value).
    Amount roundedTo(int decimals) const;
    // Converted by a factor in ten-thousandths (10000 is 1), rounded half to even.
    Amount convertedBy(qint64 factor) const;
    // The plain decimal text with that many decimals ("70.00"), rounded half to even.
    QString toText(int decimals) const;

    // Sums raise the range error rather than wrap: a ledger total that silently turned
    // negative would balance entries that do not.
    constexpr Amount operator+(Amount o) const
    {
        qint64 sum = 0;
        if (__builtin_add_overflow(m_units, o.m_units, &sum))
            AmountOutOfRange();
        return FromUnits(sum);
    }
    constexpr Amount operator-(Amount o) const
    {
        qint64 difference = 0;
        if (__builtin_sub_overflow(m_units, o.m_units, &difference))
            AmountOutOfRange();
        return FromUnits(difference);
    }
    constexpr Amount& operator+=(Amount o) { return *this = *this + o; }
    constexpr auto operator<=>(const Amount&) const = default;

private:
    qint64 m_units = 0;
};

static_assert(Amount::Scale == 10000, "amounts are ten-thousandths: the decimal parser and toText assume four places");

// n / d rounded to the nearest integer, halves to even (d > 0).
qint64 DivideHalfEven(__int128 n, qint64 d);

// The decimals a number pattern such as "%12.2f" rounds to (its digit after the point; 0
// without one), as the number texts of a currency use them.
int PatternDecimals(const QString& pattern);

}  // namespace zentra::erp
