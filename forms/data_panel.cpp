// The data group's model, record 11001, opening (sources, tables, bindings, the SELECT of
// an editing group) and closing. Links are in data_link.cpp, navigation and display in
// data_navigation.cpp.

#include "forms/data_panel.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "forms/data_group_host.h"
#include "forms/edit_field.h"
#include "forms/record_tags.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"
#include "storage/schema/schema_table_rows.h"
#include "storage/sql/emb_sql.h"
#include "storage/sql/sql_text.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/table_builtins.h"
#include "storage/tables/table_builtins_datasets.h"
#include "storage/tables/ztable.h"

#include <algorithm>

namespace zentra {

namespace {

// Leaves out ptBrowseEdit on purpose of its use here: that task keeps its own value and source
// kind in OpenData, while these three take the source from the open arguments.
bool isEditing(TTask task)
{
    return task == TTask::ptEdit || task == TTask::ptAppend || task == TTask::ptDelete;
}

// Table names of the form file that the runtime reads under another name.
QString storedTableName(const QString& name)
{
    // Drops just the underscore for these five names, so "_CODE" is read as "CODE". The list has
    // to be tested before the general underscore rule below, which would turn it into "e_CODE".
    for (const char* reserved : {"_CODE", "_QUERY", "_PARAM", "_PARAMV", "_MREC"})
        if (name == QLatin1String(reserved))
            return name.mid(1);
    // Any other leading underscore is kept behind an "e": "_ITEMS" becomes "e_ITEMS". Names
    // without the underscore pass through unchanged.
    if (name.startsWith(u'_'))
        return QStringLiteral("e") + name;
    return name;
}

}  // namespace

const TClassInfo* TDataPanel::StaticClassInfo()
{
    // The function-local static registers the class once, on the first call, and later calls
    // return the same pointer. The builder lambda is empty, so no properties are added here.
    static const TClassInfo* info =
        DefineClass<TDataPanel, TCustomControl>("TDataPanel", [](PropBuilder<TDataPanel>&) {});
    return info;
}

// The index decides who owns the data. 0 is the form's first group, -1 marks a group nested in
// another one (see LoadFromRes), and both open tables of their own. An index above 0 shows the
// first group's data and must not close it.
TDataPanel::TDataPanel(TComponent* owner, TDataGroupHost& host, int groupIndex)
    : TCustomControl(owner), m_host(host), m_groupIndex(groupIndex)
{
    SetVisible(false);
}

TDataPanel::~TDataPanel()
{
    // Runs while the object is still a complete TDataPanel and its tables still exist; the tables
    // are closed only afterwards.
    Destroying();
    closeOwnTables();
}

void TDataPanel::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    if (operation != opRemove || !component)
        return;
    // Both kinds of plain pointer to another group are dropped here. A child left in the list
    // after its deletion would be called by the next CloseData, OpenData or SaveToRes.
    std::erase(m_children, component);
    if (component == m_linkedGroup)
        m_linkedGroup = nullptr;
}

// Returns null when there is no session or the session has no application, so callers test the
// result before using it. The pointer is borrowed from the application.
TRdb* TDataPanel::Schema() const
{
    TZThread* session = m_host.Session();
    return session && session->Application ? session->Application->Schema.get() : nullptr;
}

void TDataPanel::fail(const QString& what) const
{
    throw EFormData(m_host.ResourceName() + QStringLiteral(": ") + what);
}

void TDataPanel::AddChild(TDataPanel* group)
{
    // The list does not own the child. FreeNotification asks for the opRemove call in which
    // Notification takes the pointer out again.
    m_children.push_back(group);
    FreeNotification(group);
}

void TDataPanel::RemoveChild(TDataPanel* group)
{
    if (auto it = std::find(m_children.begin(), m_children.end(), group); it != m_children.end())
        m_children.erase(it);
}

// --- Tables ---

TSTable* TDataPanel::TableAt(int i) const
{
    // The sign is tested before the cast to size_t, so the -1 that means "no entry" (TableIndexOf,
    // an unbound field's TableEntry) gives null instead of a huge index.
    return i >= 0 && size_t(i) < m_tables.size() ? m_tables[size_t(i)] : nullptr;
}

TSField* TDataPanel::EntryField(int i) const
{
    // Runs parallel to m_tables: the same index names the table and the field that leads to it.
    // The entry of a query or a local file has null here even though the table exists.
    return i >= 0 && size_t(i) < m_entryFields.size() ? m_entryFields[size_t(i)] : nullptr;
}

TSTable* TDataPanel::FindTable(const QString& name) const
{
    const int i = TableIndexOf(name);
    return i < 0 ? nullptr : m_tables[size_t(i)];
}

