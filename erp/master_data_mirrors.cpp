/*
 * Fills in and creates the records that go with goods, partners and persons as these are stored.
 * The before-post functions change the record in hand: they insert a mirror where none is linked,
 * keep its key in the record and supply a missing code. The after-post functions need the stored
 * record's key, and use it to write the goods' first code row or the partner's company. Which
 * steps apply depends on the schema and on the columns the record has.
 */
#include "erp/master_data_mirrors.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "erp/goods_schema.h"
#include "erp/posting_tables.h"
#include "erp/schema_g_record_rules.h"
#include "platform/base/day_number.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/sql_literal.h"

#include <QDateTime>

namespace zentra::erp {

namespace {

// A mirror row of one text column; its key as the database gave it.
QString insertMirror(PostingRun& run, const QString& table, const QString& column, const QString& text)
{
    // The key has to be fetched right after this insert on the same session, since it is the only
    // link back to the new row.
    ExecuteStatement(&run.session, QStringLiteral("INSERT INTO %1 (%2) VALUES (:T)").arg(table, column), {text});
    return LastInsertedKey(&run.session);
}

// The code is the current date and time written as a literal in the session's SQL flavour, so its
// form varies with the database. A code already entered is kept.
void defaultCode(PostingRun& run, TSTable& record, const QString& column)
{
    if (FieldText(record, column).isEmpty())
        SetFieldText(
            record, column,
            sql::SqlDateTimeLiteral(run.session.SqlFlavour, daynum::fromDateTime(QDateTime::currentDateTime())));
}

// Answers false when the session has no application or no schema loaded, which makes
// GoodsAfterPost skip its work.
bool schemaHas(PostingRun& run, const QString& table)
{
    return run.session.Application && run.session.Application->Schema
           && run.session.Application->Schema->FindTable(table);
}

}  // namespace

void GoodsBeforePost(PostingRun& run, TSTable& goods)
{
    const GoodsNames& g = GoodsNamesOf(run.schema);
    // The schema test matters because in A OV_GOOD is the goods item's own key, not a pointer to a
    // mirror. A key already present means the mirror exists, so later stores insert no other.
    if (run.schema == Schema::G && HasField(goods, QStringLiteral("OV_GOOD"))
        && IsNoKey(FieldText(goods, QStringLiteral("OV_GOOD")))) {
        // The mirror's title takes at most the first 100 characters of the goods text.
        SetFieldText(goods, QStringLiteral("OV_GOOD"),
                     insertMirror(run, QStringLiteral("OV_GOOD"), QStringLiteral("TITLE"),
                                  FieldText(goods, g.goodsText).left(100)));
        SetFieldText(goods, QStringLiteral("ALIAS_TBL"), QStringLiteral("OV_GOOD"));
    }
    // Runs in both schemas, and before the store, so that GoodsAfterPost can copy a defaulted code
    // into the code row.
    defaultCode(run, goods, g.goodsCode);
}

void GoodsAfterPost(PostingRun& run, TSTable& goods)
{
    const GoodsNames& g = GoodsNamesOf(run.schema);
    if (run.schema != Schema::G || !schemaHas(run, g.goodsCodes))
        return;
    const QString key = FieldText(goods, g.goods);
    // The code row is only added while the goods item has none. Later changes to its code, text or
    // main unit are not carried over here.
    if (QueryValue(&run.session, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE (%2 = :K)").arg(g.goodsCodes, g.goods),
                   {key})
        != u"0")
        return;
    TableCopy codes(run.session, g.goodsCodes);
    codes.append();
    SetFieldText(codes.entry(), g.goods, key);
    SetFieldText(codes.entry(), QStringLiteral("CODE"), FieldText(goods, g.goodsCode));
    SetFieldText(codes.entry(), QStringLiteral("DESCR"), FieldText(goods, g.goodsText));
    SetFieldText(codes.entry(), QStringLiteral("MM"), FieldText(goods, g.mainUnit));
    SetFieldText(codes.entry(), QStringLiteral("REL"), QStringLiteral("1"));
    codes.post();
}

void GoodsSeriesBeforePost(PostingRun& run, TSTable& series)
{
    const bool g = run.schema == Schema::G;
    const QString colour = FieldText(series, g ? QStringLiteral("XROMA") : QStringLiteral("COLOR"));
    const QString size = FieldText(series, g ? QStringLiteral("MEGETHOS") : QStringLiteral("GOOD_SIZE"));
    // Colour "Red" and size "42" give "Red - 42". If either is empty, the serial number already in
    // the record stays.
    if (!colour.isEmpty() && !size.isEmpty())
        SetFieldText(series, QStringLiteral("SERIAL_NUMBER"), colour + QStringLiteral(" - ") + size);
}

void PartnerBeforePost(PostingRun& run, TSTable& partner)
{
    const PostingNames& n = run.names;
    const bool g = run.schema == Schema::G;
    // Schema A's partners are the platform's own records: only G's get a mirror.
    if (g && HasField(partner, QStringLiteral("OV_BUSINESS"))
        && IsNoKey(FieldText(partner, QStringLiteral("OV_BUSINESS")))) {
        SetFieldText(partner, QStringLiteral("OV_BUSINESS"),
                     insertMirror(run, QStringLiteral("OV_BUSINESS"), QStringLiteral("TITLE"),
                                  FieldText(partner, n.partnerName)));
        SetFieldText(partner, QStringLiteral("ALIAS_TBL"), QStringLiteral("OV_BUSINESS"));
    }
    defaultCode(run, partner, g ? QStringLiteral("KODIKOS") : QStringLiteral("CODE"));
    // The presence of the field decides, not its value: a record having it takes its name from
    // e_SYNAL_D at every store.
    if (g && HasField(partner, QStringLiteral("e_UPDATE_KEF"))) {
        SetFieldText(partner, n.partnerName, FieldText(partner, QStringLiteral("e_SYNAL_D")));
        MarkRecordChange(partner, QStringLiteral("e_UPDATE_KEF"));
    }
}

void PartnerAfterPost(PostingRun& run, TSTable& partner)
{
    const PostingNames& n = run.names;
    const bool g = run.schema == Schema::G;
    // In the partner record this column holds a marker, whereas in the company details below the
    // column of the same name holds the company's key.
    if (FieldText(partner, n.companyKey).trimmed() != u"2")
        return;
    const QString partnerKey = FieldText(partner, n.partner);
    // Looks for the company that points to this partner. If there is none, the seek below fails
    // and a new company is appended; otherwise the existing one is edited, so repeated stores do
    // not multiply companies.
    const QString companyKey =
        QueryValue(&run.session, QStringLiteral("SELECT %1 FROM %1 WHERE (%2 = :P)").arg(n.company, n.companyPartner),
                   {partnerKey});
    TableCopy companies(run.session, n.company);
    if (companies.seekKey(companyKey))
        companies.edit();
    else
        companies.append();
    SetFieldText(companies.entry(), n.companyPartner, partnerKey);
    SetFieldText(companies.entry(), g ? QStringLiteral("VADOD_D") : QStringLiteral("COMPANY_D"),
                 FieldText(partner, n.partnerName));
    companies.post();
    // The details row that follows belongs to schema G only.
    if (!g)
        return;
    // Taken after post(), so that it also covers a company that was just appended.
    const QString company = companies.lastKey();
    if (QueryValue(&run.session,
                   QStringLiteral("SELECT COUNT(*) FROM %1 WHERE (%2 = :C)").arg(n.companyDetails, n.companyKey),
                   {company})
        != u"0")
        return;
    // Made once, with nothing but the company's key; the count above keeps later stores from
    // adding another.
    TableCopy details(run.session, n.companyDetails);
    details.append();
    SetFieldText(details.entry(), n.companyKey, company);
    details.post();
}

void PersonBeforePost(PostingRun& run, TSTable& person)
{
    // Without this column there is no contact to attach anything to, so the mail address is
    // skipped as well.
    if (!HasField(person, QStringLiteral("OV_CONTACT")))
        return;
    QString contact = FieldText(person, QStringLiteral("OV_CONTACT"));
    if (IsNoKey(contact)) {
        // Kept in the local variable too, because the mail address below is stored under this key.
        contact = insertMirror(run, QStringLiteral("OV_CONTACT"), QStringLiteral("DISP_NAME"),
                               FieldText(person, QStringLiteral("ONOMATEPONYMO")));
        SetFieldText(person, QStringLiteral("OV_CONTACT"), contact);
        SetFieldText(person, QStringLiteral("ALIAS_TBL"), QStringLiteral("OV_CONTACT"));
    }
    const QString mail = FieldText(person, QStringLiteral("EMAIL")).trimmed();
    if (mail.isEmpty())
        return;
    // An address the contact already has is not added again at the next store.
    if (QueryValue(
            &run.session,
            QStringLiteral("SELECT COUNT(*) FROM OV_CONTACT_MAILADDR WHERE (OV_CONTACT = :C) AND (MADDRESS = :M)"),
            {contact, mail})
        != u"0")
        return;
    // Addresses are only ever added here: when a person's EMAIL changes, the contact gets the new
    // one and keeps the old.
    ExecuteStatement(&run.session,
                     QStringLiteral("INSERT INTO OV_CONTACT_MAILADDR (MADDRESS, OV_CONTACT) VALUES (:M, :C)"),
                     {mail, contact});
}

}  // namespace zentra::erp
