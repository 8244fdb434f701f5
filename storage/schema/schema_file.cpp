/*
 * Saves a schema to a tagged resource file and loads it back. The writer puts out a version byte,
 * a kind word and the counts, then the tables, fields, indexes and relations, each entry as a
 * group from an opening tag to an end tag. The reader sizes the lists from the counts and fills
 * them through one running position shared by the four kinds, so counts must precede entries and
 * each kind must be complete before the next. After the last record the table ranges are checked
 * and the keys resolved.
 */
#include "storage/schema/schema_file.h"

#include "storage/resources/res_reader.h"
#include "storage/resources/res_stream.h"

#include "platform/base/exception.h"

namespace zentra {

namespace {

// Tags of the schema file.
enum Tag : quint16 {
    FieldCount = 1,
    TableCount = 2,
    IndexCount = 3,
    RelatCount = 4,
    TableExtCount = 5,
    AccessMode = 6,
    TableName = 100,
    TableSName = 103,
    TableCaption = 104,
    TableFldCount = 107,
    TableFld0 = 108,
    TableIndCount = 109,
    TableInd0 = 110,
    TableRelCount = 111,
    TableRel0 = 112,
    TableUfName = 113,
    TableDownloaded = 114,
    TablePub = 115,
    TableSysDict = 116,
    TableZenDict = 117,
    TableLocDict = 118,
    TableSysList = 119,
    TableZenList = 120,
    TableLocList = 121,
    TableRoData = 122,
    TableRoSchema = 123,
    TableProcess = 124,
    TableEnd = 199,
    FieldRid = 201,
    FieldCaption = 202,
    FieldWidth = 204,
    FieldDType = 205,
    FieldName = 207,
    FieldRfid = 210,
    FieldRtid = 211,
    FieldIsId = 212,
    FieldIsReq = 215,
    FieldVFieldLine = 216,
    FieldPub = 217,
    FieldTName = 218,
    FieldRtName = 219,
    FieldDataItem = 220,
    FieldEnd = 299,
    IndexName = 302,
    IndexFields = 303,
    IndexRtid = 305,
    IndexFldCount = 306,
    IndexRfid = 307,
    IndexAscend = 308,
    IndexUnique = 309,
    IndexOldName = 310,
    IndexEnd = 399,
    RelatId = 400,
    RelatCaption = 401,
    RelatRtid = 403,
    RelatRpid = 405,
    RelatRfid = 407,
    RelatRxid = 409,
    RelatRpName = 410,
    RelatEnd = 499,
};

// The entry at `i`, or an empty one where the list has none, so that every kind is
// written with exactly its count of groups and the reader's positions line up.
template <typename T>
const T& entryOrEmpty(const std::vector<std::unique_ptr<T>>& list, int i)
{
    // One shared constant per entry type, so the returned reference stays valid after the call.
    // Its default members are what gets written for a gap.
    static const T empty{};
    if (i < 0 || static_cast<size_t>(i) >= list.size() || !list[static_cast<size_t>(i)])
        return empty;
    return *list[static_cast<size_t>(i)];
}

// TableName must come first, because the reader creates the entry on it, and TableEnd last. The
// order of the records between them does not matter to the reader.
void writeTable(TRes& res, const TSTable& t)
{
    res.WriteString(TableName, t.name);
    // The same name is written twice; on loading, the second record overwrites the first with an
    // equal value.
    res.WriteString(TableSName, t.name);
    res.WriteString(TableCaption, t.caption);
    res.WriteInt(TableFldCount, t.fldcount);
    res.WriteInt(TableFld0, t.fld0);
    res.WriteInt(TableIndCount, t.indcount);
    res.WriteInt(TableInd0, t.ind0);
    res.WriteInt(TableRelCount, t.relcount);
    res.WriteInt(TableRel0, t.rel0);
    res.WriteString(TableUfName, t.ufname);
    res.WriteInt(TableDownloaded, t.downloaded);
    res.WriteByte(TablePub, t.pub);
    res.WriteByte(TableSysDict, t.sysdict);
    res.WriteByte(TableZenDict, t.zendict);
    res.WriteByte(TableLocDict, t.locdict);
    res.WriteByte(TableSysList, t.syslist);
    res.WriteByte(TableZenList, t.zenlist);
    res.WriteByte(TableLocList, t.loclist);
    res.WriteByte(TableRoData, t.rodata);
    res.WriteByte(TableRoSchema, t.roschema);
    res.WriteByte(TableProcess, t.process);
    res.WriteInt(TableEnd, 1);
}

// FieldRid opens the group, so it has to stay the first record.
void writeField(TRes& res, const TSField& f)
{
    res.WriteInt(FieldRid, f.rid);
    res.WriteString(FieldCaption, f.caption);
    res.WriteInt(FieldWidth, f.width);
    res.WriteInt(FieldDType, f.dtype);
    res.WriteString(FieldName, f.name);
    res.WriteInt(FieldRfid, f.rfid);
    res.WriteInt(FieldRtid, f.rtid);
    // These two flags are written as integers and FieldPub as a byte. The reader uses intFlag and
    // flag to match, and both sides have to change together.
    res.WriteInt(FieldIsId, f.isid ? 1 : 0);
    res.WriteInt(FieldIsReq, f.isreq ? 1 : 0);
    res.WriteInt(FieldVFieldLine, f.vfieldline);
    res.WriteByte(FieldPub, f.pub);
    res.WriteString(FieldTName, f.tname);
    res.WriteString(FieldRtName, f.rtname);
    res.WriteInt(FieldDataItem, f.dataitem);
    res.WriteInt(FieldEnd, 1);
}

// IndexName opens the group. The name is cut to the length the reader also keeps.
void writeIndex(TRes& res, const TSIndex& x)
{
    res.WriteString(IndexName, x.name.left(TSIndex::MaxNameLength));
    res.WriteString(IndexFields, x.fields);
    res.WriteInt(IndexRtid, x.rtid);
    res.WriteInt(IndexFldCount, x.fldcount);
    // One record per field, in index order; the reader tells them apart by order alone. The cap
    // keeps the loop inside the array and within the number the reader accepts.
    for (int i = 0; i < std::min<int>(x.fldcount, TSIndex::MaxFields); ++i)
        res.WriteInt(IndexRfid, x.rfid[static_cast<size_t>(i)]);
    res.WriteInt(IndexAscend, x.ascend ? 1 : 0);
    res.WriteInt(IndexUnique, x.unique ? 1 : 0);
    res.WriteString(IndexOldName, x.old_name);
    res.WriteInt(IndexEnd, 1);
}

// RelatId opens the group, and the caption is cut to the same length as on reading.
void writeRelation(TRes& res, const TSRelat& r)
{
    res.WriteInt(RelatId, r.id);
    res.WriteString(RelatCaption, r.caption.left(TSRelat::MaxCaptionLength));
    res.WriteInt(RelatRtid, r.rtid);
    res.WriteInt(RelatRpid, r.rpid);
    res.WriteInt(RelatRfid, r.rfid);
    res.WriteInt(RelatRxid, r.rxid);
    res.WriteString(RelatRpName, r.rpname);
    res.WriteInt(RelatEnd, 1);
}

// The entry at the running position of its kind; a record of an entry that was never
// opened is a malformed file.
template <typename T>
T& current(const std::vector<std::unique_ptr<T>>& list, int position)
{
    // Position -1 means no group has been opened since the last kind was finished, so the record
    // belongs to nothing.
    if (position < 0 || static_cast<size_t>(position) >= list.size() || !list[static_cast<size_t>(position)])
        throw EReadError(QStringLiteral("Schema file: record outside an entry"));
    return *list[static_cast<size_t>(position)];
}

template <typename T>
void checkSlot(const std::vector<std::unique_ptr<T>>& list, int position)
{
    if (position < 0 || static_cast<size_t>(position) >= list.size())
        throw EReadError(QStringLiteral("List index out of bounds (%1)").arg(position));
}

class SchemaReader {
public:
    // In res(res) and bind(bind) the outer name is the member and the inner one the parameter. All
    // three members are references, so the arguments must outlive the reader.
    SchemaReader(TRdb& schema, TRes& res, const SchemaTableBinder& bind) : s(schema), res(res), bind(bind) {}

