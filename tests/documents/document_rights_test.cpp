// Document permissions: granted rows and their flattened copy, who may set and drop them,
// grants and drops that count at the very next request, the checks a save runs over every
// document of a record, and a catalogue passing its permissions down its folders.

#include "documents/document_rights.h"
#include "documents_fixture.h"
#include "remote/request_identity.h"
#include "services/file_transfer.h"

namespace zentra::test {
namespace {

class DocumentRightsTest : public DocumentsFixture {
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        if (HasFatalFailure())
            return;
        serverExecute("INSERT INTO OV_USER (OV_USER, UNAME, NUNAME) VALUES (5, 'Eleni', 'eleni')");
        serverExecute("INSERT INTO OV_ORGAN (OV_POS, KUSER) VALUES (10, 5)");
        serverExecute("INSERT INTO OV_DOC (OV_DOC, FILE_NAME, TBLNAME, RID) VALUES (7, 'plan.pdf', 'CUSTOMER', 40)");
    }
    QString flattened(const QString& document = "7")
    {
        return rowsOf("SELECT OV_USER, ISOWNER, ISEDITOR, ISVIEWER FROM OV_DOC_PERM_USER WHERE OV_DOC = " + document
                      + " ORDER BY OV_USER");
    }
};

TEST_F(DocumentRightsTest, FlattenedRowsMergeEveryGrantThatReachesAUser)
{
    // Owner to SALES (Maria 1, Nikos 2, Eleni 5), viewer to Eleni directly, in either order.
    for (bool positionFirst : {true, false}) {
        serverExecute("DELETE FROM OV_DOC_PERM");
        const QStringList position{"7", "", "SALES", "1", "0", "0"};
        const QStringList user{"7", "Eleni", "", "0", "0", "1"};
        local("set_document_perm", positionFirst ? position : user);
        local("set_document_perm", positionFirst ? user : position);
        EXPECT_EQ(flattened(), "1:1:0:0 2:1:0:0 5:1:0:1");
    }
    // A position nobody holds, and an unknown name, reach nobody.
    local("set_document_perm", {"8", "", "EMPTY", "1", "1", "1"});
    local("set_document_perm", {"8", "Ghost", "", "1", "1", "1"});
    EXPECT_EQ(flattened("8"), "");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_DOC_PERM WHERE OV_DOC = 8"), "2");

    // The same rebuild seen from one user, after the copy went astray.
    serverExecute("DELETE FROM OV_DOC_PERM_USER");
    local("recreate_document_permissions_for_user", {"Maria", "", "5"});
    EXPECT_EQ(flattened(), "5:1:0:1");
    EXPECT_TRUE(texts(local("recreate_document_permissions_for_user", {"", "", "5 OR 1=1"})).startsWith("error"));
}

TEST_F(DocumentRightsTest, AGrantAndADropCountAtTheNextRequest)
{
    write(dir.filePath("DOCS/OrvoDocuments/DOC7/plan.pdf"), "plan");
    serverExecute("UPDATE OV_DOC SET STORED_FILE_NAME = '[ORVODOCUMENTSDIR]\\OrvoDocuments\\DOC7\\plan.pdf'");
    local("set_document_perm", {"7", "Nikos", "", "1", "0", "0"});  // Nikos owns it
    const auto annaReads = [&] { return texts(as("Anna", "3", "get_document", {"7"})); };
    EXPECT_TRUE(annaReads().startsWith("error"));

    // The owner gives Anna the view right and SALES the edit right: both work at once.
    EXPECT_EQ(texts(as("Nikos", "2", "set_document_perm", {"7", "Anna", "", "0", "0", "1"})), "<none>");
    EXPECT_EQ(texts(as("Nikos", "2", "set_document_perm", {"7", "", "SALES", "0", "1", "0"})), "<none>");
    EXPECT_FALSE(annaReads().startsWith("error"));
    EXPECT_EQ(texts(as("Maria", "1", "document_edit_perm", {"7"})), "1");
    EXPECT_TRUE(texts(as("Anna", "3", "document_edit_perm", {"7"})).startsWith("error"));

    // Dropped: refused at the very next request, and gone from the flattened copy.
    EXPECT_EQ(texts(as("Nikos", "2", "drop_document_perm", {"7", "Anna", ""})), "<none>");
    EXPECT_TRUE(annaReads().startsWith("error"));
    EXPECT_EQ(flattened(), "1:0:1:0 2:1:1:0 5:0:1:0");
    // Her file transfer is refused the same way.
    remote->SetClientToken("DEMO", remote->Tokens().Issue({QString(), "DEMO", "Anna", "anna", false, false, "3"}));
    EXPECT_FALSE(GetFileFromServer(client, "Documents", "plan.pdf", dir.filePath("anna/plan.pdf"), "7"));
    EXPECT_FALSE(QFile::exists(dir.filePath("anna/plan.pdf")));
}

TEST_F(DocumentRightsTest, OnlyTheOwnerOrAnAdministratorSetsPermissions)
{
    local("set_document_perm", {"7", "Nikos", "", "1", "0", "0"});
    local("set_document_perm", {"7", "Maria", "", "0", "1", "0"});
    // An editor, or a user without any right, granting himself owner is refused.
    for (const auto& [user, key] : {std::pair{"Maria", "1"}, std::pair{"Anna", "3"}}) {
        EXPECT_TRUE(texts(as(user, key, "set_document_perm", {"7", user, "", "1", "1", "1"})).startsWith("error"));
        EXPECT_TRUE(texts(as(user, key, "drop_document_perm", {"7", "Nikos", ""})).startsWith("error"));
    }
    // Nobody owns a document without granted rows: its first permissions are an
    // administrator's to give.
    serverExecute("INSERT INTO OV_DOC (OV_DOC, FILE_NAME) VALUES (8, 'free.pdf')");
    EXPECT_TRUE(texts(as("Anna", "3", "set_document_perm", {"8", "Anna", "", "1", "0", "0"})).startsWith("error"));
    EXPECT_EQ(texts(as("Boss", "", "set_document_perm", {"8", "Anna", "", "1", "0", "0"}, true)), "<none>");
    EXPECT_EQ(flattened(), "1:0:1:0 2:1:0:0");
    EXPECT_EQ(flattened("8"), "3:1:0:0");
}

// Who reaches a document, and how far, by the granted rows alone: being a developer gives
// nothing, and a user the table does not know matches no row, not even one whose grantee
// was left empty.
TEST_F(DocumentRightsTest, EachUserReachesADocumentAsFarAsItsRowsGrant)
{
    serverExecute("INSERT INTO OV_DOC (OV_DOC, FILE_NAME) VALUES (8, 'free.pdf')");
    serverExecute("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISOWNER, ISEDITOR, ISVIEWER) VALUES (7, 2, '1', '0', "
                  "'0')");
    serverExecute("INSERT INTO OV_DOC_PERM (OV_DOC, OV_POS, ISOWNER, ISEDITOR, ISVIEWER) VALUES (7, 10, '0', '1', "
                  "'0')");
    serverExecute("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISOWNER, ISEDITOR, ISVIEWER) VALUES (7, 3, '0', '0', "
                  "'1')");
    serverExecute("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISOWNER, ISEDITOR, ISVIEWER) VALUES (7, '', '1', '1', "
                  "'1')");
    const auto who = [](const char* name, const char* key, bool admin = false, bool developer = false) {
        TSessionIdentity identity;
        identity.userName = QString::fromLatin1(name);
        identity.loginName = identity.userName.toLower();
        identity.userKey = QString::fromLatin1(key);
        identity.isAdmin = admin;
        identity.isDeveloper = developer;
        return identity;
    };
    const struct {
        const char* document;
        TSessionIdentity user;
        bool read, edit, own;
    } cases[] = {
        {"7", who("Nikos", "2"), true, true, true},               // the owner
        {"7", who("Nikos", ""), true, true, true},                // found by his name
        {"7", who("Maria", "1"), true, true, false},              // an editor through SALES
        {"7", who("Eleni", "5"), true, true, false},              // another holder of SALES
        {"7", who("Anna", "3"), true, false, false},              // a viewer
        {"7", who("Dev", "", false, true), false, false, false},  // a developer is no grantee
        {"7", who("Ghost", ""), false, false, false},             // unknown: matches no row
        {"7", who("Boss", "", true), true, true, true},           // an administrator
        {"8", who("Nikos", "2"), false, false, false},            // no rows: the administrators'
        {"8", who("Dev", "", false, true), false, false, false},
        {"8", who("Boss", "", true), true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.document) + " for " + c.user.userName.toStdString());
        EXPECT_EQ(DocumentAccessRefusal(*db, c.document, c.user, DocumentAccess::Read).isEmpty(), c.read);
        EXPECT_EQ(DocumentAccessRefusal(*db, c.document, c.user, DocumentAccess::Edit).isEmpty(), c.edit);
        EXPECT_EQ(DocumentAccessRefusal(*db, c.document, c.user, DocumentAccess::Own).isEmpty(), c.own);
    }
}

