// The ERP choice at login: the company, fiscal year and period of the local ERP
// (SelectWorkDB, also the script built-in of that name), or the company and accounting
// year of the VUDOVUD schema. Both write the choice into the main window's caption.

#include "application/appl.h"

#include "core/config/erp_switches.h"
#include "core/context/gui_mode.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/format/format_settings.h"
#include "platform/ui/dialogs.h"

#include <QDate>

namespace zentra {

namespace {

// Today as an SQL date of the flavour; the slash of each format stands for the user's
// date separator.
QString todayAsSql(const QString& flavour)
{
    // The user's separator goes into the date text and, for ORACLE, into the format mask as well,
    // because the two must agree: with "-", 7 March 2024 becomes
    // TO_DATE("2024-03-07","yyyy-mm-dd").
    const QString separator = QString(AppFormatSettings().dateSeparator);
    const QDate today = QDate::currentDate();
    const QString yearFirst = today.toString(QStringLiteral("yyyy/MM/dd")).replace(u'/', separator);
    if (flavour == u"ORACLE")
        return QStringLiteral("TO_DATE(\"%1\",\"yyyy%2mm%2dd\")").arg(yearFirst, separator);
    if (flavour == u"MSSQLSERVER")
        return u'"' + yearFirst + u'"';
    // MSACCESS gets the day first, unlike the other two flavours: the same day with "-" is
    // CDATE("07-03-2024").
    if (flavour == u"MSACCESS")
        return QStringLiteral("CDATE(\"%1\")")
            .arg(today.toString(QStringLiteral("dd/MM/yyyy")).replace(u'/', separator));
    return {};
}

// The first row's two fields, or two empty texts.
QPair<QString, QString> firstRow(const QList<ResultRow>& rows, const QString& first, const QString& second)
{
    if (rows.isEmpty())
        return {};
    return {rows.first().value(first), rows.first().value(second)};
}

}  // namespace

// Finds the year, period and company keys, checks that they fit together, and only then writes the
// caption and sets SelectionDone. The year comes from the open choice form when it supplies one,
// otherwise from today's date. A check that fails returns early, with the keys found so far left
// in Login.
void TDAppl::SelectWorkDB(TZThread& context)
{
    const auto trace = [this](int step) { WriteTrace(QStringLiteral("Select_Local_ET_XR_PER %1").arg(step)); };
    try {
        trace(1);
        TZServer& application = *context.Application;
        const QString lastForm =
            FormOpenedLast && Services.FormResourceName ? Services.FormResourceName(FormOpenedLast) : QString();
        // Cleared before the first early return, so that no key of an earlier choice survives a
        // run that stops half way.
        Login.CompanyKey.clear();
        Login.FiscalYearKey.clear();
        Login.PeriodKey.clear();
        QString yearText, yearDescription, companyDescription, periodText;
        // The form counts as the source when the switch is on or the last opened form is
        // ETXRPER.FM in any letter case, and in both cases only in GUI mode.
        const bool fromForm = (application.State<ErpSwitches>().UseErpCompanyWindow
                               || lastForm.compare(QStringLiteral("ETXRPER.FM"), Qt::CaseInsensitive) == 0)
                              && IsGuiMode();
        if (fromForm && FormOpenedLast && Services.FormFieldValue) {
            Services.FormFieldValue(FormOpenedLast, QStringLiteral("VADOD"));
            yearText = Services.FormFieldValue(FormOpenedLast, QStringLiteral("XRHSH"));
        }
        trace(2);
        if (!HasService(Services.SelectRows, "SelectWorkDB", "the query"))
            return;
        // A missing service and a text that is not found both give "0", the key that the later
        // tests treat as "nothing chosen".
        const auto lookUp = [&](const QString& table, const QString& index, const QString& key) {
            const QString found = Services.LookUp ? Services.LookUp(context, table, index, key, table) : QString();
            return found.isEmpty() ? QStringLiteral("0") : found;
        };
        // A year text from the form is looked up for its key and doubles as the caption's
        // description.
        if (!yearText.isEmpty()) {
            Login.FiscalYearKey = lookUp(QStringLiteral("XRHSH"), QStringLiteral("XRHSH_D"), yearText);
            yearDescription = yearText;
        } else {
            // Without a year from the form, the year whose D1 to D2 range contains today is taken,
            // both end days included.
            const QString date = todayAsSql(context.SqlFlavour);
            const auto year = firstRow(
                Services.SelectRows(context, {QStringLiteral("SELECT XRHSH, XRHSH_D FROM XRHSH WHERE (D1 <= %1) AND "
                                                             "(D2 >= %1)")
                                                  .arg(date)}),
                QStringLiteral("XRHSH"), QStringLiteral("XRHSH_D"));
            Login.FiscalYearKey = year.first;
            yearDescription = year.second;
        }
        trace(5);
        Login.PeriodKey = lookUp(QStringLiteral("PER"), QStringLiteral("PER_D"), periodText);
        // The query has no condition, so the company is whichever row comes first.
        const auto company =
            firstRow(Services.SelectRows(context, {QStringLiteral("SELECT VADOD, VADOD_D FROM VADOD")}),
                     QStringLiteral("VADOD"), QStringLiteral("VADOD_D"));
        Login.CompanyKey = company.first;
        companyDescription = company.second;
        trace(7);
        // The count separates a table without years, which is accepted, from one whose years don't
        // match.
        const QList<ResultRow> counted =
            Services.SelectRows(context, {QStringLiteral("SELECT COUNT(*) AS CNT FROM XRHSH")});
        const int count = counted.isEmpty() ? 0 : counted.first().value(QStringLiteral("CNT")).toInt();
        const auto attention = [this](const QString& text) {
            if (HasService(Services.ShowUserMessage, "SelectWorkDB", "the user message"))
                Services.ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), text);
        };
        // An empty key and "0" both convert to 0. With 3 years in the table either one stops the
        // choice; with none it goes on.
        if (Login.FiscalYearKey.toDouble() == 0 && count > 0) {
            attention(QStringLiteral("Δέν έχει ορισθεί Χρήση !"));
            // Leaving here keeps the choice form open and SelectionDone as it was.
            return;
        }
        if (Login.PeriodKey != u"0") {
            // The key goes into the statement as an integer, so a text that is no number becomes
            // 0.
            const QList<ResultRow> periodYear =
                Services.SelectRows(context, {QStringLiteral("SELECT PER.XRHSH FROM PER, XRHSH"),
                                              QStringLiteral("WHERE (XRHSH.XRHSH = PER.XRHSH) AND (PER.PER = %1)")
                                                  .arg(Login.PeriodKey.toLongLong())});
            // The keys are compared as texts, so "07" and "7" would count as different years. A
            // period without a row passes.
            if (!periodYear.isEmpty() && periodYear.first().value(QStringLiteral("XRHSH")) != Login.FiscalYearKey) {
                attention(QStringLiteral("Η Περίοδος με την Χρήση δεν συμφωνούν !"));
                return;
            }
        }
        trace(9);
        QString caption = QStringLiteral(">");
        if (Login.CompanyKey != u"0")
            caption += QStringLiteral(" Εταιρεία : ") + companyDescription;
        if (Login.FiscalYearKey != u"0")
            caption += QStringLiteral(" Χρήση : ") + yearDescription;
        if (Login.PeriodKey != u"0")
            caption += QStringLiteral(" Περίοδος : ") + periodText;
        if (MainForm)
            MainForm->SetCaption(caption);
        // Set only after both checks have passed, whether or not there is a main window to show
        // the caption.
        Login.SelectionDone = true;
        // Only a form that took part in the choice is closed.
        if (fromForm && FormOpenedLast && Services.CloseForm)
            Services.CloseForm(FormOpenedLast);
        trace(11);
    } catch (...) {
        // The error ends here and does not reach the caller. Keys assigned before it stay, and the
        // entry is written only while DebugLog is on.
        LogCurrentException();
    }
}

