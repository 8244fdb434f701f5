// The document store's actions on a real SQLite file: documents inserted, uploaded into
// their own folders, tied to records and untied, entered again, made from records, taken
// out and loaded from a folder; each action for the request's own user and rights.

#include "documents/document_store.h"
#include "documents_fixture.h"
#include "services/file_transfer.h"
#include "storage/schema/schema_model.h"
#include "tests/storage/schema_fixture.h"

namespace zentra::test {
namespace {

class DocumentStoreTest : public DocumentsFixture {
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        if (HasFatalFailure())
            return;
        serverExecute("INSERT INTO OV_DOC_TYPE (OV_DOC_TYPE, TDESCR, CATALOG_DEF, ISCOLLECTOR) VALUES (1, "
                      "'Contracts', '[ORVODOCUMENTSDIR]\\Contracts', '0')");
        serverExecute("INSERT INTO OV_DOC_TYPE (OV_DOC_TYPE, TDESCR, CATALOG_DEF, ISCOLLECTOR) VALUES (2, "
                      "'Loaded', '', '1')");
    }
    void useSchema()
    {
        auto schema = std::make_shared<TRdb>();
        BuildSchema(*schema, {{"e_orders", "e_orders", {{"e_orders", 14}, {"CUST", 14}}, {{"K1", "e_orders"}}},
                              {"orders", "orders", {{"orders", 14}, {"CUST", 1, 20}}, {{"K2", "orders"}}},
                              {"OV_STEP", "OV_STEP", {{"OV_STEP", 14}}, {{"K3", "OV_STEP"}}}});
        application->Schema = schema;
        for (const char* sql : {
                 "CREATE TABLE OV_LOC21 (FILENAME TEXT(40), UFIELD TEXT(40), DESCR TEXT(80))",
                 "CREATE TABLE OV_SYS21 (FILENAME TEXT(40), UFIELD TEXT(40), DESCR TEXT(80))",
                 "CREATE TABLE OV_ZEN21 (FILENAME TEXT(40), UFIELD TEXT(40), DESCR TEXT(80))",
                 "INSERT INTO OV_LOC21 VALUES ('e_orders', 'ORDERS', 'Local orders')",
                 "INSERT INTO OV_SYS21 VALUES ('OV_STEP', 'STEP', 'Steps')",
                 "INSERT INTO OV_ZEN21 VALUES ('orders', 'ORD', 'Orders')",
                 "CREATE TABLE e_orders (e_orders INTEGER PRIMARY KEY, CUST INTEGER)",
                 "CREATE TABLE orders (orders INTEGER PRIMARY KEY, CUST TEXT(20))",
                 "INSERT INTO e_orders VALUES (17, 5)",
                 "INSERT INTO e_orders VALUES (18, 5)",
                 "INSERT INTO e_orders VALUES (19, 5)",
                 "INSERT INTO orders VALUES (4, 'it''s')",
             })
            serverExecute(QString::fromLatin1(sql));
    }
};

TEST_F(DocumentStoreTest, AnInsertedDocumentEndsInItsOwnFolderOnceUploaded)
{
    const QString reply = texts(local(
        "insert_document", {"C:\\Scans\\report.docx", QString(100, 'd'), "signed", "CUSTOMER", "7", "Contracts"}));
    const QStringList parts = reply.split('|');
    ASSERT_EQ(parts.size(), 3) << reply.toStdString();
    EXPECT_EQ(parts[0], "C:\\Scans\\report.docx");
    EXPECT_EQ(parts[1], "Contracts\\report.docx");  // named inside the store: no folder of the server
    EXPECT_TRUE(QFileInfo(dir.filePath("DOCS/Contracts")).isDir());
    const QString key = parts[2];
    EXPECT_EQ(rowsOf("SELECT STORED_FILE_NAME, DDIR, length(DESCR), OV_DOC_TYPE, DVERSION FROM OV_DOC"),
              "[ORVODOCUMENTSDIR]\\Contracts\\report.docx:[ORVODOCUMENTSDIR]\\Contracts:79:1:1");
    EXPECT_EQ(rowsOf("SELECT OV_DOC, REL_TABLE_NAME, REL_REC_ID, RTYPE FROM OV_DOC_REL"), key + ":CUSTOMER:7:");

    write(dir.filePath("local/report.docx"), "contract bytes");
    EXPECT_EQ(SendFileToServer(client, "Documents", dir.filePath("local/report.docx"), "report.docx", key), key);
    EXPECT_EQ(value("SELECT STORED_FILE_NAME FROM OV_DOC"),
              "[ORVODOCUMENTSDIR]\\OrvoDocuments\\DOC" + key + "\\report.docx");
    EXPECT_EQ(texts(local("get_document", {key})), "OrvoDocuments\\DOC" + key + "\\report.docx");
    EXPECT_EQ(rowsOf("SELECT OV_USER, ISOWNER FROM OV_DOC_PERM"), "1:1");  // Maria entered it: hers

    // A type's folder is made only inside the documents folder: one named elsewhere, above
    // it or through a link leading out is refused, and nothing is made or written.
    write(dir.filePath("outside/keep.txt"), "k");
    QFile::link(dir.filePath("outside"), dir.filePath("DOCS/out"));
    const QString outside = dir.filePath("outside/made");
    for (const QString& folder :
         {outside, QString("[ORVODOCUMENTSDIR]\\..\\outside\\made"), QString("[ORVODOCUMENTSDIR]\\out\\made"),
          QString("[RESOURCE]\\made"), QString("Relative\\made")}) {
        serverExecute("DELETE FROM OV_DOC_TYPE WHERE OV_DOC_TYPE = 3");
        serverExecute("INSERT INTO OV_DOC_TYPE (OV_DOC_TYPE, TDESCR, CATALOG_DEF) VALUES (3, 'Elsewhere', :F)",
                      {folder});
        EXPECT_TRUE(
            texts(as("Anna", "3", "insert_document", {"a.pdf", "", "", "", "", "Elsewhere"})).startsWith("error"))
            << folder.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("RESOURCES/made")));

