#pragma once
// A run-time form's world in one test: an application on a SQLite database whose schema
// has a customer table with a lookup to a country table and order lines, the script engine
// the forms compile their code with, and the form runtime. The form code's built-in
// "Note(text)" and the table events 4001 to 4004 write into `events`, so a test reads the
// order in which a form's steps ran.
//   COUNTRY (COUNTRY_ID integer key, CNAME);
//   CUSTOMER (CUST_ID counter key, NAME, CITY, COUNTRY_ID -> COUNTRY);
//   ORDERS (ORDER_ID counter key, CUST_ID -> CUSTOMER, NOTE).

#include "core/users/user_interaction.h"
#include "forms/form_builder.h"
#include "forms/form_runtime.h"
#include "script/engine.h"
#include "script/host.h"
#include "tests/forms/sqlite_app_fixture.h"

namespace zentra::test {

// The person at the screen: answers every question with `answer` and keeps what was asked
// and shown.
class RecordingUser : public UserInteraction {
public:
    bool answer = true;
    UnsavedChanges closeAnswer = UnsavedChanges::Cancel;
    QStringList asked, shown;
    UnsavedChanges AskSaveChanges(const QString& formName) override
    {
        asked << "save changes of " + formName;
        return closeAnswer;
    }
    bool Ask(const QString&, const QString& body, const QStringList&, const QString&, const QString&) override
    {
        asked << body;
        return answer;
    }
    void ShowMessage(const QString& code, const QString& text) override { shown << (code + u':' + text); }
};

class FormFixture : public SqliteAppFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a form file into the application's resource folder.
    void writeForm(const QString& name, const FormSpec& spec);
    // A form of the customer table with the given code and mode of its group.
    static FormSpec customerForm(TTask mode, const QStringList& code);
    TDForm* open(const QStringList& arguments, bool modal = false);

    ScriptHost host;
    std::unique_ptr<ScriptEngine> engine;
    std::unique_ptr<FormRuntime> runtime;
    std::shared_ptr<RecordingUser> user = std::make_shared<RecordingUser>();
    QStringList events;
};

}  // namespace zentra::test
