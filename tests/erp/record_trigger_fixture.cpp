/*
 * Sets up a server that hosts the platform's tables and lets tests save records by calling the
 * server's actions directly. Set-up lays the tables out in a new schema, hands it to the server
 * and registers the table events before an agent is made; each save or update_records call then
 * runs as that agent. Results are read back as rows of text.
 */
#include "tests/erp/record_trigger_fixture.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "erp/table_event_dispatch.h"
#include "services/form_data_save.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"
#include "tests/erp/platform_tables.h"
#include "tests/support/row_texts.h"
#include "workflow/activity_data.h"

namespace zentra::test {

void RecordTriggerFixture::SetUp()
{
    BuiltinsFixture::SetUp();
    if (HasFatalFailure() || IsSkipped())
        return;
    schema = std::make_shared<TRdb>();
    LayOutPlatformTables(*ctx, *schema);
    server->Schema = schema;
    server->HostedHere = true;
    RegisterTableEventDispatch(*server, *engine);
    agent = std::make_unique<TAgent>(*engine);
}

void RecordTriggerFixture::TearDown()
{
    // Undone in reverse, while the server and engine the base fixture set up are still there.
    UnregisterTableEventDispatch(*server);
    agent.reset();
    BuiltinsFixture::TearDown();
}

FormSaveReply RecordTriggerFixture::saveForm(const QString& table, int mode, const QString& key,
                                             const QStringList& fields, const QStringList& values)
{
    FormSaveRequest request;
    request.mode = mode;
    request.masterKey = key;
    // The one row of values matches the fields by position.
    request.tables << FormSaveTable{table, QString(), fields, {values}};
    QStringList parameters = EncodeFormSaveRequest(request);
    TActionCall call{*agent,  request.caller, QStringLiteral("SaveFormData"), parameters, nullptr, ctx,
                     nullptr, nullptr};
    return ReadFormSaveReply(ServerSaveFormData(call).get());
}

void RecordTriggerFixture::updateRecords(const QString& table, const QString& select)
{
    QStringList parameters{table, select};
    // The action gets its full parameter count, the unused ones empty.
    while (parameters.size() < kActionParameterCount)
        parameters << QString();
    TActionCall call{
        *agent, QStringLiteral("admin;here"), QStringLiteral("update_records"), parameters, nullptr, ctx, nullptr,
        nullptr};
    ServerUpdateRecords(call);
}

QStringList RecordTriggerFixture::rows(const QString& sql)
{
    return RowTexts(ctx, sql);
}

// First column of the first row; no row and an empty column both give an empty string.
QString RecordTriggerFixture::value(const QString& sql)
{
    const QStringList all = rows(sql);
    return all.isEmpty() ? QString() : all.front().section(u'|', 0, 0);
}

}  // namespace zentra::test