// A record's documents are each checked, a document without rows among them included:
// the first one passing unread lets none of the later ones through.
TEST_F(DocumentRightsTest, ADocumentWithoutRowsFirstLetsNoLaterOneThrough)
{
    serverExecute("INSERT INTO OV_DOC (OV_DOC, FILE_NAME, TBLNAME, RID) VALUES (8, 'second.pdf', 'CUSTOMER', 40)");
    serverExecute("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISOWNER) VALUES (8, 2, '1')");
    QString document, message;
    EXPECT_FALSE(CheckDocumentEditPerm("maria;10.0.0.50", "CUSTOMER", "40", *db, document, message));
    EXPECT_EQ(document, "8");
    EXPECT_FALSE(CheckDocumentDeletePerm("maria;10.0.0.50", "CUSTOMER", "40", *db, document, message));
    EXPECT_EQ(document, "8");
    EXPECT_TRUE(CheckDocumentEditPerm("nikos;10.0.0.50", "CUSTOMER", "40", *db, document, message))
        << message.toStdString();
    // A user the table does not know is no grantee of a row left without one.
    serverExecute("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISOWNER) VALUES (8, '', '1')");
    EXPECT_FALSE(CheckDocumentEditPerm("ghost;10.0.0.50", "CUSTOMER", "40", *db, document, message));
}