    // Sends a record to the handler of its hundred: tag 207 goes to field, 305 to index. True
    // means the handler has read the value; false means the tag is unknown here and its value has
    // not been read.
    bool record(quint16 tag, qint32 size)
    {
        if (tag < 100)
            return header(tag);
        if (tag < 200)
            return table(tag, size);
        if (tag < 300)
            return field(tag, size);
        if (tag < 400)
            return index(tag, size);
        if (tag < 500)
            return relation(tag, size);
        return false;
    }

private:
    bool flag() { return res.ReadByte() != 0; }
    bool intFlag() { return res.ReadInt() != 0; }

    // Closes a group: the next kind starts at 0 once this kind's count is reached.
    void endGroup(qint32 count)
    {
        // The end tag carries a value that must be read, although it is not used, to bring the
        // stream to the next record.
        res.ReadInt();
        // With a count of 3 the groups sit at 0, 1 and 2. At the end of the third, 2 + 1 equals 3
        // and p returns to -1, so the next opening tag's ++p starts at 0. A kind with no groups
        // leaves p at -1 already.
        if (p + 1 == count)
            p = -1;
    }

    // A count no file of this size can hold is refused before a list is sized by it.
    qint32 count()
    {
        const qint32 value = res.ReadInt();
        // The size serves as a rough upper limit, as each entry takes more than one byte in the
        // file.
        if (value < 0 || value > res.Size())
            throw EReadError(QStringLiteral("Schema file: count out of range (%1)").arg(value));
        return value;
    }

