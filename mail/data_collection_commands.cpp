/*
 * Gives scripts the commands to build a data collection: a head row in OV_DATACOLLECT and its
 * items in OV_DATACOLLECT_ITM. A script starts a collection, adds items with the key it got back,
 * sets columns on either, and closes with dcol_end, which copies shared values from the head to
 * the items. The setters take the column name from the script, so it goes through checkedColumn
 * before it becomes part of a statement. Values travel separately, as parameters.
 */
#include "mail/data_collection_commands.h"

#include "core/context/zthread.h"
#include "platform/base/exception_message.h"
#include "script/builtin_signature.h"
#include "script/call_session.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/query/service_queries.h"

#include <QRegularExpression>

namespace zentra {

namespace {

// Joins up to nine arguments into one value, so a script can pass a long text in pieces. With from
// = 2 it takes arguments 2 to 10, the last ones both setters accept, and call.count stops it at
// those really given.
QString joined(const CommandCall& call, int from)
{
    QString value;
    for (int i = from; i < call.count && i < from + 9; ++i)
        value += call.args.at(i);
    return value;
}

// A column of the table, by a plain name the database knows; raises a script error.
QString checkedColumn(TZThread& session, const QString& table, const QString& column)
{
    // A column name cannot be passed as a parameter and is written into the SQL itself, so only
    // letters, digits and underscores get as far as the query below.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QString name = column.trimmed();
    bool known = plainName.match(name).hasMatch();
    if (known) {
        try {
            // The condition is never true, so no rows come back; the query serves to make the
            // database resolve the name. Any failure of it counts as an unknown column.
            QueryRows(&session, QStringLiteral("SELECT %1 FROM %2 WHERE (1=0)").arg(name, table));
        } catch (const std::exception&) {
            known = false;
        }
    }
    if (!known)
        throw EScriptError(QStringLiteral("\"%1\" is not a column of %2").arg(column, table));
    return name;
}

// Turns a database failure into a script error that keeps the message.
void run(TZThread& session, const QString& sql, const QStringList& values)
{
    try {
        ExecuteStatement(&session, sql, values);
    } catch (const std::exception& e) {
        throw EScriptError(ExceptionMessage(e));
    }
}

// Looks for the value in MSG2 and returns MSG3 in the language of the collection the item belongs
// to. Without a match, or with an empty one, the value comes back unchanged.
QString translated(TZThread& session, const QString& item, const QString& value)
{
    try {
        const QString text = QueryValue(
            &session,
            QStringLiteral("SELECT OV_UMESSAGE.MSG3 FROM OV_DATACOLLECT_ITM INNER JOIN (OV_DATACOLLECT INNER JOIN "
                           "OV_UMESSAGE ON OV_DATACOLLECT.OV_LANGUAGE = OV_UMESSAGE.OV_LANGUAGE) ON "
                           "OV_DATACOLLECT_ITM.OV_DATACOLLECT = OV_DATACOLLECT.OV_DATACOLLECT WHERE "
                           "((OV_UMESSAGE.MSG2=:V) AND (OV_DATACOLLECT_ITM.OV_DATACOLLECT_ITM=:I))"),
            {value, item});
        return text.isEmpty() ? value : text;
    } catch (const std::exception&) {
        return value;  // no translations in this database
    }
}

}  // namespace

void RegisterDataCollectionCommands(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& f = engine.functions();
    f.add(QStringLiteral("dcol_start"), Takes(Text).Returns(Text), [](FunctionCall& call) {
        TZThread& session = CallSession(call);
        run(session, QStringLiteral("INSERT INTO OV_DATACOLLECT (SUBJECT) VALUES (:S)"), {call.args.at(0)});
        // Has to be read straight after the insert, before another insert in the session. The
        // script needs this key for the other commands.
        call.result = LastInsertedKey(&session);
    });
    f.add(QStringLiteral("dcol_additem"), Takes(Text).Returns(Text), [](FunctionCall& call) {
        TZThread& session = CallSession(call);
        run(session, QStringLiteral("INSERT INTO OV_DATACOLLECT_ITM (OV_DATACOLLECT) VALUES (:C)"),
            {call.args.at(0).trimmed()});
        call.result = LastInsertedKey(&session);
    });
    f.add(QStringLiteral("mail_checkdatacollector"), Takes(Text, Text).Returns(Text), [](FunctionCall& call) {
        call.result = QueryValue(&CallSession(call),
                                 QStringLiteral("SELECT DONE_FLAG FROM OV_DATACOLLECT WHERE (OV_DATACOLLECT=:C)"),
                                 {call.args.at(0).trimmed()});
    });
    auto& c = engine.commands();
    c.add(QStringLiteral("dcol_set"),
          Takes(Text, Text).Optional({Text, Text, Text, Text, Text, Text, Text, Text, Text}), [](CommandCall& call) {
              TZThread& session = CallSession(call);
              QString column = call.args.at(1).trimmed();
              QString value = joined(call, 2);
              // CONTACT_MAIL is no column of its own here: the address given is swapped for the
              // key of its OV_MAILADDRESS row, and that key is stored instead.
              if (column == u"CONTACT_MAIL") {
                  column = QStringLiteral("OV_MAILADDRESS");
                  value = QueryValue(&session,
                                     QStringLiteral("SELECT OV_MAILADDRESS FROM OV_MAILADDRESS WHERE (MADDRESS=:A)"),
                                     {value});
              } else if (column == u"OPN_COMMAND") {
                  value.replace(u'\'', u'"');
              }
              // Checked after the swap above, so it is the real column name that is tested and
              // then written into the UPDATE.
              column = checkedColumn(session, QStringLiteral("OV_DATACOLLECT"), column);
              run(session, QStringLiteral("UPDATE OV_DATACOLLECT SET %1 = :V WHERE (OV_DATACOLLECT=:C)").arg(column),
                  {value, call.args.at(0).trimmed()});
          });
    c.add(QStringLiteral("dcol_setitem"),
          Takes(Text).Optional({Text, Text, Text, Text, Text, Text, Text, Text, Text, Text}), [](CommandCall& call) {
              TZThread& session = CallSession(call);
              const QString item = call.args.at(0).trimmed();
              const QString column = checkedColumn(session, QStringLiteral("OV_DATACOLLECT_ITM"), call.args.at(1));
              QString value = joined(call, 2);
              // An empty FLD_VALUE is stored as "*", and the two text columns are translated
              // before saving. The other columns take the joined value as it is.
              if (column == u"OPN_COMMAND")
                  value.replace(u'\'', u'"');
              else if (column == u"FLD_VALUE" && value.isEmpty())
                  value = QStringLiteral("*");
              else if (column == u"FLD_PROMPT" || column == u"MN_DESCR")
                  value = translated(session, item, value);
              run(session,
                  QStringLiteral("UPDATE OV_DATACOLLECT_ITM SET %1 = :V WHERE (OV_DATACOLLECT_ITM=:I)").arg(column),
                  {value, item});
          });
    // Copies the contact and mail address of the collection to each of its items. It belongs after
    // the items and the head's columns are set, since later changes to the head reach the items
    // only through another call. A collection without items gives no rows in the join, and nothing
    // is written.
    c.add(QStringLiteral("dcol_end"), Takes(Text), [](CommandCall& call) {
        TZThread& session = CallSession(call);
        const QString collection = call.args.at(0).trimmed();
        // Both tables have an OPN_COMMAND column, so the head's is read as OP0 and the item's as
        // OP1.
        const QList<ServiceRow> rows =
            QueryRows(&session,
                      QStringLiteral(
                          "SELECT OV_DATACOLLECT.OV_MAILADDRESS, OV_DATACOLLECT.OV_CONTACT, OV_DATACOLLECT.OPN_COMMAND "
                          "AS OP0, OV_DATACOLLECT_ITM.OPN_COMMAND AS OP1, OV_DATACOLLECT_ITM.OV_DATACOLLECT_ITM FROM "
                          "OV_DATACOLLECT_ITM INNER JOIN OV_DATACOLLECT ON OV_DATACOLLECT_ITM.OV_DATACOLLECT = "
                          "OV_DATACOLLECT.OV_DATACOLLECT WHERE (OV_DATACOLLECT.OV_DATACOLLECT=:C)"),
                      {collection});
        for (const ServiceRow& row : rows) {
            // An item's own command wins and the head's only fills an empty one. After a first run
            // the copied command counts as the item's own, so a second run does not replace it.
            const QString own = row.value(QStringLiteral("OP1"));
            run(session,
                QStringLiteral("UPDATE OV_DATACOLLECT_ITM SET OV_CONTACT = :T, OV_MAILADDRESS = :A, OPN_COMMAND = :O "
                               "WHERE (OV_DATACOLLECT_ITM=:I)"),
                {row.value(QStringLiteral("OV_CONTACT")), row.value(QStringLiteral("OV_MAILADDRESS")),
                 own.isEmpty() ? row.value(QStringLiteral("OP0")) : own,
                 row.value(QStringLiteral("OV_DATACOLLECT_ITM"))});
        }
    });
}

}  // namespace zentra
