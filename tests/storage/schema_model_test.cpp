/*
 * Checks the in-memory schema model: lookups by name and id, key resolution, table events and the
 * copying of a table's attributes. Each test builds its own TRdb through the fixture's builders
 * and compares what a lookup returns with the schema's own entries. Fields, indexes and relations
 * are numbered across the whole schema, not per table. Messages and events are observed by putting
 * a handler into the State of a context or application before the call under test.
 */
#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "storage/schema/schema_model.h"
#include "storage/storage_ports.h"
#include "tests/storage/schema_fixture.h"

#include <gtest/gtest.h>

using namespace zentra;
using namespace zentra::test;

namespace {

// A process context of its own, whose storage port collects the user messages shown
// while it lives.
struct MessageCatcher : ProcessContext {
    QStringList shown;
    MessageCatcher()
    {
        // The handler captures this, so the catcher must stay where it was built while the port
        // can be called.
        State<StoragePorts>().ShowUserMessage = [this](const QString& key, const QStringList& args) {
            shown.append(key + QLatin1Char(':') + args.join(QLatin1Char(',')));
        };
    }
};

}  // namespace

TEST(SchemaModel, FindTableIgnoresCaseButTableIndexOfDoesNot)
{
    TRdb schema;
    BuildSchema(schema, {{"OV_USER", "", {{"NAME"}}, {}}, {"OV_ROLE", "", {{"NAME"}}, {}}});
    ASSERT_NE(schema.FindTable("ov_role"), nullptr);
    EXPECT_EQ(schema.FindTable("ov_role")->name, "OV_ROLE");
    EXPECT_EQ(schema.FindTable("missing"), nullptr);
    EXPECT_EQ(schema.TableIndexOf("ov_user"), -1);
    EXPECT_EQ(schema.TableIndexOf("OV_USER"), 0);
    // The result is a schema-wide position: NAME of OV_USER is field 0, so NAME of OV_ROLE is 1.
    EXPECT_EQ(schema.FieldIndexOf("NAME", schema.Table(1)), 1);
    EXPECT_EQ(schema.FieldIndexOf("name", schema.Table(1)), -1);
    EXPECT_EQ(schema.FieldIndexOf("NAME", nullptr), -1);
}

TEST(SchemaModel, KeyIndexIsTheFirstSingleFieldIndexOnTheKeyField)
{
    TRdb schema;
    BuildSchema(schema, {{"T",
                          "OV_ID",
                          {{"CODE"}, {"OV_ID", 3}},
                          {{"BY_CODE_ID", "CODE;OV_ID"}, {"BY_ID", "OV_ID"}, {"BY_ID2", "OV_ID"}}}});
    const TSTable* table = schema.Table(0);
    // BY_CODE_ID contains the key field but spans two fields, so it is passed over; BY_ID and
    // BY_ID2 both qualify and the first wins.
    ASSERT_NE(table->keyIndex, nullptr);
    EXPECT_EQ(table->keyIndex->name, "BY_ID");
    EXPECT_EQ(table->keyField, schema.Field(1));
}

TEST(SchemaModel, TableWithoutSingleFieldKeyIndexHasNoKey)
{
    TRdb schema;
    // BOTH holds the key field among two, and BY_CODE is single but on another field. With no
    // fitting index, keyField stays null too, although OV_ID exists.
    BuildSchema(schema, {{"T", "OV_ID", {{"CODE"}, {"OV_ID", 3}}, {{"BOTH", "CODE;OV_ID"}, {"BY_CODE", "CODE"}}}});
    EXPECT_EQ(schema.Table(0)->keyIndex, nullptr);
    EXPECT_EQ(schema.Table(0)->keyField, nullptr);
}

TEST(SchemaModel, UpgradeRunLeavesKeysUnresolved)
{
    TRdb schema;
    BuildTwoTableSchema(schema);
    TSTable* a = schema.Table(0);
    ASSERT_NE(a->keyField, nullptr);
    // The builder has already resolved the keys, so they are cleared to show whether ResolveKeys
    // sets them again.
    a->keyField = nullptr;
    a->keyIndex = nullptr;
    // "u" as the third argument skips the resolving; as the second, in the next call, it does not.
    schema.ResolveKeys({"DEMO", "x", "u"});
    EXPECT_EQ(a->keyField, nullptr);
    schema.ResolveKeys({"DEMO", "u"});
    EXPECT_EQ(a->keyField, schema.Field(0));
    EXPECT_EQ(a->keyIndex, schema.Index(0));

    schema.accessMode = 1;  // only the system's own mode skips
    a->keyField = nullptr;
    schema.ResolveKeys({"DEMO", "x", "u"});
    EXPECT_EQ(a->keyField, schema.Field(0));
}

TEST(SchemaModel, FieldDefShowsTheUndefinedFieldMessage)
{
    TRdb schema;
    BuildTwoTableSchema(schema);
    MessageCatcher messages;
    const TSTable* b = schema.Table(1);
    // A owns fields 0 and 1 and B starts at 2, so B's second field is 3.
    EXPECT_EQ(b->FieldDef("A_ID"), schema.Field(3));
    // FindFieldDef misses silently, while FieldDef returns null as well but also shows a message.
    EXPECT_EQ(b->FindFieldDef("NOPE"), nullptr);
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(b->FieldDef("NOPE"), nullptr);
    EXPECT_EQ(messages.shown, QStringList{"FIELD_IS_UNDEFINED:B,NOPE"});
    EXPECT_EQ(b->FieldDef("NAME"), nullptr);  // a field of another table
}

