/*
 * Decides which form a document opens and writes the script line for it, so that the text stored
 * in the row never reaches the interpreter as it stands. ReadOpenCommand only splits a stored
 * command into its parts, and CheckedOpenTarget then accepts or refuses those parts against the
 * schema. DocumentOpenTargetOf tries the row's own columns first and the stored command last,
 * passing each candidate through the check. OpenTargetCommand formats without checking, so it has
 * to be given a checked target.
 */
#include "documents/document_open_command.h"

#include "core/command_text.h"
#include "documents/document_text.h"
#include "storage/resources/project_folders.h"
#include "storage/schema/schema_model.h"

#include <QRegularExpression>

namespace zentra {

namespace {

// A form resource's name: one plain file name, nothing that opens the form's options
// (";"), closes a literal or starts another argument or statement.
bool isFormName(const QString& name)
{
    if (name.isEmpty() || name != name.trimmed() || !IsPlainFileName(name) || name.contains(u':'))
        return false;
    // "#" is refused with the quote because DocumentOpenCommand writes quotes as "#": a "#" in a
    // name would come back as the end of its literal.
    for (const QChar c : name)
        if (c.unicode() < 0x20 || QStringLiteral("\"#;,()=").contains(c))
            return false;
    return true;
}

}  // namespace

std::optional<DocumentOpenTarget> ReadOpenCommand(const QString& line)
{
    // For the text call OpenFormTop("ptEdit","Orders","WORK.ORD",1,"12=ORD_ID") the captures are
    // Orders, ORD, 12 and ORD_ID. The key must be digits, while the part after "=" may be empty,
    // which leaves the key field for CheckedOpenTarget to choose.
    static const QRegularExpression record(
        QStringLiteral(
            R"re(^\s*call\s+OpenFormTop\s*\(\s*"ptEdit"\s*,\s*"([^"]+)"\s*,\s*"WORK\.([^"]+)"\s*,\s*"?1"?\s*,)re"
            R"re(\s*"([0-9]+)=([^"]*)"\s*\)\s*$)re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression report(
        QStringLiteral(R"re(^\s*call\s+OpenFormTop\s*\(\s*"ptReport"\s*,\s*"([^"]+)"\s*\)\s*$)re"),
        QRegularExpression::CaseInsensitiveOption);
    // Both quote styles become one, so each pattern is written once.
    const QString text = QString(line).replace(u'#', u'"');
    if (const QRegularExpressionMatch m = record.match(text); m.hasMatch())
        return DocumentOpenTarget{false, m.captured(1), m.captured(2), m.captured(3), m.captured(4)};
    if (const QRegularExpressionMatch m = report.match(text); m.hasMatch())
        return DocumentOpenTarget{true, m.captured(1), {}, {}, {}};
    return std::nullopt;
}

std::optional<DocumentOpenTarget> CheckedOpenTarget(DocumentOpenTarget target, const TRdb* schema)
{
    if (!isFormName(target.Form))
        return std::nullopt;
    if (target.Report)
        return DocumentOpenTarget{true, target.Form, {}, {}, {}};
    // Without a schema no table is found, so only report targets can pass.
    const TSTable* table = schema ? schema->FindTable(target.Table.trimmed()) : nullptr;
    if (!table || !IsDigitKey(target.Key.trimmed()))
        return std::nullopt;
    const TSField* field =
        target.KeyField.trimmed().isEmpty() ? nullptr : table->FindFieldDef(target.KeyField.trimmed());
    // A named field the table lacks fails the target here; the default below is for targets that
    // name none.
    if (!target.KeyField.trimmed().isEmpty() && !field)
        return std::nullopt;
    // The schema's spelling replaces the given one, so the table and field names in the command
    // are the schema's own.
    target.Table = table->name;
    target.Key = target.Key.trimmed();
    target.KeyField = field                      ? field->name
                      : !table->ufname.isEmpty() ? table->ufname
                      : table->keyField          ? table->keyField->name
                                                 : QString();
    if (target.KeyField.isEmpty())
        return std::nullopt;
    return target;
}

std::optional<DocumentOpenTarget> DocumentOpenTargetOf(const DocumentOpenRow& row, const TRdb* schema)
{
    const std::optional<DocumentOpenTarget> stored = ReadOpenCommand(row.OpenCommand);
    if (!row.Table.trimmed().isEmpty() && !row.Form.trimmed().isEmpty() && !row.Record.trimmed().isEmpty()) {
        DocumentOpenTarget named{false, row.Form.trimmed(), row.Table.trimmed(), row.Record.trimmed(), {}};
        // The stored command names the field the record's key is for; it counts only for
        // the same table.
        if (stored && !stored->Report && stored->Table.compare(named.Table, Qt::CaseInsensitive) == 0)
            named.KeyField = stored->KeyField;
        if (std::optional<DocumentOpenTarget> checked = CheckedOpenTarget(named, schema))
            return checked;
        // A stale field name in the stored command need not spoil a good row: the second try
        // leaves the field to the table's default.
        named.KeyField.clear();
        if (std::optional<DocumentOpenTarget> checked = CheckedOpenTarget(named, schema))
            return checked;
    }
    return stored ? CheckedOpenTarget(*stored, schema) : std::nullopt;
}

QString OpenTargetCommand(const DocumentOpenTarget& target)
{
    if (target.Report)
        return CallCommandText(QStringLiteral("OpenFormTop"), {QStringLiteral("ptReport"), target.Form});
    // The last argument is key first, then field, as in "12=ORD_ID", the order ReadOpenCommand
    // expects.
    return CallCommandText(QStringLiteral("OpenFormTop"),
                           {QStringLiteral("ptEdit"), target.Form, QStringLiteral("WORK.") + target.Table,
                            QStringLiteral("1"), target.Key + u'=' + target.KeyField});
}

QString DocumentOpenCommand(const DocumentOpenRow& row, const TRdb* schema)
{
    const std::optional<DocumentOpenTarget> target = DocumentOpenTargetOf(row, schema);
    return target ? OpenTargetCommand(*target).replace(u'"', u'#') : QString();
}

}  // namespace zentra
