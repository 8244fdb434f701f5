#include "remote/system_tables.h"

#include <QHash>
#include <QSet>

namespace zentra {

namespace {

QString canonical(const QString& table)
{
    return table.trimmed().toUpper();
}

std::vector<ClientWrittenTable> group(const QStringList& names, const QString& reason)
{
    std::vector<ClientWrittenTable> tables;
    for (const QString& name : names)
        tables.push_back({name, reason});
    return tables;
}

std::vector<ClientWrittenTable> allowList()
{
    std::vector<ClientWrittenTable> tables;
    const auto add = [&tables](const std::vector<ClientWrittenTable>& more) {
        tables.insert(tables.end(), more.begin(), more.end());
    };
    // The ERP of the platform's own schema names its data tables "OV_"; they are what the
    // other schema keeps in EIDH0, SYNAL, EVENT, K_LOG...: the application's data.
    add(group({"OV_EVENT", "OV_T_EVENT", "OV_T_EVENT_SEIR", "OV_T_PAYMENT", "OV_EVENT_CUR", "OV_ECOMP", "OV_KE_EVENT",
               "OV_KE_ACCOUNT", "OV_K_ACCOUNT", "OV_KE_BUSINESS", "OV_K_BUSINESS", "OV_BUSINESS1", "OV_KE_GOOD",
               "OV_K_GOOD", "OV_KE_GOOD_SEIR", "OV_KE_SECUR", "OV_K_SECUR"},
              QStringLiteral("the ERP's business events and their ledgers: saved by the users' forms and posted by "
                             "their saves; no right is read from them")));
    add(group({"OV_COMPANY",       "OV_COMPANY1",     "OV_BUSINESS", "OV_BUSINESS_ADDR", "OV_GOOD",
               "OV_GOOD_SEIR",     "OV_GOOD_CODE",    "OV_T_GOOD",   "OV_TK_GOOD",       "OV_K_T_GOOD",
               "OV_ACCOUNT",       "OV_SECUR",        "OV_T_SECUR",  "OV_CURRENCY",      "OV_UNITMEAS",
               "OV_GOOD_UNITMEAS", "OV_ACCOUNT_YEAR", "OV_PER",      "OV_WAREHOUSE",     "OV_PROD_FORM",
               "OV_PROD_FORM_GOOD"},
              QStringLiteral("the ERP's master data (companies, partners, goods, accounts, securities, currencies, "
                             "units, fiscal years, warehouses, bills of materials): kept by the users' forms; no right "
                             "is read from them")));
    add(group({"OV_COVER_SCEN_CP", "OV_COVER_STAGE", "OV_COVER_METH", "OV_PROC_CLIST", "OV_PROC_CLIST_LST"},
              QStringLiteral("the ERP's payment coverage: the posting of a saved document plans its payments in "
                             "these lists; no right is read from them")));
    add(group({"OV_CONTACT", "OV_CONTACT_MAILADDR"},
              QStringLiteral("contacts and their mail addresses: master data the users' forms keep and the partners' "
                             "mirrors write; no right is read from them")));
    add(group({"OV_NOTE"}, QStringLiteral("notes users add to any record (the notes of forms, the step status "
                                          "dialog); no right is read from them")));
    add(group(
        {"OV_TOPO", "OV_CATEGORY_ITEM", "OV_OBJECT_TYPE"},
        QStringLiteral(
            "the topology, category and object-type trees users draw in their diagrams and keep in their forms; no "
            "right is read from them, and every walk over them is bounded")));
    add(group({"OV_CHAT", "OV_CHAT_USER"},
              QStringLiteral("a chat and its participants: a user starts chats of his own and invites to them, and "
                             "only the owner changes them (record_authors.h); its lines go through the server's "
                             "actions; no right is read from them")));
    add(group({"OV_STEP_SCHED_PERF"},
              QStringLiteral("the performance sheet a shop-floor user saves for a finished time record; no right is "
                             "read from it")));
    return tables;
}

const QSet<QString>& allowedPlatformNames()
{
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const ClientWrittenTable& table : ClientWrittenPlatformTables())
            set.insert(canonical(table.name));
        return set;
    }();
    return names;
}

const QSet<QString>& codeRightsAndConfiguration()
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
        QStringLiteral("OV_ORGAN_UNIT"),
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
        // The mail prototypes: each names a page every user's composer runs as a template,
        // and the documents sent with it.
        QStringLiteral("OV_MAILPROT"),
        QStringLiteral("OV_MAILPROT_ATT"),
        // The packages installed: their rows decide what an import or a removal touches.
        QStringLiteral("OV_PACKAGE"),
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
        // The call attendant's tree names the procedures the telephony workstation calls
        // and the prompts it plays.
        QStringLiteral("ORVO_OPER_TREE"),
        QStringLiteral("WAV"),
    };
    return tables;
}

