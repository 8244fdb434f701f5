/*
 * Turns option texts into dimension and measure specs, and groups dates for the standard custom
 * wraps. Both FromOptions functions fetch their values through CubeOptionValue and start from the
 * spec's defaults, so a missing key or an unknown word falls back to a default instead of raising
 * an error.
 */
#include "cube/cube_spec.h"

namespace zentra::cube {

QString CubeOptionValue(const QString& options, const QString& key)
{
    // For "display=Sales;type=row" and the key "type" the match is at 14, and the value starts at
    // 14 + 4 + 1 = 19, giving "row". An empty key is refused because it would match the first "="
    // of any item.
    const qsizetype at = options.indexOf(key + u'=');
    if (key.isEmpty() || at < 0)
        return {};
    return options.mid(at + key.size() + 1).section(u';', 0, 0).left(1000);
}

Wrap WrapOf(const QString& word)
{
    if (word == u"years")
        return Wrap::Years;
    if (word == u"months")
        return Wrap::Months;
    if (word == u"days")
        return Wrap::Days;
    if (word == u"quarter")
        return Wrap::Quarter;
    if (word == u"week")
        return Wrap::Week;
    if (word == u"custom")
        return Wrap::Custom;
    return Wrap::None;
}

DimensionSpec DimensionFromOptions(const QString& field, const QString& options)
{
    DimensionSpec spec;
    spec.field = field;
    spec.display = CubeOptionValue(options, QStringLiteral("display"));
    if (spec.display.isEmpty())
        spec.display = field;
    const QString type = CubeOptionValue(options, QStringLiteral("type"));
    spec.placement = type == u"column" ? Placement::Columns : type == u"row" ? Placement::Rows : Placement::None;
    spec.wrap = WrapOf(CubeOptionValue(options, QStringLiteral("wrapto")));
    return spec;
}

MeasureSpec MeasureFromOptions(const QString& field, const QString& options)
{
    MeasureSpec spec;
    spec.field = field;
    spec.display = CubeOptionValue(options, QStringLiteral("display"));
    if (spec.display.isEmpty())
        spec.display = field;
    const QString format = CubeOptionValue(options, QStringLiteral("format"));
    // Assigned only when given, since an empty text would wipe out kDefaultMeasureFormat.
    if (!format.isEmpty())
        spec.format = format;
    if (const std::optional<Aggregate> aggregate = AggregateOf(CubeOptionValue(options, QStringLiteral("calctype"))))
        spec.aggregate = *aggregate;
    return spec;
}

std::optional<WrapItem> StandardCustomWrap(const QString& wrapName, const QDate& date)
{
    const int month = date.month();
    if (wrapName == u"Seasons") {
        // December is taken together with January and February first, so the tests below need only
        // an upper bound: month 5 is Spring, month 6 Summer, and 9 to 11 are left for Autumn.
        if (month == 12 || month <= 2)
            return WrapItem{4, QStringLiteral("Winter")};
        if (month <= 5)
            return WrapItem{1, QStringLiteral("Spring")};
        if (month <= 8)
            return WrapItem{2, QStringLiteral("Summer")};
        return WrapItem{3, QStringLiteral("Autumn")};
    }
    if (wrapName == u"Quarter") {
        // Integer division groups the months by three: March gives 2 / 3 + 1 = 1, July 6 / 3 + 1 =
        // 3.
        const int quarter = (month - 1) / 3 + 1;
        return WrapItem{quarter, QStringLiteral("Quarter %1").arg(quarter)};
    }
    return std::nullopt;
}

}  // namespace zentra::cube
