/*
 * Builds the parameter lists of the optimiser's three server events and reads a plan text back
 * into rows. Each builder appends its event's own parameters to the four that Header supplies, so
 * their order is the event's signature. ParsePlanText is the counterpart of PlanText and finds
 * each value purely by its position.
 */
#include "planning/plan_protocol.h"

#include "platform/base/exception.h"
#include "platform/format/format_settings.h"
#include "platform/format/marked_number.h"
#include "platform/format/number_text.h"

namespace zentra::planning {

namespace {

QStringList Header(const QString& session, const QString& action, const QString& user)
{
    return {session, action, QStringLiteral("synch"), user};
}

}  // namespace

QString DurationsText(const PlanInput& input)
{
    // The count is of cells, not items: 2 products at 3 stations give 6, then 6 × 7 items, 43 in
    // all.
    QStringList items{QString::number(input.products * input.stations)};
    for (int p = 0; p < input.products; ++p)
        for (int s = 0; s < input.stations; ++s) {
            const PlanCell& c = input.cell(p, s);
            items << QString::number(p + 1) << QString::number(s + 1) << QString::number(c.setupGroup)
                  << MarkedNumberText(c.dS) << MarkedNumberText(c.dP) << MarkedNumberText(c.hS)
                  << MarkedNumberText(c.hP);
        }
    return items.join(kPlanSeparator);
}

QStringList StorePlanInputArguments(const QString& session, const QString& user, const PlanInput& input)
{
    return Header(session, kStorePlanInputEvent, user) << DurationsText(input);
}

QStringList CreatePlanArguments(const QString& session, const QString& user, const QString& process,
                                const QString& planText)
{
    return Header(session, kCreatePlanEvent, user) << process << planText;
}

QStringList DeletePlanArguments(const QString& session, const QString& user, const QString& process,
                                const QString& massOrder, const QString& yearKey, const QString& companyKey)
{
    return Header(session, kDeletePlanEvent, user) << process << massOrder << yearKey << companyKey;
}

ParsedPlan ParsePlanText(const QString& text)
{
    const QStringList items = text.split(kPlanSeparator);
    bool ok = false;
    // An empty text still splits into one empty item, which fails the conversion and is refused
    // below.
    const int count = items.value(0).trimmed().toInt(&ok);
    // Bounding the count first keeps 12 + 13 * count far from overflow: at most 78012 items for
    // 6000 rows.
    if (!ok || count < 0 || count > kMaxPlanRows)
        throw Exception(QStringLiteral("The plan's row count \"%1\" is not a whole number from 0 to %2")
                            .arg(items.value(0).left(40))
                            .arg(kMaxPlanRows));
    // The exact size is what makes the unchecked items[at + j] below valid; 2 rows need 38 items.
    if (items.size() != 12 + 13 * count)
        throw Exception(
            QStringLiteral("A plan of %1 rows has %2 items, not %3").arg(count).arg(items.size()).arg(12 + 13 * count));
    ParsedPlan plan;
    plan.header = items.mid(1, 11);
    plan.rows.reserve(static_cast<size_t>(count));
    const FormatSettings& format = AppFormatSettings();
    for (int k = 0; k < count; ++k) {
        // Row 0 starts at item 12 and row 1 at item 25.
        const int at = 12 + 13 * k;
        const auto number = [&](int j) {
            double value = 0;
            if (!TryStrToFloat(UnmarkNumberText(items[at + j]), value, format))
                throw Exception(QStringLiteral("Item %1 of the plan's row %2 is no number: \"%3\"")
                                    .arg(j + 1)
                                    .arg(k + 1)
                                    .arg(items[at + j].left(40)));
            return value;
        };
        PlanTextRow row;
        row.start = number(0);
        row.end = number(1);
        row.startTime = number(2);
        row.endTime = number(3);
        // Text items are taken as they stand; only the numeric ones can refuse a row.
        row.station = items[at + 4];
        row.product = items[at + 5];
        row.colour = number(6);
        row.title = items[at + 7];
        row.kind = items[at + 8];
        row.persons = number(9);
        row.comment = items[at + 10];
        // Item 11, which PlanText fills from RowExtra, is counted but not kept. Title, kind and
        // comment come from PlanText's RowKind, RowRole and ProductTitle.
        row.quantity = number(12);
        plan.rows.push_back(std::move(row));
    }
    return plan;
}

}  // namespace zentra::planning
