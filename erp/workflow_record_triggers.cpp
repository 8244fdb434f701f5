/*
 * Carries the fields of a saved or deleted record over to related rows, or to an agent. The
 * functions do not call one another; two of them are linked by data. StepOwnerNames turns user and
 * position keys into names on a new step, and StepDeadlinePopup later turns the step's names back
 * into keys for the pop-up.
 */
#include "erp/workflow_record_triggers.h"

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "agents/workflow_sql.h"
#include "core/context/zthread.h"
#include "erp/ov_trigger_record.h"
#include "erp/posting_tables.h"
#include "platform/base/day_number.h"
#include "storage/query/service_queries.h"

#include <QDate>
#include <QDateTime>

namespace zentra::erp {

namespace {

QString lookup(TZThread& session, const QString& sql, const QString& value)
{
    return value.trimmed().isEmpty() ? QString() : QueryValue(&session, sql, {value.trimmed()});
}

// Reduces a date, a date with time or a text to a day number, dropping the time. Text is read from
// its first ten characters, the length of an ISO date; text that is no such date gives 0.
double stepDay(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate)
        return daynum::fromDate(value.toDate());
    if (value.typeId() == QMetaType::QDateTime)
        return daynum::fromDate(value.toDateTime().date());
    const QDate date = QDate::fromString(value.toString().left(10), Qt::ISODate);
    return date.isValid() ? daynum::fromDate(date) : 0;
}

}  // namespace

void StepOwnerNames(TSTable& step, TZThread& session)
{
    if (!IsNewRecord(step))
        return;
    // A key given becomes its name; a name given without a key stays.
    const auto name = [&](const char* keyColumn, const char* nameColumn, const QString& sql) {
        const QString key = FieldText(step, QLatin1String(keyColumn)).trimmed();
        if (key.isEmpty())
            return;
        // The looked-up name replaces a name already in the field. The key is then cleared, so the
        // step is stored with the name alone.
        SetFieldText(step, QLatin1String(nameColumn), lookup(session, sql, key));
        SetFieldText(step, QLatin1String(keyColumn), QString());
    };
    name("OV_USER", "UNAME", QStringLiteral("SELECT UNAME FROM OV_USER WHERE (OV_USER = :K)"));
    name("OV_POS", "RNAME", QStringLiteral("SELECT POS_D FROM OV_POS WHERE (OV_POS = :K)"));
}

void StepDeadlinePopup(TSTable& step, TZThread& session)
{
    const QString key = TriggerKey(step);
    // The day of the warning: a deadline on day 45000 with 3 days' warning gives 44997. Blank days
    // read as 0, so the warning falls on the deadline itself. A blank deadline counts as day 0,
    // which leaves no positive day and so writes no pop-up.
    const double due = stepDay(FieldValue(step, QStringLiteral("TO_FINISH_AT_DATE")))
                       - FieldText(step, QStringLiteral("WARN_BEF_FINI_DAYS")).trimmed().toDouble();
    if (due <= 0 || IsNoKey(key))
        return;
    // Removing the step's earlier pop-up first keeps repeated edits from piling up warnings.
    ExecuteStatement(&session,
                     QStringLiteral("DELETE FROM OV_POPUPINFO WHERE (TBLCREATOR = 'OV_STEP') AND (RECCREATOR = :K)"),
                     {key});
    // The step holds names, so the keys are looked up again; a blank name gives an empty key
    // without a query.
    const QString user = lookup(session, QStringLiteral("SELECT OV_USER FROM OV_USER WHERE (UNAME = :N)"),
                                FieldText(step, QStringLiteral("UNAME")));
    const QString position = lookup(session, QStringLiteral("SELECT OV_POS FROM OV_POS WHERE (POS_D = :N)"),
                                    FieldText(step, QStringLiteral("RNAME")));
    const QString message = TranslateText(&session, QString::fromUtf8("Η εργασια")) + u' '
                            + FieldText(step, QStringLiteral("ACTIVITY")) + QStringLiteral("\r\n")
                            + FieldText(step, QStringLiteral("COMM")) + QStringLiteral("\r\n\r\n")
                            + QString::fromUtf8("προκειται να παραδοθει!");
    // The date is SQL text put in through %1, while the message is bound, so quotes or percent
    // signs in the step's text do not disturb the statement.
    ExecuteStatement(&session,
                     QStringLiteral("INSERT INTO OV_POPUPINFO (CREAT_REASON, TBLCREATOR, RECCREATOR, PMESSAGE, "
                                    "DELIV_DATETIME, ACK_FLAG, REP_FLAG, DELIV_FLAG, PREV_POPUPINFO, OV_USER, OV_POS) "
                                    "VALUES ('FINISH_WARN_FOR_OV_STEP', 'OV_STEP', :K, :M, %1, '0', '0', '0', '0', :U, "
                                    ":P)")
                         .arg(DateLiteral(session, due)),
                     {key, message, user, position});
}