TEST(SchemaModel, FindIndexIgnoresCaseAndTakesTheLast)
{
    TRdb schema;
    BuildSchema(schema, {{"T", "", {{"A"}, {"B"}}, {{"IX", "A"}, {"ix", "B"}, {"OTHER", "A"}}}});
    const TSTable* table = schema.Table(0);
    ASSERT_NE(table->FindIndex("Ix"), nullptr);
    EXPECT_EQ(table->FindIndex("Ix")->fields, "B");
    EXPECT_EQ(table->FindIndex("none"), nullptr);
}

TEST(SchemaModel, FindFieldIndexNameTakesSingleOrLeadingFieldIndexes)
{
    TRdb schema;
    BuildSchema(schema,
                {{"T", "", {{"A"}, {"B"}, {"C"}}, {{"AB", "A;B"}, {"ONLY_B", "B"}, {"ABC", "A;B;C"}, {"CA", "C;A"}}}});
    QString name;
    // A leads both AB and ABC, and the first is taken. B is only second in those, so its own index
    // is found; C comes last in ABC but leads CA.
    EXPECT_TRUE(FindFieldIndexName(*schema.Field(0), schema, name));
    EXPECT_EQ(name, "AB");
    EXPECT_TRUE(FindFieldIndexName(*schema.Field(1), schema, name));
    EXPECT_EQ(name, "ONLY_B");
    EXPECT_TRUE(FindFieldIndexName(*schema.Field(2), schema, name));
    EXPECT_EQ(name, "CA");

    TRdb other;
    BuildSchema(other, {{"T", "", {{"A"}, {"B"}}, {{"BA3", "B;A;B"}}}});
    // B leads BA3, yet this three-field index is not accepted.
    EXPECT_FALSE(FindFieldIndexName(*other.Field(1), other, name));
}

TEST(SchemaModel, FindRelationById)
{
    TRdb schema;
    BuildTwoTableSchema(schema);
    schema.Relation(2)->id = 77;
    EXPECT_EQ(schema.FindRelation(77), schema.Relation(2));
    EXPECT_EQ(schema.FindRelation(-1), nullptr);
}

TEST(SchemaModel, TableEventsGoToTheDispatcherOfTheSessionsApplication)
{
    TRdb schema;
    BuildTwoTableSchema(schema);
    TZServer application(QStringLiteral("ONE")), other(QStringLiteral("TWO"));
    TZThread session, otherSession;
    session.Application = &application;
    otherSession.Application = &other;
    // Nothing is bound yet, so the event counts as unhandled.
    EXPECT_FALSE(NotifyTableEvent(&schema, table_event::BeforeInsert, schema.Table(0), &session));
    QList<int> codes;
    // The handler's return value becomes the result of NotifyTableEvent: true for table A, false
    // for B.
    application.State<TableEvents>().Bind([&](int code, TSTable* table, TZThread* given) {
        EXPECT_EQ(given, &session);
        codes.append(code);
        return table->name == "A";
    });
    EXPECT_TRUE(NotifyTableEvent(&schema, table_event::AfterPost, schema.Table(0), &session));
    EXPECT_FALSE(NotifyTableEvent(&schema, table_event::BeforePost, schema.Table(1), &session));
    // Another application's sessions, and work without a session, reach no dispatcher.
    EXPECT_FALSE(NotifyTableEvent(&schema, table_event::AfterPost, schema.Table(0), &otherSession));
    EXPECT_FALSE(NotifyTableEvent(&schema, table_event::AfterPost, schema.Table(0), nullptr));
    // The BeforePost call returned false but did reach the handler, unlike the two calls after it,
    // which left no code.
    EXPECT_EQ(codes, (QList<int>{table_event::AfterPost, table_event::BeforePost}));
    application.State<TableEvents>().Bind(nullptr);
    EXPECT_FALSE(NotifyTableEvent(&schema, table_event::AfterPost, schema.Table(0), &session));
}

TEST(SchemaModel, WorkingCopyTakesTheDictionaryAttributes)
{
    TRdb schema;
    BuildTwoTableSchema(schema);
    TSTable* b = schema.Table(1);
    b->rodata = true;
    b->downloaded = 4;
    TSTable copy;
    copy.CopyDictionaryAttributes(*b);
    EXPECT_EQ(copy.schema, &schema);
    EXPECT_EQ(copy.name, "B");
    EXPECT_EQ(copy.fld0, 2);
    EXPECT_EQ(copy.relcount, 2);
    EXPECT_EQ(copy.downloaded, 4);
    EXPECT_TRUE(copy.rodata);
    EXPECT_EQ(copy.keyField, b->keyField);
    // The copy finds fields through its schema pointer and fld0, so it returns the schema's own
    // field object and needs the schema to outlive it.
    EXPECT_EQ(copy.FieldDef("A_ID"), schema.Field(3));
    EXPECT_FALSE(copy.zenlist);  // the list flags are not a copy's
    EXPECT_EQ(copy.Tag, 0u);
}
