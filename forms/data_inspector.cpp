// A data group's rows in the designer's property inspector: their values, pick lists
// and how an edited row changes the group.

#include "forms/data_group_host.h"
#include "forms/data_panel.h"
#include "platform/format/number_text.h"
#include "storage/schema/form_record_schema.h"
#include "storage/schema/schema_model.h"

namespace zentra {

namespace {

// The values are row numbers shared by the captions, the filled values, the pick lists and
// SetProperty, so a row added or moved here needs the same change in kRowTags and in
// DisplayedRows.
enum Row {
    kSourceKind,
    kParent,
    kTable,
    kLink,
    kTask,
    kDefaultValues,
    kTableValues,
    kLinkExpression,
    kChangePrompt,
    kDisplayType,
    kUniqueField,
    kUniqueTable,
    kLocalData
};

// Text that is no number counts as 0, so a cleared ChangePrompt or LocalData row stores 0.
int number(const QString& text)
{
    return int(StrToInt64Safe(text, 0));
}

}  // namespace

const QStringList& TDataPanel::PropertyCaptions()
{
    // By row: the tag of the group's record whose schema row gives the caption; the parent
    // (the linked group, which the record does not keep) has none.
    constexpr quint16 kParentRow = 0;
    // The position is the Row and the number there the record tag: kLink is row 3 and takes the
    // caption of tag 5.
    constexpr quint16 kRowTags[] = {4, kParentRow, 2, 5, 3, 6, 7, 1, 8, 9, 10, 11, 12};
    static const QStringList captions = [&] {
        QStringList list;
        for (const quint16 tag : kRowTags)
            list << (tag == kParentRow ? QStringLiteral("Parent") : record_schema::DataGroup().Row(tag).caption);
        return list;
    }();
    return captions;
}

const std::vector<int>& TDataPanel::DisplayedRows()
{
    // Row 6, kTableValues, is left out here but keeps its place in the captions and values, so
    // those are indexed by row number: the seventh entry here is row 7.
    static const std::vector<int> rows{0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12};
    return rows;
}

QStringList TDataPanel::FillPropertyList()
{
    TRdb* schema = Schema();
    QStringList values(PropertyCaptions().size());
    values[kSourceKind] = schema ? QString::number(int(SourceKind)) : QString();
    if (!m_linkedGroup && !LinkedGroupName.isEmpty())
        m_linkedGroup = m_host.FindLinkedGroup(*this, LinkedGroupName);
    // Numbered from 1 because GetPickList puts "<Empty>" at 0: the form's second group gives "2".
    // A linked group on another form is not found by this loop and stays "0".
    values[kParent] = QStringLiteral("0");
    for (int g = 0; m_linkedGroup && g < m_host.GroupCount(); ++g)
        if (m_host.Group(g) == m_linkedGroup)
            values[kParent] = QString::number(g + 1);
    values[kTable] = TableCount() == 0 ? QStringLiteral("0") : Table;
    if (TableCount() > 0 && SourceKind == TGroupSource::Application && schema)
        values[kTable] = QString::number(schema->TableIndexOf(TableAt(0)->name));
    values[kLink] = QStringLiteral("0");
    // A table's relations are a run of relcount entries from rel0. With rel0 at 10 and relation 12
    // linked, r is 2 and the value is "3", as 0 stands for no link.
    if (const TSTable* main = schema ? schema->FindTable(Table) : nullptr; main && LinkRelation)
        for (int r = 0; r < main->relcount; ++r)
            if (schema->Relation(main->rel0 + r) == LinkRelation)
                values[kLink] = QString::number(r + 1);
    values[kTask] = QString::number(int(Task));
    values[kDefaultValues] = DefaultValues;
    values[kTableValues] = TableValues;
    values[kLinkExpression] = LinkExpression;
    values[kChangePrompt] = QString::number(ChangePrompt);
    values[kDisplayType] = QString::number(DisplayType);
    values[kUniqueField] = UniqueField;
    values[kUniqueTable] = UniqueTable;
    values[kLocalData] = QString::number(LocalData);
    return values;
}

// SetProperty turns a picked text back into its position in this list, so the order of the fixed
// texts must match the values of TGroupSource, TTask and the display types.
QStringList TDataPanel::GetPickList(int property)
{
    TRdb* schema = Schema();
    QStringList list;
    switch (property) {
    case kSourceKind: return {"Application", "System", "Query"};
    case kParent:
        list << QStringLiteral("<Empty>");
        for (int g = 0; g < m_host.GroupCount(); ++g)
            list << m_host.Group(g)->Table;
        return list;
    case kTable:
        if (SourceKind == TGroupSource::Query) {
            if (m_host.FormDataset(QStringLiteral("DATA")) || m_host.FormDataset(QStringLiteral("DATA_CDS")))
                list << QStringLiteral("DATA_CDS");
            // SetProperty asks for this list as well, so setting the table of a query group fires
            // the event too.
            m_host.FireFormEvent(QStringLiteral("Panels_Start"));
        } else if (schema) {
            for (int t = 0; t < schema->tablecount; ++t)
                if (const TSTable* table = schema->Table(t))
                    list << table->name;
        }
        return list;
    case kLink:
        if (SourceKind != TGroupSource::Query && schema) {
            list << QStringLiteral("<Empty>");
            if (const TSTable* main = schema->FindTable(Table))
                for (int r = 0; r < main->relcount; ++r)
                    if (const TSRelat* relation = schema->Relation(main->rel0 + r))
                        list << relation->caption;
        }
        return list;
    case kTask:
        return {"Browse Records", "Modify Record",           "Append Record", "Delete Record",
                "Select Record",  "Browse Records and edit", "Report",        "Display Record"};
    case kDisplayType: return {"None", "Grid", "Tree"};
    default: return {};
    }
}

void TDataPanel::SetProperty(int property, const QString& value)
{
    // Found before the switch, while SourceKind and Table still have their old values, since the
    // lists for the table and the link depend on them. It is -1 for a text not listed and for rows
    // without a list.
    const int position = GetPickList(property).indexOf(value);
    TRdb* schema = Schema();
    switch (property) {
    case kSourceKind:
        if (position >= 0)
            SourceKind = TGroupSource(position);
        break;
    case kParent:
        LinkedGroupName = value;
        m_linkedGroup = m_host.FindLinkedGroup(*this, value);
        break;
    case kTable: {
        if (SourceKind == TGroupSource::Application) {
            const TSTable* table = schema ? schema->Table(position) : nullptr;
            if (!table)
                return;
            Table = table->name;
        } else {
            Table = value;
        }
        if (m_view)
            m_view->SetSourceName(Table);
        // The old tables are closed before OpenData opens the new one with the same link; ShowData
        // comes last because it reads the opened rows and tables.
        closeOwnTables();
        OpenData(false, m_generate, LinkExpression, {QString()}, LinkValue);
        ShowData(false, m_generate);
        break;
    }
    case kLink: {
        LinkRelation = nullptr;
        const TSTable* main = schema ? schema->FindTable(Table) : nullptr;
        // Position 0 is "<Empty>" and -1 an unknown text; both leave the relation cleared. With
        // rel0 at 10, position 2 picks relation 11.
        if (position > 0 && main && position <= main->relcount)
            LinkRelation = schema->Relation(main->rel0 + position - 1);
        break;
    }
    case kTask:
        if (position >= 0)
            Task = TTask(position);
        break;
    case kDefaultValues: DefaultValues = value.left(30); break;
    case kTableValues: TableValues = value.left(30); break;
    case kLinkExpression: LinkExpression = value; break;
    case kChangePrompt: ChangePrompt = number(value); break;
    case kDisplayType:
        if (position >= 0)
            DisplayType = quint8(position);
        break;
    case kUniqueField: UniqueField = value; break;
    case kUniqueTable: UniqueTable = value; break;
    case kLocalData: LocalData = number(value); break;
    default: break;
    }
}

}  // namespace zentra