int TDataPanel::TableIndexOf(const QString& name) const
{
    // Compares names exactly, case included, and returns the first match. Two relations can lead
    // to the same table, and then only the earlier entry is found by name.
    for (size_t i = 0; i < m_tables.size(); ++i)
        if (m_tables[i] && m_tables[i]->name == name)
            return int(i);
    return -1;
}

TZTable* TDataPanel::MainTable() const
{
    TSTable* main = TableAt(0);
    return main ? main->TableData : nullptr;
}

TZFlatTable* TDataPanel::OfflineRows() const
{
    // The offline copy counts only while the table is marked Offline; a copy that remains after
    // that is ignored.
    TZTable* table = MainTable();
    return table && table->Offline ? table->OfflineCopy.get() : nullptr;
}

db::Dataset* TDataPanel::MainRows() const
{
    // The order matters. A query or local file set by opening wins, then the offline copy of an
    // edited table, then the entry's client query, and the live table comes last. Editing must see
    // the offline copy before the table beneath it, or it would show rows without the pending
    // changes.
    if (m_queryRows)
        return m_queryRows;
    if (TZFlatTable* copy = OfflineRows())
        return copy;
    TSTable* main = TableAt(0);
    if (!main)
        return nullptr;
    if (main->ClientQuery)
        return main->ClientQuery;
    return main->TableData;
}

QString TDataPanel::GetFieldText(const QString& fieldName) const
{
    // A closed dataset, an unknown field and a null value all give an empty string, so a caller
    // cannot tell these cases apart from a field that holds empty text.
    db::Dataset* rows = MainRows();
    if (!rows || !rows->isActive())
        return {};
    db::Field* field = rows->findField(fieldName);
    return field && !field->isNull() ? field->asString() : QString();
}

void TDataPanel::addTableEntry(TSTable* table, TSField* entryField)
{
    // The two vectors must grow together, since TableAt and EntryField share one index. The
    // pointers are borrowed: m_ownedTables holds the objects behind them, so it may not be cleared
    // while these are still in use.
    m_tables.push_back(table);
    m_entryFields.push_back(entryField);
}

// --- Record 11001 ---

namespace {

// The group record's schema bound to the group. The relation of its link is stored as its
// id and found in the application's schema as it is read.
const RecordBinding<TDataPanel>& groupRecord()
{
    using G = TDataPanel;
    // One static binding serves both reading and writing, so a tag number or conversion changed
    // here changes both directions. Task and source kind are capped from above on reading, and the
    // two value texts are cut to 30 characters both ways.
    static const RecordBinding<TDataPanel> binding(
        record_schema::DataGroup(),
        {
            MemberTag(1, &G::LinkExpression),
            ValueTag<G>(
                2, [](const G& g) { return g.Table; },
                [](G& g, const QVariant& v) { g.Table = storedTableName(v.toString()); }),
            ValueTag<G>(
                3, [](const G& g) { return int(g.Task); },
                [](G& g, const QVariant& v) { g.Task = TTask(std::min(v.toInt(), int(TTask::ptGeneral))); }),
            ValueTag<G>(
                4, [](const G& g) { return int(g.SourceKind); },
                [](G& g, const QVariant& v) { g.SourceKind = TGroupSource(std::min(v.toInt(), 2)); }),
            ValueTag<G>(
                5, [](const G& g) { return g.LinkRelation ? g.LinkRelation->id : -1; },
                [](G& g, const QVariant& v) {
                    TRdb* schema = g.Schema();
                    // The id -1 stands for "no relation" and is also what the getter writes for
                    // null. A record read while the schema is unavailable therefore loses its
                    // relation, and saving it again stores -1.
                    g.LinkRelation = v.toInt() == -1 || !schema ? nullptr : schema->FindRelation(v.toInt());
                }),
            ValueTag<G>(
                6, [](const G& g) { return g.DefaultValues.left(30); },
                [](G& g, const QVariant& v) { g.DefaultValues = v.toString().left(30); }),
            ValueTag<G>(
                7, [](const G& g) { return g.TableValues.left(30); },
                [](G& g, const QVariant& v) { g.TableValues = v.toString().left(30); }),
            MemberTag(8, &G::ChangePrompt),
            ValueTag<G>(
                9, [](const G& g) { return int(g.DisplayType); },
                [](G& g, const QVariant& v) { g.DisplayType = quint8(v.toInt()); }),
            MemberTag(10, &G::UniqueField),
            MemberTag(11, &G::UniqueTable),
            MemberTag(12, &G::LocalData),
        });
    return binding;
}

}  // namespace

