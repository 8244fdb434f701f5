#pragma once
// What other layers read and run through the dialect-aware query and table of a
// session: the rows of parameter and translation lists (RowSource), the statements of
// the schema upgrade (TSchemaDdlTarget) and the rows of the system dictionary
// (TSysDictSource).

#include "core/config/parameters_row_source.h"
#include "core/result_row.h"
#include "storage/schema/schema_sysdict.h"
#include "storage/schema/schema_upgrade.h"

namespace zentra {

class TZThread;

// Runs a query on the context's connection and answers every row; an open that fails
// raises the query's error text.
QList<ResultRow> SelectRows(TZThread& context, const QStringList& sql);

// Each run opens a query on the session; an open that fails raises the query's error
// text. Values reach the caller as text, a null value as an empty text.
class TZQueryRowSource final : public RowSource {
public:
    explicit TZQueryRowSource(TZThread* session) : m_session(session) {}
    void Run(const QStringList& sqlLines, const std::function<void(const TextRow&)>& onRow) override;

private:
    TZThread* m_session;
};

class TZQueryDdlTarget final : public TSchemaDdlTarget {
public:
    explicit TZQueryDdlTarget(TZThread* session) : m_session(session) {}
    QStringList OpenTable(TSTable& table) override;
    void CloseTable(TSTable& table) override;
    QStringList DatabaseIndexNames(const QString& tableName) override;
    QStringList TableColumns(const QString& tableName) override;
    QString ExecuteStatement(const QStringList& lines) override;
    QStringList SelectFirstColumn(const QStringList& lines) override;

private:
    TZThread* m_session;
};

class TZQuerySysDictSource final : public TSysDictSource {
public:
    explicit TZQuerySysDictSource(TZThread* session) : m_session(session) {}
    TSysRows TableRows(const QString& table) override;
    TSysRows QueryRows(const QStringList& lines) override;

private:
    TZThread* m_session;
};

}  // namespace zentra
