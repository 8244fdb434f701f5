// The client's side of the store over 127.0.0.1: a local file entered as a document of a
// record and uploaded into its own folder, and a document's file fetched into My Edits
// once, never over the user's own working copy.

#include "documents/document_builtins.h"
#include "documents/document_client.h"
#include "documents_fixture.h"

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
    RegisterDocumentBuiltins(engine);
    serverExecute("INSERT INTO OV_DOC (OV_DOC, FILE_NAME) VALUES (5, 'plan.pdf')");
    const auto run = [&](const QString& line) { engine.RunCommandText(line, ControlRef{}, &client); };
    run("call DocRelate(\"5\",\"CUSTOMER\",\"7\",\"ISO_DOC\")");
    EXPECT_EQ(rowsOf("SELECT OV_DOC, REL_TABLE_NAME, REL_REC_ID, RTYPE FROM OV_DOC_REL"), "5:CUSTOMER:7:ISO_DOC");
    // Maria holds no right on the document: her request to grant herself one is refused.
    serverExecute("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISOWNER) VALUES (5, 2, '1')");
    EXPECT_ANY_THROW(run("call SetDocumentPerm(\"0\",\"5\",\"Maria\",\"\",\"1\",\"1\",\"1\")"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_DOC_PERM"), "1");
    EXPECT_ANY_THROW(run("call DocUnRelate(\"" + value("SELECT OV_DOC_REL FROM OV_DOC_REL") + "\")"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_DOC_REL"), "1");  // untying needs her edit right
    // Given the edit right, she unties it.
    serverExecute("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISEDITOR) VALUES (5, 1, '1')");
    run("call DocUnRelate(\"" + value("SELECT OV_DOC_REL FROM OV_DOC_REL") + "\")");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_DOC_REL"), "0");
}

}  // namespace
}  // namespace zentra::test
