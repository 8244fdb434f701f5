/*
 * Builds a small customer database with a form runtime over it, then lets a test open a form and
 * act on its fields as a user would. SetUp must run first: it fills the tables and creates host,
 * engine and runtime, in that order. The form helpers go from a spec to a form file in the
 * fixture's folder, and from there through the runtime to an open form. The key helpers hand
 * messages straight to the field handlers. What the script and the application services report
 * collects in string lists for the test to compare.
 */
#include "tests/forms/field_world.h"

#include "app/form_ports_wiring.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_interaction.h"
#include "forms/field_lookup_list.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/forms.h"
#include "storage/tables/flat_table.h"

namespace zentra::test {

const std::vector<LookupSearchCase>& LookupSearchCases()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // "abi" appears twice to show the switch: Zabia holds it in the middle, so it is found with
    // fromStart 0 and not with 1. "ab*k" needs a k somewhere after "Ab", which leaves Abkhazia
    // alone.
    static const std::vector<LookupSearchCase> cases = {
        {"ab'", 1, {"Ab'quote"}}, {"ab_u", 1, {"Ab_under"}}, {"ab*k", 1, {"Abkhazia"}},   {"abi", 0, {"Zabia"}},
        {"abi", 1, {}},           {"x' OR '1'='1", 1, {}},   {"ab%sign", 1, {"Ab%sign"}},
    };
    return cases;
}

void FieldWorld::SetUp()
{
    // A failure while the tables are made ends SetUp here, before the inserts that need them.
    ASSERT_NO_FATAL_FAILURE(openApplication({
        {"COUNTRY",
         "COUNTRY_ID",
         {{"COUNTRY_ID", 3}, {"CNAME", 1, 40}, {"CODE", 1, 3}},
         {{"COUNTRY_KEY", "COUNTRY_ID"}, {"COUNTRY_NAME", "CNAME", "Asc"}}},
        {"CUSTOMER",
         "CUST_ID",
         {{"CUST_ID", 14}, {"NAME", 1, 10}, {"CITY", 1, 30}, {"COUNTRY_ID", 3, 0, "COUNTRY"}},
         {{"CUSTOMER_KEY", "CUST_ID"}}},
        {"ORDERS",
         "ORDER_ID",
         {{"ORDER_ID", 14}, {"CUST_ID", 3, 0, "CUSTOMER"}, {"NOTE", 1, 40}, {"QTY", 6}, {"PRICE", 6}},
         {{"ORDERS_KEY", "ORDER_ID"}}},
    }));
    const char* countries[][3] = {{"1", "Greece", "GR"},  {"2", "Cyprus", "CY"},     {"3", "Abkhazia", "AB"},
                                  {"4", "Albania", "AL"}, {"5", "Aberdonia", "ABD"}, {"6", "Ab'quote", "AQ"},
                                  {"7", "Ab%sign", "AP"}, {"8", "Ab_under", "AU"},   {"9", "Zabia", "ZA"}};
    // A quote is doubled for the SQL literal, so Ab'quote is sent as 'Ab''quote'. One arg() call
    // fills the three texts in a single pass, so a "%" inside a name is not read as a placeholder.
    for (const auto& c : countries)
        exec(QStringLiteral("INSERT INTO COUNTRY (COUNTRY_ID, CNAME, CODE) VALUES (%1, '%2', '%3')")
                 .arg(QString::fromLatin1(c[0]), QString::fromLatin1(c[1]).replace(u'\'', QStringLiteral("''")),
                      QString::fromLatin1(c[2])));
    // CUST_ID is left to the counter: Alpha becomes customer 1, the default key of openCustomer,
    // and Beta customer 2. The last number must be a COUNTRY_ID inserted above.
    exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('Alpha', 'Athens', 1)"));
    exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('Beta', 'Nicosia', 2)"));

    host = makeHost();
    // The engine gets a bare pointer; the fixture keeps owning the host, which has to outlive the
    // engine.
    engine = std::make_unique<ScriptEngine>(host.get());
    engine->commands().add(QStringLiteral("Note"), [this](CommandCall& call) { events << call.args.at(0); });
    runtime = std::make_unique<FormRuntime>(app, *engine);
    RegisterFormPorts(app, *runtime);
    app.Services.OpenWithShell = [this](const QString& target) { shellOpened << target; };
    app.Services.ShowUserMessage = [this](const QString& key, const QString& text) {
        userMessages << (key + u':' + text);
    };
}

void FieldWorld::TearDown()
{
    // Releases are processed while runtime and engine still exist. The runtime then goes before
    // the engine it was built on, and both before the base fixture's own teardown.
    ui::ProcessReleases();
    runtime.reset();
    engine.reset();
    SqliteAppFixture::TearDown();
}

void FieldWorld::writeForm(const QString& name, const FormSpec& spec)
{
    WriteFormFile(*runtime, spec, dir.filePath(name));
}

