// The client's side of the store over 127.0.0.1: a local file entered as a document of a
// record and uploaded into its own folder, and a document's file fetched into My Edits
// once, never over the user's own working copy.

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

}  // namespace
}  // namespace zentra::test
