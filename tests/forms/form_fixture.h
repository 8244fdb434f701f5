#pragma once
// A run-time form's world in one test: an application on a SQLite database whose schema
// has a customer table with a lookup to a country table and order lines, the script engine
// the forms compile their code with, and the form runtime. The form code's built-in
// "Note(text)" and the table events 4001 to 4004 write into `events`, so a test reads the
// order in which a form's steps ran.
//   COUNTRY (COUNTRY_ID integer key, CNAME);
//   CUSTOMER (CUST_ID counter key, NAME, CITY, COUNTRY_ID -> COUNTRY);
//   ORDERS (ORDER_ID counter key, CUST_ID -> CUSTOMER, NOTE).

#include "core/appl.h"
#include "core/session_pool.h"
#include "core/user_interaction.h"
#include "core/zserver.h"
#include "core/zthread.h"
#include "forms/form_builder.h"
#include "forms/form_runtime.h"
#include "script/engine.h"
#include "script/host.h"
#include "storage/schema_model.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace zentra::test {

// The person at the screen: answers every question with `answer` and keeps what was asked
// and shown.
class RecordingUser : public UserInteraction {
public:
    bool answer = true;
    QStringList asked, shown;
    bool Ask(const QString&, const QString& body, const QStringList&, const QString&, const QString&) override
    {
        asked << body;
        return answer;
    }
    void ShowMessage(const QString& code, const QString& text) override { shown << (code + u':' + text); }
};

class FormFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void exec(const QString& sql);
    QString value(const QString& sql);
    // Writes a form file into the application's resource folder.
    void writeForm(const QString& name, const FormSpec& spec);
    // A form of the customer table with the given code and mode of its group.
    static FormSpec customerForm(TTask mode, const QStringList& code);
    TDForm* open(const QStringList& arguments, bool modal = false);

    QTemporaryDir dir;
    TDAppl app;
    TZServer* server = nullptr;
    std::unique_ptr<TSessionPool> pool;
    TZThread* ctx = nullptr;
    std::shared_ptr<TRdb> schema;
    ScriptHost host;
    std::unique_ptr<ScriptEngine> engine;
    std::unique_ptr<FormRuntime> runtime;
    std::shared_ptr<RecordingUser> user = std::make_shared<RecordingUser>();
    QStringList events;
};

}  // namespace zentra::test
