#pragma once
// What the in-process demo tests share once the demo is installed: the person at the
// screen of an offscreen run, and a value read straight from the demo's SQLite database.

#include "core/users/user_interaction.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/sql_dataset.h"

#include <QString>
#include <QStringList>

namespace zentra::test {

// Every question is declined, and what would have been shown is kept.
class MessageKeeper : public UserInteraction {
public:
    QStringList shown;
    void ShowMessage(const QString& code, const QString& text) override { shown << code + u':' + text; }
};

// The first column of the first row `sql` reads from the database file, or "<none>".
inline QString DemoDatabaseValue(const QString& database, const QString& sql)
{
    db::Connection connection;
    connection.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + database);
    connection.open();
    db::SqlDataset data;
    data.setConnection(&connection);
    data.setCommandText(sql);
    data.open();
    return data.eof() ? QStringLiteral("<none>") : data.field(0).asString();
}

}  // namespace zentra::test