    // Sizes the lists that checkSlot later tests against, so an entry that comes before its count
    // is refused.
    bool header(quint16 tag)
    {
        switch (tag) {
        case FieldCount:
            s.fieldcount = count();
            s.Resize(s.fields, s.fieldcount);
            return true;
        // Sets only the number of groups to expect; the table list itself is sized by
        // TableExtCount below.
        case TableCount: s.tablecount = count(); return true;
        case IndexCount:
            s.indexcount = count();
            s.Resize(s.indexes, s.indexcount);
            return true;
        case RelatCount:
            s.relatcount = count();
            s.Resize(s.relations, s.relatcount);
            return true;
        case TableExtCount:
            s.tableextcount = count();
            s.Resize(s.tables, s.tableextcount);
            return true;
        default: return false;  // tag 6, the access mode, is not read back
        }
    }

    bool table(quint16 tag, qint32 size)
    {
        if (tag == TableName) {
            // The slot is checked before the entry is made, and p moves on even if the check
            // throws, which ends the read anyway.
            checkSlot(s.tables, ++p);
            auto entry = std::make_unique<TSTable>();
            entry->schema = &s;
            entry->Tag = reinterpret_cast<quintptr>(entry.get());
            entry->name = res.ReadString(size);
            // Taken before the move, the reference stays good because only the ownership of the
            // entry passes to the list.
            TSTable& t = *entry;
            s.Place(s.tables, p, std::move(entry));
            // At this moment the entry has its schema, Tag and name but none of its other values,
            // so the binder must not rely on counts, flags or captions. An empty binder is
            // skipped.
            if (bind)
                bind(t);
            return true;
        }
        if (tag == TableEnd) {
            endGroup(s.tablecount);
            return true;
        }
        // Runs before the tag is looked at, so even an unknown table tag throws when no table is
        // open.
        TSTable& t = current(s.tables, p);
        switch (tag) {
        case TableSName: t.name = res.ReadString(size); return true;
        case TableCaption: t.caption = res.ReadString(size); return true;
        case TableFldCount: t.fldcount = res.ReadInt(); return true;
        case TableFld0: t.fld0 = res.ReadInt(); return true;
        case TableIndCount: t.indcount = res.ReadInt(); return true;
        case TableInd0: t.ind0 = res.ReadInt(); return true;
        case TableRelCount: t.relcount = res.ReadInt(); return true;
        case TableRel0: t.rel0 = res.ReadInt(); return true;
        case TableUfName: t.ufname = res.ReadString(size); return true;
        case TableDownloaded: t.downloaded = res.ReadInt(); return true;
        case TablePub: t.pub = flag(); return true;
        case TableSysDict: t.sysdict = flag(); return true;
        case TableZenDict: t.zendict = flag(); return true;
        case TableLocDict: t.locdict = flag(); return true;
        case TableSysList: t.syslist = flag(); return true;
        case TableZenList: t.zenlist = flag(); return true;
        case TableLocList: t.loclist = flag(); return true;
        case TableRoData: t.rodata = flag(); return true;
        case TableRoSchema: t.roschema = flag(); return true;
        case TableProcess: t.process = flag(); return true;
        default: return false;
        }
    }