void TDataPanel::LoadFromRes(TRes& res)
{
    // Read handles the group's own tags and calls back for each nested record. Returning false
    // declines a kind that is not a data group; for a group, the child reads its own record from
    // the same stream, so nesting of any depth is handled by recursion.
    groupRecord().Read(res, *this, [&](quint16 kind) {
        if (kind != form_kind::DataGroup)
            return false;
        // The child gets index -1 and the same owner as this group. CloseData relies on that owner
        // being equal when it decides which children to close.
        auto* child = new TDataPanel(Owner(), m_host, -1);
        child->SetParent(this);
        child->Hide();
        AddChild(child);
        child->LoadFromRes(res);
        return true;
    });
}

void TDataPanel::TakeOpenRequest(const QString& linkExpression, const QStringList& arguments)
{
    // A nested group keeps the link expression read from its own record; the others take the one
    // from the request. The arguments go to every level and wait in m_openArguments until the
    // parent's OpenData passes them on.
    if (m_groupIndex != -1)
        LinkExpression = linkExpression;
    m_openArguments = arguments;
    for (TDataPanel* child : m_children)
        child->TakeOpenRequest(linkExpression, arguments);
}

void TDataPanel::SaveToRes(TRes& res) const
{
    // The children are written between this group's tags and its end tag, which is what makes them
    // nested records when LoadFromRes reads them back.
    res.WriteKindWord(form_kind::DataGroup);
    groupRecord().Write(res, *this);
    for (const TDataPanel* child : m_children)
        child->SaveToRes(res);
    res.WriteEndTag();
}

// --- Opening ---

bool TDataPanel::OpenData(bool openChildren, bool generate, const QString& linkExpression, const QStringList& arguments,
                          const QString& parentLinkValue)
{
    // Guarantees that args[0] exists, since the code below reads and assigns it without a check.
    QStringList args = arguments.isEmpty() ? QStringList{QString()} : arguments;
    if (m_host.NoUserInterface() && Task == TTask::ptBrowse) {
        // Without a user interface, a browse group replaces the caller's argument with its own
        // source, written in the form setSourceFromArguments understands. A query group on SALES
        // becomes "QRY.SALES", which parses back to kind Query and table SALES. Setting the host's
        // mode to browse makes the parsing branch below run.
        args[0] = SourceKind == TGroupSource::Query ? QStringLiteral("QRY.") + Table : Table;
        m_host.SetMode(Task);
        m_host.SetNoUiBrowse(true);
    }
    bool result = true;
    // The first group with no source argument opens nothing itself, yet it still opens its
    // children and returns true.
    bool opensOwnData = !(args[0].isEmpty() && m_groupIndex == 0);
    if (opensOwnData) {
        m_generate = generate;
        // With data opening switched off, only a call that generates the form goes on. Otherwise
        // the result is false, but the children are still visited when openChildren is set.
        if (m_host.DataOpeningOff() && !generate) {
            result = false;
            opensOwnData = false;
        }
    }
    // Groups of index 1 and up show the first group's data (ShareFirstGroup).
    if (opensOwnData && m_groupIndex <= 0) {
        // Browse and browse-edit groups keep the task from their record; any other group follows
        // the form's mode, so the same form can serve to edit, append or delete.
        const TTask formMode = m_host.Mode();
        if (Task != TTask::ptBrowse && Task != TTask::ptBrowseEdit)
            Task = formMode;
        m_browseLike = Task == TTask::ptBrowse || Task == TTask::ptBrowseEdit;
        if ((generate || formMode == TTask::ptBrowse) && !m_host.Designing())
            setSourceFromArguments(args[0], false);
        // An editing task parses the argument a second time by the stricter rules, and this result
        // replaces the one from the call above.
        if (isEditing(Task)) {
            setSourceFromArguments(args[0], true);
        } else if (Task == TTask::ptBrowseEdit && m_view) {
            if (TDataPanel* parent = m_view->ParentPanelGroup())
                SourceKind = parent->SourceKind;
        }
        if (m_view) {
            m_view->SetSourceName(Table);
            if (m_view->Caption().isEmpty())
                m_view->SetCaption(Table);
        }
        // Has to come before the tables: openApplicationTable reads LinkRelation and m_linkedGroup
        // to choose its entries, and buildSelect later reads OwnLinkField and LinkValue.
        ParseLink(linkExpression, parentLinkValue);
        OpenTables();
        // Comes after OpenTables and before bindFields, which walks the form's data fields as they
        // are at that moment.
        if (isEditing(Task))
            GenerateFields();
        if (IsEditingTask(Task) && !m_host.NoUserInterface())
            bindFields();
        // Without a main entry the call ends here, so the children are not opened either. An empty
        // table name and a query that failed to open both lead to this.
        if (m_tables.empty() || !m_tables[0])
            return false;
        if (IsEditingTask(Task)) {
            TSTable* main = m_tables[0];
            // A query entry has no TableData, and the offline editing set up below needs a real
            // table.
            if (!main->TableData)
                fail(QStringLiteral("the data group \"%1\" edits records but its source is a query").arg(Table));
            m_keyFieldName = main->keyField ? main->keyField->name : QString();
            m_host.FireFormEvent(QStringLiteral("Panel_") + Table + QStringLiteral("_BeforeLoad"));
            // An append starts without an existing record, so there is nothing to select.
            if (Task != TTask::ptAppend)
                buildSelect();
            QStringList extra;
            // Passes on the same aliases that the SELECT gives its lookup columns, so the offline
            // rows have a place for each joined value.
            for (const TLookupColumn& column : m_lookupColumns)
                extra << column.columnAlias;
            main->TableData->SetOffline(OwnLinkField, true, extra);
        }
    }
    if (openChildren) {
        // Each child opens with its own stored link expression and arguments, and takes this
        // group's LinkValue as the parent value. That is why the children come after the parent's
        // own opening. Their results are not collected.
        for (TDataPanel* child : m_children)
            child->OpenData(true, false, child->LinkExpression, child->m_openArguments, LinkValue);
    }
    return result;
}

