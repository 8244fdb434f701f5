#pragma once
// Lookup tables: small tables of constants kept in the database table TBL (one row per
// table: code, column names, reading rule, value lines), cached in memory once read.
// The cache is shared by every thread that runs scripts and is locked.

#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

namespace zentra {

class ScriptEngine;
class TZThread;

struct TTbl {
    QString code;
    QString fields;       // column names, each followed by ";"
    qint32 interpol = 0;  // 1 exact key, 2 linear interpolation on a numeric key
    QStringList lines;    // value lines, each value followed by ";"
};

// Items of a ";" list: only items followed by a ";" count, numbered from 0.
int ListItemIndex(const QString& item, const QString& list);
QString ListItemAt(int index, const QString& list);

// The value that a table gives for a key (the default when none).
QString TableLookup(const TTbl& table, const QString& keyColumn, const QString& key, const QString& valueColumn,
                    const QString& defaultValue);

class TTbls {
public:
    static constexpr int kMaxTables = 101;
    explicit TTbls(ScriptEngine& engine) : m_engine(engine) {}
    // Reads the row of TBL with that code into the cache; nothing when TBL lacks it. A
    // 102nd table is a range fault.
    void Load(const QString& code, TZThread* session);
    void Remove(const QString& code);
    bool Find(const QString& code, TTbl& copy) const;
    QString Lookup(const QString& code, const QString& keyColumn, const QString& key, const QString& valueColumn,
                   const QString& defaultValue, TZThread* session);
    int Count() const;
    // Drops every table: a session starts and ends with none, so each reads TBL afresh.
    void Clear();

private:
    ScriptEngine& m_engine;
    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<TTbl>> m_tables;
};

}  // namespace zentra
