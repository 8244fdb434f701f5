/*
 * Builds the database, script engine and form runtime that a form test runs on, and takes them
 * down again. A test usually describes a form with customerForm, puts it on disk with writeForm
 * and opens it by file name through the runtime, while script notes and table events gather in one
 * list.
 */
#include "tests/forms/form_fixture.h"

#include "app/form_ports_wiring.h"
#include "forms/dform.h"
#include "platform/ui/forms.h"

namespace zentra::test {

void FormFixture::SetUp()
{
    app.User = user;
    // A fatal failure in here ends SetUp at once, so the runtime below is then never made.
    ASSERT_NO_FATAL_FAILURE(openApplication({
        {"COUNTRY", "COUNTRY_ID", {{"COUNTRY_ID", 3}, {"CNAME", 1, 40}}, {{"COUNTRY_KEY", "COUNTRY_ID"}}},
        {"CUSTOMER",
         "CUST_ID",
         {{"CUST_ID", 14}, {"NAME", 1, 40}, {"CITY", 1, 30}, {"COUNTRY_ID", 3, 0, "COUNTRY"}},
         {{"CUSTOMER_KEY", "CUST_ID"}, {"CUSTOMER_NAME", "NAME", "Asc"}}},
        {"ORDERS",
         "ORDER_ID",
         {{"ORDER_ID", 14}, {"CUST_ID", 3, 0, "CUSTOMER"}, {"NOTE", 1, 40}},
         {{"ORDERS_KEY", "ORDER_ID"}}},
    }));
    exec(QStringLiteral("INSERT INTO COUNTRY (COUNTRY_ID, CNAME) VALUES (1, 'Greece')"));
    exec(QStringLiteral("INSERT INTO COUNTRY (COUNTRY_ID, CNAME) VALUES (2, 'Cyprus')"));
    // CUST_ID is left to the counter: Alpha, Beta and Gamma become 1, 2 and 3, and a customer that
    // a test adds is opened with "4=CUST_ID".
    exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('Alpha', 'Athens', 1)"));
    exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('Beta', 'Nicosia', 2)"));
    exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('Gamma', 'Patras', 1)"));

    engine = std::make_unique<ScriptEngine>(&host);
    engine->commands().add(QStringLiteral("Note"), [this](CommandCall& call) { events << call.args.at(0); });
    // The runtime is built on the engine, so the engine has to exist first.
    runtime = std::make_unique<FormRuntime>(app, *engine);
    runtime->TableEvent = [this](int event, TDForm&) {
        events << QString::number(event);
        return true;
    };
    RegisterFormPorts(app, *runtime);
}

void FormFixture::TearDown()
{
    // Pending releases run while the runtime still exists; the runtime in turn goes before the
    // base fixture is torn down.
    ui::ProcessReleases();
    runtime.reset();
    SqliteAppFixture::TearDown();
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
    group.Key = QStringLiteral("CUST_ID");
    group.Mode = mode;
    // NAME and CITY name no lookup and read back bound to the group's key, CUST_ID; CNAME comes
    // from COUNTRY through COUNTRY_ID.
    group.Fields = {
        {QStringLiteral("NAME"), {}, {}, QStringLiteral("Name"), -1, 100, 10, 200, 21, 90, 0},
        {QStringLiteral("CITY"), {}, {}, QStringLiteral("City"), -1, 100, 40, 200, 21, 90, 1},
        {QStringLiteral("CNAME"), QStringLiteral("COUNTRY_ID"), QStringLiteral("COUNTRY"), QStringLiteral("Country"),
         -1, 100, 70, 200, 21, 90, 2},
    };
    spec.Groups.push_back(group);
    return spec;
}

// The arguments stand in the order of a script's open call: with "ptEdit", "CUSTOMER_E.FM",
// "WORK.CUSTOMER", "1", "2=CUST_ID" the group is linked to customer 2, Beta.
TDForm* FormFixture::open(const QStringList& arguments, bool modal)
{
    FormOpenRequest request;
    request.Session = app.MainContext;
    request.Arguments = arguments;
    request.Modal = modal;
    return runtime->OpenForm(request);
}

}  // namespace zentra::test
