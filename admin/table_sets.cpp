/*
 * Holds fixed lists of system tables, each built on first call and then handed out by reference to
 * the same constant object. The export list adds to each table a row filter and the keys that tie
 * it to another table; the other three are bare names.
 */
#include "admin/table_sets.h"

namespace zentra {

namespace {

// SystemExportTables copies these two filters on its first call, so it must not be called from
// another file's static initialisation, when they may not be constructed yet.
const QString kSystemRows = QStringLiteral("SYSTEM_FLAG='1'");
const QString kSystemMetrics = QStringLiteral("SYS_METRIC='1'");

// The referencing column, the referenced table and its key column share one name.
QList<TExportKey> keyCarriedBy(const QString& table, const QString& code)
{
    return {TExportKey{table, table, table, code}};
}

}  // namespace

const QList<SystemExportTable>& SystemExportTables()
{
    static const QList<SystemExportTable> tables = [] {
        QList<SystemExportTable> list;
        // No filter and no keys: these tables are listed without a row condition.
        for (const char* name :
             {"OV_SYS21", "OV_SYS22", "OV_SYS23", "OV_SYS_DOC", "OV_DATATYPE", "OV_DATAITEM", "OV_LANGUAGE",
              "OV_INTERVAL", "OV_HYPTYPE", "OV_MAILBOUNCETYPE", "OV_METRIC_TYPE", "OV_CURRENCY", "OV_COUNTRY",
              "OV_YES_NO", "OV_RESOURCE_COST_TYPE", "OV_TYPE_PRICE", "OV_KEVENT", "OV_MSG_TYPE"})
            list.append({QString::fromLatin1(name), {}, {}});
        for (const char* name : {"OV_PROCEDURE", "OV_UMESSAGE", "OV_ACTMAP", "OV_ACTIVITY"})
            list.append({QString::fromLatin1(name), kSystemRows, {}});
        // Its key points at OV_ACTIVITY through ACODE; that table stands earlier in the list, as
        // OV_METRIC does before its two dependants.
        list.append({QStringLiteral("OV_ACTIV_HELP"), kSystemRows,
                     keyCarriedBy(QStringLiteral("OV_ACTIVITY"), QStringLiteral("ACODE"))});
        for (const char* name : {"OV_T_EVENT", "OV_T_PAYMENT", "OV_COVER_STAGE", "OV_COVER_METH", "OV_PARAM"})
            list.append({QString::fromLatin1(name), kSystemRows, {}});
        list.append({QStringLiteral("OV_METRIC"), kSystemMetrics, {}});
        for (const char* name : {"OV_METRIC_PART", "OV_METRIC_REL"})
            list.append({QString::fromLatin1(name), kSystemMetrics,
                         keyCarriedBy(QStringLiteral("OV_METRIC"), QStringLiteral("UCODE"))});
        return list;
    }();
    return tables;
}

const QStringList& ApplicationTableSet()
{
    static const QStringList tables{"OV_ESYS22", "OV_ESYS23", "OV_ZEN21", "OV_ZEN22", "OV_ZEN23",
                                    "OV_LOC21",  "OV_LOC22",  "OV_LOC23", "OV_PRO22", "OV_PRO23"};
    return tables;
}

const QStringList& SystemDefinitionSet()
{
    static const QStringList tables{"OV_SYS21", "OV_SYS22", "OV_SYS23", "OV_SYS_DOC", "OV_DATATYPE", "OV_DATAITEM"};
    return tables;
}

const QStringList& PublishedTableSet()
{
    // Contains every name of ApplicationTableSet and SystemDefinitionSet, plus OV_ZEN_DOC and
    // OV_LOC_DOC: 10 + 6 + 2 = 18. The names are repeated by hand, so a table added to either set
    // does not appear here by itself.
    static const QStringList tables{"OV_SYS21", "OV_SYS22",    "OV_SYS23",   "OV_ESYS22",  "OV_ESYS23",  "OV_ZEN21",
                                    "OV_ZEN22", "OV_ZEN23",    "OV_LOC21",   "OV_LOC22",   "OV_LOC23",   "OV_PRO22",
                                    "OV_PRO23", "OV_DATATYPE", "OV_SYS_DOC", "OV_ZEN_DOC", "OV_LOC_DOC", "OV_DATAITEM"};
    return tables;
}

}  // namespace zentra
