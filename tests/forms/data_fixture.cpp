/*
 * Sets up the order application on SQLite and the groups and fields that data-group tests hang on
 * a fake form. SetUp opens the application and hands its session to the host, which the groups ask
 * for it. A test then calls addGroup before addField, since a field takes its group and, by
 * default, that group's table. TearDown closes the host's groups while the database is still open.
 */
#include "tests/forms/data_fixture.h"

#include "platform/db/dataset.h"
#include "platform/db/field.h"

namespace zentra::test {

// A form's own groups come before those of other forms, and a group before its children, one level
// deep. The first match wins and the asking group is skipped.
TDataPanel* FakeHost::FindLinkedGroup(const TDataPanel& asking, const QString& table)
{
    if (!interactive)
        return nullptr;
    for (auto* list : {&groups, &otherFormGroups})
        for (TDataPanel* group : *list) {
            if (group != &asking && group->Table == table)
                return group;
            for (TDataPanel* child : group->Children())
                if (child != &asking && child->Table == table)
                    return child;
        }
    return nullptr;
}

void DataFixture::SetUp()
{
    ASSERT_NO_FATAL_FAILURE(openApplication({
        {"CUSTOMER",
         "CUST_ID",
         {{"CUST_ID", 14}, {"NAME", 1, 40}, {"CITY", 1, 30}},
         {{"CUSTOMER_KEY", "CUST_ID"}, {"CUSTOMER_NAME", "NAME", "Asc"}}},
        {"ITEMS", "ITEM_ID", {{"ITEM_ID", 3}, {"DESCR", 1, 40}}, {{"ITEMS_KEY", "ITEM_ID"}}},
        {"ORDERS",
         "ORDER_ID",
         {{"ORDER_ID", 14},
          {"CUSTOMER_ID", 3, 0, "CUSTOMER"},
          {"ITEM_ID", 3, 0, "ITEMS"},
          {"NOTE", 1, 40},
          {"CODE", 1, 10},
          {"REMARKS", 16, 10}},
         {{"ORDERS_KEY", "ORDER_ID"}}},
        {"ORDER_LINES",
         "LINE_ID",
         {{"LINE_ID", 14}, {"ORDER_ID", 3, 0, "ORDERS"}, {"QTY", 6}},
         {{"ORDER_LINES_KEY", "LINE_ID"}}},
    }));
    host.session = ctx;
}

void DataFixture::TearDown()
{
    // Walks host.groups, so a test that deletes a group must take it off this list first.
    for (TDataPanel* group : host.groups)
        group->CloseData();
    SqliteAppFixture::TearDown();
}

TDataPanel* DataFixture::addGroup(TTask task, const QString& table, FakeView& view, const QString& link)
{
    // The index is the list's size before the push, so it equals the group's place in host.groups;
    // the first group gets 0.
    auto* group = new TDataPanel(&host.form, host, int(host.groups.size()));
    group->Task = task;
    group->Table = table;
    group->LinkExpression = link;
    group->SetView(&view);
    host.groups.push_back(group);
    return group;
}

TEdit1* DataFixture::addField(TDataPanel* group, FakeView& view, const QString& field, const QString& via,
                              const QString& table, int line)
{
    auto* edit = new TEdit1(&host.form);
    TDSource& source = edit->Source();
    source.Group = group;
    source.FieldName = field;
    source.GroupFieldName = via;
    // Reads the group's table now; changing it later does not reach the field.
    source.TableName = table.isEmpty() ? group->Table : table;
    source.LineNumber = line;
    view.fields.push_back(edit);
    host.fields.push_back(edit);
    return edit;
}

QStringList RowTexts(db::Dataset& rows, const QStringList& columns)
{
    QStringList result;
    const int remembered = rows.recNo();
    for (rows.first(); !rows.eof(); rows.next()) {
        QStringList values;
        for (const QString& column : columns)
            values << rows.fieldByName(column).asString();
        result << values.join(u'|');
    }
    // Without a current record there is no place to return to, and the cursor stays at the end.
    if (remembered > 0)
        rows.setRecNo(remembered);
    return result;
}

}  // namespace zentra::test
