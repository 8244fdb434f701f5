/*
 * Turns one budget line into a series of stored securities, each followed by its movement row.
 * PostPlannedSecurities checks the line's event and the company of its from-partner, has
 * PlannedMaturities work out the whole list of dates, and only then starts writing, so a series
 * that is refused leaves no securities behind.
 */
#include "erp/planned_securities.h"

#include "core/context/zthread.h"
#include "erp/event_header_posting.h"
#include "erp/posting_messages.h"
#include "erp/posting_tables.h"
#include "erp/security_records.h"
#include "platform/base/exception.h"
#include "platform/db/dialect_column_names.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"

namespace zentra::erp {

namespace {

// PlannedMaturities treats a day number of 0 as a date not given.
double dayOf(const QString& text)
{
    return StrToDateApp(text, 0);
}

}  // namespace

// Period 30 from day 100 to day 160 gives 100, 130 and 160; ending at 150 it gives 100 and 130.
// Period 0 returns the single date as it stands, without looking at the other two.
QList<double> PlannedMaturities(int period, double first, double last, double single)
{
    if (period == 0)
        return {single};
    // Stepping backwards would never pass the last date, so the loop below could not end by its
    // own condition.
    if (period < 0)
        throw Exception(QStringLiteral("A budget line's period of %1 days plans no series that ends").arg(period));
    QList<double> maturities;
    // A missing bound or a reversed range plans nothing and is not an error.
    if (first == 0 || last == 0 || first > last)
        return maturities;
    for (double maturity = first; maturity <= last || maturities.isEmpty(); maturity += period) {
        // Tested before adding, so exactly kMaxPlannedSecurities dates are accepted and the next
        // one raises.
        if (maturities.size() == kMaxPlannedSecurities)
            throw Exception(QStringLiteral("A budget line plans more than %1 securities").arg(kMaxPlannedSecurities));
        maturities << maturity;
    }
    return maturities;
}

void PostPlannedSecurities(PostingRun& run, TSTable& line)
{
    const PostingNames& n = run.names;
    if (run.schema != Schema::G)
        return;
    TableCopy events(run.session, n.event);
    if (!events.seekKey(FieldText(line, n.eventKey)))
        RefusePosting(PostingMessage(1018, run.schema), run.session);
    TSTable& event = events.entry();
    const QString from = FieldText(event, n.fromPartner);
    if (CompanyOfPartner(run, from).isEmpty())
        RefusePosting(PostingMessage(1019, run.schema), run.session);

    // The period is cut to whole days before it is judged, so 0.5 becomes 0 and selects the single
    // date in DATE0.
    const QList<double> maturities = PlannedMaturities(
        int(Amount::FromText(FieldText(line, QStringLiteral("PERIOD"))).units() / Amount::Scale),
        dayOf(FieldText(line, QStringLiteral("DATE1"))), dayOf(FieldText(line, QStringLiteral("DATE2"))),
        dayOf(FieldText(line, QStringLiteral("DATE0"))));
    // Each security bears the line's full amount; it is not divided over the series. Three
    // maturities on a debit of 500 make three securities of 500.
    const Amount debit = FieldAmount(line, QStringLiteral("X"));
    const Amount credit = FieldAmount(line, QStringLiteral("P"));
    const QString fromName = RowByKey(run.context, run.session, n.partner, from).value(n.partnerName.toUpper());
    const QString dateColumn = db::DialectColumnName(QStringLiteral("DATE"), run.session.SqlFlavour);
    for (const double maturity : maturities) {
        TableCopy securities(run.session, n.security);
        TSTable& security = securities.entry();
        securities.append();
        SetFieldText(security, n.maturityDate, DateToStr(maturity, AppFormatSettings()));
        SetFieldText(security, n.securityType, QStringLiteral("2"));
        SetFieldText(security, n.securityStatus, QStringLiteral("2"));
        Amount face;
        // The debit is tested first and wins if both are positive. It puts the from-partner in as
        // second party, a credit as first party. With neither above zero, the face stays zero and
        // no party is named.
        if (debit > Amount()) {
            face = debit;
            SetFieldText(security, n.secondParty, from);
            SetFieldText(security, n.secondPartyName, fromName);
        } else if (credit > Amount()) {
            face = credit;
            SetFieldText(security, n.firstParty, from);
            SetFieldText(security, n.firstPartyName, fromName);
        }
        SetFieldAmount(security, n.faceAmount, face, 4);
        // Nothing is settled yet, so the remaining amount starts equal to the face.
        SetFieldAmount(security, n.securityRemaining, face, 4);
        // Built from the first eight characters of the partner's name, the maturity and the face
        // amount. The face is read back from the field, so it must be set before this line.
        SetFieldText(security, db::DialectColumnName(QStringLiteral("NUMBER"), run.session.SqlFlavour),
                     fromName.left(8) + QStringLiteral(", ") + DateToStr(maturity, AppFormatSettings())
                         + QStringLiteral(", ") + FieldText(security, n.faceAmount));
        securities.post();

        // Needs the key of the security just posted, so it cannot move above the post. The
        // movement is dated by the event, not by the maturity, and its document text is the
        // event's code and number with spaces removed.
        AppendSecurityMovement(
            run,
            {.security = securities.lastKey(),
             .date = FieldValue(event, dateColumn),
             .document = QString(FieldText(event, QStringLiteral("CODE")) + FieldText(event, n.number)).remove(u' '),
             .currency = FieldText(event, n.currencyColumn),
             .reason = FieldText(event, n.lineReason),
             .status = QStringLiteral("2"),
             .eventKey = FieldText(event, n.eventKey),
             .type = QStringLiteral("11"),
             .createdBy = FieldText(line, QStringLiteral("KE_PROYP"))});
    }
}

}  // namespace zentra::erp