void PersonalBusinessContact(TSTable& business, TZThread& session)
{
    const QString key = TriggerKey(business);
    if (FieldText(business, QStringLiteral("IS_PERSONAL")) != u"1" || IsNoKey(key))
        return;
    // The order must match the placeholders :D, :S, :C, :P, :T in both statements. The key comes
    // last in each: the business for the insert, the contact for the update.
    const QStringList values{FieldText(business, QStringLiteral("TITLE")),
                             FieldText(business, QStringLiteral("STREET_NO")),
                             FieldText(business, QStringLiteral("CITY")), FieldText(business, QStringLiteral("POBOX")),
                             FieldText(business, QStringLiteral("OFFICE_TEL"))};
    // A person's business has one contact, the person: a rename renames it.
    const QString contact =
        QueryValue(&session, QStringLiteral("SELECT MIN(OV_CONTACT) FROM OV_CONTACT WHERE (OV_BUSINESS = :K)"), {key});
    // MIN settles on the lowest key if the business has several contacts; the others are left
    // alone.
    if (IsNoKey(contact))
        ExecuteStatement(&session,
                         QStringLiteral("INSERT INTO OV_CONTACT (DISP_NAME, STREET_NO, CITY, POBOX, OFFICE_TEL, "
                                        "OV_BUSINESS) VALUES (:D, :S, :C, :P, :T, :K)"),
                         values + QStringList{key});
    else
        ExecuteStatement(&session,
                         QStringLiteral("UPDATE OV_CONTACT SET DISP_NAME = :D, STREET_NO = :S, CITY = :C, POBOX = :P, "
                                        "OFFICE_TEL = :T WHERE (OV_CONTACT = :K)"),
                         values + QStringList{contact});
}

void MailCampaignContact(TSTable& item, TZThread& session)
{
    ExecuteStatement(&session, QStringLiteral("UPDATE OV_MAILCAMP SET OV_CONTACT = :C WHERE (OV_MAILCAMP = :M)"),
                     {FieldText(item, QStringLiteral("OV_CONTACT")).trimmed(),
                      FieldText(item, QStringLiteral("OV_MAILCAMP")).trimmed()});
}

void AgentVariableEdited(TSTable& status, TZThread& session)
{
    // "name;id#@!variable#@!index#@!"
    const QStringList parts = FieldText(status, QStringLiteral("AVO")).split(QStringLiteral("#@!"));
    // Invoice;12#@!Total#@!3#@! splits into Invoice;12, Total, 3 and an empty last part, which
    // gives agent Invoice with id 12, variable Total and index 3.
    const QString agent = parts.value(0);
    const int split = int(agent.indexOf(u';'));
    if (parts.size() < 3 || split < 0)
        return;
    const AgentLease found = LeaseAgent(agent.left(split), agent.mid(split + 1), session);
    if (!found)
        return;
    found->SetVar(parts.value(1), parts.value(2).trimmed().toInt(), &session,
                  FieldText(status, QStringLiteral("VVAL")));
}

void ProcessVariablesDeleted(TSTable& process, TZThread& session)
{
    const QString id = FieldText(process, QStringLiteral("AGENT_ID")).trimmed();
    if (id.isEmpty())
        return;
    // Name Invoice and id 12 give the ANAME Invoice.12. The id test above keeps a process without
    // an id from running the delete with an incomplete name.
    ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_STATUS WHERE (ANAME = :N)"),
                     {FieldText(process, QStringLiteral("AGENT_NAME")) + u'.' + id});
}

}  // namespace zentra::erp