    bool field(quint16 tag, qint32 size)
    {
        if (tag == FieldRid) {
            checkSlot(s.fields, ++p);
            auto entry = std::make_unique<TSField>();
            entry->schema = &s;
            // The rid is taken from the file, while the entry's place in the list comes from the
            // order of the groups.
            entry->rid = res.ReadInt();
            s.Place(s.fields, p, std::move(entry));
            return true;
        }
        if (tag == FieldEnd) {
            endGroup(s.fieldcount);
            return true;
        }
        TSField& f = current(s.fields, p);
        switch (tag) {
        case FieldCaption: f.caption = res.ReadString(size); return true;
        case FieldWidth: f.width = res.ReadInt(); return true;
        case FieldDType: f.dtype = res.ReadInt(); return true;
        case FieldName: f.name = res.ReadString(size); return true;
        case FieldRfid: f.rfid = res.ReadInt(); return true;
        case FieldRtid: f.rtid = res.ReadInt(); return true;
        case FieldIsId: f.isid = intFlag(); return true;
        case FieldIsReq: f.isreq = intFlag(); return true;
        case FieldVFieldLine: f.vfieldline = res.ReadInt(); return true;
        case FieldPub: f.pub = flag(); return true;
        case FieldTName: f.tname = res.ReadString(size); return true;
        case FieldRtName: f.rtname = res.ReadString(size); return true;
        case FieldDataItem: f.dataitem = res.ReadInt(); return true;
        default: return false;
        }
    }

    bool index(quint16 tag, qint32 size)
    {
        if (tag == IndexName) {
            checkSlot(s.indexes, ++p);
            auto entry = std::make_unique<TSIndex>();
            entry->name = res.ReadString(size).left(TSIndex::MaxNameLength);
            s.Place(s.indexes, p, std::move(entry));
            return true;
        }
        if (tag == IndexEnd) {
            endGroup(s.indexcount);
            // Each index fills its rfid array from the start, so the counter must go back to 0
            // between indexes.
            indexField = 0;
            return true;
        }
        TSIndex& x = current(s.indexes, p);
        switch (tag) {
        case IndexFields: x.fields = res.ReadString(size); return true;
        case IndexRtid: x.rtid = res.ReadInt(); return true;
        case IndexFldCount: x.fldcount = res.ReadInt(); return true;
        case IndexRfid:
            // The bound is the array size, not the index's fldcount, which is a separate record
            // and need not agree. The test comes before the value is read or stored.
            if (indexField >= TSIndex::MaxFields)
                throw Exception(QStringLiteral("Range check error"));
            x.rfid[static_cast<size_t>(indexField++)] = res.ReadInt();
            return true;
        case IndexAscend: x.ascend = intFlag(); return true;
        case IndexUnique: x.unique = intFlag(); return true;
        case IndexOldName: x.old_name = res.ReadString(size); return true;
        default: return false;
        }
    }

    // Follows the same pattern as the other kinds. Positions such as rpid and rxid are stored
    // already resolved, so loading needs no lookup by name for them.
    bool relation(quint16 tag, qint32 size)
    {
        if (tag == RelatId) {
            checkSlot(s.relations, ++p);
            auto entry = std::make_unique<TSRelat>();
            entry->id = res.ReadInt();
            s.Place(s.relations, p, std::move(entry));
            return true;
        }
        if (tag == RelatEnd) {
            endGroup(s.relatcount);
            return true;
        }
        TSRelat& r = current(s.relations, p);
        switch (tag) {
        case RelatCaption: r.caption = res.ReadString(size).left(TSRelat::MaxCaptionLength); return true;
        case RelatRtid: r.rtid = res.ReadInt(); return true;
        case RelatRpid: r.rpid = res.ReadInt(); return true;
        case RelatRfid: r.rfid = res.ReadInt(); return true;
        case RelatRxid: r.rxid = res.ReadInt(); return true;
        case RelatRpName: r.rpname = res.ReadString(size); return true;
        default: return false;
        }
    }

