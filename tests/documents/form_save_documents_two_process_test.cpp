// A form save keeps the document of its record, between two processes on 127.0.0.1: a
// hosting instance of the program with the demo, whose customers keep documents owned by
// the position "Sales desk", and this test as the clients of a clerk and of admin. The
// save makes the document with the rights of its kind, refuses a change the user has no
// right to, lets a step of the user's own process through with the edit right for the
// user's position, and takes the document along when the record goes. Who saves is always
// the request's own user, whatever name the request carries.

#include "comm/form_data_request.h"
#include "core/users/password_hash.h"
#include "services/form_data_save.h"
#include "tests/platform/db/qt_printers.h"
#include "tests/support/demo_clients_fixture.h"

#include <functional>
#include <ostream>

namespace zentra {
namespace {

const QString kFormDocumentsAdminPassword = QStringLiteral("Form-Documents-Admin-Pw");
const QString kFormDocumentsClerkPassword = QStringLiteral("Form-Documents-Clerk-Pw-4");

class FormSaveDocumentsTest : public test::DemoClientsFixture {
protected:
    FormSaveDocumentsTest() : DemoClientsFixture(kFormDocumentsAdminPassword, Ending::Terminate) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoClientsFixture::SetUp());
        {
            const QString salesDesk = hostValue("SELECT OV_POS FROM OV_POS WHERE POS_D = 'Sales desk'");
            ASSERT_FALSE(salesDesk.isEmpty());
            for (const QString& sql : {
                     "INSERT INTO OV_USER (OV_USER, UNAME, NUNAME, USTATUS, ISADMIN, ISDEVELOPER, UPASSWORD) VALUES "
                     "(77, 'clerk', 'clerk', 'Logged Out', '0', '0', '"
                         + HashPassword(kFormDocumentsClerkPassword, 1000) + "')",
                     QString("INSERT INTO OV_POS (OV_POS, POS_D) VALUES (70, 'Counter')"),
                     QString("INSERT INTO OV_ORGAN (OV_POS, KUSER) VALUES (70, 77)"),
                     // The customers' documents: described by code, name and city, owned by
                     // the sales desk.
                     QString("CREATE TABLE OV_ZEN_DOC (FILENAME TEXT(30), DOCFLDS MEMO, DOCFORM TEXT(60), "
                             "DOCVERFLDS TEXT(200))"),
                     QString(
                         "INSERT INTO OV_ZEN_DOC VALUES ('CUSTOMER', 'CODE,_SP,NAME,_COM,CITY', '', ',,KIND,ACTIVE')"),
                     // The demo's catalogue of the application's tables' default permissions.
                     "INSERT INTO OV_DOC_PERM_ZENTBL (FILENAME, OV_POS, ISOWNER, ISEDITOR, ISVIEWER) VALUES "
                     "('CUSTOMER', "
                         + salesDesk + ", '1', '1', '1')",
                     // A process of the clerk's, with a step of his.
                     QString("INSERT INTO OV_PROCESS (OV_PROCESS) VALUES (950)"),
                     QString("INSERT INTO OV_STEP (OV_PROCESS, UNAME, STEP_CODE, FINISHED) VALUES (950, 'clerk', "
                             "'Check the customer', 0)"),
                     QString("INSERT INTO OV_PROCESS (OV_PROCESS) VALUES (951)"),
                 })
                hostExecute(sql);
        }
        ASSERT_NO_FATAL_FAILURE(startHost());
    }

    // The customer form: its master record only, as the client's form sends it.
    static FormSaveRequest customerForm(int mode, const QString& key, const QStringList& values)
    {
        FormSaveRequest form;
        form.caller = "admin;10.9.9.9";  // a name the request carries, never the one it runs for
        form.mode = mode;
        form.masterKey = key;
        form.formFile = "CUSTOMER_E.FM";
        form.tables << FormSaveTable{"CUSTOMER", "", {"CODE", "NAME", "CITY"}, {values}};
        return form;
    }

    QString countOf(const QString& table, const QString& document) const
    {
        return hostValue("SELECT COUNT(*) FROM " + table + " WHERE OV_DOC = " + document);
    }
};