void TDataPanel::setSourceFromArguments(const QString& source, bool editing)
{
    // Splits at the first dot only: "WORK.ORDERS" gives prefix WORK and rest ORDERS, and a name
    // without a dot is all rest.
    const qsizetype dot = source.indexOf(u'.');
    const QString prefix = dot < 0 ? QString() : source.left(dot);
    const QString rest = dot < 0 ? source : source.mid(dot + 1);
    if (editing) {
        if (prefix == QLatin1String("QRY")) {
            SourceKind = TGroupSource::Query;
            Table = rest.left(100);
        } else {
            SourceKind = TGroupSource::Application;
            // While editing, an unknown prefix is treated as part of the name, so "A.B" stays
            // "A.B", while "WORK.A" becomes "A". The kind is always set here, unlike in the part
            // below.
            Table = (prefix == QLatin1String("WORK") ? rest : source).left(100);
        }
        return;
    }
    // Outside editing, the text before the first dot is dropped whatever it is. When no case below
    // matches, SourceKind keeps the value it had from the record.
    Table = rest.left(100);
    if (prefix == QLatin1String("WORK")) {
        SourceKind = TGroupSource::Application;
    } else if (prefix == QLatin1String("QRY")) {
        SourceKind = TGroupSource::Query;
    } else if (const qsizetype dat = source.indexOf(QLatin1String(".DAT")); dot >= 0 && dat >= 0) {
        SourceKind = TGroupSource::Query;
        // The file name is everything before ".DAT", so "RATES.DAT" gives the local file RATES.
        // OpenTables looks at m_localFile first, so this wins over a saved query.
        m_localFile = source.left(dat);
    }
}

void TDataPanel::OpenTables()
{
    // Existing entries mean the group is already open, so a second call changes nothing. CloseData
    // empties the list and allows opening again.
    if (!m_tables.empty() || m_host.DataOpeningOff())
        return;
    if (SourceKind == TGroupSource::Query && !m_localFile.isEmpty())
        openLocalFile();
    else if (SourceKind == TGroupSource::Query)
        openQuerySource();
    else
        openApplicationTable();
    // Query and local sources have set m_queryRows by now and skip this. Only an application table
    // that gave a main entry still needs rows to move over.
    if ((Task == TTask::ptBrowse || Task == TTask::ptSelect) && m_queryRows == nullptr && TableAt(0))
        openBrowseQuery();
}

// A browse over an application table moves over a query of its rows in key order (in
// client mode, page by page through the server).
void TDataPanel::openBrowseQuery()
{
    const TSTable* main = TableAt(0);
    const QString table = sql::Bracketed(main->name);
    m_sourceQuery = std::make_unique<TZQuery>(m_host.Session());
    m_sourceQuery->UseClientMode();
    m_sourceQuery->SQL =
        QStringList{QStringLiteral("SELECT ") + table + QStringLiteral(".*"), QStringLiteral("FROM ") + table};
    // Without a key field the rows come in whatever order the database returns them.
    if (main->keyField)
        m_sourceQuery->SQL << QStringLiteral("ORDER BY ") + table + u'.' + sql::Bracketed(main->keyField->name);
    // A browse without user interface prepares the query but leaves it closed. After a failed
    // opening the query is still installed below, and GetFieldText then gives empty text because
    // the dataset is not active.
    if (!(Task == TTask::ptBrowse && m_host.NoUiBrowse())) {
        m_sourceQuery->Activate(true);
        if (!m_sourceQuery->IsOpen()) {
            m_host.ShowUserMessage(QStringLiteral("ERROR_IN_DATA_LOADING"), {m_sourceQuery->LastError});
            LogTrace(m_host.ResourceName() + QStringLiteral(": the rows of ") + main->name
                     + QStringLiteral(" could not be read: ") + m_sourceQuery->LastError);
        }
    }
    m_queryRows = m_sourceQuery.get();
}

