#pragma once
// ADO-style connection strings: "Provider=...;Data Source=...;User ID=...". Keys are
// compared without regard to case; a value may be quoted with ", ' or ODBC's braces
// (the closing mark doubled inside). "File Name=" names a data-link file whose own connection string is used.

#include <QList>
#include <QPair>
#include <QString>

namespace zentra::db {

class ConnectionString {
public:
    ConnectionString() = default;
    // Raises EDatabaseError for a malformed text or an unreadable data-link file.
    static ConnectionString parse(const QString& text);

    QString value(const QString& key) const;  // empty when absent
    bool contains(const QString& key) const;
    // Every item in the order written.
    const QList<QPair<QString, QString>>& items() const { return m_items; }
    // The items again as a connection string, leaving out the given keys; a value that
    // needs it is wrapped in braces, as ODBC drivers read them.
    QString toString(const QStringList& without = {}) const;

private:
    QList<QPair<QString, QString>> m_items;
};

}  // namespace zentra::db