void stateRule(QHash<QString, ReadRule>& rules, ReadRule rule, const QStringList& tables)
{
    for (const QString& table : tables)
        rules.insert(table, rule);
}

// The read rule of every platform table the installation makes.
const QHash<QString, ReadRule>& readRules()
{
    static const QHash<QString, ReadRule> rules = [] {
        QHash<QString, ReadRule> rules;
        // What the clients' forms, lists, menus and lookups read by statements: the
        // dictionary, users and the organisation (their passwords and login times read as
        // empty, see MayReadColumn), menus, parameters and texts, the agents, activities and
        // metrics (their scripts read as empty), processes, steps and jobs with their
        // scheduling, documents' catalogue, links and rights, notes and contacts, the ERP's
        // data and the devices' tables.
        stateRule(rules, ReadRule::Everyone,
                  {"OV_SYS21",
                   "OV_SYS22",
                   "OV_SYS23",
                   "OV_ESYS22",
                   "OV_ESYS23",
                   "OV_ZEN21",
                   "OV_ZEN22",
                   "OV_ZEN23",
                   "OV_PRO22",
                   "OV_PRO23",
                   "OV_LOC21",
                   "OV_LOC22",
                   "OV_LOC23",
                   "OV_USER",
                   "OV_POS",
                   "OV_ORGAN",
                   "OV_ORGAN_UNIT",
                   "OV_USER_SUPP",
                   "OV_ACTMAP",
                   "OV_POS_ACTMAP",
                   "OV_PACKAGE",
                   "OV_PARAM",
                   "OV_PARAM_USPOS",
                   "OV_LANGUAGE",
                   "OV_UMESSAGE",
                   "OV_FORM_BR_SQL",
                   "OV_FORMINPUTTYPE",
                   "OV_AGENT",
                   "OV_ACTIVITY",
                   "OV_ACTIV_HELP",
                   "OV_PROCEDURE",
                   "OV_SEXPRESSION",
                   "OV_EXPRT",
                   "OV_EXPRT_RULE",
                   "OV_METRIC",
                   "OV_METRIC_VIEW",
                   "OV_METRIC_VAL",
                   "OV_METRIC_REL",
                   "OV_METRIC_PART",
                   "OV_METRIC_TARGET",
                   "OV_PROCESS",
                   "OV_PROCESS_INFO",
                   "OV_STEP",
                   "OV_STEP_INFO",
                   "OV_STEP_CONN",
                   "OV_STEP_SCHED",
                   "OV_JOB",
                   "OV_BPM_REL",
                   "OV_FOLLOWUP",
                   "OV_FOLLOWUP_JOB",
                   "OV_CONT_EVENT",
                   "OV_ACTION",
                   "OV_RECLOCK",
                   "OV_POS_SHIFT_DAY",
                   "OV_POS_RGROUP_SPEC",
                   "OV_RESOURCE_POS",
                   "OV_AE_EVENT",
                   "OV_STEP_LOG",
                   "OV_RESOURCE_LOG",
                   "OV_RESOURCE_GROUP",
                   "OV_POS_SHIFT",
                   "OV_POS_RGROUP",
                   "OV_RESOURCE",
                   "OV_RESOURCE_GROUP_ITM",
                   "OV_POS_RESOURCE",
                   "OV_STEP_STAND",
                   "OV_COST",
                   "OV_RESOURCE_COST",
                   "OV_STEP_COST",
                   "OV_DOC",
                   "OV_DOC_TYPE",
                   "OV_DOC_PERM",
                   "OV_DOC_PERM_USER",
                   "OV_DOC_PERM_SYSTBL",
                   "OV_DOC_PERM_ZENTBL",
                   "OV_DOC_PERM_LOCTBL",
                   "OV_DOC_REL",
                   "OV_DOC_RELTYPE2",
                   "OV_DOC_VFIELD",
                   "OV_DOC_EVENT",
                   "OV_ISO_DOC",
                   "OV_ISO_DOC_PERM",
                   "OV_MAILADDRESS",
                   "OV_MAILBOUNCETYPE",
                   "OV_CONTACT_MAILADDR",
                   "OV_MAILPROT",
                   "OV_MAILPROT_ATT",
                   "OV_DATACOLLECTTYPE",
                   "OV_DATACOLLECTTYPE_ITM",
                   "ORVO_OPER_TREE",
                   "WAV",
                   "AUTOATT_REC",
                   "AUTOATT_REC_STEP",
                   "E_TRY_YPER",
                   "E_TRY_EMBR_STATUS",
                   "SQLITE_MASTER",
                   "SQLITE_SCHEMA"});
        // The tables clients write are read by them as well.
        for (const ClientWrittenTable& table : ClientWrittenPlatformTables())
            rules.insert(canonical(table.name), ReadRule::Everyone);
        // The agents' code and the live variables of their processes.
        stateRule(rules, ReadRule::Developers, {"OV_STATUS", "OV_STATUS0", "OV_STATUS2"});
        // Each user's own: his mail with its recipients, the chats and meetings he is in with
        // their participants and lines, the pop-ups sent to him (own_rows_views.h).
        stateRule(rules, ReadRule::OwnRows,
                  {"OV_MAIL", "OV_MAIL_ADDR", "OV_CHAT", "OV_CHAT_USER", "OV_CHAT_ENTRY", "OV_CAL", "OV_CAL_USER",
                   "OV_POPUPINFO"});
        // What no client reads by statements: the audit log (who changed what, from which
        // computer, and every login), the answers of data collections and the mail
        // campaigns' queue, which the server's mail passes keep, and the counters of the
        // tables' keys.
        stateRule(rules, ReadRule::Administrators,
                  {"OV_DATAUPDATE_LOG", "OV_DATACOLLECT", "OV_DATACOLLECT_ITM", "OV_MAILCAMP", "OV_MAILCAMP_MASS",
                   "SQLITE_SEQUENCE"});
        // The mail service's accounts, mailboxes' state, outgoing queue and blocked senders,
        // and the documents' content, which the document actions serve after checking rights.
        stateRule(rules, ReadRule::Actions,
                  {"OV_MAIL_POP3", "OV_MAIL_POP3_MBOX", "OV_MAIL_BUFFER", "OV_MAILADDRESS_BLOCK", "OV_DOC_CONTENT"});
        return rules;
    }();
    return rules;
}

}  // namespace