TEST_F(FormSaveDocumentsTest, ASavedCustomerKeepsItsDocumentWithTheRightsOfTheSavingUser)
{
    QString customer;
    asClient("clerk", kFormDocumentsClerkPassword, [&](TZThread& clerk) {
        const FormSaveReply made = SendFormData(clerk, customerForm(2, "", {"A1", "Shop", "Rome"}));
        ASSERT_TRUE(made.ok) << made.error.toStdString();
        customer = made.key;
    });
    ASSERT_FALSE(customer.isEmpty());
    const QString document = hostValue("SELECT OV_DOC FROM OV_DOC WHERE TBLNAME = 'CUSTOMER' AND RID = " + customer);
    ASSERT_FALSE(document.isEmpty());
    EXPECT_EQ(hostValue("SELECT DESCR FROM OV_DOC WHERE OV_DOC = " + document), "A1 Shop,Rome");
    EXPECT_EQ(
        hostValue("SELECT OPENCOMMAND FROM OV_DOC WHERE OV_DOC = " + document).toStdString(),
        ("call OpenFormTop(#ptEdit#,#CUSTOMER_E.FM#,#WORK.CUSTOMER#,1,#" + customer + "=CUSTOMER#)").toStdString());
    // The kind's rights: the sales desk owns it, and its holders have their flattened rows.
    EXPECT_EQ(hostValue("SELECT POS_D || ':' || ISOWNER || ISEDITOR || ISVIEWER FROM OV_DOC_PERM INNER JOIN OV_POS "
                        "ON OV_DOC_PERM.OV_POS = OV_POS.OV_POS WHERE OV_DOC = "
                        + document),
              "Sales desk:111");
    EXPECT_EQ(hostValue("SELECT group_concat(UNAME) FROM (SELECT UNAME FROM OV_DOC_PERM_USER INNER JOIN OV_USER ON "
                        "OV_DOC_PERM_USER.OV_USER = OV_USER.OV_USER WHERE OV_DOC = "
                        + document + " ORDER BY UNAME)"),
              "admin,anna");
    EXPECT_EQ(hostValue("SELECT group_concat(FNAME || '=' || FVALUE || '@' || FORDER) FROM (SELECT * FROM "
                        "OV_DOC_CONTENT WHERE OV_DOC = "
                        + document + " ORDER BY OV_DOC_CONTENT)"),
              "CODE=A1@0,NAME=Shop@0,CITY=Rome@0");
    EXPECT_EQ(
        hostValue("SELECT OV_USER FROM OV_DATAUPDATE_LOG WHERE REC_NAME = 'CUSTOMER' AND REC_ID = '" + customer + "'"),
        "77");

    asClient("clerk", kFormDocumentsClerkPassword, [&](TZThread& clerk) {
        // The document is the sales desk's: the clerk may not change the record, and a
        // process he has no step in does not change that.
        for (const QString& process : {QString(), QString("951")}) {
            FormSaveRequest edit = customerForm(1, customer, {"A1", "Shop", "Milan"});
            edit.process = process;
            const FormSaveReply refused = SendFormData(clerk, edit);
            EXPECT_FALSE(refused.ok) << process.toStdString();
            EXPECT_EQ(refused.error, "Document Editing :  The User (clerk) is not Owner or Editor for the Document!");
        }
        EXPECT_EQ(hostValue("SELECT CITY FROM CUSTOMER WHERE CUSTOMER = " + customer), "Rome");
        // A step of his own process hands him the record: his position gets the edit
        // right, and the content follows the saved values.
        FormSaveRequest step = customerForm(1, customer, {"A1", "Shop", "Milan"});
        step.process = "950";
        const FormSaveReply saved = SendFormData(clerk, step);
        ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    });
    EXPECT_EQ(hostValue("SELECT CITY FROM CUSTOMER WHERE CUSTOMER = " + customer), "Milan");
    EXPECT_EQ(hostValue("SELECT group_concat(POS_D) FROM (SELECT POS_D FROM OV_DOC_PERM INNER JOIN OV_POS ON "
                        "OV_DOC_PERM.OV_POS = OV_POS.OV_POS WHERE ISEDITOR = '1' AND OV_DOC = "
                        + document + " ORDER BY POS_D)"),
              "Counter,Sales desk");
    EXPECT_EQ(hostValue("SELECT FVALUE FROM OV_DOC_CONTENT WHERE FNAME = 'CITY' AND OV_DOC = " + document), "Milan");
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_DOC WHERE TBLNAME = 'CUSTOMER' AND RID = " + customer), "1");

    asClient("clerk", kFormDocumentsClerkPassword, [&](TZThread& clerk) {
        const FormSaveReply refused = SendFormData(clerk, customerForm(3, customer, {"A1", "Shop", "Milan"}));
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.error, "Document Deletion :  The User (clerk) is not the Owner of the Document!");
    });
    asClient("admin", kFormDocumentsAdminPassword, [&](TZThread& admin) {
        const FormSaveReply deleted = SendFormData(admin, customerForm(3, customer, {"A1", "Shop", "Milan"}));
        EXPECT_TRUE(deleted.ok) << deleted.error.toStdString();
    });
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM CUSTOMER WHERE CUSTOMER = " + customer), "0");
    for (const char* table : {"OV_DOC", "OV_DOC_PERM", "OV_DOC_PERM_USER", "OV_DOC_CONTENT"})
        EXPECT_EQ(countOf(table, document), "0") << table;
}

// Customers of one kind are versions of each other: a new one saved as the current version
// takes the mark from the others that have documents, and its document is the next
// version of the kind.
TEST_F(FormSaveDocumentsTest, ANewCurrentVersionTakesTheMarkFromTheOthersOfItsGroup)
{
    db::Connection connection;
    connection.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + root.filePath("host/DEMO.sqlite"));
    connection.open();
    connection.execute(
        "INSERT INTO CUSTOMER (CODE, NAME, KIND, ACTIVE) VALUES ('V0', 'No document', 'Versioned', '1')");
    QStringList keys;
    asClient("admin", kFormDocumentsAdminPassword, [&](TZThread& admin) {
        for (const char* code : {"V1", "V2"}) {
            FormSaveRequest form = customerForm(2, "", {});
            form.tables[0].fields = QStringList{"CODE", "NAME", "KIND", "ACTIVE"};
            form.tables[0].rows = {{code, "Version", "Versioned", "1"}};
            const FormSaveReply saved = SendFormData(admin, form);
            ASSERT_TRUE(saved.ok) << saved.error.toStdString();
            keys << saved.key;
        }
    });
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(hostValue("SELECT group_concat(CODE || '=' || ACTIVE) FROM (SELECT CODE, ACTIVE FROM CUSTOMER WHERE "
                        "KIND = 'Versioned' ORDER BY CODE)"),
              "V0=1,V1=0,V2=1");
    EXPECT_EQ(hostValue("SELECT group_concat(DVERSION) FROM (SELECT DVERSION FROM OV_DOC WHERE TBLNAME = 'CUSTOMER' "
                        "AND RID IN ("
                        + keys.join(',') + ") ORDER BY RID)"),
              "1,2");
}

}  // namespace
}  // namespace zentra
