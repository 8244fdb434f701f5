/*
 * Adds a node to a tree table in steps that build on each other: the names are checked, the
 * parent's level and code are read, the row is inserted, and its code is written once its key is
 * known. The steps run on the caller's session and open no transaction here, so a caller that
 * needs them to succeed or fail together must hold one.
 */
#include "scheduling/numbered_record.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "scheduling/schedule_sql.h"
#include "scheduling/tree_code.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"

#include <QRegularExpression>

namespace zentra::sched {

namespace {

// A name that goes into the statement's text: a plain identifier, and one the schema
// holds when the session has a schema.
QString checkedName(const QString& name, const TRdb* schema, const QString& table)
{
    // Names cannot be bound as parameters, so they are tested before they are pasted into the
    // text; one character plus up to 63 more allows 64.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    if (!plain.match(name).hasMatch())
        throw Exception(QStringLiteral("\"%1\" is not a name of a table or field").arg(name));
    if (!schema)
        return name;
    // An empty table means that the name is itself a table; otherwise it must be a field of that
    // table.
    const TSTable* found = schema->FindTable(table.isEmpty() ? name : table);
    if (!found || (!table.isEmpty() && !found->FindFieldDef(name)))
        throw Exception(QStringLiteral("\"%1\" is not in the data dictionary").arg(name));
    return name;
}

}  // namespace

QString InsertNumberedRecord(const NumberedTree& tree, const QString& parentKey, const QString& title,
                             TZThread& session)
{
    const TRdb* schema = session.Application ? session.Application->Schema.get() : nullptr;
    const QString table = checkedName(tree.table, schema, {});
    const auto field = [&](const QString& name) { return u'[' + checkedName(name, schema, table) + u']'; };
    const QString key = field(tree.keyField), parent = field(tree.parentField), level = field(tree.levelField),
                  code = field(tree.codeField), titleField = field(tree.titleField);
    const QString parentId = Key(parentKey, QStringLiteral("a parent"));
    const ScheduleSql db(session);

    // Level 0 and an empty code stand when no parent row is found, which makes the new node level
    // 1.
    qlonglong parentLevel = 0;
    QString parentCode;
    if (!parentId.isEmpty()) {
        bool first = true;
        db.forEach(
            QStringLiteral("SELECT %1 AS PLEVEL, %2 AS PCODE FROM [%3] WHERE (%4 = :P)").arg(level, code, table, key),
            {parentId}, [&](TZQuery& q) {
                if (!first)
                    return;
                first = false;
                // A level that is empty or not a whole number reads as 0.
                parentLevel = Text(q, QStringLiteral("PLEVEL")).trimmed().toLongLong();
                parentCode = Text(q, QStringLiteral("PCODE")).trimmed();
            });
    }
    db.execute(
        QStringLiteral("INSERT INTO [%1] (%2, %3, %4) VALUES (:L, :T, :P)").arg(table, level, titleField, parent),
        {QString::number(parentLevel + 1), title, parentId});
    const QString newKey = db.value(QStringLiteral("SELECT MAX(%1) FROM [%2]").arg(key, table));
    // The code ends in the row's own key, which exists only after the insert, hence a second
    // statement.
    db.execute(QStringLiteral("UPDATE [%1] SET %2 = :C WHERE (%3 = :K)").arg(table, code, key),
               {TreePathCode(parentCode, newKey), newKey});
    return newKey;
}

// The texts fill NumberedTree by position and are all of one type, so a swapped pair would still
// compile.
NumberedTree TopologyTree()
{
    return {QStringLiteral("OV_TOPO"), QStringLiteral("OV_TOPO"), QStringLiteral("OV_TOPO_PARENT"),
            QStringLiteral("TITLE"),   QStringLiteral("TLEVEL"),  QStringLiteral("TCODE")};
}

NumberedTree CategoryTree()
{
    return {QStringLiteral("OV_CATEGORY_ITEM"),
            QStringLiteral("OV_CATEGORY_ITEM"),
            QStringLiteral("OV_CATEGORY_ITEM_PARENT"),
            QStringLiteral("TITLE"),
            QStringLiteral("CLEVEL"),
            QStringLiteral("CCODE")};
}

}  // namespace zentra::sched
