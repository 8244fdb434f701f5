// Where the store keeps and serves documents' files, one table of paths per check: a
// folder of the store lies inside the documents folder (not in a sibling whose name begins
// the same, not through a link leading out, not above it by ".."); a document's file is
// served only from one of its own folders, never from the resource folder; a reply names a
// stored path relative to the documents folder or by its own name alone.

#include "documents/document_folders.h"
#include "documents_fixture.h"

#include <QFile>

namespace zentra::test {
namespace {

class DocumentFolders : public DocumentsFixture {
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* folder : {"DOCS/sub", "DOCS2", "outside", "DOCS/OrvoDocuments/DOC1", "DOCS/Contracts/deeper",
                                   "DOCS/Loaded", "DOCS/res"})
            ASSERT_TRUE(QDir().mkpath(dir.filePath(folder)));
        for (const char* file :
             {"DOCS/sub/f.txt", "DOCS/OrvoDocuments/DOC1/a.pdf", "DOCS/Contracts/c.pdf", "DOCS/Contracts/deeper/d.pdf",
              "DOCS/Loaded/l.pdf", "DOCS2/s.pdf", "outside/o.pdf", "DOCS/res/r.pdf", "DOCS/top.pdf"})
            write(dir.filePath(file), "bytes");
        ASSERT_TRUE(QFile::link(dir.filePath("DOCS/sub"), dir.filePath("DOCS/in")));
        ASSERT_TRUE(QFile::link(dir.filePath("outside"), dir.filePath("DOCS/out")));
        root = QFileInfo(dir.filePath("DOCS")).canonicalFilePath();
        ASSERT_FALSE(root.isEmpty());
    }

    // The folder as the store takes it: relative to the documents folder ("." for the
    // folder itself), "<none>" when it does not exist, "refused" when it raises.
    QString storeFolder(const QString& stored, bool make)
    {
        try {
            const QString real = DocumentStoreFolder(*db, stored, make);
            if (real.isEmpty())
                return "<none>";
            return real == root ? "." : real.startsWith(root + '/') ? real.mid(root.size() + 1) : "outside: " + real;
        } catch (const std::exception&) {
            return "refused";
        }
    }
    // The file served for the document, relative to the documents folder; "refused" when none.
    QString ownFile(const QString& key)
    {
        QString why;
        const QString real = DocumentOwnFile(*db, key, why);
        if (real.isEmpty()) {
            EXPECT_FALSE(why.isEmpty()) << key.toStdString();
            return "refused";
        }
        return real.startsWith(root + '/') ? real.mid(root.size() + 1) : "outside: " + real;
    }
    void document(int key, const QString& stored, const QString& type = {}, const QString& catalogue = {},
                  const QString& isCatalogue = "0")
    {
        serverExecute(
            "INSERT INTO OV_DOC (OV_DOC, STORED_FILE_NAME, OV_DOC_TYPE, CATALOG_ID, ISCATALOG) VALUES (:K, :S, "
            ":T, :C, :I)",
            {QString::number(key), stored, type, catalogue, isCatalogue});
    }
    void type(int key, const QString& folder)
    {
        serverExecute("INSERT INTO OV_DOC_TYPE (OV_DOC_TYPE, TDESCR, CATALOG_DEF) VALUES (:K, 'type', :F)",
                      {QString::number(key), folder});
    }
    QString path(const char* relative) const { return dir.filePath(QString::fromLatin1(relative)); }

    QString root;
};

