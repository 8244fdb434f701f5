/*
 * Flattens a hierarchy into one table by recursion: a row is appended, the child query is run for
 * its key, and the rows found go through the same steps one level deeper. CreateTreeData opens the
 * top query, builds the table from its fields plus five link columns, and hands both to
 * TreeBuilder. A row's child count and next sibling are known only after its whole subtree is in,
 * so each row is written twice. The script function wraps this, consumes both query handles and
 * returns a handle to the table.
 */
#include "builtins/forms/tree_data.h"

#include "builtins/appl_script_host.h"
#include "builtins/data/table_object_handles.h"
#include "platform/base/log_sink.h"
#include "platform/db/field.h"
#include "script/builtin_signature_up_to.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/query/zquery.h"
#include "storage/sql/emb_sql.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/table_builtins.h"

#include <QSet>

namespace zentra {

namespace {

const QString kCount = QStringLiteral("__COUNT");
const QString kLevel = QStringLiteral("__LEVEL");
const QString kParent = QStringLiteral("__PARENT");
const QString kNext = QStringLiteral("__NEXT");
const QString kPrev = QStringLiteral("__PREV");

// Holds the state shared by the whole recursion: the output table, the current depth and the keys
// on the way down. addRows and addChildren call each other, and addChildren restores the depth and
// the path before it returns normally.
class TreeBuilder {
public:
    TreeBuilder(TZFlatTable& tree, const QStringList& childSql, const QString& keyField, TZThread* session)
        : m_tree(tree), m_childSql(childSql), m_keyField(keyField), m_session(session)
    {}

    // Appends the rows of the query at the current level; the number of rows.
    int addRows(TZQuery& rows, const QString& parentKey)
    {
        const int count = rows.recordCount();
        int previous = 0;
        int i = 0;
        for (rows.first(); !rows.eof(); rows.next()) {
            ++i;
            m_tree.append();
            // Columns are matched by name, so a child column the table lacks is skipped, and a
            // column the child query does not give is not set.
            for (int f = 0; f < rows.fieldCount(); ++f)
                if (db::Field* target = m_tree.findField(rows.field(f).fieldName()))
                    target->setAsString(rows.field(f).asString());
            m_tree.fieldByName(kParent).setAsString(parentKey);
            m_tree.fieldByName(kLevel).setAsInteger(m_level);
            m_tree.fieldByName(kPrev).setAsInteger(previous);
            m_tree.post();
            const int recNo = m_tree.recNo();
            // The child query must return the key field too, since its rows are descended into in
            // the same way.
            const QString key = rows.fieldByName(m_keyField).asString();
            const int children = addChildren(key);
            // The subtree is complete here, so the next sibling will be the record after the
            // current last one. With top rows A and B, and A1 and A2 below A, A is record 1, A1 2
            // and A2 3; A then gets next 4 and B is appended as 4 with previous 1. The last
            // sibling gets 0, as does the first one's previous link.
            const int next = i < count ? m_tree.recordCount() + 1 : 0;
            // The recursion has moved the table to the last descendant, so the row must be found
            // again by its record number before it is edited.
            m_tree.setRecNo(recNo);
            m_tree.edit();
            m_tree.fieldByName(kCount).setAsInteger(children);
            m_tree.fieldByName(kNext).setAsInteger(next);
            m_tree.post();
            previous = recNo;
        }
        return count;
    }

    int m_level = 1;

private:
    int addChildren(const QString& key)
    {
        // With A above B and B above A, the second A is still added as a row at level 3, but with
        // child count 0. Keys leave the path on the way back, so one that occurs in two separate
        // branches is expanded in both.
        if (m_path.contains(key))
            return 0;  // the key is its own ancestor: not followed again
        m_path.insert(key);
        ++m_level;
        TZQuery children(m_session);
        children.UseClientMode();
        children.SQL = m_childSql;
        children.ParseParams();
        if (!children.ParamValues.isEmpty())
            children.ParamValues[0] = key;
        children.Activate(true);
        // A child query that does not open counts as having no children; the build goes on.
        const int count = children.IsOpen() ? addRows(children, key) : 0;
        CloseAndFinish(children);
        --m_level;
        m_path.remove(key);
        return count;
    }

