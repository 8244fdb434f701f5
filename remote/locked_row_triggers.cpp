#include "remote/locked_row_triggers.h"

#include <QRegularExpression>

namespace zentra {

namespace {

// Table and column names come from the lock table, which a client's request filled: only
// plain names go into a trigger.
bool isPlainName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

QString triggerText(const QString& text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

}  // namespace

QString LockedRowRefusal(const LockedRow& row)
{
    return QStringLiteral("Record %1 of %2 is locked by user %3").arg(row.key, row.table, row.holder);
}

QStringList LockedRowTriggers(const LockedRow& row, const QString& namePrefix, QStringList& names)
{
    if (!isPlainName(row.table) || !isPlainName(row.keyField) || row.key.isEmpty())
        return {};
    const QString key = triggerText(row.key);
    // The key compared as text, as the lock keeps it; NEW as well, so that no insert or
    // change of another row replaces the locked one (INSERT OR REPLACE, UPDATE OR REPLACE).
    const QString oldRow = QStringLiteral("CAST(OLD.\"%1\" AS TEXT) = %2").arg(row.keyField, key);
    const QString newRow = QStringLiteral("CAST(NEW.\"%1\" AS TEXT) = %2").arg(row.keyField, key);
    const QString body = QStringLiteral(" BEGIN SELECT RAISE(ABORT, %1); END").arg(triggerText(LockedRowRefusal(row)));
    const struct {
        const char* suffix;
        const char* event;
        QString when;
    } triggers[] = {
        {"_insert", "INSERT", newRow},
        {"_update", "UPDATE", oldRow + QStringLiteral(" OR ") + newRow},
        {"_delete", "DELETE", oldRow},
    };
    QStringList statements;
    for (const auto& trigger : triggers) {
        const QString name = namePrefix + QLatin1String(trigger.suffix);
        names << name;
        statements << QStringLiteral("CREATE TEMP TRIGGER %1 BEFORE %2 ON main.\"%3\" WHEN %4%5")
                          .arg(name, QLatin1String(trigger.event), row.table, trigger.when, body);
    }
    return statements;
}

}  // namespace zentra
