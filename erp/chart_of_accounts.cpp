#include "erp/chart_of_accounts.h"

#include "core/context/zthread.h"
#include "erp/account_rows.h"
#include "erp/posting_messages.h"
#include "erp/posting_tables.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"

#include <vector>

namespace zentra::erp {

namespace {

// An account's column copied to the partner it stands for, and the partner's column.
struct PartnerDetail {
    const char* account;
    const char* partner;
};

struct ChartColumns {
    const char* separatorParameter;
    const char* level;
    const char* parent;
    const char* higherLevel;  // 1: has sub-accounts or stands at the top; 2: a leaf below
    const char* lastLevel;    // G only: 2 when another account's code continues this one's
    const char* partnerFlag;  // 1: the account stands for a partner
    const char* partnerCode;
    // Code, name, city, street, postal code, phone, fax, VAT number, (G) tax office and
    // occupation, in that order.
    std::vector<PartnerDetail> partnerDetails;
};

const ChartColumns& columnsOf(Schema schema)
{
    static const ChartColumns g{"LOG_CODE_SEPAR",
                                "BATH",
                                "LOG0",
                                "ANOT_BA_FLAG",
                                "TEL_BA_FLAG",
                                "SYNAL_FLAG",
                                "KODIKOS",
                                {{"CODE", "KODIKOS"},
                                 {"TITLE", "PERIGR"},
                                 {"POLI", "POLI"},
                                 {"ODOS", "ODAR"},
                                 {"TAXKO", "TXKD"},
                                 {"TEL", "TEL"},
                                 {"FAX", "FAX"},
                                 {"AFM", "AFM_AT"},
                                 {"DOY", "DOY"},
                                 {"EPAG", "OCCUP"}}};
    static const ChartColumns a{"OV_ERP_ACCOUNT_CODE_SEPAR",
                                "GRADE",
                                "ACCOUNT0",
                                "HIGH_ACCOUNT_FLAG",
                                nullptr,
                                "BUSINESS_FLAG",
                                "CODE",
                                {{"CODE", "CODE"},
                                 {"TITLE", "DESCR"},
                                 {"CITY", "CITY"},
                                 {"ODOS", "STREET_NO"},
                                 {"TAXKO", "POST_AREA_CODE"},
                                 {"TEL", "TEL"},
                                 {"FAX", "FAX"},
                                 {"VAT_NO", "VAT_NO"},
                                 {"EPAG", "OCCUP"}}};
    return schema == Schema::G ? g : a;
}

bool standsForPartner(PostingRun& run, TSTable& account)
{
    return FieldText(account, QLatin1String(columnsOf(run.schema).partnerFlag)).trimmed() == u"1";
}

QString separatorOf(PostingRun& run)
{
    const QString separator =
        GetAppParam(run.session.Application, QLatin1String(columnsOf(run.schema).separatorParameter));
    if (separator.isEmpty())
        RefusePosting(QStringLiteral("Δεν Υπάρχει η παραμετρος LOG_CODE_SEPAR!"), run.session);
    return separator.left(1);
}

QString keyOf(TSTable& account, const PostingNames& n)
{
    return FieldText(account, account.keyField ? account.keyField->name : n.account);
}

// The partner the account stands for takes its code and details: the partner the account
// is linked to, else the one named as the account's title, else a new one.
void keepPartnerInStep(PostingRun& run, TSTable& account)
{
    const PostingNames& n = run.names;
    TableCopy partners(run.session, n.partner);
    // Sought by its link first, so that a new title renames the partner instead of making
    // a second one with the same code.
    bool found = partners.seekKey(FieldText(account, n.partner).trimmed());
    const QString title = FieldText(account, QStringLiteral("TITLE"));
    if (!found && !title.isEmpty())
        found = partners.seekKey(QueryValue(
            &run.session, QStringLiteral("SELECT %1 FROM %1 WHERE (%2 = :T)").arg(n.partner, n.partnerName), {title}));
    if (found)
        partners.edit();
    else
        partners.append();
    for (const PartnerDetail& detail : columnsOf(run.schema).partnerDetails) {
        // A column the chart lacks leaves the partner's own value.
        if (HasField(account, QLatin1String(detail.account)))
            SetFieldText(partners.entry(), QLatin1String(detail.partner),
                         FieldText(account, QLatin1String(detail.account)));
    }
    partners.post();
    SetFieldText(account, n.partner, partners.lastKey());
}

}  // namespace

QString ParentAccountKey(PostingRun& run, const QString& code)
{
    const QString separator = separatorOf(run);
    const qsizetype last = code.lastIndexOf(separator);
    const QString parentCode = last < 0 ? QString() : code.left(last);
    if (parentCode.isEmpty())
        return QStringLiteral("0");
    const QString key = QueryValue(
        &run.session, QStringLiteral("SELECT %1 FROM %1 WHERE (CODE = :C)").arg(run.names.account), {parentCode});
    return key.isEmpty() ? QStringLiteral("0") : key;
}

void AccountBeforePost(PostingRun& run, TSTable& account)
{
    const PostingNames& n = run.names;
    const ChartColumns& c = columnsOf(run.schema);
    SetFieldText(account, n.companyKey, run.context.company);
    const QString code = FieldText(account, QStringLiteral("CODE"));
    const QString separator = separatorOf(run);
    SetFieldText(account, QLatin1String(c.level), QString::number(code.count(separator) + 1));
    SetFieldText(account, QLatin1String(c.higherLevel), QStringLiteral("2"));

    const QString parent = ParentAccountKey(run, code);
    SetFieldText(account, QLatin1String(c.parent), parent);
    if (parent == u"0") {
        if (code.contains(separator))
            RefusePosting(QStringLiteral("Δεν Υπάρχει ανωτεροβάθμιος !"), run.session);
        SetFieldText(account, QLatin1String(c.higherLevel), QStringLiteral("1"));
    } else {
        const Record parentRow =
            FirstRow(run.session, QStringLiteral("SELECT * FROM %1 WHERE (%1 = :K)").arg(n.account), {parent});
        if (parentRow.value(n.accountMovable.toUpper()).trimmed() == u"1")
            RefusePosting(QStringLiteral("Ο ανωτεροβάθμιος ") + parentRow.value(QStringLiteral("CODE"))
                              + QStringLiteral(" χαρακτηρίσθηκε ώς κινούμενος !"),
                          run.session);
        // The parent's own rules do not run again for its flag.
        ExecuteStatement(&run.session,
                         QStringLiteral("UPDATE %1 SET %2 = 1 WHERE (%1 = :K)").arg(n.account, c.higherLevel),
                         {parent});
    }

    if (c.lastLevel) {
        // The first code at or after "<code><separator>" continues this one when it starts so.
        const QString prefix = QString(code).remove(u' ') + separator;
        const Record next = FirstRow(
            run.session, QStringLiteral("SELECT %1, CODE FROM %1 WHERE (CODE >= :P) ORDER BY CODE").arg(n.account),
            {prefix});
        const bool continued = next.value(QStringLiteral("CODE")).startsWith(prefix)
                               && next.value(n.account.toUpper()) != keyOf(account, n);
        SetFieldText(account, QLatin1String(c.lastLevel), continued ? QStringLiteral("2") : QStringLiteral("1"));
    }

    if (standsForPartner(run, account))
        keepPartnerInStep(run, account);
}

void AccountAfterPost(PostingRun& run, TSTable& account)
{
    const PostingNames& n = run.names;
    Record row;
    row.insert(n.account.toUpper(), keyOf(account, n));
    row.insert(n.accountParent, FieldText(account, QLatin1String(columnsOf(run.schema).parent)));
    NoteTouchedAccount(run, row);

    // The partner of the account's code is linked back to it.
    if (!standsForPartner(run, account))
        return;
    const QString key = keyOf(account, n);
    const Record partner =
        FirstRow(run.session,
                 QStringLiteral("SELECT %1, %2 FROM %1 WHERE (%3 = :C)")
                     .arg(n.partner, n.partnerAccount, QLatin1String(columnsOf(run.schema).partnerCode)),
                 {FieldText(account, QStringLiteral("CODE"))});
    if (partner.isEmpty() || partner.value(n.partnerAccount.toUpper()) == key)
        return;
    TableCopy partners(run.session, n.partner);
    if (!partners.seekKey(partner.value(n.partner.toUpper())))
        return;
    partners.edit();
    SetFieldText(partners.entry(), n.partnerAccount, key);
    partners.post();
}

}  // namespace zentra::erp
