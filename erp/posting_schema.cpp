/*
 * Holds the two sets of table, column and index names that let one posting engine run over two
 * schemas. Each set is filled by its own function, both are built on the first call of NamesOf,
 * and callers then share them by const reference. Code picks a role such as debit and gets X in
 * one schema and DEBIT in the other. A role that a schema does not assign stays an empty text.
 */
#include "erp/posting_schema.h"

#include "storage/sql/sql_dialect.h"

namespace zentra::erp {

namespace {

// Fills schema G. Several roles share one text, since the same word can name a table and a column:
// LOG is both the account table and the account column of ledger rows. Change the role that is
// meant, not each equal text.
PostingNames schemaG()
{
    // The braces set only the first member, schema, and leave the names empty until their lines
    // below. A role added to PostingNames without a line here reads as an empty name, with no
    // error.
    PostingNames n{Schema::G};
    n.event = QStringLiteral("EVENT");
    n.eventType = QStringLiteral("T_EVENT");
    n.eventTypeSeries = QStringLiteral("T_EVENT_SEIR");
    // The payment table is T_PLIR while the event's column for it is T_PLHR, so neither can be
    // derived from the other.
    n.payment = QStringLiteral("T_PLIR");
    n.eventCurrency = QStringLiteral("EVENT_N");
    n.companyEntry = QStringLiteral("EETAIR");
    n.company = QStringLiteral("VADOD");
    n.companyDetails = QStringLiteral("VADOD1");
    n.partner = QStringLiteral("SYNAL");
    n.account = QStringLiteral("LOG");
    n.accountLine = QStringLiteral("KE_LOG");
    n.accountLedger = QStringLiteral("K_LOG");
    n.partnerLedger = QStringLiteral("K_SYNAL");
    n.partnerLine = QStringLiteral("KE_SYNAL");
    n.partnerBalance = QStringLiteral("SYNAL1");
    n.currency = QStringLiteral("NOM");
    n.fiscalUse = QStringLiteral("XRHSH");
    n.period = QStringLiteral("PER");
    n.useFirst = QStringLiteral("D1");
    n.useLast = QStringLiteral("D2");
    // PER is both the period table and the event's column here, whereas schema A has OV_PER and
    // OV_PERIOD; code that uses one role for the other works in G alone.
    n.eventPeriod = QStringLiteral("PER");
    // K_LOG, K_AXI and K_SYNAL stand here again besides accountLedger, securityLedger and
    // partnerLedger, so renaming one of them means changing both places.
    n.eventLedgers = {QStringLiteral("K_EIDH"), QStringLiteral("K_LOG"), QStringLiteral("K_AXI"),
                      QStringLiteral("K_ALOG"), QStringLiteral("K_SYNAL")};
    // EntryTotals filters the account ledger by this name too, so ledger rows must carry the event
    // under the same column name as the header.
    n.eventKey = QStringLiteral("EVENT");
    n.eventTypeColumn = QStringLiteral("T_EVENT");
    n.paymentColumn = QStringLiteral("T_PLHR");
    n.fromPartner = QStringLiteral("APO");
    n.toPartner = QStringLiteral("PROS");
    n.fromName = QStringLiteral("APO_NAME");
    n.toName = QStringLiteral("PROS_NAME");
    n.fromWarehouse = QStringLiteral("APO_AP");
    n.toWarehouse = QStringLiteral("PROS_AP");
    n.reason1 = QStringLiteral("AITIOL1");
    n.reason2 = QStringLiteral("AITIOL2");
    n.currencyColumn = QStringLiteral("NOM");
    n.rate = QStringLiteral("ISOT");
    n.total = QStringLiteral("TOTAL");
    n.number = QStringLiteral("NUM");
    n.connAccount1 = QStringLiteral("SLOG1");
    n.connAccount2 = QStringLiteral("SLOG2");
    n.budgetFlag = QStringLiteral("PROYP_FLAG");
    n.kind1 = QStringLiteral("KEVNT1");
    n.kind2 = QStringLiteral("KEVNT2");
    n.recordBook1 = QStringLiteral("HMER1");
    n.recordBook2 = QStringLiteral("HMER2");
    n.companyKey = QStringLiteral("VADOD");
    n.companyPartner = QStringLiteral("SYNAL");
    n.partnerName = QStringLiteral("PERIGR");
    n.partnerAccount = QStringLiteral("SLOG");
    n.companyEntryKey = QStringLiteral("EETAIR");
    n.accountKey = QStringLiteral("LOG");
    n.lineReason = QStringLiteral("AITIOL");
    n.debit = QStringLiteral("X");
    n.credit = QStringLiteral("P");
    n.budgetDebit = QStringLiteral("XP");
    n.budgetCredit = QStringLiteral("PP");
    n.documentText = QStringLiteral("PARAST");
    n.accountMovable = QStringLiteral("KIN_FLAG");
    n.accountParent = QStringLiteral("LOG0");
    n.touchedAccounts = QStringLiteral("LOG1");
    n.amountInCurrency = QStringLiteral("POSON");
    n.amount = QStringLiteral("POSO");
    n.currencyPattern = QStringLiteral("FORMAT");
    n.partnerDate = QStringLiteral("DDATE");
    n.secondDebit = QStringLiteral("XA");
    n.secondCredit = QStringLiteral("PA");
    n.netDebit = QStringLiteral("XY");
    n.netCredit = QStringLiteral("PY");
    n.secondNetDebit = QStringLiteral("XYA");
    n.secondNetCredit = QStringLiteral("PYA");
    n.companyEntryIndex = QStringLiteral("ET_EV");
    n.ledgerEntryIndex = QStringLiteral("EETAIR");
    n.partnerBalanceIndex = QStringLiteral("ETSYN");
    n.security = QStringLiteral("AXI");
    n.securityLedger = QStringLiteral("K_AXI");
    n.paymentDate = QStringLiteral("DATE_PLHR");
    n.faceAmount = QStringLiteral("AXIA");
    n.securityStatus = QStringLiteral("KAT_AXI");
    n.securityType = QStringLiteral("T_AXI");
    n.maturityDate = QStringLiteral("LIXI");
    n.firstParty = QStringLiteral("APAIT");
    n.firstPartyName = QStringLiteral("APAIT_NAME");
    n.secondParty = QStringLiteral("YPOX");
    n.secondPartyName = QStringLiteral("YPOX_NAME");
    n.securityDebitAccount = QStringLiteral("LOGX");
    n.securityCreditAccount = QStringLiteral("LOGP");
    n.securityCovered = QStringLiteral("P");
    n.rowCovered = QStringLiteral("KAL");
    n.securityRemaining = QStringLiteral("Y");
    n.securityHolder = QStringLiteral("KATOXOS");
    n.receiveType = QStringLiteral("T_EISP");
    n.receiptDate = QStringLiteral("DPARAL");
    n.transferDate = QStringLiteral("DMETAB");
    n.securityLine = QStringLiteral("KE_AXI");
    // A line's maturity is LHXH and the record's is LIXI, so a copy from line to record needs both
    // roles; in A both are FINAL_DATE.
    n.lineMaturity = QStringLiteral("LHXH");
    n.lineBank = QStringLiteral("TRAPEZA");
    n.lineDebitAccount = QStringLiteral("SLOG");
    n.lineCreditAccount = QStringLiteral("LOGP");
    return n;
}

// Fills schema A with the same roles as schemaG except accountParent, touchedAccounts and
// securityRemaining, which stay empty. Code that uses one of these three has to ask first whether
// the name is there.
PostingNames schemaA()
{
    PostingNames n{Schema::A};
    n.event = QStringLiteral("OV_EVENT");
    n.eventType = QStringLiteral("OV_T_EVENT");
    n.eventTypeSeries = QStringLiteral("OV_T_EVENT_SEIR");
    n.payment = QStringLiteral("OV_T_PAYMENT");
    n.eventCurrency = QStringLiteral("OV_EVENT_CUR");
    n.companyEntry = QStringLiteral("OV_ECOMP");
    n.company = QStringLiteral("OV_COMPANY");
    // Company and company details are one table here, so a write through either role shows in a
    // read through the other.
    n.companyDetails = QStringLiteral("OV_COMPANY");
    n.partner = QStringLiteral("OV_BUSINESS");
    n.account = QStringLiteral("OV_ACCOUNT");
    n.accountLine = QStringLiteral("OV_KE_ACCOUNT");
    n.accountLedger = QStringLiteral("OV_K_ACCOUNT");
    n.partnerLedger = QStringLiteral("OV_K_BUSINESS");
    n.partnerLine = QStringLiteral("OV_KE_BUSINESS");
    n.partnerBalance = QStringLiteral("OV_BUSINESS1");
    n.currency = QStringLiteral("OV_CURRENCY");
    n.fiscalUse = QStringLiteral("OV_ACCOUNT_YEAR");
    n.period = QStringLiteral("OV_PER");
    n.useFirst = QStringLiteral("DATE1");
    n.useLast = QStringLiteral("DATE2");
    n.eventPeriod = QStringLiteral("OV_PERIOD");
    // Four ledgers against five in G, so code must walk the list and not count on positions:
    // partner rows are fourth here and fifth in G.
    n.eventLedgers = {QStringLiteral("OV_K_GOOD"), QStringLiteral("OV_K_ACCOUNT"), QStringLiteral("OV_K_SECUR"),
                      QStringLiteral("OV_K_BUSINESS")};
    n.eventKey = QStringLiteral("OV_EVENT");
    n.eventTypeColumn = QStringLiteral("OV_T_EVENT");
    n.paymentColumn = QStringLiteral("OV_T_PAYMENT");
    n.fromPartner = QStringLiteral("BUSINESS_FROM");
    n.toPartner = QStringLiteral("BUSINESS_TO");
    n.fromName = QStringLiteral("FROM_NAME");
    n.toName = QStringLiteral("TO_NAME");
    n.fromWarehouse = QStringLiteral("FROM_WAREHOUSE");
    n.toWarehouse = QStringLiteral("TO_WAREHOUSE");
    n.reason1 = QStringLiteral("REASON1");
    n.reason2 = QStringLiteral("REASON2");
    n.currencyColumn = QStringLiteral("OV_CURRENCY");
    n.rate = QStringLiteral("CUR_RATE");
    n.total = QStringLiteral("TOTAL_AMOUNT");
    n.number = QStringLiteral("NUMBER");
    n.connAccount1 = QStringLiteral("CONN_ACCOUNT1");
    n.connAccount2 = QStringLiteral("CONN_ACCOUNT2");
    n.budgetFlag = QStringLiteral("BUDGET_FLAG");
    n.kind1 = QStringLiteral("KEVENT1");
    n.kind2 = QStringLiteral("KEVENT2");
    n.recordBook1 = QStringLiteral("RECORD_BOOK_1");
    n.recordBook2 = QStringLiteral("RECORD_BOOK_2");
    n.companyKey = QStringLiteral("OV_COMPANY");
    n.companyPartner = QStringLiteral("OV_BUSINESS");
    n.partnerName = QStringLiteral("DESCR");
    n.partnerAccount = QStringLiteral("CONN_ACCOUNT");
    n.companyEntryKey = QStringLiteral("OV_ECOMP");
    n.accountKey = QStringLiteral("OV_ACCOUNT");
    n.lineReason = QStringLiteral("REASON");
    n.debit = QStringLiteral("DEBIT");
    // GREDIT is spelled this way in every credit column of this schema; a name with another letter
    // would miss the field.
    n.credit = QStringLiteral("GREDIT");
    n.budgetDebit = QStringLiteral("DEBIT_P");
    n.budgetCredit = QStringLiteral("GREDIT_P");
    n.documentText = QStringLiteral("DOCUM");
    n.accountMovable = QStringLiteral("MOVE_FLAG");
    n.amountInCurrency = QStringLiteral("AMOUNTC");
    n.amount = QStringLiteral("AMOUNT");
    n.currencyPattern = QStringLiteral("MINOR_UNIT");
    n.partnerDate = QStringLiteral("DDATE");
    n.secondDebit = QStringLiteral("DEBIT_A");
    n.secondCredit = QStringLiteral("GREDIT_A");
    n.netDebit = QStringLiteral("DEBIT_Y");
    n.netCredit = QStringLiteral("GREDIT_Y");
    n.secondNetDebit = QStringLiteral("DEBIT_YA");
    n.secondNetCredit = QStringLiteral("GREDIT_YA");
    n.companyEntryIndex = QStringLiteral("CM_EV");
    n.ledgerEntryIndex = QStringLiteral("OV_ECOMP");
    n.partnerBalanceIndex = QStringLiteral("COMBUS");
    n.security = QStringLiteral("OV_SECUR");
    n.securityLedger = QStringLiteral("OV_K_SECUR");
    n.paymentDate = QStringLiteral("PAYMENT_DATE");
    // Equal to the amount role here, but in G the two are AXIA and POSO, so mixing them up shows
    // only in G.
    n.faceAmount = QStringLiteral("AMOUNT");
    n.securityStatus = QStringLiteral("OV_SECUR_STATUS");
    n.securityType = QStringLiteral("OV_T_SECUR");
    n.maturityDate = QStringLiteral("FINAL_DATE");
    n.firstParty = QStringLiteral("BUSINESS1");
    n.firstPartyName = QStringLiteral("BUSINESS1_NAME");
    n.secondParty = QStringLiteral("BUSINESS2");
    n.secondPartyName = QStringLiteral("BUSINESS2_NAME");
    n.securityDebitAccount = QStringLiteral("ACCOUNT_DEBIT");
    n.securityCreditAccount = QStringLiteral("ACCOUNT_GREDIT");
    n.securityCovered = QStringLiteral("GREDIT");
    n.rowCovered = QStringLiteral("COVER_AM");
    n.securityHolder = QStringLiteral("COWNER");
    n.receiveType = QStringLiteral("OV_T_RECEIVE");
    n.receiptDate = QStringLiteral("DGET");
    n.transferDate = QStringLiteral("DTRANSF");
    n.securityLine = QStringLiteral("OV_KE_SECUR");
    n.lineMaturity = QStringLiteral("FINAL_DATE");
    n.lineBank = QStringLiteral("OV_BANK");
    n.lineDebitAccount = QStringLiteral("CONN_ACCOUNT");
    n.lineCreditAccount = QStringLiteral("ACCOUNT_GREDIT");
    return n;
}

}  // namespace

// Both sets are built at the first call, whichever schema is asked for, and C++ makes other
// threads wait while one builds them. The references stay valid until the program ends, so a run
// may hold one.
const PostingNames& NamesOf(Schema schema)
{
    static const PostingNames g = schemaG();
    static const PostingNames a = schemaA();
    // Any value but G gives A, so a third schema would need its own branch here and in SchemaName.
    return schema == Schema::G ? g : a;
}

const char* SchemaName(Schema schema)
{
    return schema == Schema::G ? "G" : "A";
}

}  // namespace zentra::erp
