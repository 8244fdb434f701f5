#pragma once
// A customer form to type into, on a SQLite database: the customer's country is looked up
// by name in a table that has an index on the name (so the field is searchable) and its
// code is shown beside it through the same link. Countries include names with a quote,
// "%" and "_" in them, so a search that spliced its text into SQL would show it.
//   COUNTRY (COUNTRY_ID integer key, CNAME indexed, CODE);
//   CUSTOMER (CUST_ID counter key, NAME 10 characters, CITY, COUNTRY_ID -> COUNTRY);
//   ORDERS (ORDER_ID counter key, CUST_ID -> CUSTOMER, NOTE, QTY and PRICE numbers), the
//   customer's record lines.
// The form's code may use the built-in "Note(text)", which writes into `events`.

#include "core/users/user_interaction.h"
#include "forms/form_builder.h"
#include "forms/form_runtime.h"
#include "platform/ui/keys.h"
#include "script/engine.h"
#include "script/host.h"
#include "tests/forms/sqlite_app_fixture.h"

#include <QStringList>

#include <vector>

namespace zentra {
class TDForm;
class TEdit1;
}  // namespace zentra

namespace zentra::test {

// What a user types into the country field and the countries its drop-down offers: the
// text is a LIKE pattern bound as a parameter ("%" and "_" wildcards, "*" for "%", a
// quote a letter), matched from the start with "Search From Start" 1, else anywhere.
struct LookupSearchCase {
    const char* typed;
    int fromStart;
    QStringList names;
};
const std::vector<LookupSearchCase>& LookupSearchCases();

class FieldWorld : public SqliteAppFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // The engine's host; a fixture that needs the application's host makes its own.
    virtual std::unique_ptr<ScriptHost> makeHost() { return std::make_unique<ScriptHost>(); }

    // The customer form "CUSTOMER_E.FM" (NAME, CITY, the country's CNAME and CODE) with
    // `code`.
    FormSpec customerForm(const QStringList& code) const;
    void writeForm(const QString& name, const FormSpec& spec);
    // Opens `form` in ptEdit on customer `key`.
    TDForm* openEdit(const QString& form, const QString& table, const QString& key, const QString& keyField);
    // Writes the customer form with `code` and opens it on customer `key`.
    TDForm* openCustomer(const QStringList& code = {}, const QString& key = QStringLiteral("1"));
    // The form's field bound to `name`.
    static TEdit1* field(TDForm* form, const char* name);
    // The user types `text` into the field (as the editor's peer reports it) and lets go of
    // the last key.
    static void type(TEdit1& f, const QString& text, quint16 lastKey = 'A');
    // The user presses `key` in the field; true when the key-down filter took it.
    static bool press(TEdit1& f, quint16 key, TShiftState shift = 0);
    // The country names the open drop-down list offers.
    static QStringList listed(TDForm* form);
    // The customer form with three record lines of its orders below its fields (a detail
    // panel at top 140, no grid), opened on customer 1; each line shows NOTE and then
    // `lineFields` (their line, top and tab number set per line); the form's code is `code`.
    TDForm* openWithOrderLines(const std::vector<FormFieldSpec>& lineFields = {}, const QStringList& code = {});
    static TEdit1* noteOnLine(TDForm* form, int line);
    // The country key of the customer's record as the form holds it.
    QString storedCountry(TDForm* form);

    std::unique_ptr<ScriptHost> host;
    std::unique_ptr<ScriptEngine> engine;
    std::unique_ptr<FormRuntime> runtime;
    QStringList events, shellOpened, userMessages;
};

}  // namespace zentra::test