// Follows the same path as SelectWorkDB on the OV_ tables, but reads no form and has no period:
// the year always comes from today's date.
void TDAppl::SelectVudoVudYear(TZThread& context)
{
    try {
        if (!HasService(Services.SelectRows, "SelectVudoVudYear", "the query"))
            return;
        // The date is written in the main context's flavour when there is one, while the queries
        // run on the context passed in.
        const QString flavour = MainContext ? MainContext->SqlFlavour : context.SqlFlavour;
        const QString date = todayAsSql(flavour);
        const auto year = firstRow(
            Services.SelectRows(context, {QStringLiteral("SELECT OV_ACCOUNT_YEAR, DESCR FROM OV_ACCOUNT_YEAR WHERE "
                                                         "(DATE1 <= %1) AND (DATE2 >= %1)")
                                              .arg(date)}),
            QStringLiteral("OV_ACCOUNT_YEAR"), QStringLiteral("DESCR"));
        Login.FiscalYearKey = year.first;
        const auto company =
            firstRow(Services.SelectRows(context, {QStringLiteral("SELECT OV_COMPANY, COMPANY_D FROM OV_COMPANY")}),
                     QStringLiteral("OV_COMPANY"), QStringLiteral("COMPANY_D"));
        Login.CompanyKey = company.first;
        const QList<ResultRow> counted =
            Services.SelectRows(context, {QStringLiteral("SELECT COUNT(*) AS CNT FROM OV_ACCOUNT_YEAR")});
        const int count = counted.isEmpty() ? 0 : counted.first().value(QStringLiteral("CNT")).toInt();
        // As in SelectWorkDB, a missing year is an error only when the table holds years.
        if ((Login.FiscalYearKey.isEmpty() || Login.FiscalYearKey.toDouble() == 0) && count > 0) {
            MessageBox(QStringLiteral("Undefined Accounting Year!"), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
            return;
        }
        QString caption = QStringLiteral(">");
        if (Login.CompanyKey != u"0")
            caption += QStringLiteral(" Company : ") + company.second;
        if (Login.FiscalYearKey != u"0")
            caption += QStringLiteral(" Acc Year : ") + year.second;
        if (MainForm)
            MainForm->SetCaption(caption);
        Login.SelectionDone = true;
    } catch (...) {
        LogCurrentException();
    }
}

}  // namespace zentra
