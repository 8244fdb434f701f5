#pragma once
// The embedded provider: one SQLite file per application, opened by every session
// on its own connection (WAL journal and a busy timeout let them work side by side).
// It takes the Access flavour through the translation pass.

#include "platform/db/driver.h"
#include "platform/format/format_settings.h"

#include <QHash>
#include <QPair>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace zentra::db {

// A check of what statements may do, asked by SQLite for each action of a statement as it
// is prepared (the codes and arguments of sqlite3_set_authorizer: action, two texts, the
// database and the trigger or view). Answers SQLITE_OK, SQLITE_IGNORE (a column reads as
// null) or SQLITE_DENY (the statement is refused).
using SqliteAuthorizer =
    std::function<int(int action, const char* arg1, const char* arg2, const char* database, const char* trigger)>;

class SqliteDriver final : public Driver {
public:
    // Opens (creating when missing) the database file; raises EDatabaseError.
    SqliteDriver(const QString& path, QString providerName, const FormatSettings& format);
    ~SqliteDriver() override;

    QString providerName() const override { return m_provider; }
    std::unique_ptr<Statement> prepare(const QString& nativeSql) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    qint64 lastIdentity() override;
    QStringList tableNames() override;
    QList<IndexInfo> indexes(const QString& table) override;
    QStringList primaryKey(const QString& table) override;
    QString quoteName(const QString& name) const override;
    QString translate(const QString& sql) override;
    bool datesAreText() const override { return true; }
    bool keepsPartReadResults() const override { return true; }
    std::optional<qint64> schemaStamp() override;

    sqlite3* handle() const { return m_db; }

    // Checks every statement prepared from now on (an empty one: none); statements
    // prepared before are prepared again, under it, at their next run.
    void setAuthorizer(SqliteAuthorizer authorizer);

protected:
    void timeLimitChanged() override;
    void stopRunning() override;

private:
    void exec(const char* sql);
    QList<QPair<QString, bool>> columnsOf(const QString& table);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_schemaVersion = nullptr;  // prepared at its first read
    QString m_provider;
    QString m_file;           // the database file as SQLite names it
    FormatSettings m_format;  // the registered functions read it: never moved
    QHash<QString, QList<QPair<QString, bool>>> m_columns;
    SqliteAuthorizer m_authorizer;
    // While the driver reads its own schema stamp: no rule of a request judges that read,
    // nor may it count as something the request was denied.
    bool m_readingStamp = false;
};

}  // namespace zentra::db
