#pragma once
// The two ledger schemas the posting engine runs over: G with its Greek-derived names
// (EVENT, T_EVENT, K_LOG ...) and A, the platform's own OV_ tables (OV_EVENT,
// OV_T_EVENT, OV_K_ACCOUNT ...). One design serves both: the engine names a table or a
// column by its role and takes the schema's name for it from here, so a rule written once
// posts in either. Names are compared and written exactly as given, letter case
// included.

#include <QString>
#include <QStringList>

namespace zentra::erp {

enum class Schema { G, A };

struct PostingNames {
    Schema schema;

    // Tables.
    QString event;            // the event header (business document)
    QString eventType;        // its type, carrying the posting rules
    QString eventTypeSeries;  // numbering series of a type
    QString payment;          // payment method
    QString eventCurrency;    // the event's amount line in its currency
    QString companyEntry;     // the event in the books of one company
    QString company;          // own company of the group
    QString companyDetails;   // G keeps the company's currency in a second record
    QString partner;
    QString account;         // chart of accounts
    QString accountLine;     // account line of a document
    QString accountLedger;   // account ledger row
    QString partnerLedger;   // partner ledger row
    QString partnerLine;     // partner line of a document
    QString partnerBalance;  // a partner's sums in one company and currency
    QString currency;
    QString fiscalUse;          // key named as the table, days in its first and last columns
    QString period;             // key named as the table, its fiscal use named as that table
    QString useFirst, useLast;  // first and last day of a fiscal use and of a period
    QString eventPeriod;        // the event's period column
    // Ledgers holding rows of an event, in the order unposting empties them.
    QStringList eventLedgers;

    // Columns of the event header (the key column is named as its table).
    QString eventKey;
    QString eventTypeColumn;
    QString paymentColumn;
    QString fromPartner, toPartner;
    QString fromName, toName;
    QString fromWarehouse, toWarehouse;
    QString reason1, reason2;
    QString currencyColumn;
    QString rate;
    QString total;
    QString number;
    QString connAccount1, connAccount2;
    QString budgetFlag;

    // Columns of the event type and the payment method.
    QString kind1, kind2;
    QString recordBook1, recordBook2;

    // Columns of the other tables.
    QString companyKey;      // key of a company, and the company column of rows
    QString companyPartner;  // the company's own partner record
    QString partnerName;
    QString partnerAccount;   // a partner's own connected account
    QString companyEntryKey;  // key of a company entry, and its column on ledger rows
    QString accountKey;       // key of an account, and the account column of ledger rows
    QString lineReason;       // reason of a line or a ledger row
    QString debit, credit;    // amounts of a ledger row
    QString budgetDebit, budgetCredit;
    QString documentText;      // of a ledger row
    QString accountMovable;    // 1: rows may be posted to the account
    QString accountParent;     // G: the account's parent, kept with the touched accounts
    QString touchedAccounts;   // G: accounts a ledger row was stored to or deleted from
    QString amountInCurrency;  // of the event's amount line
    QString amount;
    QString currencyPattern;  // G: NOM.FORMAT; A: derived from OV_CURRENCY.MINOR_UNIT

    QString partnerDate;                      // date of a partner ledger row
    QString secondDebit, secondCredit;        // the partner rows' second pair
    QString netDebit, netCredit;              // a balance's net of the first pair
    QString secondNetDebit, secondNetCredit;  // and of the second

    // Indexes.
    QString companyEntryIndex;    // company entry by company and event
    QString ledgerEntryIndex;     // ledger rows by company entry
    QString partnerBalanceIndex;  // balances by company, partner and currency

    // Securities (cheques, bills) made by the account rules: the record, its ledger rows
    // and the columns those rules fill. The security's key column and a row's or a line's
    // security column are named as its table; its number is the reserved NUMBER column.
    QString security;
    QString securityLedger;
    QString paymentDate;  // of the event header: due payment of a partner-linked row
    QString faceAmount;
    QString securityStatus;  // of the record, its ledger rows and an account line
    QString securityType;
    QString maturityDate;
    QString firstParty, firstPartyName;
    QString secondParty, secondPartyName;
    QString securityDebitAccount, securityCreditAccount;  // of a ledger row ("0": none)
    // What the security's recount keeps from its ledger: the covered amount (the sum of
    // the rows' covered amounts), the remaining amount (G only; A keeps none), the holder
    // and the receive type (of the record and of a row), and the dates of receipt and of
    // transfer that a row of status 2 or 4 sets.
    QString securityCovered;  // of the record
    QString rowCovered;       // of a ledger row
    QString securityRemaining;
    QString securityHolder;
    QString receiveType;
    QString receiptDate, transferDate;
    // An event's securities lines: the line table (also the record's column naming the
    // line that last made or updated it), its maturity date, bank and the accounts it
    // asks to debit and credit; its amount is named as the record's face amount.
    QString securityLine;
    QString lineMaturity, lineBank;
    QString lineDebitAccount, lineCreditAccount;
};

const PostingNames& NamesOf(Schema schema);

// The schema's letter, for traces and logged messages.
const char* SchemaName(Schema schema);

}  // namespace zentra::erp
