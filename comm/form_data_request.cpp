/*
 * Turns a form's save request into a flat list of parameter texts and back, and reads the server's
 * answer. The list starts with 16 fixed positions, followed by 11 more when the workflow flag is
 * set; after them come the tables, each announcing its own numbers of fields and rows. Because
 * nothing but these counts and the order marks where an item belongs, encoder and decoder must
 * change together. Row values share one text, so a value holding the separator is refused before
 * anything is encoded.
 */
#include "comm/form_data_request.h"

#include "comm/command.h"
#include "platform/base/exception.h"

namespace zentra {

namespace {

QString rangeError(int position)
{
    return QStringLiteral("Range error: the form's data reaches beyond parameter %1").arg(position);
}

// Reads the parameters in order; an item beyond the last position raises.
class Reader {
public:
    // Keeps a reference to the list, which must outlive the reader.
    explicit Reader(const QStringList& parameters, int position) : m_parameters(parameters), m_next(position) {}
    QString text()
    {
        if (m_next >= kActionParameterCount)
            throw Exception(rangeError(m_next));
        // A position past the end of a shorter list reads as empty text instead of raising; where
        // a count is expected, count() then rejects that empty text.
        return m_parameters.value(m_next++);
    }
    int count(const char* what)
    {
        const QString value = text();
        bool ok = false;
        const int n = value.trimmed().toInt(&ok);
        if (!ok || n < 0)
            throw Exception(QStringLiteral("The %1 \"%2\" is not a count").arg(QString::fromLatin1(what), value));
        return n;
    }

private:
    const QStringList& m_parameters;
    int m_next;
};

// Text that is not a number becomes 0, unlike in Reader::count, which raises.
int toInt(const QString& text)
{
    return text.trimmed().toInt();
}

}  // namespace

QString JoinRowValues(const QStringList& values)
{
    QString text;
    for (const QString& value : values)
        text += value + kRowValueSeparator;
    return text;
}

// The separator also follows the last value, so splitting leaves one empty item at the end:
// "a&@$b&@$" gives "a", "b" and "", and with a count of 2 the last is cut off. A shorter row is
// padded with empty values, so the result has `count` items for any count from 0 up.
QStringList SplitRowValues(const QString& rowText, int count)
{
    QStringList items = rowText.split(kRowValueSeparator);
    while (items.size() < count)
        items.append(QString());
    return items.mid(0, count);
}

// Stops at the first offending value and names its table and field. Only row values are checked,
// since the other texts each have a parameter of their own.
QString FormSaveValueRefusal(const FormSaveRequest& request)
{
    for (const FormSaveTable& table : request.tables)
        for (const QStringList& row : table.rows)
            for (qsizetype i = 0; i < row.size(); ++i)
                if (row[i].contains(kRowValueSeparator))
                    return QStringLiteral("The value of %1.%2 holds \"%3\", which a save cannot carry; nothing was "
                                          "saved")
                        .arg(table.name, table.fields.value(i), kRowValueSeparator);
    return {};
}

QStringList EncodeFormSaveRequest(const FormSaveRequest& request)
{
    if (const QString refusal = FormSaveValueRefusal(request); !refusal.isEmpty())
        throw Exception(refusal);
    QStringList p{request.caller,
                  QStringLiteral("SaveFormData"),
                  QStringLiteral("synch"),
                  QString::number(request.mode),
                  request.masterKey,
                  request.formFile,
                  request.process,
                  request.positionName,
                  request.fiscalYear,
                  request.company,
                  request.openDays,
                  QString::number(request.keysTyped),
                  QString::number(request.backspaces),
                  QString::number(request.controlKeys),
                  request.userKey,
                  request.workflow ? QStringLiteral("1") : QStringLiteral("0")};
    if (request.workflow) {
        const FormSaveWorkflow& a = request.agent;
        p << a.agentName << a.agentId << a.job << a.step << a.jobNo << a.jobDescription << a.masterTable
          << a.uniqueField << a.formFile << a.newRecord << a.process;
    }
    // Each table takes 4 positions plus one per field and one per row. A form without workflow and
    // with one table of 3 fields and 2 rows therefore needs 16 + 1 + 4 + 3 + 2 = 26 parameters.
    p << QString::number(request.tables.size());
    for (const FormSaveTable& table : request.tables) {
        p << table.name << table.linkField << QString::number(table.fields.size()) << table.fields
          << QString::number(table.rows.size());
        for (const QStringList& row : table.rows)
            p << JoinRowValues(row);
    }
    if (p.size() > kActionParameterCount)
        throw Exception(rangeError(kActionParameterCount - 1));
    return p;
}

// The fixed positions are read leniently: a missing one gives empty text or 0. Positions 1 and 2,
// the action's name and "synch", are not looked at.
FormSaveRequest DecodeFormSaveRequest(const QStringList& parameters)
{
    FormSaveRequest r;
    r.caller = parameters.value(0);
    r.mode = toInt(parameters.value(3));
    r.masterKey = parameters.value(4);
    r.formFile = parameters.value(5);
    r.process = parameters.value(6);
    r.positionName = parameters.value(7);
    r.fiscalYear = parameters.value(8);
    r.company = parameters.value(9);
    r.openDays = parameters.value(10);
    r.keysTyped = toInt(parameters.value(11));
    r.backspaces = toInt(parameters.value(12));
    r.controlKeys = toInt(parameters.value(13));
    r.userKey = parameters.value(14);
    r.workflow = parameters.value(15) == u"1";
    if (r.workflow) {
        FormSaveWorkflow& a = r.agent;
        // The order must match the one in which EncodeFormSaveRequest appends the agent's fields,
        // because each pointer takes the next position from 16 on.
        QString* fields[] = {&a.agentName,   &a.agentId,     &a.job,      &a.step,      &a.jobNo,  &a.jobDescription,
                             &a.masterTable, &a.uniqueField, &a.formFile, &a.newRecord, &a.process};
        int position = 16;
        for (QString* field : fields)
            *field = parameters.value(position++);
    }
    // The tables start after the 16 fixed positions, or after 16 + 11 = 27 with a workflow. A
    // count that is too large cannot loop for long, since every table, field and row consumes at
    // least one position and the reader raises past the last.
    Reader read(parameters, r.workflow ? 27 : 16);
    const int tableCount = read.count("table count");
    for (int t = 0; t < tableCount; ++t) {
        FormSaveTable table;
        table.name = read.text();
        table.linkField = read.text();
        const int fieldCount = read.count("field count");
        for (int f = 0; f < fieldCount; ++f)
            table.fields << read.text();
        const int rowCount = read.count("row count");
        for (int row = 0; row < rowCount; ++row)
            table.rows << SplitRowValues(read.text(), fieldCount);
        r.tables << std::move(table);
    }
    return r;
}

// Index 0 holds the reply's parameter 1, so the status, parameter 2, is at index 1. An empty list
// gives an empty status and so ends in the "did not answer" text; an unknown status is quoted
// together with parameter 1.
FormSaveReply ReadFormSaveReply(const QStringList& reply)
{
    FormSaveReply answer;
    const QString status = reply.value(1);
    answer.ok = status == u"ok";
    if (answer.ok) {
        answer.key = reply.value(2);
        answer.job = reply.value(3);
    } else if (status == u"error") {
        answer.error = reply.value(2);
    } else if (status.isEmpty()) {
        answer.error = QStringLiteral("The server did not answer the save");
    } else {
        answer.error = QStringLiteral("The server did not save the form: ") + status + u' ' + reply.value(0);
    }
    return answer;
}

FormSaveReply ReadFormSaveReply(const TCommand* reply)
{
    if (!reply)
        return ReadFormSaveReply(QStringList());
    QStringList parameters;
    // Parameters 1 to 4 land at indexes 0 to 3, the layout the list overload expects.
    for (int i = 1; i <= 4; ++i)
        parameters << GetCommandString(*reply, i);
    return ReadFormSaveReply(parameters);
}

}  // namespace zentra
