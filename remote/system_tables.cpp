#include "remote/system_tables.h"

#include <QSet>

namespace zentra {

namespace {

const QSet<QString>& protectedTables()
{
    static const QSet<QString> tables = {
        // Code: the agents, their variables (live, backup and snapshot), scripts of
        // activities and metrics, and the saved filters other users' browses run.
        QStringLiteral("OV_AGENT"),
        QStringLiteral("OV_STATUS"),
        QStringLiteral("OV_STATUS0"),
        QStringLiteral("OV_STATUS2"),
        QStringLiteral("OV_ACTIVITY"),
        QStringLiteral("OV_METRIC"),
        QStringLiteral("OV_FORM_BR_SQL"),
        // The agent language and the experts' rules, from which experts' code is made.
        QStringLiteral("OV_SEXPRESSION"),
        QStringLiteral("OV_EXPRT"),
        QStringLiteral("OV_EXPRT_RULE"),
        // Rights.
        QStringLiteral("OV_USER"),
        QStringLiteral("OV_POS"),
        QStringLiteral("OV_ORGAN"),
        QStringLiteral("OV_USER_SUPP"),
        QStringLiteral("OV_POS_ACTMAP"),
        QStringLiteral("OV_DOC_PERM"),
        QStringLiteral("OV_DOC_PERM_USER"),
        QStringLiteral("OV_DOC_PERM_SYSTBL"),
        QStringLiteral("OV_DOC_PERM_ZENTBL"),
        QStringLiteral("OV_DOC_PERM_LOCTBL"),
        QStringLiteral("OV_ISO_DOC_PERM"),
        QStringLiteral("OV_METRIC_VIEW"),
        // Configuration: the menus' commands, parameters and the texts every client shows.
        QStringLiteral("OV_ACTMAP"),
        QStringLiteral("OV_PARAM"),
        QStringLiteral("OV_PARAM_USPOS"),
        QStringLiteral("OV_UMESSAGE"),
        QStringLiteral("OV_LANGUAGE"),
        // The dictionary and its document catalogues.
        QStringLiteral("OV_SYS21"),
        QStringLiteral("OV_SYS22"),
        QStringLiteral("OV_SYS23"),
        QStringLiteral("OV_ESYS22"),
        QStringLiteral("OV_ESYS23"),
        QStringLiteral("OV_ZEN21"),
        QStringLiteral("OV_ZEN22"),
        QStringLiteral("OV_ZEN23"),
        QStringLiteral("OV_PRO22"),
        QStringLiteral("OV_PRO23"),
        QStringLiteral("OV_LOC21"),
        QStringLiteral("OV_LOC22"),
        QStringLiteral("OV_LOC23"),
        QStringLiteral("OV_SYS_DOC"),
        QStringLiteral("OV_ZEN_DOC"),
        QStringLiteral("OV_LOC_DOC"),
    };
    return tables;
}

}  // namespace

bool IsProtectedSystemTable(const QString& table)
{
    return protectedTables().contains(table.trimmed().toUpper());
}

bool IsAuditTable(const QString& table)
{
    return table.trimmed().compare(QStringLiteral("OV_DATAUPDATE_LOG"), Qt::CaseInsensitive) == 0;
}

}  // namespace zentra
