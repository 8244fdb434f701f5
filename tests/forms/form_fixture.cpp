#include "tests/forms/form_fixture.h"

#include "forms/dform.h"
#include "platform/db/connection.h"
#include "platform/ui/forms.h"
#include "storage/schema_ddl.h"
#include "storage/zquery.h"
#include "tests/storage/schema_fixture.h"

namespace zentra::test {

void FormFixture::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    server = app.AddServer(QStringLiteral("demo"));
    server->Local = true;
    server->ResourceFolder = dir.path();
    server->DbConnection =
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + dir.filePath(QStringLiteral("data.mdb"));
    server->MainContext = std::make_unique<TZThread>();
    app.MainContext = server->MainContext.get();
    app.User = user;
    schema = std::make_shared<TRdb>();
    BuildSchema(*schema, {
                             {"COUNTRY", "COUNTRY_ID", {{"COUNTRY_ID", 3}, {"CNAME", 1, 40}}, {{"COUNTRY_KEY", "COUNTRY_ID"}}},
                             {"CUSTOMER",
                              "CUST_ID",
                              {{"CUST_ID", 14}, {"NAME", 1, 40}, {"CITY", 1, 30}, {"COUNTRY_ID", 3, 0, "COUNTRY"}},
                              {{"CUSTOMER_KEY", "CUST_ID"}, {"CUSTOMER_NAME", "NAME", "Asc"}}},
                             {"ORDERS",
                              "ORDER_ID",
                              {{"ORDER_ID", 14}, {"CUST_ID", 3, 0, "CUSTOMER"}, {"NOTE", 1, 40}},
                              {{"ORDERS_KEY", "ORDER_ID"}}},
                         });
    server->Schema = schema;
    pool = std::make_unique<TSessionPool>(app);
    ctx = pool->AcquireSessionContext(QStringLiteral("DEMO"), QStringLiteral("exe"), server->MainContext.get());
    ASSERT_TRUE(ctx && ctx->Connection && ctx->Connection->isConnected());
    for (const char* name : {"COUNTRY", "CUSTOMER", "ORDERS"}) {
        TSTable* table = schema->FindTable(QString::fromLatin1(name));
        TZQuery create(ctx);
        create.SQL = ddl::CreateTableLines(ctx->SqlFlavour, *table, table->keyField->name);
        create.Execute();
    }
    exec(QStringLiteral("INSERT INTO COUNTRY (COUNTRY_ID, CNAME) VALUES (1, 'Greece')"));
    exec(QStringLiteral("INSERT INTO COUNTRY (COUNTRY_ID, CNAME) VALUES (2, 'Cyprus')"));
    exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('Alpha', 'Athens', 1)"));
    exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('Beta', 'Nicosia', 2)"));
    exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('Gamma', 'Patras', 1)"));

    engine = std::make_unique<ScriptEngine>(&host);
    engine->commands().add(QStringLiteral("Note"), [this](CommandCall& call) { events << call.args.at(0); });
    runtime = std::make_unique<FormRuntime>(app, *engine);
    runtime->TableEvent = [this](int event, TDForm&) {
        events << QString::number(event);
        return true;
    };
    RegisterFormServices(app, *runtime);
}

void FormFixture::TearDown()
{
    ui::ProcessReleases();
    runtime.reset();
    if (pool && ctx)
        pool->ReleaseSessionContext(ctx);
}

void FormFixture::exec(const QString& sql)
{
    TZQuery query(ctx);
    query.SQL = QStringList{sql};
    query.Execute();
}

QString FormFixture::value(const QString& sql)
{
    TZQuery query(ctx);
    query.SQL = QStringList{sql};
    query.Activate(true);
    return query.IsOpen() && !query.eof() ? query.field(0).asString() : QStringLiteral("<none>");
}

void FormFixture::writeForm(const QString& name, const FormSpec& spec)
{
    WriteFormFile(*runtime, spec, dir.filePath(name));
}

FormSpec FormFixture::customerForm(TTask mode, const QStringList& code)
{
    FormSpec spec;
    spec.Title = QStringLiteral("Customer");
    spec.Code = code;
    FormGroupSpec group;
    group.Table = QStringLiteral("CUSTOMER");
    group.Mode = mode;
    group.Fields = {
        {QStringLiteral("NAME"), {}, {}, QStringLiteral("Name"), -1, 100, 10, 200, 21, 90, 0},
        {QStringLiteral("CITY"), {}, {}, QStringLiteral("City"), -1, 100, 40, 200, 21, 90, 1},
        {QStringLiteral("CNAME"), QStringLiteral("COUNTRY_ID"), QStringLiteral("COUNTRY"), QStringLiteral("Country"), -1,
         100, 70, 200, 21, 90, 2},
    };
    spec.Groups.push_back(group);
    return spec;
}

TDForm* FormFixture::open(const QStringList& arguments, bool modal)
{
    FormOpenRequest request;
    request.Arguments = arguments;
    request.Modal = modal;
    return runtime->OpenForm(request);
}

}  // namespace zentra::test
