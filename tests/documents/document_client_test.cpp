// The client's side of the store over 127.0.0.1: a local file entered as a document of a
// record and uploaded into its own folder, and a document's file fetched into My Edits
// once, never over the user's own working copy.

#include "documents/document_builtins.h"
#include "documents/document_client.h"
#include "documents/document_search.h"
#include "documents_fixture.h"
#include "script/builtin_signature.h"
#include "script/procedure.h"
#include "storage/schema/schema_model.h"
#include "tests/storage/schema_fixture.h"

#include <functional>

namespace zentra::test {
namespace {

class DocumentClientTest : public DocumentsFixture {
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        if (HasFatalFailure())
            return;
        serverExecute("INSERT INTO OV_DOC_TYPE (OV_DOC_TYPE, TDESCR, CATALOG_DEF) VALUES (1, 'Scans', "
                      "'[ORVODOCUMENTSDIR]\\Scans')");
        clientApplication->ResourceFolder = dir.filePath("client");
        client.UserName = "Maria";
    }

    DocumentPorts ports;
};

TEST_F(DocumentClientTest, AScanIsEnteredForARecordAndFetchedBackIntoMyEdits)
{
    write(dir.filePath("client/TEMP/img1.jpg"), "jpeg bytes");
    const QString entered =
        InsertDocumentToServer("CUSTOMER", "7", "C:\\Scans\\img1.jpg", "a scan", "", "Scans", client);
    const QString key = value("SELECT OV_DOC FROM OV_DOC");
    EXPECT_EQ(entered, key + ";img1.jpg");
    EXPECT_EQ(value("SELECT STORED_FILE_NAME FROM OV_DOC"),
              "[ORVODOCUMENTSDIR]\\OrvoDocuments\\DOC" + key + "\\img1.jpg");
    EXPECT_EQ(rowsOf("SELECT REL_TABLE_NAME, REL_REC_ID FROM OV_DOC_REL"), "CUSTOMER:7");
    EXPECT_EQ(rowsOf("SELECT OV_USER, ISOWNER FROM OV_DOC_PERM_USER"), "1:1");  // Maria entered it: hers
    EXPECT_THROW(InsertDocumentToServer("", "", "x.pdf", "", "", "Unknown type", client), std::exception);

    EXPECT_EQ(DocCopyFromServer(key, "", client), "img1.jpg");
    QFile copy(dir.filePath("client/My Edits/img1.jpg"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "jpeg bytes");
    copy.close();
    // The working copy stays the user's: the server is not asked again.
    write(dir.filePath("client/My Edits/img1.jpg"), "edited");
    EXPECT_EQ(DocCopyFromServer(key, "img1.jpg", client), "img1.jpg");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "edited");
}

// Scripts reach the store by the built-ins' names, with the rights of their session's user.
TEST_F(DocumentClientTest, ScriptsTieUntieAndGrantThroughTheBuiltins)
{
    RegisterDocumentBuiltins(engine, ports);
    serverExecute("INSERT INTO OV_DOC (OV_DOC, FILE_NAME) VALUES (5, 'plan.pdf')");
    const auto run = [&](const QString& line) { engine.RunCommandText(line, ControlRef{}, &client); };
    // A document nobody was given is the administrators': Maria does not even tie it.
    EXPECT_ANY_THROW(run("call DocRelate(\"5\",\"CUSTOMER\",\"7\",\"ISO_DOC\")"));
    serverExecute("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISOWNER) VALUES (5, 2, '1')");
    serverExecute("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISVIEWER) VALUES (5, 1, '1')");
    run("call DocRelate(\"5\",\"CUSTOMER\",\"7\",\"ISO_DOC\")");
    EXPECT_EQ(rowsOf("SELECT OV_DOC, REL_TABLE_NAME, REL_REC_ID, RTYPE FROM OV_DOC_REL"), "5:CUSTOMER:7:ISO_DOC");
    // Maria only views the document: her request to grant herself more is refused.
    EXPECT_ANY_THROW(run("call SetDocumentPerm(\"0\",\"5\",\"Maria\",\"\",\"1\",\"1\",\"1\")"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_DOC_PERM"), "2");
    EXPECT_ANY_THROW(run("call DocUnRelate(\"" + value("SELECT OV_DOC_REL FROM OV_DOC_REL") + "\")"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_DOC_REL"), "1");  // untying needs her edit right
    // Given the edit right, she unties it.
    serverExecute("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISEDITOR) VALUES (5, 1, '1')");
    run("call DocUnRelate(\"" + value("SELECT OV_DOC_REL FROM OV_DOC_REL") + "\")");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_DOC_REL"), "0");
}

// The built-ins that answer are reached as functions, in a procedure's assignment and in
// an expression alike, and answer what the server replied. (A command text runs only its
// "call" statements: an assignment there is not run at all.)
TEST_F(DocumentClientTest, FunctionBuiltinsAnswerInAssignmentsAndExpressions)
{
    RegisterDocumentBuiltins(engine, ports);
    serverExecute("INSERT INTO OV_DOC (OV_DOC, FILE_NAME, STORED_FILE_NAME) VALUES (5, 'plan.pdf', "
                  "'[ORVODOCUMENTSDIR]\\OrvoDocuments\\DOC5\\plan.pdf')");
    serverExecute("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISEDITOR) VALUES (5, 1, '1')");
    write(dir.filePath("DOCS/OrvoDocuments/DOC5/plan.pdf"), "the plan");
    const auto evaluate = [&](const QString& expression) {
        QString result;
        int typeCode = 0;
        engine.EvaluateExpression(nullptr, "=" + expression, false, result, &client, ControlRef{}, typeCode);
        return result;
    };
    const QString copy = dir.filePath("client/My Edits/plan.pdf");
    struct Case {
        QString expression;
        QString answer;
        std::function<bool()> reached;  // what the handler leaves behind
    };
    const Case cases[] = {
        {"DocumentEditPerm(\"5\")", "1", [&] { return value("SELECT ISEDITED FROM OV_DOC") == "1"; }},
        {"DocCopyFromServer(\"5\",\"\")", "plan.pdf", [&] { return QFile::exists(copy); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression.toStdString());
        for (bool assigned : {true, false}) {
            serverExecute("UPDATE OV_DOC SET ISEDITED = '0'");
            QFile::remove(copy);
            if (assigned) {
                TProcedure procedure(engine);
                procedure.SetSource({"x = " + c.expression});
                procedure.Compile(&client);
                procedure.ExecLine(&client);
                QString x;
                int type = 0;
                procedure.GetVar("x", x, type, 0);
                EXPECT_EQ(x, c.answer);
            } else {
                EXPECT_EQ(evaluate(c.expression), c.answer);
            }
            EXPECT_TRUE(c.reached()) << (assigned ? "assigned" : "evaluated");
        }
    }
}

}  // namespace
}  // namespace zentra::test

namespace zentra::test {
namespace {

class DocumentLinksAndViews : public DocumentClientTest {
protected:
    void SetUp() override
    {
        DocumentClientTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterDocumentBuiltins(engine, ports);
        serverExecute("INSERT INTO OV_DOC (OV_DOC, FILE_NAME, STORED_FILE_NAME) VALUES (45, 'plan.pdf', "
                      "'[ORVODOCUMENTSDIR]\\OrvoDocuments\\DOC45\\plan.pdf')");
        serverExecute("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISEDITOR) VALUES (45, 1, '1')");
        write(dir.filePath("DOCS/OrvoDocuments/DOC45/plan.pdf"), "the plan");
        ports.OpenWithShell = [this](const QString& target) { opened << target; };
    }
    void run(const QString& line) { engine.RunCommandText(line, ControlRef{}, &client); }
    QString myEdits(const QString& name) const { return QDir(dir.filePath("client/My Edits")).filePath(name); }
    static QString read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("<missing>");
    }
    QStringList opened;
};

TEST_F(DocumentLinksAndViews, DocLinksOfABodyAreFetchedReplacedAndPutBack)
{
    const QString original = "See doc://ID_45/plan.pdf// and again doc://ID_45/plan.pdf//; "
                             "doc://ID_x1/plan.pdf// and doc://ID_45/../x// stay";
    QString body = original;
    const QList<DocLink> links = ResolveDocLinks(body, client);
    const QString local = "file://" + myEdits("plan.pdf");
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].Link, "doc://ID_45/plan.pdf//");
    EXPECT_EQ(links[0].Local, local);
    EXPECT_EQ(body, "See " + local + " and again " + local + "; doc://ID_x1/plan.pdf// and doc://ID_45/../x// stay");
    EXPECT_EQ(read(myEdits("plan.pdf")), "the plan");
    RestoreDocLinks(body, links);
    EXPECT_EQ(body, original);

    // Only the first hundred links of a body are resolved.
    QString many;
    for (int i = 0; i < 101; ++i)
        many += QString("doc://%1045/plan.pdf// ").arg(i, 2, 10, QChar('0'));
    EXPECT_EQ(ResolveDocLinks(many, client).size(), 100);
    EXPECT_EQ(many.count("doc://"), 1);
}

TEST_F(DocumentLinksAndViews, DocViewOpensTheFormOfARecordOrTheFetchedFile)
{
    // A document that is a record opens its form, on the line built again from the
    // command's checked parts, and fetches nothing.
    auto schema = std::make_shared<TRdb>();
    BuildSchema(*schema, {{"CUSTOMER", "CUSTOMER", {{"CUSTOMER", 14}}, {{"K1", "CUSTOMER"}}}});
    clientApplication->Schema = schema;
    QStringList forms;
    engine.commands().add("OpenFormTop", Takes().Rest(builtin_kinds::Text),
                          [&](CommandCall& c) { forms << c.args.texts(0, c.count).join('|'); });
    run("call DocView(\"45\",\"\",\"call OpenFormTop(#ptEdit#,#CUSTOMER_E.FM#,#WORK.customer#,1,#9=CUSTOMER#)\")");
    EXPECT_EQ(forms, QStringList{"ptEdit|CUSTOMER_E.FM|WORK.CUSTOMER|1|9=CUSTOMER"});
    // Any other command a document carries is not run: the user is told, nothing happens.
    EXPECT_ANY_THROW(run("call DocView(\"45\",\"\",\"call DocRelate(#45#,#CUSTOMER#,#9#,#FORM#)\")"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_DOC_REL"), "0");
    EXPECT_EQ(forms.size(), 1);
    EXPECT_FALSE(QFile::exists(myEdits("plan.pdf")));
    EXPECT_TRUE(opened.isEmpty());

    run("call DocView(\"45\",\"\",\"\")");
    EXPECT_EQ(read(myEdits("plan.pdf")), "the plan");
    EXPECT_EQ(opened, QStringList{myEdits("plan.pdf")});
    // The user's own copy stays unless he agrees to replace it (nobody answers here).
    write(myEdits("plan.pdf"), "my notes");
    run("call DocView(\"45\",\"\",\"\")");
    EXPECT_EQ(read(myEdits("plan.pdf")), "my notes");
    EXPECT_EQ(opened.size(), 2);

    // Without the right to read it the server refuses and nothing opens.
    serverExecute("DELETE FROM OV_DOC_PERM");
    serverExecute("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISOWNER) VALUES (45, 2, '1')");
    QFile::remove(myEdits("plan.pdf"));
    EXPECT_ANY_THROW(run("call DocView(\"45\",\"\",\"\")"));
    EXPECT_FALSE(QFile::exists(myEdits("plan.pdf")));
    EXPECT_EQ(opened.size(), 2);
}

// A fetched copy takes its name only once written whole: My Edits then holds it and
// nothing else, and one that cannot take its name leaves nothing behind.
TEST_F(DocumentLinksAndViews, AFetchedCopyReplacesTheOldOneWholeAndLeavesNoOtherFile)
{
    const auto agree = [](const QString&) { return true; };
    const auto entries = [this] {
        return QDir(myEdits("")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    write(myEdits("plan.pdf"), "my notes, longer than the plan");
    EXPECT_EQ(FetchDocumentForView("45", "", client, agree).Local, myEdits("plan.pdf"));
    EXPECT_EQ(read(myEdits("plan.pdf")), "the plan");
    EXPECT_EQ(entries(), QStringList{"plan.pdf"});

    ASSERT_TRUE(QFile::remove(myEdits("plan.pdf")));
    ASSERT_TRUE(QDir().mkpath(myEdits("plan.pdf/kept")));  // a folder of that name
    EXPECT_ANY_THROW(FetchDocumentForView("45", "", client, agree));
    EXPECT_EQ(entries(), QStringList{"plan.pdf"});
    EXPECT_TRUE(QFileInfo(myEdits("plan.pdf/kept")).isDir());
}

TEST_F(DocumentLinksAndViews, DocumentEntryUploadsTheWorkingCopyAsTheNextVersion)
{
    serverExecute("UPDATE OV_DOC SET DVERSION = '1' WHERE OV_DOC = 45");
    write(myEdits("plan.pdf"), "plan, second version");
    run("call DocumentEntry(\"45\",\"CUSTOMER\",\"7\",\"\",\"0\",\"1\")");
    EXPECT_EQ(read(dir.filePath("DOCS/OrvoDocuments/DOC45/plan.pdf")), "plan, second version");
    EXPECT_EQ(value("SELECT DVERSION FROM OV_DOC WHERE OV_DOC = 45"), "2");
    EXPECT_EQ(rowsOf("SELECT REL_TABLE_NAME, REL_REC_ID FROM OV_DOC_REL"), "CUSTOMER:7");
    EXPECT_FALSE(QFile::exists(myEdits("plan.pdf")));  // the working copy went back
    // A document the server does not know uploads nothing.
    write(myEdits("plan.pdf"), "stray");
    run("call DocumentEntry(\"99\",\"\",\"\",\"\",\"1\",\"0\")");
    EXPECT_EQ(read(myEdits("plan.pdf")), "stray");
}

}  // namespace
}  // namespace zentra::test

namespace zentra::test {
namespace {

// The browser's search over 127.0.0.1: the words match as they are, anywhere in the texts a
// document is found by, and only documents the user may read come back (one nobody was
// given is the administrators'); a hit carries no command its row holds.
TEST_F(DocumentClientTest, TheSearchMatchesWordsAsTheyAreAndOnlyReadableDocuments)
{
    for (const char* sql : {
             "INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISVIEWER) VALUES (1, 1, '1')",
             "INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISVIEWER) VALUES (2, 1, '1')",
             "INSERT INTO OV_DOC_PERM (OV_DOC, OV_POS, ISVIEWER) VALUES (3, 10, '1')",
             "INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISOWNER) VALUES (4, 1, '1')",
             "INSERT INTO OV_DOC (OV_DOC, DESCR, FILE_NAME, KEYWORDS) VALUES (6, 'Nobody''s', 'n.txt', 'secret')",
             "INSERT INTO OV_DOC (OV_DOC, DESCR, FILE_NAME) VALUES (1, 'Discount 50% offer', 'offer.pdf')",
             "INSERT INTO OV_DOC (OV_DOC, DESCR, FILE_NAME) VALUES (2, 'Order of 500 units', 'units.pdf')",
             "INSERT INTO OV_DOC (OV_DOC, DESCR, FILE_NAME, KEYWORDS) VALUES (3, 'Plan', 'a_b.txt', 'secret')",
             "INSERT INTO OV_DOC (OV_DOC, DESCR, FILE_NAME, OPENCOMMAND) VALUES (4, 'axb', 'x.txt', 'call X(#1#)')",
             "INSERT INTO OV_DOC (OV_DOC, DESCR, FILE_NAME, KEYWORDS) VALUES (5, 'Payroll', 'pay.xlsx', 'secret')",
             "INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISOWNER) VALUES (5, 2, '1')",
             "INSERT INTO OV_DOC (OV_DOC, DESCR, FILE_NAME, ISCATALOG) VALUES (7, 'Contracts', 'folder', '1')",
             "INSERT INTO OV_DOC (OV_DOC, DESCR, FILE_NAME, ISCATALOG) VALUES (8, 'Leases', 'folder.pdf', '0')",
             "INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISVIEWER) VALUES (7, 1, '1')",
             "INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISVIEWER) VALUES (8, 1, '1')",
             "INSERT INTO OV_DOC (OV_DOC, DESCR, FILE_NAME, KEYWORDS) VALUES (9, 'Audit', 'audit.pdf', 'secret')",
             "INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISVIEWER) VALUES (9, 1, '1')",
             "INSERT INTO OV_DOC (OV_DOC, DESCR, FILE_NAME, FIELDS, TBLDESCR) VALUES (10, 'Now!', 'n.pdf', 'Amount', "
             "'Invoices')",
             "INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISVIEWER) VALUES (10, 1, '1')",
             "INSERT INTO OV_DOC (OV_DOC, DESCR, FILE_NAME, TBLNAME, FNAME, RID, OPENCOMMAND) VALUES (11, 'Customer "
             "card', 'card', 'CUSTOMER', 'CUSTOMER_E.FM', 17, 'call Evil()')",
             "INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISVIEWER) VALUES (11, 1, '1')",
         })
        serverExecute(sql);
    const auto keys = [&](const QString& words) {
        QStringList found;
        for (const DocumentHit& hit : SearchDocuments(words, client))
            found << hit.Key;
        return found.join(',');
    };
    struct Case {
        QString words, keys;
    };
    const Case cases[] = {
        {"50%", "1"},        // "%" is a percent sign, not any text
        {"a_b", "3"},        // "_" is an underscore, not any character
        {"UNITS", "2"},      // letter case does not matter
        {"secret", "3,9"},   // Maria may not read document 5, nor 6 of nobody; 9 after them is hers
        {"[a]", ""},         // no character class either
        {"x.txt", "4"},      // found by its file's name
        {"folder", "8"},     // a catalogue is no hit
        {"now!", "10"},      // "!" is an exclamation mark, not the escape
        {"amount", "10"},    // found by its record's fields
        {"invoices", "10"},  // and by its table's description
    };
    for (const Case& c : cases)
        EXPECT_EQ(keys(c.words), c.keys) << c.words.toStdString();
    const QList<DocumentHit> hits = SearchDocuments("axb", client);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].OpenCommand, "");
    // A document of a record opens that record (its RID), whatever its own key.
    auto schema = std::make_shared<TRdb>();
    BuildSchema(*schema, {{"CUSTOMER", "CUSTOMER", {{"CUSTOMER", 14}}, {{"K1", "CUSTOMER"}}}});
    application->Schema = schema;
    const QList<DocumentHit> card = SearchDocuments("customer card", client);
    ASSERT_EQ(card.size(), 1);
    EXPECT_EQ(card[0].OpenCommand, "call OpenFormTop(#ptEdit#,#CUSTOMER_E.FM#,#WORK.CUSTOMER#,#1#,#17=CUSTOMER#)");
}

}  // namespace
}  // namespace zentra::test
