#pragma once
// Data-link files (".UDL"): the connection to another database as the Windows tools save
// it, a UTF-16 text with the section "[oledb]", comment lines beginning with ";" and the
// connection string on the first other line. Read by our own reader (the file comes from
// outside: at most 64 KiB, and a file without the section or a connection string is
// refused) and opened with our providers: the desktop database engine's files (Jet, ACE)
// with the embedded SQLite provider, SQL Server and Oracle through ODBC.

#include <QByteArray>
#include <QString>

namespace zentra {

inline constexpr qint64 kMaxDataLinkBytes = 64 * 1024;

struct DataLink {
    QString connection;  // as db::Connection takes it
    QString dialect;     // "MSACCESS", "MSSQLSERVER" or "ORACLE"
    QString note;        // which of our providers opens it
};

DataLink ParseDataLink(const QByteArray& bytes);
DataLink ReadDataLinkFile(const QString& path);

}  // namespace zentra