void TDataPanel::openLocalFile()
{
    TRdb* schema = Schema();
    if (!schema)
        fail(QStringLiteral("the application has no schema"));
    auto entry = NewTable(*schema, 2, m_host.Session());
    entry->Entry().name = m_localFile;
    m_localRows = std::make_unique<TZFlatTable>();
    // A name that begins with "_AG." is not loaded from disk; its table is opened as it was
    // created.
    if (!m_localFile.startsWith(QLatin1String("_AG."))) {
        TZThread* session = m_host.Session();
        const QString folder = session && session->Application ? session->Application->ResourceFolder : QString();
        // A local file is a plain name inside the application's resources.
        if (m_localFile.contains(u'/') || m_localFile.contains(u'\\') || m_localFile.contains(QLatin1String("..")))
            fail(QStringLiteral("the local table \"%1\" is not a plain file name").arg(m_localFile));
        m_localRows->loadFromFile(ResolvePath(folder + u'\\' + m_localFile + QStringLiteral(".DAT")));
    }
    m_localRows->open();
    // m_queryRows only points at the rows; m_localRows owns them. closeOwnTables clears the
    // pointer before it frees the owner.
    m_queryRows = m_localRows.get();
    addTableEntry(&entry->Entry(), nullptr);
    m_ownedTables.push_back(std::move(entry));
}

void TDataPanel::openQuerySource()
{
    TRdb* schema = Schema();
    if (!schema)
        fail(QStringLiteral("the application has no schema"));
    auto entry = NewTable(*schema, 2, m_host.Session());
    entry->Entry().name = Table;
    // A dataset on the form comes first and stays the form's property. Only when there is none is
    // the saved query of that name loaded, and then m_sourceQuery owns it. A form dataset that is
    // not a TZQuery leaves query null, so each later step tests it.
    db::Dataset* rows = m_host.FormDataset(Table);
    TZQuery* query = dynamic_cast<TZQuery*>(rows);
    if (!rows) {
        QStringList lines;
        LoadQueryFile(Table, lines, m_host.Session());
        if (lines.isEmpty())
            fail(QStringLiteral("the query \"%1\" is neither on the form nor a saved query").arg(Table));
        m_sourceQuery = std::make_unique<TZQuery>(m_host.Session());
        m_sourceQuery->UseClientMode();
        m_sourceQuery->SQL = lines;
        query = m_sourceQuery.get();
        rows = query;
    }
    // A query that stands for an in-memory table a script made is read again.
    if (query && query->WrapsFlat() && query->IsOpen()) {
        query->Close();
        query->Activate(true);
    }
    if (query)
        query->ParseParams();
    // A selection over a query with parameters asks the form's code for them first (a
    // drop-down list's own query is filled by its list).
    if (Task == TTask::ptSelect && query && !QueryParameterNames(*query).isEmpty()) {
        // Closed first so that the opening further down runs with the parameter values the event's
        // code has set.
        query->Close();
        if (m_host.Interactive() && !Table.startsWith(QLatin1String("_L")))
            m_host.FireFormEvent(QStringLiteral("Select_") + Table + QStringLiteral("_Params"));
    }
    const bool leaveClosed = Task == TTask::ptBrowse && m_host.NoUiBrowse();
    if (!leaveClosed && !rows->isActive()) {
        rows->open();
        if (query && !query->IsOpen()) {
            m_host.ShowUserMessage(QStringLiteral("ERROR_IN_DATA_LOADING"), {query->LastError});
            LogTrace(m_host.ResourceName() + QStringLiteral(": the query ") + Table + QStringLiteral(" failed: ")
                     + query->LastError);
            // Returns before any entry is added, so the table list stays empty, OpenData reports
            // false and a later call can try again.
            return;
        }
    }
    if (LocalData == 1 && query && query->IsOpen()) {
        // Copies the result into memory and moves the group over the copy instead of the live
        // query. The key lookup below then checks the copy's fields.
        m_localRows = SaveToClientDataSet(*query, true);
        m_localRows->open();
        rows = m_localRows.get();
    }
    m_queryRows = rows;
    // A query named after a table of the schema gives that table's rows (the job list's
    // over the steps): when they carry its key column, its current record has that key.
    if (const TSTable* named = schema->FindTable(Table);
        named && named->keyField && rows->findField(named->keyField->name))
        entry->Entry().keyField = named->keyField;
    addTableEntry(&entry->Entry(), nullptr);
    m_ownedTables.push_back(std::move(entry));
}