FormSpec FieldWorld::customerForm(const QStringList& code) const
{
    FormSpec spec;
    spec.Title = QStringLiteral("Customer");
    spec.Code = code;
    FormGroupSpec group;
    group.Table = QStringLiteral("CUSTOMER");
    group.Key = QStringLiteral("CUST_ID");
    group.Mode = TTask::ptEdit;
    // CNAME and CODE name the same link field, COUNTRY_ID. The -1 sits where openWithOrderLines
    // puts a line number, and the last number is the tab order.
    group.Fields = {
        {QStringLiteral("NAME"), {}, {}, QStringLiteral("Name"), -1, 100, 10, 200, 21, 90, 0},
        {QStringLiteral("CITY"), {}, {}, QStringLiteral("City"), -1, 100, 40, 200, 21, 90, 1},
        {QStringLiteral("CNAME"), QStringLiteral("COUNTRY_ID"), QStringLiteral("COUNTRY"), QStringLiteral("Country"),
         -1, 100, 70, 200, 21, 90, 2},
        {QStringLiteral("CODE"), QStringLiteral("COUNTRY_ID"), QStringLiteral("COUNTRY"), QStringLiteral("Code"), -1,
         100, 100, 60, 21, 90, 3},
    };
    spec.Groups.push_back(group);
    return spec;
}

TDForm* FieldWorld::openEdit(const QString& form, const QString& table, const QString& key, const QString& keyField)
{
    FormOpenRequest request;
    request.Session = app.MainContext;
    // The record is given value first: key 1 in field CUST_ID becomes "1=CUST_ID".
    request.Arguments = {QStringLiteral("ptEdit"), form, QStringLiteral("WORK.") + table, QStringLiteral("1"),
                         key + u'=' + keyField};
    return runtime->OpenForm(request);
}

TDForm* FieldWorld::openCustomer(const QStringList& code, const QString& key)
{
    writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(code));
    return openEdit(QStringLiteral("CUSTOMER_E.FM"), QStringLiteral("CUSTOMER"), key, QStringLiteral("CUST_ID"));
}

TEdit1* FieldWorld::field(TDForm* form, const char* name)
{
    // The first match wins. NOTE occurs once per order line, so noteOnLine is the way to reach a
    // particular one.
    for (TEdit1* f : form->DataFields())
        if (f->Source().FieldName == QLatin1String(name))
            return f;
    return nullptr;
}

void FieldWorld::type(TEdit1& f, const QString& text, quint16 lastKey)
{
    TAppMessage down{TAppMessageKind::KeyDown, lastKey};
    bool handled = false;
    FieldKeyDown(f, down, handled);
    // A key taken by the key-down handler leaves the text unchanged, and no key-up follows.
    if (handled)
        return;
    f.Editor()->SetText(text);
    TAppMessage up{TAppMessageKind::KeyUp, lastKey};
    FieldKeyUp(f, up, handled);
}

bool FieldWorld::press(TEdit1& f, quint16 key, TShiftState shift)
{
    TAppMessage down{TAppMessageKind::KeyDown, key};
    down.Shift = shift;
    bool handled = false;
    FieldKeyDown(f, down, handled);
    return handled;
}

QStringList FieldWorld::listed(TDForm* form)
{
    QStringList names;
    FieldLookupRows* rows = form->FieldUi().ListRows.get();
    // A form without list rows and a list with no matches both give an empty result.
    for (int row = 0; rows && row < rows->RowCount(); ++row)
        names << rows->Value(row, QStringLiteral("CNAME"));
    return names;
}

QString FieldWorld::storedCountry(TDForm* form)
{
    db::Dataset* rows = form->DataGroups().front()->OfflineRows();
    return rows->findField(QStringLiteral("COUNTRY_ID"))->asString();
}

TDForm* FieldWorld::openWithOrderLines(const std::vector<FormFieldSpec>& lineFields, const QStringList& code)
{
    FormSpec spec = customerForm(code);
    FormGroupSpec orders;
    orders.Table = QStringLiteral("ORDERS");
    orders.Key = QStringLiteral("ORDER_ID");
    orders.Mode = TTask::ptBrowseEdit;
    orders.Link = QStringLiteral("CUSTOMER.CUSTOMER.CUST_ID=CUST_ID");
    orders.Top = 140;
    orders.Height = 120;
    for (int line = 0; line < 3; ++line) {
        orders.Fields.push_back(
            {QStringLiteral("NOTE"), {}, {}, QString(), line, 10, 10 + 25 * line, 200, 21, 0, line * 10});
        for (size_t i = 0; i < lineFields.size(); ++i) {
            FormFieldSpec field = lineFields[i];
            field.Line = line;
            field.Top = 10 + 25 * line;
            field.TabNumber = line * 10 + int(i) + 1;
            orders.Fields.push_back(field);
        }
    }
    // The group is copied in, so its fields have to be complete by now.
    spec.Groups.front().Children.push_back(orders);
    writeForm(QStringLiteral("CUSTOMER_E.FM"), spec);
    return openEdit(QStringLiteral("CUSTOMER_E.FM"), QStringLiteral("CUSTOMER"), QStringLiteral("1"),
                    QStringLiteral("CUST_ID"));
}

TEdit1* FieldWorld::noteOnLine(TDForm* form, int line)
{
    for (TEdit1* f : form->DataFields())
        if (f->Source().FieldName == u"NOTE" && f->Source().LineNumber == line)
            return f;
    return nullptr;
}

}  // namespace zentra::test
