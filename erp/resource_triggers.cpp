/*
 * Finds or creates the resource that stands for a saved record and, for a user, the group around
 * it. ResourceOfRecord matches the record's table against kKinds, hands its title to StoreResource
 * and passes the returned key on to userGroup. Both helpers look for a row by RTYPE and RECID
 * before they insert, so a second save finds the first one's rows. A new key comes from
 * LastInsertedKey, which must directly follow its INSERT on the same session.
 */
#include "erp/resource_triggers.h"

#include "erp/ov_trigger_record.h"
#include "erp/posting_tables.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"

namespace zentra::erp {

namespace {

// One kind of owner: `table` is compared with the saved record's table and stored as RTYPE, `kind`
// goes to RNAME, and `titleField` is the owner's field that supplies the title.
struct ResourceOwner {
    const char* table;
    const char* kind;
    const char* titleField;
    bool retitle;  // activities and positions keep the title their resource was given
};

// A table that is not listed here gets no resource from ResourceOfRecord; other callers can still
// pass their own owner to StoreResource.
constexpr ResourceOwner kKinds[] = {
    {"OV_ACTIVITY", "Activity", "ATITLE", false},       {"OV_USER", "Associate", "UNAME", true},
    {"OV_JOB_TYPE", "Job Type", "OV_JOB_TYPE_D", true}, {"OV_GOOD", "Good", "TITLE", true},
    {"OV_POS", "Department", "POS_D", false},
};

// The group belongs to the user's record key, while its item points at the user's resource key. A
// group that exists only takes the new name; its items and their percentages stay as they are.
void userGroup(const QString& user, const QString& name, const QString& resource, TZThread& session)
{
    const QString group = QueryValue(
        &session,
        QStringLiteral("SELECT OV_RESOURCE_GROUP FROM OV_RESOURCE_GROUP WHERE (RTYPE = 'OV_USER') AND (RECID = :K)"),
        {user});
    if (!IsNoKey(group)) {
        ExecuteStatement(&session,
                         QStringLiteral("UPDATE OV_RESOURCE_GROUP SET GTITLE = :T WHERE (OV_RESOURCE_GROUP = :G)"),
                         {name, group});
        return;
    }
    ExecuteStatement(&session,
                     QStringLiteral("INSERT INTO OV_RESOURCE_GROUP (RECID, GTITLE, RTYPE) VALUES (:K, :T, 'OV_USER')"),
                     {user, name});
    // The group's key is taken before the item is inserted, since that INSERT may replace the last
    // key.
    const QString made = LastInsertedKey(&session);
    // PERCENT is a reserved word in Transact-SQL, hence the brackets.
    ExecuteStatement(
        &session,
        QStringLiteral("INSERT INTO OV_RESOURCE_GROUP_ITM (OV_RESOURCE_GROUP, OV_RESOURCE, [PERCENT]) VALUES "
                       "(:G, :R, 100)"),
        {made, resource});
}

}  // namespace

QString StoreResource(const QString& ownerTable, const QString& ownerKey, const QString& kind, const QString& title,
                      bool retitle, TZThread& session)
{
    const QString found =
        QueryValue(&session, QStringLiteral("SELECT OV_RESOURCE FROM OV_RESOURCE WHERE (RTYPE = :T) AND (RECID = :K)"),
                   {ownerTable, ownerKey});
    // An existing resource is not rebuilt: at most its title changes, and its key is returned
    // either way.
    if (!IsNoKey(found)) {
        if (retitle)
            ExecuteStatement(&session, QStringLiteral("UPDATE OV_RESOURCE SET RTITLE = :T WHERE (OV_RESOURCE = :R)"),
                             {title, found});
        return found;
    }
    // An older dictionary's resources have no kind in words.
    if (SchemaHasColumn(session, QStringLiteral("OV_RESOURCE"), QStringLiteral("RNAME")))
        ExecuteStatement(
            &session, QStringLiteral("INSERT INTO OV_RESOURCE (RECID, RTITLE, RTYPE, RNAME) VALUES (:K, :T, :Y, :N)"),
            {ownerKey, title, ownerTable, kind});
    else
        ExecuteStatement(&session, QStringLiteral("INSERT INTO OV_RESOURCE (RECID, RTITLE, RTYPE) VALUES (:K, :T, :Y)"),
                         {ownerKey, title, ownerTable});
    // Whichever INSERT ran above was the last statement, so this is the new resource's key.
    return LastInsertedKey(&session);
}

void ResourceOfRecord(TSTable& table, TZThread& session)
{
    const QString key = TriggerKey(table);
    // Without a key the resource could not be found again, and a dictionary without RECID has
    // nowhere to keep the owner.
    if (IsNoKey(key) || !SchemaHasColumn(session, QStringLiteral("OV_RESOURCE"), QStringLiteral("RECID")))
        return;
    for (const ResourceOwner& k : kKinds) {
        if (table.name != QLatin1String(k.table))
            continue;
        const QString title = FieldText(table, QLatin1String(k.titleField));
        const QString resource = StoreResource(table.name, key, QLatin1String(k.kind), title, k.retitle, session);
        // The group is tried only when the dictionary has both GTITLE and PERCENT, the columns
        // userGroup writes; the user's resource itself does not depend on them.
        if (table.name == u"OV_USER"
            && SchemaHasColumn(session, QStringLiteral("OV_RESOURCE_GROUP"), QStringLiteral("GTITLE"))
            && SchemaHasColumn(session, QStringLiteral("OV_RESOURCE_GROUP_ITM"), QStringLiteral("PERCENT")))
            userGroup(key, title, resource, session);
        return;
    }
}

}  // namespace zentra::erp
