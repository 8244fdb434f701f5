/*
 * Finds a system-menu action code by scanning the loaded rows in order, and takes its command and
 * caption from the same row.
 */
#include "core/menus/menu_action_map.h"

namespace zentra {

QStringList ActionMap::Sql()
{
    return {QStringLiteral("SELECT ACOMMAND1, ACOMMAND, ACODE, ADESCR FROM OV_ACTMAP"),
            QStringLiteral("WHERE (SYSTEM_FLAG = '1')")};
}

const ActionMap::Row* ActionMap::find(const QString& code) const
{
    for (const Row& row : m_rows)
        if (row.Code == code)
            return &row;
    return nullptr;
}

QString ActionMap::Command(const QString& code) const
{
    const Row* row = find(code);
    if (!row)
        return {};
    // Command "call A" with AltCommand "call B" gives "call B"; with AltCommand empty it gives
    // "call A".
    return row->AltCommand.isEmpty() ? row->Command : row->AltCommand;
}

QString ActionMap::Description(const QString& code) const
{
    const Row* row = find(code);
    return row ? row->Description : QString();
}

}  // namespace zentra