TEST_F(DocumentRightsTest, SaveChecksCoverEveryDocumentOfTheRecord)
{
    serverExecute("INSERT INTO OV_DOC (OV_DOC, FILE_NAME, TBLNAME, RID) VALUES (8, 'second.pdf', 'CUSTOMER', 40)");
    const auto edit = [&](const QString& user, const QString& record) {
        QString document, message;
        const bool ok = CheckDocumentEditPerm(user + ";10.0.0.50", "CUSTOMER", record, *db, document, message);
        return QString(ok ? "yes" : "no") + "|" + document + "|" + message;
    };
    const auto remove = [&](const QString& user) {
        QString document, message;
        const bool ok = CheckDocumentDeletePerm(user + ";10.0.0.50", "CUSTOMER", "40", *db, document, message);
        return QString(ok ? "yes" : "no") + "|" + document + "|" + message;
    };
    // No granted rows: both pass even when closed; a record being appended is not read.
    serverExecute("UPDATE OV_DOC SET CLOSE_FLAG = '1'");
    EXPECT_EQ(edit("anna", "40"), "yes|7|");
    EXPECT_EQ(remove("anna"), "yes|7|");
    EXPECT_EQ(edit("anna", "new"), "yes||");
    EXPECT_EQ(edit("anna", "41"), "yes||");
    serverExecute("UPDATE OV_DOC SET CLOSE_FLAG = ''");

    // Maria edits the first document through SALES; the second is Nikos's alone.
    serverExecute("INSERT INTO OV_DOC_PERM (OV_DOC, OV_POS, ISEDITOR) VALUES (7, 10, '1')");
    serverExecute("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISOWNER) VALUES (8, 2, '1')");
    EXPECT_EQ(edit("maria", "40"), "no|8| The User (maria) is not Owner or Editor for the Document!");
    EXPECT_EQ(remove("nikos"), "no|7| The User (nikos) is not the Owner of the Document!");
    serverExecute("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISOWNER) VALUES (7, 2, '1')");
    EXPECT_EQ(edit("nikos", "40"), "yes|7|");
    EXPECT_EQ(remove("nikos"), "yes|7|");
    serverExecute("UPDATE OV_DOC SET CLOSE_FLAG = '1' WHERE OV_DOC = 8");
    EXPECT_EQ(edit("nikos", "40"), "no|8| This Document has been Closed for Modifications!");
    EXPECT_EQ(remove("nikos"), "no|8| This Document has been Closed for Deletion!");
}

TEST_F(DocumentRightsTest, ACataloguePassesItsPermissionsToEveryLevelBelow)
{
    write(dir.filePath("DOCS/Shared/a.txt"), "a");
    write(dir.filePath("DOCS/Shared/Sub/b.txt"), "b");
    write(dir.filePath("DOCS/Other/c.txt"), "c");
    for (const char* sql : {
             "INSERT INTO OV_DOC (OV_DOC, STORED_FILE_NAME) VALUES (20, '[ORVODOCUMENTSDIR]\\Shared')",
             "INSERT INTO OV_DOC (OV_DOC, STORED_FILE_NAME) VALUES (21, '[ORVODOCUMENTSDIR]\\Shared\\a.txt')",
             "INSERT INTO OV_DOC (OV_DOC, STORED_FILE_NAME) VALUES (22, '[ORVODOCUMENTSDIR]\\Shared\\Sub')",
             "INSERT INTO OV_DOC (OV_DOC, STORED_FILE_NAME) VALUES (23, '[ORVODOCUMENTSDIR]\\Shared\\Sub\\b.txt')",
             "INSERT INTO OV_DOC (OV_DOC, STORED_FILE_NAME) VALUES (24, '[ORVODOCUMENTSDIR]\\Other\\c.txt')",
             "INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISEDITOR) VALUES (21, 3, '1')",
             "INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISEDITOR) VALUES (24, 3, '1')",
         })
        serverExecute(QString::fromLatin1(sql));
    // Without granted rows of its own the catalogue clears the rows below it.
    local("catalog_permissions", {"20", "", ""});
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_DOC_PERM WHERE OV_DOC BETWEEN 21 AND 23"), "0");
    local("set_document_perm", {"20", "Nikos", "", "1", "0", "0"});
    local("set_document_perm", {"20", "", "SALES", "0", "0", "1"});
    EXPECT_TRUE(texts(as("Maria", "1", "catalog_permissions", {"20", "", ""})).startsWith("error"));  // a viewer
    EXPECT_EQ(texts(as("Nikos", "2", "catalog_permissions", {"20", "", ""})), "<none>");
    for (const char* document : {"21", "22", "23"})
        EXPECT_EQ(flattened(document), "1:0:0:1 2:1:0:1 5:0:0:1") << document;
    EXPECT_EQ(flattened("24"), "");  // another folder keeps its own
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_DOC_PERM WHERE OV_DOC = 24"), "1");
}

}  // namespace
}  // namespace zentra::test