const std::vector<ClientWrittenTable>& ClientWrittenPlatformTables()
{
    static const std::vector<ClientWrittenTable> tables = allowList();
    return tables;
}

const QStringList& InstallationTablesWithoutPrefix()
{
    static const QStringList tables = {
        QStringLiteral("ORVO_OPER_TREE"),   QStringLiteral("WAV"),        QStringLiteral("AUTOATT_REC"),
        QStringLiteral("AUTOATT_REC_STEP"), QStringLiteral("E_TRY_YPER"), QStringLiteral("E_TRY_EMBR_STATUS"),
    };
    return tables;
}

bool IsPlatformTable(const QString& table)
{
    const QString name = table.trimmed();
    return name.startsWith(QLatin1String("OV_"), Qt::CaseInsensitive)
           || name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)
           || InstallationTablesWithoutPrefix().contains(name, Qt::CaseInsensitive);
}

ReadRule TableReadRule(const QString& table)
{
    // A platform table another application's installation makes (the ERP's own lists) is
    // read as its clients read it.
    return readRules().value(canonical(table), ReadRule::Everyone);
}

bool DescribesOtherTables(const QString& table)
{
    static const QSet<QString> tables = {"DBSTAT", "SQLITE_DBPAGE", "SQLITE_STMT", "SQLITE_TEMP_MASTER",
                                         "SQLITE_TEMP_SCHEMA"};
    return tables.contains(canonical(table));
}

bool MayReadColumn(const QString& table, const QString& column, bool isAdmin, bool isDeveloper)
{
    if (isAdmin)
        return true;
    const QString name = canonical(table);
    const QString field = canonical(column);
    if (name == u"OV_USER")
        return field != u"LASTLOGIN" && field != u"LASTLOGOUT";
    if ((name == u"OV_ACTIVITY" && field == u"ASCRIPT")
        || (name == u"OV_METRIC" && (field == u"ORVOSCRIPT" || field == u"SRC_QRY")))
        return isDeveloper;
    return true;
}

bool MayReadWhole(const QString& table, bool isAdmin, bool isDeveloper)
{
    switch (TableReadRule(table)) {
    case ReadRule::Everyone: return true;
    case ReadRule::Developers: return isAdmin || isDeveloper;
    case ReadRule::OwnRows:
    case ReadRule::Administrators:
    case ReadRule::Actions: return isAdmin;
    }
    return isAdmin;
}

bool MayClientWrite(const QString& table)
{
    if (table.trimmed().isEmpty() || IsAuditTable(table))
        return false;
    return !IsPlatformTable(table) || allowedPlatformNames().contains(canonical(table));
}

bool MayDeveloperWrite(const QString& table)
{
    const QString name = canonical(table);
    return name == u"OV_MAILPROT" || name == u"OV_MAILPROT_ATT";
}

bool IsCodeRightsOrConfigurationTable(const QString& table)
{
    return codeRightsAndConfiguration().contains(canonical(table));
}

bool IsAuditTable(const QString& table)
{
    return table.trimmed().compare(QStringLiteral("OV_DATAUPDATE_LOG"), Qt::CaseInsensitive) == 0;
}

}  // namespace zentra