    TRdb& s;
    TRes& res;
    // Refers to the caller's binder instead of copying it, which is enough because ReadSchema uses
    // the reader only during its own call.
    const SchemaTableBinder& bind;
    // Position of the open entry, or -1 before the first group of a kind. It stays on an entry
    // after its end tag until the next group opens.
    int p = -1;
    // Number of IndexRfid records read so far for the open index.
    int indexField = 0;
};

// Every table's ranges must lie inside their lists, so a damaged file cannot send the
// lookups of the dictionary far past its entries.
void checkRanges(const TRdb& schema)
{
    auto inside = [](qint32 start, qint32 count, size_t length) {
        // An empty range passes whatever its start, since a table without entries of a kind has -1
        // there. With start 10 and count 5, a list of 15 passes and one of 14 fails. The sum is
        // taken in 64 bits so that a huge start cannot overflow and look small.
        return count == 0 || (count > 0 && start >= 0 && qint64(start) + count <= qint64(length));
    };
    for (int i = 0; i < schema.tablecount; ++i) {
        const TSTable* table = schema.Table(i);
        if (!table)
            continue;
        if (!inside(table->fld0, table->fldcount, schema.fields.size())
            || !inside(table->ind0, table->indcount, schema.indexes.size())
            || !inside(table->rel0, table->relcount, schema.relations.size()))
            throw EReadError(
                QStringLiteral("Schema file: the entries of table %1 lie outside the lists").arg(table->name));
    }
}

}  // namespace

// The counts go first because the reader sizes its lists from them. The order of the four loops
// may change only as long as each kind stays in one piece.
void WriteSchema(const TRdb& schema, TRes& res)
{
    res.WriteVersionByte(kSchemaFileVersion);
    res.WriteKindWord(kSchemaFileKind);
    res.WriteInt(FieldCount, schema.fieldcount);
    res.WriteInt(TableCount, schema.tablecount);
    res.WriteInt(IndexCount, schema.indexcount);
    res.WriteInt(RelatCount, schema.relatcount);
    res.WriteInt(TableExtCount, schema.tableextcount);
    // Written for the file's sake only: the reader does not take it back, so a loaded schema keeps
    // the access mode it had.
    res.WriteInt(AccessMode, schema.accessMode);
    for (int i = 0; i < schema.tablecount; ++i)
        writeTable(res, entryOrEmpty(schema.tables, i));
    for (int i = 0; i < schema.fieldcount; ++i)
        writeField(res, entryOrEmpty(schema.fields, i));
    for (int i = 0; i < schema.indexcount; ++i)
        writeIndex(res, entryOrEmpty(schema.indexes, i));
    for (int i = 0; i < schema.relatcount; ++i)
        writeRelation(res, entryOrEmpty(schema.relations, i));
    res.WriteEndTag();
}

void ReadSchema(TRdb& schema, TRes& res, const SchemaTableBinder& bindTable)
{
    res.Version = res.ReadVersionByte();
    // The word still has to be read, or the first tag would be taken from the wrong place.
    res.ReadKindWord();  // not tested
    SchemaReader reader(schema, res, bindTable);
    ReadResObject(res, {[&](quint16 tag, qint32 size) { return reader.record(tag, size); }, {}});
    // Must follow the whole read, since a table's ranges come before the fields, indexes and
    // relations they point to. It also comes before ResolveKeys, so a bad range throws before the
    // keys are worked out.
    checkRanges(schema);
    schema.ResolveKeys();
}

void SaveSchemaFile(const TRdb& schema, const QString& path)
{
    std::unique_ptr<TRes> res = TRes::CreateFile(path);
    WriteSchema(schema, *res);
    res->Close();
}

// Entries go straight into `schema`. If reading throws, those placed so far stay there, so the
// caller must not use it as a complete schema.
void LoadSchemaFile(TRdb& schema, const QString& path, const SchemaTableBinder& bindTable)
{
    std::unique_ptr<TRes> res = TRes::OpenFile(path);
    ReadSchema(schema, *res, bindTable);
    res->Close();
}

}  // namespace zentra
