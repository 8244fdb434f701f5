#pragma once
// The ODBC provider (unixODBC): SQL Server through FreeTDS, Oracle through its ODBC
// driver, any other ODBC source by its own connection string. Statements reach the
// driver as the caller wrote them: the flavour rewriting happens above this layer.

#include "platform/db/driver.h"

#include <memory>

namespace zentra::db {

struct OdbcRunning;

class OdbcDriver final : public Driver {
public:
    // Connects with an ODBC connection string ("DRIVER=...;SERVER=..." or "DSN=...");
    // raises EDatabaseError with the driver manager's and the driver's texts.
    OdbcDriver(const QString& odbcConnectionString, QString providerName);
    ~OdbcDriver() override;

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
    QString translate(const QString& sql) override { return sql; }

    // The database product the driver reports ("SQLite", "Microsoft SQL Server", ...).
    const QString& dbmsName() const { return m_dbms; }

protected:
    void stopRunning() override;

private:
    void endTransaction(bool commit);

    void* m_env = nullptr;
    void* m_dbc = nullptr;
    QString m_provider;
    QString m_dbms;
    QString m_quote = QStringLiteral("\"");
    bool m_inTransaction = false;
    std::unique_ptr<OdbcRunning> m_running;
};

}  // namespace zentra::db
