#pragma once
// TRdb: the data dictionary of one installed application's database, held in memory:
// its tables (TSTable), their fields (TSField), indexes (TSIndex) and the relations
// between tables (TSRelat). Every list is 0-based and an entry is known at run time by
// its position (rid, rtid, rfid, rpid, rxid); each table's fields, indexes and relations
// occupy one contiguous range of the dictionary's lists.
//
// This header holds the dictionary side only. A TSTable is also a live handle on its
// table's rows through a dataset of the session (TableData / ClientQuery below); the
// row operations live with the dialect-aware table and query.

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zentra {

class TRdb;
class TSIndex;
class TSField;
class TZTable;
class TZQuery;
class TZThread;

// Field type codes of the data-access framework.
namespace ftype {
inline constexpr int String = 1;
inline constexpr int SmallInt = 2;
inline constexpr int Integer = 3;
inline constexpr int Float = 6;
inline constexpr int Date = 9;
inline constexpr int DateTime = 11;
inline constexpr int AutoInc = 14;
inline constexpr int Blob = 15;
inline constexpr int Memo = 16;
inline constexpr int WideString = 24;

// The types whose values are numbers: keys of these types are counted, not sought.
inline bool IsNumericKey(int code)
{
    return code == SmallInt || code == Integer || code == Float || code == AutoInc;
}
inline bool IsText(int code)
{
    return code == String || code == WideString;
}
}  // namespace ftype

class TSField {
public:
    TRdb* schema = nullptr;
    qint32 rid = 0;
    QString caption;
    qint32 width = 0;
    qint32 dtype = 0;
    QString name;
    QString tname;
    QString rtname;
    qint32 rfid = -1;
    qint32 rtid = 0;
    bool isid = false;
    bool isreq = false;
    qint32 vfieldline = 0;
    bool pub = false;
    qint32 dataitem = 0;
};

class TSIndex {
public:
    static constexpr int MaxFields = 11;
    static constexpr int MaxNameLength = 30;

    QString name;
    QString old_name;
    QString fields;  // field names separated by ";"
    qint32 rtid = 0;
    qint32 fldcount = 0;
    std::array<qint32, MaxFields> rfid{};
    bool unique = false;
    bool ascend = false;
};

class TSRelat {
public:
    static constexpr int MaxCaptionLength = 30;

    qint32 id = 0;
    QString caption;
    qint32 rtid = 0;
    QString rpname;
    qint32 rpid = -1;
    qint32 rfid = 0;
    qint32 rxid = -1;
};

class TSTable {
public:
    // --- Dictionary attributes ---
    QString name;
    QString caption;
    QString ufname;
    qint32 fldcount = 0, fld0 = -1;
    qint32 indcount = 0, ind0 = -1;
    qint32 relcount = 0, rel0 = -1;
    qint32 downloaded = 0;
    bool pub = false;
    bool sysdict = false, zendict = false, locdict = false;
    bool syslist = false, zenlist = false, loclist = false;
    bool rodata = false;
    bool roschema = false;
    bool process = false;
    TSIndex* keyIndex = nullptr;
    TSField* keyField = nullptr;

    // --- Live attributes ---
    TRdb* schema = nullptr;
    // Exactly one of the two is set once the entry is bound to a session; neither is
    // owned by the entry.
    TZTable* TableData = nullptr;
    TZQuery* ClientQuery = nullptr;
    bool offline = false;
    bool open = false;
    bool hooksOn = false;
    // A dictionary entry carries itself; a working copy carries 0 or its creator's mark.
    quintptr Tag = 0;

    // --- Dictionary operations ---
    // The table's field at `i` (0 .. fldcount - 1), or none.
    TSField* FieldAt(int i) const;
    TSIndex* IndexAt(int i) const;
    TSRelat* RelationAt(int i) const;
    // The first of the table's fields named exactly `fieldName`; when there is none, the
    // user is shown "FIELD_IS_UNDEFINED" with the table and field names.
    TSField* FieldDef(const QString& fieldName) const;
    TSField* FindFieldDef(const QString& fieldName) const;
    // The table's index of that name ignoring letter case (the last when several match).
    TSIndex* FindIndex(const QString& indexName) const;
    // Every seek passes its index name through here.
    QString ResolveIndexName(const QString& indexName) const { return indexName; }
    // Sets sysdict, zendict and locdict from the table's name.
    void SetDictionaryFlags();
    // What a working copy takes from its dictionary entry: schema, name, caption,
    // ufname, downloaded, the three ranges, key index and key field, rodata, roschema
    // and process. The dataset, the list flags and the live state stay the copy's own.
    void CopyDictionaryAttributes(const TSTable& from);
};

// The codes of the table events: the writes of a schema table (2001 to 2005) and the
// events a save of a record set raises around its tables' rows (3011 to 3015).
namespace table_event {
inline constexpr int BeforeInsert = 2001;
inline constexpr int BeforeEdit = 2002;
inline constexpr int BeforeDelete = 2003;
inline constexpr int BeforePost = 2004;
inline constexpr int AfterPost = 2005;
// A script's event word only ("AFTEREDIT"): nothing raises it.
inline constexpr int AfterEdit = 3010;
// After the last row of one table of the set (the goods lines write their ledger rows).
inline constexpr int LastInGroup = 3011;
// The set's save starts, on its master table (a posting opens its context).
inline constexpr int StartUpdates = 3012;
// The set's save ends, on its master table (the entry's balance is checked, the posting
// closes its context).
inline constexpr int EndUpdates = 3013;
// Before the rows of one table of the set.
inline constexpr int BeforeTableRows = 3015;
}  // namespace table_event

// Who takes the table events of an installed application (the posting engine and the
// tables' event scripts, bound by the program body as the application is prepared):
// `application.State<TableEvents>()`. The events of sessions of an application without
// one go nowhere.
class TableEvents {
public:
    using Dispatcher = std::function<bool(int code, TSTable* table, TZThread* session)>;
    // From now on the events go to `dispatcher` (none: nowhere); returns the one before.
    Dispatcher Bind(Dispatcher dispatcher);
    // The dispatcher's answer; false when none is bound.
    bool Notify(int code, TSTable* table, TZThread* session) const;

private:
    mutable std::mutex m_lock;  // sessions of the application raise events at once
    Dispatcher m_dispatcher;
};

// Hands a table event (a code above, or another a writer raises) to the dispatcher of the
// session's installed application; false without a session, an application or a dispatcher.
bool NotifyTableEvent(TRdb* schema, int code, TSTable* table, TZThread* session);

class TRdb {
public:
    TRdb() = default;
    ~TRdb();
    TRdb(const TRdb&) = delete;
    TRdb& operator=(const TRdb&) = delete;

    quint8 accessMode = 0;
    qint32 fieldcount = 0;
    qint32 tablecount = 0;
    qint32 tableextcount = 0;
    qint32 indexcount = 0;
    qint32 relatcount = 0;
    std::vector<std::unique_ptr<TSField>> fields;
    std::vector<std::unique_ptr<TSTable>> tables;
    std::vector<std::unique_ptr<TSIndex>> indexes;
    std::vector<std::unique_ptr<TSRelat>> relations;

    void Init() { accessMode = 0; }

    // Entries by position; none outside the list or where no entry was made.
    TSField* Field(int rid) const;
    TSTable* Table(int rtid) const;
    TSIndex* Index(int rxid) const;
    TSRelat* Relation(int i) const;

    // First table whose name equals `tableName` ignoring letter case.
    TSTable* FindTable(const QString& tableName) const;
    // First table named exactly `tableName`, or -1.
    int TableIndexOf(const QString& tableName) const;
    // Position in the field list of the first field of `table` named exactly, or -1.
    int FieldIndexOf(const QString& fieldName, const TSTable* table) const;
    TSRelat* FindRelation(int id) const;

    // Sets every table's key index and key field: the first index of the table with
    // exactly one field, that field being a key field. Skipped when the program was
    // started with exactly three arguments, the third being "u" (a schema upgrade run).
    void ResolveKeys();
    void ResolveKeys(const QStringList& programArguments);

    // Empties the dictionary (the four lists and their counts).
    void Clear();

    // A load or a build refills the lists in place. Entries it replaces or cuts off are
    // kept until the dictionary goes, since callers may still hold them.
    template <typename T>
    void Place(std::vector<std::unique_ptr<T>>& list, int position, std::unique_ptr<T> entry)
    {
        if (static_cast<size_t>(position) >= list.size())
            list.resize(static_cast<size_t>(position) + 1);
        retire(std::move(list[static_cast<size_t>(position)]));
        list[static_cast<size_t>(position)] = std::move(entry);
    }
    template <typename T>
    void Resize(std::vector<std::unique_ptr<T>>& list, int length)
    {
        const size_t wanted = static_cast<size_t>(std::max(length, 0));
        for (size_t i = wanted; i < list.size(); ++i)
            retire(std::move(list[i]));
        list.resize(wanted);
    }

private:
    void retire(std::unique_ptr<TSField> entry)
    {
        if (entry)
            m_retiredFields.push_back(std::move(entry));
    }
    void retire(std::unique_ptr<TSTable> entry)
    {
        if (entry)
            m_retiredTables.push_back(std::move(entry));
    }
    void retire(std::unique_ptr<TSIndex> entry)
    {
        if (entry)
            m_retiredIndexes.push_back(std::move(entry));
    }
    void retire(std::unique_ptr<TSRelat> entry)
    {
        if (entry)
            m_retiredRelations.push_back(std::move(entry));
    }

    std::vector<std::unique_ptr<TSField>> m_retiredFields;
    std::vector<std::unique_ptr<TSTable>> m_retiredTables;
    std::vector<std::unique_ptr<TSIndex>> m_retiredIndexes;
    std::vector<std::unique_ptr<TSRelat>> m_retiredRelations;
};

// The name of an index that serves lookups on `field`: the first index of its table
// that has only this field, or two fields of which this is the first.
bool FindFieldIndexName(const TSField& field, const TRdb& schema, QString& indexName);

}  // namespace zentra