TEST_F(DocumentFolders, AStoreFolderLiesInsideTheDocumentsFolderWithLinksResolved)
{
    const struct {
        QString stored;
        bool make;
        const char* taken;
    } cases[] = {
        {"[ORVODOCUMENTSDIR]\\sub", false, "sub"},
        {"[ORVODOCUMENTSDIR]", false, "."},
        {"[ORVODOCUMENTSDIR]\\", false, "."},
        {path("DOCS/sub"), false, "sub"},          // an absolute path inside
        {"[ORVODOCUMENTSDIR]\\in", false, "sub"},  // a link to a folder inside
        {"[ORVODOCUMENTSDIR]\\new\\deeper", true, "new/deeper"},
        {"[ORVODOCUMENTSDIR]\\never", false, "<none>"},
        // a link leading out, and a folder to be made through it
        {"[ORVODOCUMENTSDIR]\\out", false, "refused"},
        {"[ORVODOCUMENTSDIR]\\out\\made", true, "refused"},
        // a sibling whose name begins like the documents folder's
        {path("DOCS2"), false, "refused"},
        {path("DOCS2/made"), true, "refused"},
        {path("DOCS") + "2", false, "refused"},
        // above the documents folder
        {"[ORVODOCUMENTSDIR]\\..\\DOCS2", false, "refused"},
        {"[ORVODOCUMENTSDIR]\\sub\\..\\..\\outside", false, "refused"},
        {path("DOCS/sub/../../outside"), false, "refused"},
        {path("DOCS") + "\\..\\outside", false, "refused"},
        {path("DOCS/sub/../sub"), false, "refused"},  // ".." even where it leads back inside
        {path("outside"), false, "refused"},
        {"/", false, "refused"},
        // no folder, a relative one, another macro's, a file
        {"", true, "refused"},
        {"   ", true, "refused"},
        {"Relative\\made", true, "refused"},
        {"[RESOURCE]\\made", true, "refused"},
        {"[ORVODOCUMENTSDIR]\\sub\\f.txt", false, "refused"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(storeFolder(c.stored, c.make), c.taken) << c.stored.toStdString() << (c.make ? " (make)" : "");
    EXPECT_FALSE(QFileInfo::exists(path("outside/made")));
    EXPECT_FALSE(QFileInfo::exists(path("DOCS2/made")));
    EXPECT_FALSE(QFileInfo::exists(path("RESOURCES/made")));
    EXPECT_FALSE(QFileInfo::exists(path("DOCS/never")));

    // A relative path is nobody's folder, even where the server's working folder lies
    // inside the documents folder.
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(path("DOCS")));
    EXPECT_EQ(storeFolder("sub", false), "refused");
    EXPECT_EQ(storeFolder("made", true), "refused");
    QDir::setCurrent(working);
    EXPECT_FALSE(QFileInfo::exists(path("DOCS/made")));
}

TEST_F(DocumentFolders, ADocumentsFileIsServedOnlyFromOneOfItsOwnFolders)
{
    type(1, "[ORVODOCUMENTSDIR]\\Contracts");
    type(2, path("DOCS2"));
    type(3, "[ORVODOCUMENTSDIR]\\out");
    type(4, "[ORVODOCUMENTSDIR]");
    type(5, "[ORVODOCUMENTSDIR]\\res");
    type(6, "[ORVODOCUMENTSDIR]\\sub");
    write(path("DOCS/contracts/c.pdf"), "bytes");
    ASSERT_TRUE(QFile::link(path("DOCS/OrvoDocuments/DOC1/a.pdf"), path("DOCS/Contracts/link.pdf")));
    ASSERT_TRUE(QFile::link(path("outside/o.pdf"), path("DOCS/Contracts/leak.pdf")));
    ASSERT_TRUE(QFile::link(path("DOCS/Contracts/c.pdf"), path("DOCS/Contracts/same.pdf")));
    write(path("DOCS/OrvoDocuments/DOC19/x.pdf"), "bytes");
    const struct {
        int key;
        QString stored, type, catalogue, isCatalogue;
        const char* served;
    } cases[] = {
        {1, "[ORVODOCUMENTSDIR]\\OrvoDocuments\\DOC1\\a.pdf", "", "", "0", "OrvoDocuments/DOC1/a.pdf"},
        {2, "[ORVODOCUMENTSDIR]\\OrvoDocuments\\DOC1\\a.pdf", "", "", "0", "refused"},  // another's upload folder
        {3, "[ORVODOCUMENTSDIR]\\Contracts\\c.pdf", "1", "", "0", "Contracts/c.pdf"},   // its type's folder
        {4, "[ORVODOCUMENTSDIR]\\Contracts\\deeper\\d.pdf", "1", "", "0", "refused"},   // below it
        {5, "[ORVODOCUMENTSDIR]\\Contracts\\c.pdf", "", "", "0", "refused"},            // without the type
        {6, "[ORVODOCUMENTSDIR]\\Loaded", "", "", "1", "refused"},                      // a folder, no file
        {7, "[ORVODOCUMENTSDIR]\\Loaded\\l.pdf", "", "6", "0", "Loaded/l.pdf"},         // its catalogue's folder
        {8, "[ORVODOCUMENTSDIR]\\Loaded\\l.pdf", "", "1", "0", "refused"},              // a "catalogue" that is none
        {9, "[ORVODOCUMENTSDIR]\\Contracts\\link.pdf", "1", "", "0", "refused"},        // a link inside
        {10, "[ORVODOCUMENTSDIR]\\Contracts\\leak.pdf", "1", "", "0", "refused"},       // a link out
        {20, "[ORVODOCUMENTSDIR]\\Contracts\\same.pdf", "1", "", "0", "refused"},       // a link beside its target
        {11, path("DOCS2/s.pdf"), "2", "", "0", "refused"},                             // the sibling folder
        {12, "[ORVODOCUMENTSDIR]\\out\\o.pdf", "3", "", "0", "refused"},                // through a folder link
        {13, path("outside/o.pdf"), "", "", "0", "refused"},
        {14, "[ORVODOCUMENTSDIR]\\OrvoDocuments\\DOC14\\..\\DOC1\\a.pdf", "", "", "0", "refused"},
        {15, "[ORVODOCUMENTSDIR]\\OrvoDocuments\\DOC15\\gone.pdf", "", "", "0", "refused"},
        {16, "", "", "", "0", "refused"},
        {17, "[ORVODOCUMENTSDIR]\\top.pdf", "4", "", "0", "top.pdf"},     // a type kept in the folder itself
        {18, "[ORVODOCUMENTSDIR]\\res\\r.pdf", "5", "", "0", "refused"},  // ... but not its resource folder
        {19, path("DOCS/OrvoDocuments/DOC19/../DOC19/x.pdf"), "", "", "0", "refused"},  // ".." back to its own
        {21, "[ORVODOCUMENTSDIR]\\Contracts", "", "", "0", "refused"},                  // a folder, not a catalogue
        {22, "[ORVODOCUMENTSDIR]\\Contracts\\c.pdf", "", "21", "0", "refused"},         // ... so no catalogue's own
        {23, "[ORVODOCUMENTSDIR]\\in\\f.txt", "6", "", "0", "sub/f.txt"},       // through a link to its type's folder
        {24, "[ORVODOCUMENTSDIR]\\contracts\\c.pdf", "1", "", "0", "refused"},  // a folder named in other letters
        {25, "[ORVODOCUMENTSDIR]\\Contracts\\c.pdf", "2", "", "0", "refused"},  // its type's folder lies outside
        {26, "[ORVODOCUMENTSDIR]\\Contracts\\c.pdf", "0", "", "0", "refused"},  // a type that does not exist
        {28, "[ORVODOCUMENTSDIR]\\Contracts\\c.pdf", "1", "", "0", "Contracts/c.pdf"},
    };
    for (const auto& c : cases)
        document(c.key, c.stored, c.type, c.catalogue, c.isCatalogue);
    // The resource folder kept inside the documents folder holds no document's file.
    application->ResourceFolder = path("DOCS/res");
    for (const auto& c : cases)
        EXPECT_EQ(ownFile(QString::number(c.key)), c.served) << c.key << ": " << c.stored.toStdString();
    EXPECT_EQ(ownFile("99"), "refused");
    EXPECT_EQ(ownFile("27"), "refused");  // no such document, though one of its type's folder follows it

    // The whole store set up inside the resource folder serves its files.
    application->ResourceFolder = dir.path();
    EXPECT_EQ(ownFile("17"), "top.pdf");
    EXPECT_EQ(ownFile("18"), "res/r.pdf");
}

// A documents folder named through a link is the folder it leads to: its folders and files
// are kept and served as they are, and what leads out of it stays refused.
TEST_F(DocumentFolders, ADocumentsFolderNamedThroughALinkIsTheFolderItLeadsTo)
{
    ASSERT_TRUE(QFile::link(path("DOCS"), path("DOCSLINK")));
    application->DocumentsFolder = path("DOCSLINK");
    document(1, "[ORVODOCUMENTSDIR]\\OrvoDocuments\\DOC1\\a.pdf");
    document(2, path("outside/o.pdf"));
    EXPECT_EQ(storeFolder("[ORVODOCUMENTSDIR]\\sub", false), "sub");
    EXPECT_EQ(storeFolder(path("DOCS/sub"), false), "sub");
    EXPECT_EQ(storeFolder("[ORVODOCUMENTSDIR]\\made", true), "made");
    EXPECT_EQ(storeFolder("[ORVODOCUMENTSDIR]\\out", false), "refused");
    EXPECT_EQ(ownFile("1"), "OrvoDocuments/DOC1/a.pdf");
    EXPECT_EQ(ownFile("2"), "refused");
}

TEST_F(DocumentFolders, WithoutADocumentsFolderNothingIsKeptOrServed)
{
    document(1, "[ORVODOCUMENTSDIR]\\OrvoDocuments\\DOC1\\a.pdf");
    application->DocumentsFolder.clear();
    EXPECT_EQ(storeFolder(path("DOCS/sub"), false), "refused");
    EXPECT_EQ(ownFile("1"), "refused");
}

TEST_F(DocumentFolders, AReplyNamesAStoredPathInsideTheStoreOrByItsOwnNameAlone)
{
    const QString docs = QString(path("DOCS")).replace('/', '\\');
    const struct {
        QString stored;
        const char* named;
    } cases[] = {
        {"[ORVODOCUMENTSDIR]\\OrvoDocuments\\DOC12\\note.pdf", "OrvoDocuments\\DOC12\\note.pdf"},
        {path("DOCS/Contracts/c.pdf"), "Contracts\\c.pdf"},
        {docs + "\\Contracts\\c.pdf", "Contracts\\c.pdf"},
        {docs.toUpper() + "\\Contracts\\c.pdf", "Contracts\\c.pdf"},  // the folder in other letters
        {"  [ORVODOCUMENTSDIR]\\top.pdf  ", "top.pdf"},
        {path("DOCS2/s.pdf"), "s.pdf"},  // the sibling folder is not the store
        {docs + "2\\deep\\s.pdf", "s.pdf"},
        {"[ORVODOCUMENTSDIR]\\..\\secret.txt", "secret.txt"},
        {docs + "\\a\\..\\..\\etc\\passwd", "passwd"},
        {docs + "\\C:\\x.txt", "x.txt"},
        {"C:\\Scans\\report.docx", "report.docx"},
        {"/etc/passwd", "passwd"},
        {path("RESOURCES/ACTIONS.INI"), "ACTIONS.INI"},
        {"[RESOURCE]\\ACTIONS.INI", "ACTIONS.INI"},
        {docs, "DOCS"},
        {docs + "\\", "DOCS"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoreRelativeName(*db, c.stored), c.named) << c.stored.toStdString();
}

}  // namespace
}  // namespace zentra::test