    // An unknown type has no folder: nothing is written and the caller is told.
    EXPECT_TRUE(texts(local("insert_document", {"a.pdf", "", "", "", "", "Nothing"})).startsWith("error"));
    EXPECT_TRUE(texts(local("insert_document", {"..", "", "", "", "", "Contracts"})).startsWith("error"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_DOC"), "1");
}

TEST_F(DocumentStoreTest, TiesAreMadeAndUndoneOneByOne)
{
    serverExecute("INSERT INTO OV_DOC (OV_DOC, FILE_NAME) VALUES (5, 'plan.pdf')");
    EXPECT_EQ(texts(local("relate_document", {"5", "", "7", "ISO_DOC"})), "<none>");  // nothing to tie to
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_DOC_REL"), "0");
    local("relate_document", {"5", "CUSTOMER", "7", "ISO_DOC"});
    local("relate_document", {"5", "ORDERS", "8", ""});
    EXPECT_EQ(rowsOf("SELECT OV_DOC, REL_TABLE_NAME, REL_REC_ID, RTYPE FROM OV_DOC_REL ORDER BY OV_DOC_REL"),
              "5:CUSTOMER:7:ISO_DOC 5:ORDERS:8:");
    EXPECT_NE(value("SELECT RELDATE FROM OV_DOC_REL"), "");
    EXPECT_TRUE(texts(local("relate_document", {"5", "CUSTOMER", "7 OR 1=1", ""})).startsWith("error"));
    local("unrelate_document", {value("SELECT MIN(OV_DOC_REL) FROM OV_DOC_REL")});
    EXPECT_EQ(rowsOf("SELECT REL_TABLE_NAME FROM OV_DOC_REL"), "ORDERS");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_DOC"), "1");  // the document itself stays

    // Untying needs the edit right on the document; a viewer is refused.
    serverExecute("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISVIEWER) VALUES (5, 3, '1')");
    EXPECT_TRUE(
        texts(as("Anna", "3", "unrelate_document", {value("SELECT OV_DOC_REL FROM OV_DOC_REL")})).startsWith("error"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_DOC_REL"), "1");
}

TEST_F(DocumentStoreTest, ARecordBecomesADocumentThatOpensItsForm)
{
    useSchema();
    struct Case {
        const char* table;
        const char* record;
        const char* description;  // the dictionary the table's layer reads
        const char* command;
    };
    const Case cases[] = {
        {"e_orders", "17", "Local orders", "call OpenFormTop(#ptEdit#,#ORDERS.FM#,#WORK.e_orders#,1,#17=ORDERS#)"},
        {"OV_STEP", "3", "Steps", "call OpenFormTop(#ptEdit#,#ORDERS.FM#,#WORK.OV_STEP#,1,#3=STEP#)"},
        {"orders", "4", "Orders", "call OpenFormTop(#ptEdit#,#ORDERS.FM#,#WORK.orders#,1,#4=ORD#)"},
    };
    for (const Case& c : cases) {
        const QString key = texts(local("document_from_rec", {c.table, c.record, "ORDERS.FM", "an order", "", ""}));
        EXPECT_EQ(
            rowsOf("SELECT FILE_NAME, TBLDESCR, OPENCOMMAND, TBLNAME, RID, DVERSION FROM OV_DOC WHERE OV_DOC = " + key),
            QString("%1:%1:%2:%3:%4:").arg(c.description, c.command, c.table, c.record))
            << c.table;
    }
    // Versions count per grouping value: 1, 2, then 3 for the third record of customer 5.
    for (const char* record : {"17", "18", "19"})
        local("document_from_rec", {"e_orders", record, "ORDERS.FM", "", "CUST", "5"});
    EXPECT_EQ(rowsOf("SELECT DVERSION FROM OV_DOC WHERE DVERSION <> '' ORDER BY OV_DOC"), "1 2 3");
    // A quoted text value is bound as the text it stands for.
    EXPECT_EQ(texts(local("document_from_rec", {"orders", "4", "ORDERS.FM", "", "CUST", "'it''s'"})).isEmpty(), false);
    EXPECT_EQ(value("SELECT MAX(OV_DOC) FROM OV_DOC WHERE TBLNAME = 'orders' AND DVERSION = '1'") != "", true);

    // Nothing from outside reaches the stored script line or the statement unchecked.
    const QStringList refused[] = {
        {"e_orders", "17 OR 1", "ORDERS.FM", "", "", ""},
        {"e_orders", "17", "X#,#1);call Evil(#", "", "", ""},
        {"no_table", "17", "ORDERS.FM", "", "", ""},
        {"e_orders", "17", "ORDERS.FM", "", "CUST) OR (1=1", "5"},
    };
    const QString before = value("SELECT COUNT(*) FROM OV_DOC");
    for (const QStringList& r : refused)
        EXPECT_TRUE(texts(local("document_from_rec", r)).startsWith("error")) << r.join(',').toStdString();
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_DOC"), before);
}

TEST_F(DocumentStoreTest, ANewEntryMovesTheDocumentIntoItsOwnFolder)
{
    serverExecute("INSERT INTO OV_DOC (OV_DOC, FILE_NAME, STORED_FILE_NAME, DVERSION, KEEPPROTO) VALUES (9, "
                  "'C:\\Proto\\offer.docx', '[ORVODOCUMENTSDIR]\\Proto\\offer.docx', '2', '1')");
    serverExecute("INSERT INTO OV_DOC_VFIELD (OV_DOC, FVALUE) VALUES (9, 'ACME')");
    serverExecute("INSERT INTO OV_DOC_VFIELD (OV_DOC, FVALUE) VALUES (9, 'Rome')");
    // The same entry: the row stays as it is, the tie is made.
    EXPECT_EQ(texts(local("document_entry", {"9", "CUSTOMER", "7", "OFFER", "1", "0", "Nikos", "10.9.9.9"})),
              "C:\\Proto\\offer.docx|Proto\\offer.docx|9|1");
    EXPECT_EQ(value("SELECT DVERSION FROM OV_DOC"), "2");
    EXPECT_EQ(rowsOf("SELECT REL_TABLE_NAME, REL_REC_ID, RTYPE FROM OV_DOC_REL"), "CUSTOMER:7:OFFER");
    // A new entry: its own folder, the next version, the variable fields as search words.
    EXPECT_EQ(texts(local("document_entry", {"9", "", "", "", "0", "0", "", ""})),
              "C:\\Proto\\offer.docx|OrvoDocuments\\DOC9\\offer.docx|9|1");
    EXPECT_TRUE(QFileInfo(dir.filePath("DOCS/OrvoDocuments/DOC9")).isDir());
    EXPECT_EQ(
        rowsOf("SELECT FILE_NAME, STORED_FILE_NAME, DVERSION, DDIR, FIELDS, DESCR FROM OV_DOC"),
        "offer.docx:[ORVODOCUMENTSDIR]\\OrvoDocuments\\DOC9\\offer.docx:3:[ORVODOCUMENTSDIR]\\OrvoDocuments\\DOC9:"
        "ACME Rome :offer.docx");
    EXPECT_EQ(texts(local("document_entry", {"99", "", "", "", "0", "0", "", ""})), "");  // unknown: no texts
    // A user who may only read the document enters no new version of it.
    serverExecute("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISVIEWER) VALUES (9, 3, '1')");
    EXPECT_TRUE(texts(as("Anna", "3", "document_entry", {"9", "", "", "", "0", "0", "", ""})).startsWith("error"));
}

TEST_F(DocumentStoreTest, TakingADocumentOutMarksTheCallerWhateverTheArgumentSays)
{
    serverExecute("INSERT INTO OV_DOC (OV_DOC, FILE_NAME) VALUES (4, 'a.txt')");
    serverExecute("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISEDITOR) VALUES (4, 2, '1')");
    EXPECT_EQ(texts(as("Nikos", "2", "document_edit_perm", {"4", "Anna"})), "1");
    EXPECT_EQ(rowsOf("SELECT ISEDITED, EDITING_USER FROM OV_DOC"), "1:2");
    serverExecute("INSERT INTO OV_DOC_PERM (OV_DOC, OV_POS, ISVIEWER) VALUES (4, 10, '1')");
    EXPECT_TRUE(texts(as("Maria", "1", "document_edit_perm", {"4", "Maria"})).startsWith("error"));
    EXPECT_EQ(rowsOf("SELECT ISEDITED, EDITING_USER FROM OV_DOC"), "1:2");
    // Reading follows the same rights: Anna holds none of them.
    EXPECT_TRUE(texts(as("Anna", "3", "get_document", {"4"})).startsWith("error"));
    EXPECT_EQ(texts(as("Nikos", "2", "get_document", {"4"})), "");  // a viewer; the row names no file yet
}

TEST_F(DocumentStoreTest, AFolderIsLoadedOnceByAnAdministratorAndNeverLeftByALink)
{
    write(dir.filePath("DOCS/Scans/a.pdf"), "a");
    write(dir.filePath("DOCS/Scans/2026/b.jpg"), "b");
    write(dir.filePath("outside/secret.txt"), "s");
    QFile::link(dir.filePath("outside"), dir.filePath("DOCS/Scans/out"));
    const QString folder = "[ORVODOCUMENTSDIR]\\Scans";
    EXPECT_TRUE(texts(as("Maria", "1", "load_directory_to_documents", {folder, "admin", ""})).startsWith("error"));
    EXPECT_TRUE(texts(as("Boss", "", "load_directory_to_documents", {dir.filePath("outside"), "", ""}, true))
                    .startsWith("error"));
    EXPECT_TRUE(texts(as("Boss", "", "load_directory_to_documents", {folder + "\\..\\..\\outside", "", ""}, true))
                    .startsWith("error"));
    // The resource folder holds the application's code: its files are no documents.
    EXPECT_TRUE(texts(as("Boss", "", "load_directory_to_documents", {"[RESOURCE]", "", ""}, true)).startsWith("error"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_DOC"), "0");

    as("Boss", "1", "load_directory_to_documents", {folder, "", ""}, true);
    EXPECT_EQ(rowsOf("SELECT STORED_FILE_NAME, ISCATALOG, VIRT_DISK, OV_DOC_TYPE FROM OV_DOC ORDER BY "
                     "STORED_FILE_NAME"),
              "[ORVODOCUMENTSDIR]\\Scans:1:1:2 [ORVODOCUMENTSDIR]\\Scans\\2026:1:0:2 "
              "[ORVODOCUMENTSDIR]\\Scans\\2026\\b.jpg:0:0:2 [ORVODOCUMENTSDIR]\\Scans\\a.pdf:0:0:2");
    // A file names its folder's row and is found by the parts of its path.
    EXPECT_EQ(value("SELECT CATALOG_ID FROM OV_DOC WHERE FILE_NAME = 'b.jpg'"),
              value("SELECT OV_DOC FROM OV_DOC WHERE STORED_FILE_NAME LIKE '%2026'"));
    EXPECT_TRUE(value("SELECT FIELDS FROM OV_DOC WHERE FILE_NAME = 'b.jpg'").contains(" Scans 2026 b.jpg "));
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_DOC_EVENT WHERE OV_USER = 1"), "4");
    as("Boss", "1", "load_directory_to_documents", {folder, "", ""}, true);
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_DOC"), "4");  // loaded again: nothing new

    // A loaded file is served from the folder of its catalogue row, to an administrator
    // while nobody else was given it.
    const QString b = value("SELECT OV_DOC FROM OV_DOC WHERE FILE_NAME = 'b.jpg'");
    EXPECT_FALSE(GetFileFromServer(client, "Path", "b.jpg", dir.filePath("b-back.jpg"), b));
    remote->SetClientToken("DEMO", remote->Tokens().Issue({QString(), "DEMO", "Boss", "boss", true, false, "1"}));
    ASSERT_TRUE(GetFileFromServer(client, "Path", "b.jpg", dir.filePath("b-back.jpg"), b));
    QFile back(dir.filePath("b-back.jpg"));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), "b");
}

TEST_F(DocumentStoreTest, ImportingTheResourceFilesRegistersEachFileOnceHiddenOnesToo)
{
    write(dir.filePath("RESOURCES/MAIN.MNU"), "m");
    write(dir.filePath("RESOURCES/.settings"), "s");
    write(dir.filePath("RESOURCES/TEMP/scratch.txt"), "t");  // a folder's files are not the folder's own
    EXPECT_EQ(texts(as("Boss", "1", "import_res_files", {}, true)).section('|', -1), "2");
    as("Boss", "1", "import_res_files", {}, true);
    EXPECT_EQ(rowsOf("SELECT FILE_NAME, STORED_FILE_NAME FROM OV_DOC ORDER BY FILE_NAME"),
              ".settings:[RESOURCE]\\.settings MAIN.MNU:[RESOURCE]\\MAIN.MNU");
}

TEST_F(DocumentStoreTest, TheStoreRoutinesOfTheServer)
{
    const QString key = RegisterResourceDocument("Orders.FM", "", *db);
    EXPECT_EQ(RegisterResourceDocument("Orders.FM", "0", *db), key);  // found by its stored name
    EXPECT_EQ(rowsOf("SELECT FILE_NAME, STORED_FILE_NAME, DDIR, DESCR FROM OV_DOC"),
              "Orders.FM:[RESOURCE]\\Orders.FM:[RESOURCE]:Orders.FM");
    EXPECT_ANY_THROW(RegisterResourceDocument("..\\x", "", *db));

    for (
        const char* sql : {
            "INSERT INTO OV_STEP (OV_STEP, OV_PROCESS, UNAME, RNAME, ISTEP, FINISHED) VALUES (1, 3, 'anna', 'SALES', "
            "0, 0)",
            "INSERT INTO OV_STEP (OV_STEP, OV_PROCESS, UNAME, RNAME, ISTEP, FINISHED) VALUES (2, 3, '', 'SALES', 0, 0)",
            "INSERT INTO OV_STEP (OV_STEP, OV_PROCESS, UNAME, RNAME, ISTEP, FINISHED) VALUES (3, 3, 'done', 'X', 0, 1)",
            "INSERT INTO OV_STEP (OV_STEP, OV_PROCESS, UNAME, RNAME, ISTEP, FINISHED) VALUES (4, 4, 'other', 'Y', 0, "
            "0)",
        })
        serverExecute(QString::fromLatin1(sql));
    UpdateDocProcessPositions(key, "3", *db);
    EXPECT_EQ(value("SELECT PROCESS_POS FROM OV_DOC"), "SALES anna SALES ");
    CloseProcessDocument(key, *db);
    EXPECT_EQ(rowsOf("SELECT CLOSE_FLAG, PROCESS_POS FROM OV_DOC"), "1:");
}

}  // namespace
}  // namespace zentra::test