    TZFlatTable& m_tree;
    QStringList m_childSql;
    QString m_keyField;
    TZThread* m_session;
    QSet<QString> m_path;  // keys from the top row down to the current one
};

}  // namespace

std::unique_ptr<TZFlatTable> CreateTreeData(TZQuery& top, const QStringList& childSql, const QString& keyField,
                                            const QStringList& topParameters, TZThread* session)
{
    top.ParseParams();
    // Surplus values are ignored, and parameters without a value keep what ParseParams left.
    for (int i = 0; i < top.ParamValues.size() && i < topParameters.size(); ++i)
        top.ParamValues[i] = topParameters[i];
    top.Activate(true);
    if (!top.IsOpen())
        throw EScriptError(QStringLiteral("CreateTreeData: the top query did not open: %1").arg(top.LastError));
    if (!top.findField(keyField))
        throw EScriptError(QStringLiteral("CreateTreeData: the top query has no field %1").arg(keyField));

    auto tree = std::make_unique<TZFlatTable>();
    for (int f = 0; f < top.fieldCount(); ++f) {
        const db::Field& field = top.field(f);
        // A counter key is a plain number in the copy.
        const db::FieldType type =
            field.dataType() == db::FieldType::AutoInc ? db::FieldType::Integer : field.dataType();
        try {
            tree->addFieldDef(field.fieldName(), type, db::isTextType(type) ? field.size() : 0);
        } catch (const std::exception& error) {
            LogError(error);  // a field that cannot be defined is left out
        }
    }
    const db::FieldType keyType = top.fieldByName(keyField).dataType();
    // The parent's key keeps the key's own kind: a number or a code.
    tree->addFieldDef(kCount, db::FieldType::Integer);
    tree->addFieldDef(kLevel, db::FieldType::Integer);
    tree->addFieldDef(kParent, db::isIntegerType(keyType) ? db::FieldType::Integer : db::FieldType::String,
                      db::isIntegerType(keyType) ? 0 : 255);
    tree->addFieldDef(kNext, db::FieldType::Integer);
    tree->addFieldDef(kPrev, db::FieldType::Integer);
    tree->open();
    TreeBuilder builder(*tree, childSql, keyField, session);
    builder.addRows(top, QString());
    tree->first();
    return tree;
}

void RegisterTreeDataBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    engine.functions().add(
        QStringLiteral("CreateTreeData"), UpTo(Takes(Handle, Handle, Text), Text, 9).Returns(Handle),
        [](FunctionCall& call) {
            // Failures up to the query check leave both handles in place; from the try block on,
            // both are released whether or not the build succeeds.
            const TableObject top = RequireTableObject(call.args.at(0), QStringLiteral("CreateTreeData"));
            const TableObject child = RequireTableObject(call.args.at(1), QStringLiteral("CreateTreeData"));
            if (!top.query || !child.query)
                throw EScriptError(
                    QStringLiteral("CreateTreeData: %1 and %2 must be queries").arg(call.args.at(0), call.args.at(1)));
            const QStringList parameters = call.args.texts(3, 9);
            TZThread* session = call.session;
            std::unique_ptr<TZFlatTable> tree;
            try {
                // Only the child query's SQL text is used; each expanded key runs it in a query
                // object of its own.
                tree = CreateTreeData(*top.query, child.query->SQL, call.args.at(2), parameters, session);
            } catch (...) {
                CloseAndFinish(*top.query);
                storage_handles::Release(top.handle());
                storage_handles::Release(child.handle());
                throw;
            }
            CloseAndFinish(*top.query);
            storage_handles::Release(top.handle());
            storage_handles::Release(child.handle());
            call.result =
                KeepWithRun(storage_handles::Put(std::shared_ptr<TZFlatTable>(std::move(tree))), call.procedure);
        });
}

}  // namespace zentra
