/*
 * Builds the SELECT texts that read, seek in and re-read a table; nothing here runs them. The seek
 * sends each name through a local quoting helper and each value through QuoteText or NumberText,
 * chosen by the field's type code, so an unusable name or number raises before a statement is
 * returned. The functions do not call each other and keep no state.
 */
#include "storage/sql/sql_table.h"

#include "storage/schema/schema_model.h"
#include "storage/sql/sql_dialect.h"
#include "storage/sql/sql_text.h"

#include "platform/base/exception.h"

namespace zentra::sql {

QString TableCommandText(const QString& dialect, const QString& tableName)
{
    if (dialect == dialect::MsAccess)
        return tableName;
    if (dialect == dialect::MsSqlServer)
        return QStringLiteral("SELECT * FROM [") + tableName + QLatin1Char(']');
    if (dialect == dialect::Oracle)
        return QStringLiteral("SELECT * FROM ") + tableName;
    return QString();
}

QString SeekStatement(const QString& dialect, const QString& tableName, const QList<SeekField>& fields,
                      const QStringList& values, bool schemaIndex)
{
    // On "ORACLE" names stand in double quotes. They are written so at once rather than
    // by turning every bracket of the statement into a quote, which would also change
    // brackets inside the values sought.
    const bool oracle = dialect == dialect::Oracle;
    // Bracketed runs for Oracle too, because it is what rejects empty names and names holding a
    // bracket. Oracle then also refuses a double quote, which would end the quoted name early.
    auto name = [oracle](const QString& text) {
        const QString bracketed = Bracketed(text);
        if (!oracle)
            return bracketed;
        if (text.contains(QLatin1Char('"')))
            throw Exception(QStringLiteral("'%1' is not a valid name").arg(text));
        return QLatin1Char('"') + text + QLatin1Char('"');
    };
    const QString t = name(tableName);
    QString statement;
    if (!schemaIndex) {
        if (fields.isEmpty() || values.isEmpty())
            throw Exception(QStringLiteral("Range check error"));
        const SeekField& f = fields.first();
        const QString v = ftype::IsText(f.type) ? QuoteText(values.first()) : NumberText(values.first());
        // For table T, number field ID and value 7 this gives SELECT [T].* FROM [T] WHERE [T].[ID]
        // = 7.
        statement = QStringLiteral("SELECT ") + t + QStringLiteral(".* FROM ") + t + QStringLiteral(" WHERE ") + t
                    + QLatin1Char('.') + name(f.name) + QStringLiteral(" = ") + v;
    } else {
        // Checked before the loop so that values[i] stays in range; surplus values are ignored.
        if (fields.size() > TSIndex::MaxFields || fields.size() > values.size())
            throw Exception(QStringLiteral("Range check error"));
        QStringList conditions;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const SeekField& f = fields[i];
            const QString& value = values[i];
            QString v;
            // An empty number becomes 0 here because NumberText would reject it. Text field A with
            // "x" and number field B with "" give ([T].[A] = 'x') AND ([T].[B] = 0).
            if (ftype::IsText(f.type))
                v = QuoteText(value);
            else
                v = value.isEmpty() ? QStringLiteral("0") : NumberText(value);
            conditions.append(QStringLiteral("(") + t + QLatin1Char('.') + name(f.name) + QStringLiteral(" = ") + v
                              + QLatin1Char(')'));
        }
        statement = QStringLiteral("SELECT * ") + QStringLiteral(" FROM ") + t + QStringLiteral(" WHERE ")
                    + conditions.join(QStringLiteral(" AND "));
    }
    return statement;
}

QString ReReadStatement(const QString& tableName, const QString& keyFieldName)
{
    return QStringLiteral("SELECT * FROM ") + Bracketed(tableName) + QStringLiteral(" ORDER BY ")
           + Bracketed(keyFieldName);
}

}  // namespace zentra::sql