void TDataPanel::openApplicationTable()
{
    TRdb* schema = Schema();
    if (!schema)
        fail(QStringLiteral("the application has no schema"));
    if (Table.isEmpty())
        return;  // nothing named: no tables, and the group says so
    const TSTable* source = schema->FindTable(Table);
    if (!source)
        fail(QStringLiteral("the table \"%1\" is not in the application's schema").arg(Table));
    TZThread* session = m_host.Session();
    TDataPanel* linked = m_linkedGroup;
    // When the linked group edits the same table, this group's entries are lined up with the ones
    // that group already has.
    const bool sharesLinkedTables =
        linked && linked->Table == Table
        && (linked->Task == TTask::ptEdit || linked->Task == TTask::ptAppend || linked->Task == TTask::ptBrowseEdit);
    // The table's relations lie side by side in the schema: rel0 = 40 and relcount = 3 visits 40,
    // 41 and 42. The first one kept becomes entry 0, which MainTable and buildSelect treat as the
    // group's own table; later ones are lookup tables.
    for (int r = 0; r < source->relcount; ++r) {
        TSRelat* relation = schema->Relation(source->rel0 + r);
        if (!relation)
            continue;
        TSTable* related = schema->Table(relation->rpid);
        if (relation->rpid == -1 || !related) {
            m_host.ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"),
                                   {QStringLiteral("Undefined Table [") + relation->caption + QStringLiteral("]!")});
            continue;
        }
        TSField* entryField = schema->Field(relation->rfid);
        if (sharesLinkedTables) {
            // TableCount is the index the next entry would get, so the candidate is compared with
            // the linked group's entry at the same place. A different name means that group
            // skipped this relation, and it is skipped here as well to keep the indexes equal.
            // Past the end of its list, relations are accepted.
            TSTable* theirs = linked->TableAt(TableCount());
            if (theirs && theirs->name != related->name)
                continue;
        }
        // Finds the relation that leads from a nested group back along its own link field, for
        // instance from order lines to their order. The first relation is exempt, since it
        // supplies the main entry.
        if (m_groupIndex == -1 && LinkRelation && r > 0 && source->keyField
            && schema->Field(LinkRelation->rfid) != source->keyField && entryField
            && schema->Field(LinkRelation->rfid) == entryField) {
            TDataPanel* parentGroup = m_view ? m_view->ParentPanelGroup() : nullptr;
            if ((parentGroup && parentGroup != m_host.Group(0)) || linked == parentGroup)
                continue;
        }
        auto copy = NewTable(*schema, 0, session);
        TSTable& table = copy->Entry();
        // Each entry is a private copy of the schema's attributes with its own table object, so
        // opening or closing it leaves the shared schema entry alone.
        table.CopyDictionaryAttributes(*related);
        copy->Table()->SetTableName(related->name);
        table.Tag = 101;
        addTableEntry(&table, entryField);
        m_ownedTables.push_back(std::move(copy));
    }
}

