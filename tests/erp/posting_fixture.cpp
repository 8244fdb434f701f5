/*
 * Lays out the posting books for the chosen schema, points the server's switches at that schema
 * and sends form saves through the server's save command. A save is encoded into the command's
 * text parameters and its reply decoded again, so a test meets the same conversions as a real
 * form. The query helpers read through the same ctx that the save call is given.
 */
#include "tests/erp/posting_fixture.h"

#include "core/config/erp_switches.h"
#include "erp/goods_schema.h"
#include "erp/table_event_dispatch.h"
#include "services/form_data_save.h"
#include "storage/query/zquery.h"
#include "tests/support/row_texts.h"

namespace zentra::test {

void PostingFixture::SetUp()
{
    BuiltinsFixture::SetUp();
    // A fatal failure in the base SetUp ends only that function, so it is checked here before ctx
    // and server are used.
    if (HasFatalFailure() || IsSkipped())
        return;
    schema = std::make_shared<TRdb>();
    LayOutPostingBooks(*ctx, *schema, schemaKind, bookExtras);
    server->Schema = schema;
    server->HostedHere = true;
    ErpSwitches& switches = server->State<ErpSwitches>();
    // Both sets of switches are assigned, so choosing one schema also turns the other's off.
    switches.UseVudovud = schemaKind == erp::Schema::A;
    switches.UseGeneralAccounting = schemaKind == erp::Schema::A ? 1 : 0;
    switches.UseLocalERP = schemaKind == erp::Schema::G;
    switches.UseGenLog = schemaKind == erp::Schema::G ? 1 : 0;
    RegisterTableEventDispatch(*server, *engine);
    agent = std::make_unique<TAgent>(*engine);
}

void PostingFixture::TearDown()
{
    // The statements and their refusals, for a failure's reader.
    if (HasFailure())
        for (const QString& line : traces)
            std::fprintf(stderr, "%s\n", qPrintable(line));
    // Needs the server, so it runs before the base teardown; the agent, built on the engine, also
    // goes first.
    UnregisterTableEventDispatch(*server);
    agent.reset();
    BuiltinsFixture::TearDown();
}

FormSaveReply PostingFixture::saveRequest(const FormSaveRequest& request)
{
    QStringList parameters = EncodeFormSaveRequest(request);
    TActionCall call{*agent,  request.caller, QStringLiteral("SaveFormData"), parameters, nullptr, ctx,
                     nullptr, nullptr};
    const CommandReply reply = ServerSaveFormData(call);
    return ReadFormSaveReply(reply.get());
}

FormSaveReply PostingFixture::save(int mode, const QString& key, const Invoice& invoice)
{
    return saveRequest(InvoiceRequest(schemaKind, mode, key, invoice));
}

QStringList PostingFixture::rows(const QString& sql)
{
    return RowTexts(ctx, sql);
}

QString PostingFixture::value(const QString& sql)
{
    const QStringList all = rows(sql);
    // Only the first column of the first row: "12|77" gives "12", and no rows give an empty text.
    return all.isEmpty() ? QString() : all.front().section(u'|', 0, 0);
}

QStringList PostingFixture::books()
{
    const erp::PostingNames& n = names();
    QStringList all;
    const erp::GoodsNames& g = erp::GoodsNamesOf(schemaKind);
    // Sorting by the first column keeps two snapshots of unchanged tables comparable as plain
    // lists.
    for (const QString& table : {n.event, n.accountLedger, n.companyEntry, n.eventCurrency, n.eventType,
                                 n.partnerLedger, n.partnerBalance, g.line, g.ledger})
        all += rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
    return all;
}

const erp::PostingNames& PostingFixture::names() const
{
    return erp::NamesOf(schemaKind);
}

}  // namespace zentra::test
