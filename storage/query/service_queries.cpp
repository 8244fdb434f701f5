#include "storage/query/service_queries.h"

#include "core/context/zthread.h"
#include "platform/db/field.h"
#include "storage/query/logged_refusal.h"
#include "storage/query/zquery.h"
#include "storage/tables/table_builtins_datasets.h"

#include <memory>
#include <unordered_map>

namespace zentra {

namespace {

// What is raised may reach a user of another computer, and names neither the statement
// nor its values.
const QString kRefused = QStringLiteral("The database refused a statement of the service");

// The queries a session reads by, one per statement text: a record trigger or a posting
// runs the same look-ups row after row, and a kept query opens again on the fields it
// made before. Each is closed after its read, so none holds a statement open between reads.
struct SessionQueries {
    struct Kept {
        std::unique_ptr<TZQuery> query;
        bool lent = false;
    };
    std::unordered_map<QString, Kept> byText;
};

// The session's query of the statement for one read, closed after it; a query of its own
// when the kept one is lent already (a read made inside another of the same text).
class LentQuery {
public:
    LentQuery(TZThread* session, const QString& sql)
    {
        if (session) {
            std::unordered_map<QString, SessionQueries::Kept>& kept = session->State<SessionQueries>().byText;
            auto found = kept.find(sql);
            if (found == kept.end()) {
                // A session that reads by ever new texts keeps the latest of them.
                constexpr size_t kKept = 256;
                if (kept.size() >= kKept)
                    std::erase_if(kept, [](const auto& entry) { return !entry.second.lent; });
                found = kept.emplace(sql, SessionQueries::Kept{}).first;
            }
            SessionQueries::Kept& entry = found->second;
            if (!entry.lent) {
                if (!entry.query || entry.query->Dialect != session->SqlFlavour) {
                    entry.query = std::make_unique<TZQuery>(session);
                    entry.query->SQL = QStringList{sql};
                }
                entry.lent = true;
                m_kept = &entry;
                m_query = entry.query.get();
                return;
            }
        }
        m_own = std::make_unique<TZQuery>(session);
        m_own->SQL = QStringList{sql};
        m_query = m_own.get();
    }
    ~LentQuery()
    {
        if (!m_kept)
            return;
        try {
            m_query->Activate(false);
        } catch (...) {
            // Closing drops the rows read: nothing to fail. A query that could not close
            // is made anew at the next read.
            m_kept->query.reset();
        }
        m_kept->lent = false;
    }
    LentQuery(const LentQuery&) = delete;
    LentQuery& operator=(const LentQuery&) = delete;

    TZQuery& operator*() const { return *m_query; }

private:
    SessionQueries::Kept* m_kept = nullptr;
    TZQuery* m_query = nullptr;
    std::unique_ptr<TZQuery> m_own;
};

// The query opened with the values; a refusal is logged and raised.
TZQuery& OpenWith(TZQuery& query, const QStringList& values)
{
    query.ParamValues = values;
    query.Activate(true);
    if (!query.IsOpen())
        RaiseLoggedRefusal(kRefused, query);
    return query;
}

}  // namespace

ServiceRow CurrentServiceRow(TZQuery& query)
{
    ServiceRow row;
    const int count = query.FieldCount();
    row.reserve(count);
    for (int i = 0; i < count; ++i) {
        db::Field& field = query.Field(i);
        row.insert(field.fieldName().toUpper(), field.asString());
    }
    return row;
}

QList<ServiceRow> QueryRows(TZThread* session, const QString& sql, const QStringList& values)
{
    const LentQuery lent(session, sql);
    TZQuery& query = OpenWith(*lent, values);
    QList<ServiceRow> rows;
    for (query.First(); !query.Eof(); query.Next())
        rows << CurrentServiceRow(query);
    return rows;
}

ServiceRow FirstRowOf(TZQuery& query, const QStringList& values)
{
    query.Activate(false);
    OpenWith(query, values);
    query.First();
    return query.Eof() ? ServiceRow() : CurrentServiceRow(query);
}

ServiceRow QueryFirstRow(TZThread* session, const QString& sql, const QStringList& values)
{
    const LentQuery lent(session, sql);
    TZQuery& query = OpenWith(*lent, values);
    query.First();
    return query.Eof() ? ServiceRow() : CurrentServiceRow(query);
}

QString QueryValue(TZThread* session, const QString& sql, const QStringList& values)
{
    const LentQuery lent(session, sql);
    TZQuery& query = OpenWith(*lent, values);
    query.First();
    return query.Eof() ? QString() : query.Field(0).asString();
}

void ExecuteStatement(TZThread* session, const QString& sql, const QStringList& values)
{
    const LentQuery lent(session, sql);
    TZQuery& query = *lent;
    query.ParamValues = values;
    try {
        query.Execute();
    } catch (const std::exception& e) {
        RaiseLoggedRefusal(kRefused, QString::fromUtf8(e.what()));
    }
}

QString LastInsertedKey(TZThread* session)
{
    return SelectIdentity(session);
}

ServiceQueryUse ServiceQueriesOf(TZThread* session)
{
    ServiceQueryUse use;
    for (const auto& [text, entry] : session->State<SessionQueries>().byText) {
        ++use.kept;
        use.lent += entry.lent ? 1 : 0;
    }
    return use;
}

}  // namespace zentra