// Step 12 of opening: every field of the form bound to a group of this source finds its
// table entry and schema field, and the lookup fields shown on the group's first line
// become the SELECT's columns and joins.
void TDataPanel::bindFields()
{
    if (m_groupIndex > 0)
        return;
    TRdb* schema = Schema();
    // Both lists are rebuilt from nothing, so opening again does not pile up columns and joins
    // from the previous time.
    m_lookupColumns.clear();
    m_joins.clear();
    for (TEdit1* field : m_host.DataFields()) {
        TDSource& source = field->Source();
        if (!source.Group || source.Group->Table != Table)
            continue;
        // A field tied only to a variable has no column to look up.
        if (source.FieldName.isEmpty() && !source.VariableName.isEmpty())
            continue;
        int entry = -1;
        for (int i = 0; i < TableCount(); ++i) {
            // Matches the field's group field with the field that leads to each entry. Entry 0 is
            // the main table, and a match above 0 makes the field a lookup.
            if (EntryField(i) && EntryField(i)->name == source.GroupFieldName) {
                entry = i;
                break;
            }
        }
        source.TableEntry = entry;
        if (entry > 0)
            source.LookupKind = 1;
        if (entry >= 0 && schema) {
            // A field that names no column (a computed one) stays unbound.
            const int index = schema->FieldIndexOf(source.FieldName, TableAt(entry));
            if (index < 0 && !source.FieldName.isEmpty())
                fail(QStringLiteral("the field \"%1\" is not in the table \"%2\" of the schema")
                         .arg(source.FieldName, TableAt(entry)->name));
            source.Bind(index, entry);
        } else if (!source.FieldName.isEmpty() && !source.GroupFieldName.isEmpty()) {
            fail(QStringLiteral("the field \"%1\" is shown through \"%2\", which the table \"%3\" does not link")
                     .arg(source.FieldName, source.GroupFieldName, Table));
        }
        // For a field shown through CUST with column NAME, the table alias is TALIAS_CUST and the
        // column alias F_CUST_NAME. Only line numbers 0 and -1 count, and the same column shown
        // twice is selected once.
        if ((source.LookupKind == 1 || source.LookupKind == 2) && (source.LineNumber == 0 || source.LineNumber == -1)) {
            TLookupColumn column;
            column.tableAlias = QStringLiteral("TALIAS_") + source.GroupFieldName;
            column.columnAlias = QStringLiteral("F_") + source.GroupFieldName + u'_' + source.FieldName;
            column.fieldName = source.FieldName;
            column.tableName = TableAt(source.TableEntry) ? TableAt(source.TableEntry)->name : source.TableName;
            column.tableEntry = source.TableEntry;
            const bool known = std::any_of(m_lookupColumns.begin(), m_lookupColumns.end(),
                                           [&](const TLookupColumn& c) { return c.columnAlias == column.columnAlias; });
            if (!known)
                m_lookupColumns.push_back(column);
        }
    }
    for (const TLookupColumn& column : m_lookupColumns) {
        // Columns through the same group field share one table alias and so one join: F_CUST_NAME
        // and F_CUST_CITY both read from TALIAS_CUST.
        const bool known = std::any_of(m_joins.begin(), m_joins.end(),
                                       [&](const TLookupJoin& j) { return j.alias == column.tableAlias; });
        if (known)
            continue;
        TSTable* table = schema ? schema->FindTable(column.tableName) : nullptr;
        if (!table || !table->keyField)
            fail(QStringLiteral("the lookup table \"%1\" is not in the schema or has no key").arg(column.tableName));
        TSField* entryField = EntryField(column.tableEntry);
        m_joins.push_back(
            {table->name, table->keyField->name, column.tableAlias, entryField ? entryField->name : QString()});
    }
}

void TDataPanel::buildSelect()
{
    TSTable* main = TableAt(0);
    TRdb* schema = Schema();
    TSelectSpec spec;
    TZThread* session = m_host.Session();
    // Without a session the statement is built for Access.
    spec.dialect = session ? session->SqlFlavour : QStringLiteral("MSACCESS");
    spec.table = main->name;
    spec.keyField = m_keyFieldName;
    spec.value = LinkValue;
    spec.columns = m_lookupColumns;
    spec.joins = m_joins;
    // Browse-edit selects all rows whose link field equals LinkValue, in key order. The other
    // tasks that come here select the single record whose key equals LinkValue.
    if (Task == TTask::ptBrowseEdit) {
        spec.conditionField = OwnLinkField;
        spec.orderByKey = true;
        // The link field's type decides whether the value is written as quoted text or as a
        // number. The relation's field is preferred, and the table's own definition is used when
        // there is no relation.
        const TSField* linkField = LinkRelation && schema ? schema->Field(LinkRelation->rfid) : nullptr;
        if (!linkField && !OwnLinkField.isEmpty())
            linkField = main->FindFieldDef(OwnLinkField);
        if (!OwnLinkField.isEmpty() && !main->FindFieldDef(OwnLinkField))
            fail(QStringLiteral("the link field \"%1\" is not in the table \"%2\" of the schema")
                     .arg(OwnLinkField, main->name));
        spec.valueIsText = linkField && ftype::IsText(linkField->dtype);
    } else {
        spec.conditionField = m_keyFieldName;
        spec.valueIsText = main->keyField && ftype::IsText(main->keyField->dtype);
    }
    QStringList lines;
    try {
        lines = BuildGroupSelect(spec);
    } catch (const std::exception& error) {
        // Turns any failure of the builder into an EFormData that names the resource and the
        // table.
        fail(QStringLiteral("the records of \"%1\" cannot be selected: %2").arg(main->name, ExceptionMessage(error)));
    }
    if (!m_sqlQuery) {
        m_sqlQuery = std::make_unique<TZQuery>(session);
        m_sqlQuery->UseClientMode();
    }
    // The query object is kept between openings; only its text changes, and it is closed before
    // that. Nothing here opens it.
    m_sqlQuery->Close();
    m_sqlQuery->SQL = lines;
}

