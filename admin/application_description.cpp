/*
 * Turns three JSON files into one checked DemoDescription, and can cut from it the part that new
 * projects share. ReadDemoDescription reads the application's settings first, then the dictionary,
 * then the rows, because rows are checked against the tables already read and the login against
 * the finished dictionary. Faults found on the way go through one helper that throws, so a caller
 * gets a complete description or an exception, not a half-filled one. PlatformPart works on a
 * description in memory and reads no file.
 */
#include "admin/application_description.h"

#include "platform/base/exception.h"
#include "storage/schema/schema_model.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace zentra::demo {

namespace {

// Callers rely on this not returning: they use a pointer or an array size right after the check
// that calls it. Making it return would let them run on with a null table.
[[noreturn]] void fail(const QString& file, const QString& fault)
{
    throw Exception(QStringLiteral("demo description %1: %2").arg(file, fault));
}

// An unreadable file, broken JSON and a top level that is not an object each raise their own
// message; for a syntax error it includes the byte offset.
QJsonObject readObject(const QString& folder, const QString& name)
{
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        fail(name, QStringLiteral("cannot be read (%1)").arg(file.errorString()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        fail(name, QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset));
    if (!document.isObject())
        fail(name, QStringLiteral("is not a JSON object"));
    return document.object();
}

// A missing key, an empty text and a value that is not text all give an empty string here, so all
// three are reported as missing.
QString requiredText(const QJsonObject& object, const QString& key, const QString& file)
{
    const QString text = object.value(key).toString();
    if (text.isEmpty())
        fail(file, QStringLiteral("\"%1\" is missing").arg(key));
    return text;
}

// A field is an array read by position: name, type, caption, related table, flags. Only the first
// two must be there, since reading past the end of a QJsonArray gives an undefined value and so an
// empty text. For example, ["NAME", "string(40)"] gives length 40, no related table and all flags
// false.
FieldDescription readField(const QJsonValue& value, const QString& table)
{
    const QString file = QStringLiteral("dictionary.json");
    const QJsonArray items = value.toArray();
    if (items.size() < 2)
        fail(file, QStringLiteral("table %1: a field needs at least a name and a type").arg(table));
    FieldDescription field;
    field.name = items.at(0).toString();
    if (!ParseFieldType(items.at(1).toString(), field.dtype, field.length))
        fail(file,
             QStringLiteral("table %1, field %2: unknown type \"%3\"").arg(table, field.name, items.at(1).toString()));
    field.caption = items.at(2).toString();
    field.related = items.at(3).toString();
    // The flags are words in one text, in free order and with extra spaces ignored: "req pub" sets
    // required and published. An unknown word is passed over without an error.
    const QStringList flags = items.at(4).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    field.required = flags.contains(QStringLiteral("req"));
    field.published = flags.contains(QStringLiteral("pub"));
    field.parentLink = flags.contains(QStringLiteral("parent"));
    return field;
}

// A table made "like" another: the other's fields and indexes, its key field and the
// names of its indexes renamed after this table.
void copyShape(TableDescription& table, const TableDescription& model)
{
    // The key field of a table made this way bears the table's own name. The model's key field is
    // renamed to match, and the other fields are copied with their types, captions and related
    // tables unchanged.
    table.key = table.name;
    for (FieldDescription field : model.fields) {
        if (field.name == model.key)
            field.name = table.name;
        table.fields.append(field);
    }
    // Only a leading model name is replaced: for a model "AB" and a table "CD", the index "AB_1"
    // becomes "CD_1", while "X_AB" keeps its name. In the field list, whole names equal to the
    // model's key are replaced, not parts of names.
    for (IndexDescription index : model.indexes) {
        if (index.name.startsWith(model.name))
            index.name = table.name + index.name.mid(model.name.size());
        QStringList names = index.fields.split(QLatin1Char(';'));
        for (QString& name : names)
            if (name == model.key)
                name = table.name;
        index.fields = names.join(QLatin1Char(';'));
        table.indexes.append(index);
    }
}

// Tables are added in file order, each one after its own checks, so the lookups inside the loop
// see just the tables described earlier.
void readDictionary(DemoDescription& demo, const QJsonObject& root)
{
    const QString file = QStringLiteral("dictionary.json");
    for (const QJsonValue& value : root.value(QStringLiteral("tables")).toArray()) {
        const QJsonObject object = value.toObject();
        TableDescription table;
        table.name = requiredText(object, QStringLiteral("name"), file);
        table.list = object.value(QStringLiteral("list")).toString();
        if (table.list != QLatin1String("SYS") && table.list != QLatin1String("ZEN")
            && table.list != QLatin1String("LOC"))
            fail(file, QStringLiteral("table %1: list \"%2\" is none of SYS, ZEN, LOC").arg(table.name, table.list));
        table.caption = object.value(QStringLiteral("caption")).toString();
        // Table() ignores case, so two names that differ only in case count as the same table and
        // are refused.
        if (demo.Table(table.name))
            fail(file, QStringLiteral("table %1 is described twice").arg(table.name));
        const QString like = object.value(QStringLiteral("like")).toString();
        if (!like.isEmpty()) {
            // The pointer leads into demo.tables and is good only until the list changes, so the
            // shape is copied before the new table is appended. A table cannot be like itself, as
            // it is not in the list yet.
            const TableDescription* model = demo.Table(like);
            if (!model)
                fail(file,
                     QStringLiteral("table %1 is like %2, which is not described before it").arg(table.name, like));
            copyShape(table, *model);
        } else {
            table.key = requiredText(object, QStringLiteral("key"), file);
            for (const QJsonValue& field : object.value(QStringLiteral("fields")).toArray())
                table.fields.append(readField(field, table.name));
            for (const QJsonValue& entry : object.value(QStringLiteral("indexes")).toArray()) {
                const QJsonArray items = entry.toArray();
                table.indexes.append({items.at(0).toString(), items.at(1).toString(), items.at(2).toString()});
            }
        }
        if (!table.Field(table.key))
            fail(file, QStringLiteral("table %1: key field %2 is not one of its fields").arg(table.name, table.key));
        demo.tables.append(table);
    }
    if (demo.tables.isEmpty())
        fail(file, QStringLiteral("describes no table"));
    // Related tables are checked after the whole list is read, because a field may point to its
    // own table or to one described later.
    for (const TableDescription& table : demo.tables)
        for (const FieldDescription& field : table.fields)
            if (!field.related.isEmpty() && !demo.Table(field.related))
                fail(file, QStringLiteral("field %1.%2 points to the unknown table %3")
                               .arg(table.name, field.name, field.related));
}

// One generated value: "{n}" is the row's number, "{n:5}" the number with at least five
// digits, "{pick:a|b|c}" one of the items in turn. A value of digits only is a number.
QJsonValue generatedValue(const QString& pattern, int n)
{
    // Group 1 is the whole placeholder, group 2 the width after "n:", group 3 the items of
    // "pick:". Braces that do not fit the pattern stay in the text as written.
    static const QRegularExpression field(QStringLiteral("\\{(n(?::(\\d+))?|pick:([^}]*))\\}"));
    QString text;
    qsizetype from = 0;
    for (const QRegularExpressionMatch& m : field.globalMatch(pattern)) {
        text += pattern.mid(from, m.capturedStart() - from);
        if (m.captured(1).startsWith(u'n')) {
            // Without a width, group 2 is empty and converts to 0, so nothing is padded. For n =
            // 42, "{n}" gives 42 and "{n:5}" gives 00042; a number longer than the width is not
            // cut.
            text += QStringLiteral("%1").arg(n, m.captured(2).toInt(), 10, QLatin1Char('0'));
        } else {
            const QStringList items = m.captured(3).split(u'|');
            // The split gives at least one item, even for an empty list, so the remainder is
            // defined. With a|b|c, row 1 takes b, row 2 takes c and row 3 takes a.
            text += items[n % items.size()];
        }
        from = m.capturedEnd();
    }
    text += pattern.mid(from);
    bool number = false;
    const double value = text.toDouble(&number);
    // A leading zero keeps the value a text, so "00042" does not shrink to 42; "0" alone stays a
    // text too. Anything else that converts as a whole, such as "42" or "1.5", becomes a number.
    return number && !text.startsWith(u'0') ? QJsonValue(value) : QJsonValue(text);
}

// "generate": {"count": N, "values": [one pattern per column]} adds N rows numbered on
// from the listed ones (the demo's large tables, written in the same transaction).
void generateRows(RowsDescription& rows, const QJsonObject& generate, const QString& file)
{
    if (generate.isEmpty())
        return;
    const int count = generate.value(QStringLiteral("count")).toInt();
    const QJsonArray patterns = generate.value(QStringLiteral("values")).toArray();
    // The patterns are checked even for a count of 0, which is also what a missing count gives.
    // The upper limit bounds the rows held in memory and keeps the loop's end within an int.
    if (count < 0 || count > 1000000 || patterns.size() != rows.columns.size())
        fail(file, QStringLiteral("the generated rows of %1 need a count up to 1000000 and one value per column")
                       .arg(rows.table));
    // Two listed rows and a count of 3 give the numbers 3, 4 and 5, so generated numbers follow on
    // from the row positions already used.
    const int first = int(rows.rows.size()) + 1;
    for (int n = first; n < first + count; ++n) {
        QList<QJsonValue> row;
        for (const QJsonValue& pattern : patterns)
            row.append(generatedValue(pattern.toString(), n));
        rows.rows.append(row);
    }
}

// Columns are read before rows, since each row's length is compared with theirs, and generated
// rows come last, since their numbers start after the listed ones.
void readRows(DemoDescription& demo, const QJsonObject& root)
{
    const QString file = QStringLiteral("rows.json");
    for (const QJsonValue& value : root.value(QStringLiteral("tables")).toArray()) {
        const QJsonObject object = value.toObject();
        RowsDescription rows;
        rows.table = requiredText(object, QStringLiteral("table"), file);
        const TableDescription* table = demo.Table(rows.table);
        if (!table)
            fail(file, QStringLiteral("rows of the unknown table %1").arg(rows.table));
        for (const QJsonValue& column : object.value(QStringLiteral("columns")).toArray()) {
            if (!table->Field(column.toString()))
                fail(file, QStringLiteral("table %1 has no column %2").arg(rows.table, column.toString()));
            rows.columns.append(column.toString());
        }
        for (const QJsonValue& row : object.value(QStringLiteral("rows")).toArray()) {
            const QJsonArray cells = row.toArray();
            if (cells.size() != rows.columns.size())
                fail(file, QStringLiteral("a row of %1 has %2 values for %3 columns")
                               .arg(rows.table)
                               .arg(cells.size())
                               .arg(rows.columns.size()));
            rows.rows.append(QList<QJsonValue>(cells.begin(), cells.end()));
        }
        rows.platform = object.value(QStringLiteral("platform")).toBool();
        generateRows(rows, object.value(QStringLiteral("generate")).toObject(), file);
        demo.rows.append(rows);
    }
}

}  // namespace

const FieldDescription* TableDescription::Field(const QString& fieldName) const
{
    for (const FieldDescription& field : fields)
        if (field.name == fieldName)
            return &field;
    return nullptr;
}

// Table names are compared without regard to case, but Field() compares exactly, so a column in
// rows.json must be spelled as in the dictionary. The pointer leads into the list and does not
// survive a change to it.
const TableDescription* DemoDescription::Table(const QString& tableName) const
{
    for (const TableDescription& table : tables)
        if (table.name.compare(tableName, Qt::CaseInsensitive) == 0)
            return &table;
    return nullptr;
}

// The text is trimmed and lowered first, so " String(40) " is read like "string(40)". The length
// is written before the type is known to be good, so on false the caller must not use it; dtype is
// set on success only.
bool ParseFieldType(const QString& text, int& dtype, int& length)
{
    static const QRegularExpression pattern(QStringLiteral("^([a-z]+)(?:\\((\\d+)\\))?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed().toLower());
    if (!match.hasMatch())
        return false;
    const QString name = match.captured(1);
    const bool sized = !match.captured(2).isEmpty();
    length = match.captured(2).toInt();
    struct Type {
        const char* name;
        int code;
        bool text;
    };
    static const Type types[] = {
        {"string", ftype::String, true},      {"widestring", ftype::WideString, true},
        {"smallint", ftype::SmallInt, false}, {"integer", ftype::Integer, false},
        {"float", ftype::Float, false},       {"date", ftype::Date, false},
        {"datetime", ftype::DateTime, false}, {"autoinc", ftype::AutoInc, false},
        {"blob", ftype::Blob, false},         {"memo", ftype::Memo, false},
    };
    // Having a length and being a text type must agree: "string" without a length and "integer(4)"
    // are both refused, as is "string(300)" for its size. "integer" passes with length 0.
    for (const Type& type : types) {
        if (name != QLatin1String(type.name))
            continue;
        // A text needs its length (1 to 255, as a text column holds); no other type has one.
        if (type.text != sized || (type.text && (length < 1 || length > 255)))
            return false;
        dtype = type.code;
        return true;
    }
    return false;
}

DemoDescription ReadDemoDescription(const QString& folder)
{
    DemoDescription demo;
    const QString file = QStringLiteral("application.json");
    const QJsonObject application = readObject(folder, file);
    demo.name = requiredText(application, QStringLiteral("name"), file);
    demo.caption = application.value(QStringLiteral("caption")).toString();
    demo.database = requiredText(application, QStringLiteral("database"), file);
    demo.documentsFolder = requiredText(application, QStringLiteral("documentsFolder"), file);
    for (const QJsonValue& name : application.value(QStringLiteral("resourceFolders")).toArray())
        demo.resourceFolders.append(name.toString());
    const QJsonObject registry = application.value(QStringLiteral("registry")).toObject();
    for (auto it = registry.begin(); it != registry.end(); ++it) {
        // A plain value, including an array, is taken as it stands and is not secret. An object is
        // the long form: its "connection" must be an array and replaces the object as the value,
        // and "secret" is false when left out.
        RegistryValueDescription value{it.key(), it.value(), false};
        if (it.value().isObject()) {
            const QJsonObject object = it.value().toObject();
            value.secret = object.value(QStringLiteral("secret")).toBool();
            value.value = object.value(QStringLiteral("connection"));
            if (!value.value.isArray())
                fail(file, QStringLiteral("registry value %1: an object value needs \"connection\"").arg(it.key()));
        }
        demo.registry.append(value);
    }
    if (demo.registry.isEmpty())
        fail(file, QStringLiteral("names no registry value"));
    const QJsonObject login = application.value(QStringLiteral("login")).toObject();
    demo.loginTable = requiredText(login, QStringLiteral("table"), file);
    demo.loginNameColumn = requiredText(login, QStringLiteral("nameColumn"), file);
    demo.loginPasswordColumn = requiredText(login, QStringLiteral("passwordColumn"), file);
    demo.loginUser = requiredText(login, QStringLiteral("user"), file);

    readDictionary(demo, readObject(folder, QStringLiteral("dictionary.json")));
    readRows(demo, readObject(folder, QStringLiteral("rows.json")));

    // This has to wait for the dictionary. It proves the login's table and columns, but does not
    // look for the login user among the rows.
    const TableDescription* users = demo.Table(demo.loginTable);
    if (!users || !users->Field(demo.loginNameColumn) || !users->Field(demo.loginPasswordColumn))
        fail(file, QStringLiteral("the login names a table or column the dictionary does not describe"));
    return demo;
}

// The result carries the name and the login table and columns; caption, database, folders,
// registry and login user stay empty, so it does not stand in for a full description.
DemoDescription PlatformPart(const DemoDescription& demo)
{
    DemoDescription platform;
    platform.name = demo.name;
    platform.loginTable = demo.loginTable;
    platform.loginNameColumn = demo.loginNameColumn;
    platform.loginPasswordColumn = demo.loginPasswordColumn;
    for (const TableDescription& table : demo.tables)
        if (table.list != QLatin1String("LOC"))
            platform.tables.append(table);
    for (const RowsDescription& rows : demo.rows) {
        // The platform's tables are already in place here, so rows marked for the platform but
        // belonging to a LOC table are dropped with their table.
        if (!rows.platform || !platform.Table(rows.table))
            continue;
        RowsDescription kept = rows;
        // A table without this column keeps all its rows. With it, the copied rows are cleared and
        // refilled from the source, so cells keep their column positions.
        const qsizetype flag = rows.columns.indexOf(QStringLiteral("SYSTEM_FLAG"));
        if (flag >= 0) {
            kept.rows.clear();
            // The cell must hold the text "1": toString() of a JSON number is empty, so a numeric
            // 1 does not mark a system row.
            for (const QList<QJsonValue>& row : rows.rows)
                if (row[flag].toString() == u"1")
                    kept.rows.append(row);
        }
        platform.rows.append(kept);
    }
    return platform;
}

}  // namespace zentra::demo
