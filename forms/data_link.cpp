// The link of a data group: its expression read into a link field and a value, the
// schema relation between the linked table and the group's table, and the value written
// into new rows.

#include "forms/data_group_host.h"
#include "forms/data_panel.h"
#include "platform/format/number_text.h"
#include "storage/schema/schema_model.h"
#include "storage/schema/schema_table_rows.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/ztable.h"

namespace zentra {

namespace {

QString withoutBlanks(QString text)
{
    return text.remove(u' ');
}

// Empty text and numbers beyond 64 bits count as text.
bool isWholeNumber(const QString& text)
{
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

}  // namespace

// Splits "source=field" at the first equals sign. The source is "?", a number, or a path with an
// optional prefix: "A+ORD.ORDERS.ID=ORDER_ID" gives prefix A, group ORD, table ORDERS, linked
// field ID and own field ORDER_ID.
void TDataPanel::ParseLink(const QString& expression, const QString& parentLinkValue)
{
    // Leaving here keeps the former link whole, the expression included.
    if (SourceKind == TGroupSource::Query || Task == TTask::ptAppend || m_host.DataOpeningOff()
        || m_host.NoUserInterface())
        return;
    LinkExpression = expression;
    const qsizetype equals = expression.indexOf(u'=');
    if (equals < 0)
        return;
    OwnLinkField = withoutBlanks(expression.mid(equals + 1)).left(100);
    QString source = expression.left(equals);

    if (source == QLatin1String("?")) {
        if (!m_host.Interactive())
            return;
        QString value;
        if (!m_host.OpenerFieldValue(OwnLinkField, m_groupIndex == -1, value))
            m_host.OpenerFieldValue(OwnLinkField, m_groupIndex == -1, value);
        LinkValue = value;
        LinkedGroupName = OwnLinkField;
        // An opener value of "12" is a number; "A12" and an empty value are text.
        LinkValueIsText = !isWholeNumber(value);
        m_linkedGroup = nullptr;
        return;
    }
    if (const qint64 number = StrToInt64Safe(source, -1); number != -1) {
        LinkValue = source;
        LinkValueIsText = false;
        return;
    }
    LinkValueIsText = true;
    // Provisional: a source with fewer than two dots returns below with its whole text as the link
    // value.
    LinkValue = source;
    QString prefix;
    if (const qsizetype plus = source.indexOf(u'+'); plus >= 0) {
        prefix = withoutBlanks(source.left(plus));
        source = source.mid(plus + 1);
    }
    const qsizetype firstDot = source.indexOf(u'.');
    LinkedGroupName = withoutBlanks(firstDot < 0 ? source : source.left(firstDot));
    if (firstDot < 0)
        return;
    const QString rest = source.mid(firstDot + 1);
    const qsizetype secondDot = rest.indexOf(u'.');
    if (secondDot < 0)
        return;
    LinkedTableName = rest.left(secondDot);
    LinkedFieldName = rest.mid(secondDot + 1).left(100);
    m_linkedGroup = m_host.FindLinkedGroup(*this, LinkedGroupName);
    // The group whose panel holds this one is always there to link to, also where the
    // form looks up no other group (a form opened without a user interface).
    if (!m_linkedGroup && m_view)
        if (TDataPanel* parent = m_view->ParentPanelGroup(); parent && parent->Table == LinkedGroupName)
            m_linkedGroup = parent;
    if (m_linkedGroup) {
        // This group keeps a plain pointer to the linked one, so it asks to be told when that one
        // is destroyed.
        FreeNotification(m_linkedGroup);
        m_linkedTable = m_linkedGroup->FindTable(LinkedTableName);
        // A prefix comes first: prefix A and a current field value of 12 give "A12". Without one
        // the value handed in by the parent counts, and failing that the linked group's own.
        if (!prefix.isEmpty()) {
            QString current;
            if (m_linkedTable)
                current = rows::FieldByName(*m_linkedTable, LinkedFieldName).asString();
            LinkValue = prefix + current;
        } else if (!parentLinkValue.isEmpty()) {
            LinkValue = parentLinkValue;
        } else {
            LinkValue = m_linkedGroup->LinkValue;
        }
    } else {
        // With no group to read from, the table comes from the schema so that the relation can
        // still be resolved.
        TRdb* schema = Schema();
        m_linkedTable = schema ? schema->FindTable(LinkedTableName) : nullptr;
        LinkValue = prefix;
    }
    if (LinkValue.isEmpty())
        LinkValue = QStringLiteral("0");
    ResolveLinkRelation();
}

// Looks for the relation on the side that holds the reference: in the group's own table when the
// link names the linked table's key, in the linked table when it names the group's key.
// LinkRelation stays null if nothing matches.
void TDataPanel::ResolveLinkRelation()
{
    LinkRelation = nullptr;
    TRdb* schema = Schema();
    if (LinkExpression.isEmpty() || !m_linkedTable || !schema)
        return;
    const TSTable* own = schema->FindTable(Table);
    if (!own)
        return;
    const TSTable* linked = m_linkedTable;
    // rpid is the table a relation points to and rfid the field that holds the reference.
    const auto relatedName = [schema](const TSRelat* r) {
        const TSTable* t = schema->Table(r->rpid);
        return t ? t->name : QString();
    };
    const auto fieldName = [schema](const TSRelat* r) {
        const TSField* f = schema->Field(r->rfid);
        return f ? f->name : QString();
    };
    if (linked->name == own->name) {
        LinkRelation = schema->Relation(linked->rel0);
        return;
    }
    if (linked->keyField && linked->keyField->name == LinkedFieldName) {
        for (int r = 0; r < own->relcount; ++r) {
            TSRelat* relation = schema->Relation(own->rel0 + r);
            if (relation && relatedName(relation) == linked->name && fieldName(relation) == OwnLinkField) {
                LinkRelation = relation;
                return;
            }
        }
        // No match ends without a message; the message below is for a link in which neither side
        // is a key.
        return;
    }
    if (own->keyField && own->keyField->name == OwnLinkField) {
        for (int r = 0; r < linked->relcount; ++r) {
            TSRelat* relation = schema->Relation(linked->rel0 + r);
            if (relation && relatedName(relation) == own->name && fieldName(relation) == LinkedFieldName) {
                LinkRelation = relation;
                return;
            }
        }
        return;
    }
    m_host.ShowUserMessage(QStringLiteral("NO_RELATION_FOUND"), {});
}

bool TDataPanel::FindRelation(const TSField& field, QString& indexName) const
{
    const TSTable* main = TableAt(0);
    const TRdb* schema = Schema();
    if (!main || !schema || field.tname != main->name)
        return false;
    return FindFieldIndexName(field, *schema, indexName);
}

void TDataPanel::WriteLinkKey(TSTable* table)
{
    TRdb* schema = Schema();
    if (!LinkRelation || !schema)
        return;
    // With an offline copy the value goes there and the table itself is not written; edit has to
    // come before the change and post after it.
    TZFlatTable* copy = OfflineRows();
    if (copy)
        copy->edit();
    // The value goes into the reference field, unless the relation points to the table being
    // written: then this table is the referenced side and its key field takes the value.
    const TSField* field = schema->Field(LinkRelation->rfid);
    QString name = field ? field->name : QString();
    const TSTable* related = schema->Table(LinkRelation->rpid);
    if (table && related && related->name == table->name && table->keyField)
        name = table->keyField->name;
    if (copy) {
        if (db::Field* target = copy->findField(name))
            target->setAsString(LinkValue);
        copy->post();
    } else if (table) {
        rows::FieldByName(*table, name).setAsString(LinkValue);
    }
}

}  // namespace zentra