QStringList BuildGroupSelect(const TSelectSpec& spec)
{
    const bool brackets = spec.dialect == QLatin1String("MSACCESS") || spec.dialect == QLatin1String("MSSQLSERVER")
                          || spec.dialect == QLatin1String("ORACLE");
    // Every name is checked as a bracketed name would be, so none can end the statement.
    const auto name = [brackets](const QString& n) {
        const QString b = sql::Bracketed(n);
        return brackets ? b : n;
    };
    const auto column = [&](const QString& table, const QString& field) { return name(table) + u'.' + name(field); };
    const QString table = name(spec.table);
    QStringList lines;
    const bool lookups = !spec.columns.empty();
    // The lines are fragments of one statement. With lookups, the first ends in a comma because
    // the joined columns follow.
    lines << (lookups ? QStringLiteral("SELECT ") + table + QStringLiteral(".*, ")
                      : QStringLiteral("SELECT ") + table + QStringLiteral(".*"));
    if (lookups) {
        for (size_t i = 0; i < spec.columns.size(); ++i) {
            const TLookupColumn& c = spec.columns[i];
            QString line = column(c.tableAlias, c.fieldName) + QStringLiteral(" AS ") + name(c.columnAlias);
            // The last column gets no comma, since FROM comes next.
            if (i + 1 < spec.columns.size())
                line += QStringLiteral(", ");
            lines << line;
        }
        lines << QStringLiteral("FROM");
        // Opens one parenthesis per join, and each join closes one, which gives ((T LEFT JOIN A ON
        // ...) LEFT JOIN B ON ...) for two joins. Access requires this nesting when there is more
        // than one join, so both counts must stay equal.
        for (size_t i = 0; i < spec.joins.size(); ++i)
            lines << QStringLiteral("(");
        lines << table;
        for (const TLookupJoin& j : spec.joins)
            lines << QStringLiteral(" LEFT JOIN ") + name(j.tableName) + QStringLiteral(" AS ") + name(j.alias)
                         + QStringLiteral(" ON ") + column(spec.table, j.entryField) + QStringLiteral(" = ")
                         + column(j.alias, j.keyField) + u')';
    } else {
        lines << QStringLiteral("FROM ") + table + u' ';
    }
    if (!spec.conditionField.isEmpty()) {
        lines << (lookups ? QStringLiteral("WHERE") : QStringLiteral("WHERE "));
        // An empty number is compared as 0, because an empty operand would break the statement.
        // Text is quoted even when empty.
        const QString value = spec.valueIsText
                                  ? sql::QuoteText(spec.value)
                                  : sql::NumberText(spec.value.isEmpty() ? QStringLiteral("0") : spec.value);
        lines << u'(' + column(spec.table, spec.conditionField) + QStringLiteral(" = ") + value + u')';
    }
    // The order is added only for the three dialects with bracketed names; for others the request
    // for key order has no effect.
    if (spec.orderByKey && brackets && !spec.keyField.isEmpty())
        lines << QStringLiteral("ORDER BY ") + column(spec.table, spec.keyField);
    return lines;
}

// --- Closing ---

void TDataPanel::CloseData()
{
    // Children close before this group's own tables, the reverse of opening. A child with a
    // different owner is left open.
    for (TDataPanel* child : m_children)
        if (child->Owner() == Owner())
            child->CloseData();
    closeOwnTables();
}

void TDataPanel::closeOwnTables()
{
    // These tables belong to the first group, so only the borrowed pointers are forgotten; closing
    // them here would take the data away from that group.
    if (m_groupIndex > 0) {
        m_queryRows = nullptr;
        m_tables.clear();
        m_entryFields.clear();
        return;
    }
    // Cleared first because it may point into m_sourceQuery or m_localRows, which are freed next.
    // A dataset of the form that it pointed to is not closed here.
    m_queryRows = nullptr;
    if (m_sourceQuery)
        m_sourceQuery->Close();
    m_sourceQuery.reset();
    m_localRows.reset();
    for (auto& owned : m_ownedTables) {
        // The try block is inside the loop so that one table that fails to close is logged and the
        // rest are still closed.
        try {
            if (TZTable* table = owned->Table()) {
                // Offline mode is ended before the table is deactivated, so the table closes in
                // its normal state.
                table->SetOffline(QString(), false);
                table->Activate(false);
            }
            if (TZQuery* query = owned->Query())
                query->Close();
        } catch (const std::exception& error) {
            LogError(error);
        }
    }
    // Frees the objects that m_tables points to; the borrowed pointers are cleared straight after
    // and must not be used in between.
    m_ownedTables.clear();
    m_tables.clear();
    m_entryFields.clear();
}

}  // namespace zentra
