#pragma once
// A query's rows as texts, each row's values joined by "|": the form the tests compare
// rows in.

#include "storage/query/zquery.h"

#include <QStringList>

namespace zentra::test {

inline QStringList RowTexts(TZThread* session, const QString& sql)
{
    TZQuery query(session);
    query.SQL = QStringList{sql};
    query.Activate(true);
    QStringList result;
    for (query.First(); query.IsOpen() && !query.Eof(); query.Next()) {
        QStringList values;
        for (int i = 0; i < query.FieldCount(); ++i)
            values << query.Field(i).asString();
        result << values.join(u'|');
    }
    return result;
}

}  // namespace zentra::test
