/*
 * Picks the column name for a database flavour from a fixed list of names that get a suffix on
 * Oracle.
 */
#include "platform/db/dialect_column_names.h"

#include <QStringList>

namespace zentra::db {

QString DialectColumnName(const QString& name, const QString& flavour)
{
    // Built once, on the first call, and shared by later calls.
    static const QStringList reserved{QStringLiteral("DATE"),  QStringLiteral("TIME"), QStringLiteral("NUMBER"),
                                      QStringLiteral("LEVEL"), QStringLiteral("TBL"),  QStringLiteral("INDEXNAME"),
                                      QStringLiteral("FIELDS")};
    if (flavour == QLatin1String("ORACLE") && reserved.contains(name))
        return name + QStringLiteral("_ORCL");
    return name;
}

}  // namespace zentra::db
