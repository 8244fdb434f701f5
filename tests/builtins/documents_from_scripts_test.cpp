// A worksheet read into a table of the application (ImportDataFromXLS), the form fields of
// a Word input document, and a server file fetched into a local folder
// (CopyFileFromServer), each called from scripts, with the names and files a script may
// hand them that must be refused.

#include "builtins/data/server_file_copy.h"
#include "builtins/office/word_input_forms.h"
#include "builtins/office/workbook_import.h"
#include "office/workbook.h"
#include "office/xlsx_writer.h"
#include "office/zip_package.h"
#include "script/script_error.h"
#include "storage/resources/project_transfer.h"
#include "tests/builtins/builtins_fixture.h"

#include <QDir>
#include <QFile>

namespace zentra::test {
namespace {

// Each test puts files into the fixture's folder or its own rows into the database, then runs a
// script line against them. The outcome is judged by the script error text, by rows read back with
// row() and by the files left behind. Scripts name most files relatively, so the tests depend on
// those names leading to the same folder that file() uses.
class DocumentsFromScripts : public BuiltinsFixture {
protected:
    QString file(const QString& name) const { return dir.filePath(name); }
    // A sheet of rows of texts and numbers (a number cell for a double).
    static void addRows(office::Sheet& sheet, const std::vector<std::vector<std::variant<QString, double>>>& rows)
    {
        // Sheet cells count from one while the vectors count from zero: rows[0][0] lands in A1 and
        // rows[2][1] in B3. The cell named in an import error can be worked out this way.
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c) {
                office::Cell& cell = sheet.At(int(r) + 1, int(c) + 1);
                // get_if gives null for a double, so the else branch is reached only when
                // std::get<double> cannot throw.
                if (const auto* text = std::get_if<QString>(&rows[r][c])) {
                    // An empty text becomes an Empty cell rather than a Text cell of no length.
                    // Rows written with QString() therefore have real gaps, which the tests of
                    // NULL fields and of the end of a sheet need.
                    cell.kind = text->isEmpty() ? office::CellKind::Empty : office::CellKind::Text;
                    cell.text = *text;
                } else {
                    cell.kind = office::CellKind::Number;
                    cell.number = std::get<double>(rows[r][c]);
                }
            }
    }
    // Runs one or more script lines and returns the error they left, or an empty text when none
    // was counted. The tests compare with "" for success, so LastError is looked at only if
    // ErrorCount is not zero.
    QString runError(const QString& line)
    {
        // The run state outlives a run. Without this reset the error of an earlier case would
        // still be counted, and a later call that succeeds would look failed.
        RunState() = ScriptRunState{};
        run(line);
        return RunState().ErrorCount ? RunState().LastError : QString();
    }
};

TEST_F(DocumentsFromScripts, SheetRowsAreUpdatedOrAddedByTheirFirstColumn)
{
    // C1 is there before the import, so its sheet row has to update a record, while C2 and C3 have
    // to be added.
    exec(QStringLiteral("INSERT INTO CUST (CODE, NAME, AMOUNT) VALUES ('C1', 'Old name', 1)"));
    office::Workbook book;
    // Another sheet stands first in the book, so the import passes only if it finds CUST by name
    // and not by position.
    addRows(book.AddSheet(QStringLiteral("Notes")), {{QStringLiteral("not imported")}});
    // The heading "code" in small letters must still match the field CODE, and the text "7" must
    // be taken as a number. C3 has only its key. The row after it has an empty first cell, which
    // ends the reading, so C9 below it is never reached.
    addRows(book.AddSheet(QStringLiteral("CUST")),
            {
                {QStringLiteral("code"), QStringLiteral("NAME"), QStringLiteral("AMOUNT")},
                {QStringLiteral("C1"), QStringLiteral("Ann's shop"), 12.5},
                {QStringLiteral("C2"), QStringLiteral("Bob"), QStringLiteral("7")},
                {QStringLiteral("C3"), QString(), QString()},
                {QString(), QStringLiteral("after the end")},
                {QStringLiteral("C9"), QStringLiteral("never read")},
            });
    addRows(book.AddSheet(QStringLiteral("Prices")),
            {{QStringLiteral("ICODE"), QStringLiteral("DESCR")}, {QStringLiteral("I1"), QStringLiteral("Bolt")}});
    office::WriteXlsx(book, file(QStringLiteral("master.xlsx")));

    // The second call names master.xls although only master.xlsx was written, and it must still
    // find the workbook. It also passes ITEM as the table, because the sheet is called Prices and
    // its name cannot serve for both.
    EXPECT_EQ(runError(QStringLiteral(R"(call ImportDataFromXLS("master.xlsx", "CUST")
call ImportDataFromXLS("master.xls", "Prices", "ITEM"))")),
              "");
    // Two fixture rows, C1, C2 and C3 make five. Adding C1 again instead of updating it, or
    // reading on to C9, would make six.
    EXPECT_EQ(row(QStringLiteral("SELECT COUNT(*) FROM CUST")), "5");  // the fixture's two and three
    EXPECT_EQ(row(QStringLiteral("SELECT NAME, AMOUNT FROM CUST WHERE CODE = 'C1'")), "Ann's shop|12.5");
    EXPECT_EQ(row(QStringLiteral("SELECT NAME, AMOUNT FROM CUST WHERE CODE = 'C2'")), "Bob|7");
    // IS NULL tells a field left without a value from one holding an empty text; SQLite keeps the
    // two apart.
    EXPECT_EQ(row(QStringLiteral("SELECT COUNT(*) FROM CUST WHERE CODE = 'C3' AND NAME IS NULL")), "1");
    EXPECT_EQ(row(QStringLiteral("SELECT DESCR FROM ITEM WHERE ICODE = 'I1'")), "Bolt");
}

// A sheet is read to its 100,000th row below the heading: that row is written, the next is
// left out.
TEST_F(DocumentsFromScripts, TheHundredThousandthRowIsImportedAndTheNextIsNot)
{
    // The book stays in memory and is handed straight to ImportWorkbookSheet, so this test needs
    // no workbook file and no script.
    office::Workbook book;
    office::Sheet& sheet = book.AddSheet(QStringLiteral("CUST"));
    const auto put = [&](int row, const QString& text) {
        office::Cell& cell = sheet.At(row, 1);
        cell.kind = office::CellKind::Text;
        cell.text = text;
    };
    // The heading takes sheet row 1, so data row n is written to sheet row n + 1: R100000 stands
    // in row 100001 and R100001 in row 100002.
    put(1, QStringLiteral("CODE"));
    // The loop runs one row past kMaxImportRows, so there is exactly one row that has to be left
    // out.
    for (int n = 1; n <= kMaxImportRows + 1; ++n)
        put(n + 1, QStringLiteral("R%1").arg(n));
    // Both names are empty, so the import has to settle on the sheet by itself and take the
    // sheet's name, CUST, as the table.
    const SheetImport done = ImportWorkbookSheet(book, QString(), QString(), *ctx);
    // The count alone could be right with the wrong rows, so the queries below look at the keys on
    // both sides of the limit.
    EXPECT_EQ(done.inserted, kMaxImportRows);
    EXPECT_EQ(row(QStringLiteral("SELECT COUNT(*) FROM CUST WHERE CODE = 'R100000'")), "1");
    EXPECT_EQ(row(QStringLiteral("SELECT COUNT(*) FROM CUST WHERE CODE = 'R100001'")), "0");
}

TEST_F(DocumentsFromScripts, BadSheetsAndFilesAreRefusedAndChangeNothing)
{
    office::Workbook book;
    // "three" is the second cell of the third row, B3. The valid row C1 before it is there to show
    // whether work done ahead of the bad cell is undone.
    addRows(book.AddSheet(QStringLiteral("CUST")), {{QStringLiteral("CODE"), QStringLiteral("AMOUNT")},
                                                    {QStringLiteral("C1"), 3.0},
                                                    {QStringLiteral("C2"), QStringLiteral("three")}});
    // The second heading is a piece of SQL. Column names cannot be bound as parameters, so a
    // heading has to match a field of the table before it may enter a statement.
    addRows(book.AddSheet(QStringLiteral("Hostile")),
            {{QStringLiteral("CODE"), QStringLiteral("NAME) VALUES (1); DROP TABLE CUST; --")}, {QStringLiteral("x")}});
    // Field names are compared without regard to case, so CODE and code are one field given two
    // columns, and the import could not tell which value to store.
    addRows(book.AddSheet(QStringLiteral("Twice")),
            {{QStringLiteral("CODE"), QStringLiteral("code")}, {QStringLiteral("x")}});
    office::WriteXlsx(book, file(QStringLiteral("bad.xlsx")));
    QFile damaged(file(QStringLiteral("damaged.xlsx")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The bytes start with the signature of a zip entry, so a look at the first four bytes would
    // accept the file; the failure has to come from reading the package. The space after \x04 also
    // ends the hex escape.
    damaged.write("PK\x03\x04 this is no workbook");
    damaged.close();

    // The message is only a part of the expected error, since run errors may carry more text
    // around it.
    struct Case {
        const char* line;
        const char* message;
    };
    // The cases go through the import's checks: a cell's value, the headings, the sheet name, the
    // table name, the package itself and the path. For the two paths outside the folder only the
    // command's name is expected, which leaves the wording of the refusal open.
    for (const Case& c : std::initializer_list<Case>{
             {R"(call ImportDataFromXLS("bad.xlsx", "CUST"))",
              "cell B3 holds \"three\", which is no number for AMOUNT"},
             {R"(call ImportDataFromXLS("bad.xlsx", "Hostile", "CUST"))", "which is no field of CUST"},
             {R"(call ImportDataFromXLS("bad.xlsx", "Twice", "CUST"))", "names the field CODE twice"},
             {R"(call ImportDataFromXLS("bad.xlsx", "Missing", "CUST"))", "has no sheet \"Missing\""},
             {R"(call ImportDataFromXLS("bad.xlsx", "CUST", "CUST; DROP TABLE ITEM"))",
              "is no table of the application"},
             {R"(call ImportDataFromXLS("damaged.xlsx", "CUST"))", "damaged.xlsx"},
             {R"(call ImportDataFromXLS("..\..\bad.xlsx", "CUST"))", "ImportDataFromXLS"},
             {R"(call ImportDataFromXLS("/etc/passwd", "CUST"))", "ImportDataFromXLS"},
         }) {
        const QString error = runError(QString::fromUtf8(c.line));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << c.line << ": " << error.toStdString();
    }
    // The row before the bad cell went back with the sheet: the fixture's two are left.
    EXPECT_EQ(row(QStringLiteral("SELECT COUNT(*) FROM CUST")), "2");
    // This also shows that ITEM still exists after the case whose table name carried a DROP TABLE;
    // without the table the query could not answer 0.
    EXPECT_EQ(row(QStringLiteral("SELECT COUNT(*) FROM ITEM")), "0");
}

// A filled Word input form as word processors store it: each form field a "begin" field
// character with its data, the field code, and its result between "separate" and "end",
// the result split over runs.
QByteArray FormFieldXml(const char* name, const char* ffData, const QStringList& resultRuns)
{
    // Nothing is escaped here, neither the name nor the result texts, so callers must pass text
    // without XML markup characters.
    QByteArray xml = "<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"";
    xml += name;
    xml += "\"/>";
    xml += ffData;
    // Every field gets the code FORMTEXT, the check boxes too. A reader therefore has to recognise
    // a check box by the w:checkBox element in its data and not by the field code.
    xml += "</w:ffData></w:fldChar></w:r><w:r><w:instrText> FORMTEXT </w:instrText></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
    // An empty list leaves nothing between "separate" and "end". That suits the check boxes, whose
    // state stands in the field data.
    for (const QString& run : resultRuns)
        xml += "<w:r><w:t>" + run.toUtf8() + "</w:t></w:r>";
    xml += "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    return xml;
}

// Writes four fields and one loose text into a single paragraph, each a different case for the
// reader. The package gets just the content types and the document part, and the content types
// part names no types, so it serves DocxFormFields rather than a word processor.
void WriteFormDocument(const QString& path)
{
    QByteArray body = "<?xml version=\"1.0\"?><w:document "
                      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p>";
    // The result is split after "Nordwind ", so the reader has to join the runs and keep the space
    // at the end of the first.
    body += FormFieldXml("CUSTOMER", "<w:textInput/>", {"Nordwind ", "Handel"});
    // Text outside any field must not turn up in a neighbouring field's value.
    body += "<w:r><w:t>plain text between the fields</w:t></w:r>";
    // A w:checked element without a value means on, so PAID reads as "1".
    body += FormFieldXml("PAID", "<w:checkBox><w:checked/></w:checkBox>", {});
    // With no w:checked element the default decides, and its value 0 makes SIGNED read as "0".
    body += FormFieldXml("SIGNED", "<w:checkBox><w:default w:val=\"0\"/></w:checkBox>", {});
    // A result that still holds a question mark counts as not filled in, and the field is left out
    // of the list.
    body += FormFieldXml("NOTE", "<w:textInput/>", {"fill in ?"});
    body += "</w:p></w:body></w:document>";
    office::ZipPackage package;
    package.Put(QStringLiteral("[Content_Types].xml"), "<?xml version=\"1.0\"?><Types/>");
    package.Put(QStringLiteral("word/document.xml"), body);
    package.WriteFile(path);
}

TEST_F(DocumentsFromScripts, FormFieldsOfAWordDocumentInDocumentOrder)
{
    const QString path = file(QStringLiteral("filled.docx"));
    WriteFormDocument(path);
    // A vector of pairs, unlike a map, also checks the order of the fields and that there is no
    // fourth.
    const std::vector<std::pair<QString, QString>> expected{
        {"CUSTOMER", "Nordwind Handel"}, {"PAID", "1"}, {"SIGNED", "0"}};  // NOTE holds "?"
    EXPECT_EQ(DocxFormFields(path), expected);

    QFile damaged(file(QStringLiteral("damaged.docx")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a zip");
    damaged.close();
    // The type matters: damage in the file has to arrive as a script error, not as some other
    // exception of the zip or XML reading.
    EXPECT_THROW(DocxFormFields(damaged.fileName()), EScriptError);
}

TEST_F(DocumentsFromScripts, InputDocumentsWithBadNamesOrNoCopyAreRefused)
{
    exec(QStringLiteral("CREATE TABLE OV_FORMINPUTTYPE (OV_FORMINPUTTYPE INTEGER, FM_NAME VARCHAR(40), "
                        "TABLE_NAME VARCHAR(40), DOC_NAME VARCHAR(80))"));
    exec(QStringLiteral("CREATE TABLE OV_DOC (OV_DOC INTEGER, FILE_NAME VARCHAR(200))"));
    exec(QStringLiteral("CREATE TABLE OV_DOC_REL (OV_DOC_REL INTEGER, OV_DOC INTEGER)"));
    exec(QStringLiteral("INSERT INTO OV_FORMINPUTTYPE VALUES (1, 'ORDER_E.FM', 'ORDERS', 'order.docx')"));
    // The names come from the database and not from the script, yet they are checked as well.
    // Document 5 has a name that climbs out of the folder; document 6 has a plain name but no file
    // behind it.
    exec(QStringLiteral("INSERT INTO OV_DOC VALUES (5, '../../outside.docx'), (6, 'missing.docx')"));
    // The second argument of LoadInputDocForm is a key of this table: 50 leads to document 5 and
    // 60 to document 6.
    exec(QStringLiteral("INSERT INTO OV_DOC_REL VALUES (50, 5), (60, 6)"));
    // Each LoadInputDocForm case breaks one step of the lookup: the document's name, its file, the
    // form type, and the relation. The last case gives ConfigInputFormForm a form that has no
    // type.
    for (const auto& [line, message] : std::initializer_list<std::pair<const char*, const char*>>{
             {"call LoadInputDocForm(1, 50)", "\"../../outside.docx\" is no plain document name"},
             {"call LoadInputDocForm(1, 60)", "missing.docx"},
             {"call LoadInputDocForm(2, 50)", "there is no input form type 2"},
             {"call LoadInputDocForm(1, 70)", "there is no related document 70"},
             {"call ConfigInputFormForm(0)", "0 names no form with an input form type"},
         }) {
        const QString error = runError(QString::fromUtf8(line));
        EXPECT_TRUE(error.contains(QString::fromUtf8(message))) << line << ": " << error.toStdString();
    }
}

// A document this machine has no copy of is fetched from the server by its key, and its
// copy is what the form fields are read from.
TEST_F(DocumentsFromScripts, AnInputDocumentWithoutALocalCopyIsFetchedByItsKey)
{
    exec(QStringLiteral("CREATE TABLE OV_FORMINPUTTYPE (OV_FORMINPUTTYPE INTEGER, FM_NAME VARCHAR(40), "
                        "TABLE_NAME VARCHAR(40), DOC_NAME VARCHAR(80))"));
    exec(QStringLiteral("CREATE TABLE OV_DOC (OV_DOC INTEGER, FILE_NAME VARCHAR(200))"));
    exec(QStringLiteral("CREATE TABLE OV_DOC_REL (OV_DOC_REL INTEGER, OV_DOC INTEGER)"));
    exec(QStringLiteral("INSERT INTO OV_FORMINPUTTYPE VALUES (1, 'ORDER_E.FM', 'ORDERS', 'order.docx')"));
    exec(QStringLiteral("INSERT INTO OV_DOC VALUES (7, 'served.docx')"));
    exec(QStringLiteral("INSERT INTO OV_DOC_REL VALUES (80, 7)"));
    // The source has another name than the document in OV_DOC, so no served.docx exists locally
    // and the call has to ask the server.
    const QString source = file(QStringLiteral("source.docx"));
    WriteFormDocument(source);
    QFile sourceFile(source);
    ASSERT_TRUE(sourceFile.open(QIODevice::ReadOnly));
    const QByteArray served = sourceFile.readAll();

    // Stands in for the server: it notes each request and hands out its bytes only for document 7,
    // with an empty array for everything else. A request with the wrong kind or key would thus
    // leave no local copy.
    class DocumentServer final : public ResourceFileTransfer {
    public:
        QByteArray bytes;
        QStringList asked;
        QByteArray Fetch(TZThread&, const QString& kind, const QString& name, const QString& key,
                         const QString&) override
        {
            asked << kind + u':' + name + u':' + key;
            return kind == u"Documents" && key == u"7" ? bytes : QByteArray();
        }
        void Send(TZThread&, const QString&, const QString&, const QByteArray&, const QString&) override {}
    };
    // A copy of the services is kept, so that the line at the end of the test can put them back.
    const ProjectResourceServices before = server->State<ProjectResourceServices>();
    // From here on this local hides the fixture's member of the same name, which is why the
    // services are reached through this->server below.
    auto server = std::make_shared<DocumentServer>();
    server->bytes = served;
    ProjectResourceServices services = before;
    services.Transfer = server;
    this->server->State<ProjectResourceServices>() = services;

    // The returned error is dropped on purpose. The fetch and the local copy come before the
    // filling of a form, and only those two are checked.
    runError(QStringLiteral("call LoadInputDocForm(1, 80)"));  // no input form to fill here
    // Comparing the whole list also shows that the document was asked for once and not again.
    EXPECT_EQ(server->asked, QStringList{QStringLiteral("Documents:served.docx:7")});
    QFile copy(file(QStringLiteral("served.docx")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << "the fetched document is kept as the local copy";
    EXPECT_EQ(copy.readAll(), served);
    const std::vector<std::pair<QString, QString>> expected{
        {"CUSTOMER", "Nordwind Handel"}, {"PAID", "1"}, {"SIGNED", "0"}};
    EXPECT_EQ(DocxFormFields(copy.fileName()), expected);
    this->server->State<ProjectResourceServices>() = before;
}

// A server that holds the file "price.txt" of its resource folder, and counts its asks.
class FakeTransfer final : public ResourceFileTransfer {
public:
    QStringList asked;
    QByteArray Fetch(TZThread&, const QString& kind, const QString& name, const QString& value1,
                     const QString& value2) override
    {
        // All four arguments are joined with colons, so a request without extra values ends in two
        // of them, as in "Resource:price.txt::".
        asked << kind + u':' + name + u':' + value1 + u':' + value2;
        // The length is given because the text holds a zero byte: 5 letters, the zero and 8
        // letters make 14. Without it the array would end after "error".
        if (name == u"refused.txt")
            return QByteArray("error\0trailing", 14);
        // "blocked" gets the same good bytes as price.txt, so a failure to copy it can come only
        // from the local side.
        return name == u"price.txt" || name == u"blocked" ? QByteArray("12.50\n") : QByteArray();
    }
    void Send(TZThread&, const QString&, const QString&, const QByteArray&, const QString&) override {}
};

TEST_F(DocumentsFromScripts, ServerFilesLandInTheirLocalFolderOnly)
{
    const ProjectResourceServices before = server->State<ProjectResourceServices>();
    auto transfer = std::make_shared<FakeTransfer>();
    ProjectResourceServices services = before;
    services.Transfer = transfer;
    server->State<ProjectResourceServices>() = services;
    QDir(dir.path()).mkpath(QStringLiteral("MY EDITS"));

    // The written file and the error are separate because the two do not exclude each other: a
    // file the server lacks gives neither.
    struct Case {
        QString line;
        QString written;  // the file that holds the server's bytes afterwards; empty: none
        bool error;
    };
    const QString edits = file(QStringLiteral("MY EDITS/copy.txt"));
    // The calls take the source kind, the target kind, the name and two extra values. With six
    // arguments a target name stands before the extra values; with five the file keeps its own
    // name.
    for (const Case& c : std::initializer_list<Case>{
             {R"(call CopyFileFromServer("Resource", "Resource", "price.txt", "", ""))", file("price.txt"), false},
             {R"(call CopyFileFromServer("Resource", "Temp", "price.txt", "", ""))", file("TEMP/price.txt"), false},
             {R"(call CopyFileFromServer("Resource", "Path", "price.txt", ")" + edits + R"(", "", ""))", edits, false},
             // Only the name of a resource-kind target counts: it stays in the folder.
             {R"(call CopyFileFromServer("Resource", "Resource", "price.txt", "..\..\outside.txt", "", ""))",
              file("outside.txt"), false},
             {R"(call CopyFileFromServer("Resource", "Path", "price.txt", "/tmp/zentra-outside.txt", "", ""))",
              {},
              true},
             {R"(call CopyFileFromServer("Resource", "Shell", "price.txt", "", ""))", {}, true},
             // A document is asked for by its key and backup number, the call's extra values.
             {R"(call CopyFileFromServer("Documents", "Resource", "price.txt", "42", "3"))", file("price.txt"), false},
             {R"(call CopyFileFromServer("Path", "Resource", "/etc/passwd", "", ""))", {}, true},
             {R"(call CopyFileFromServer("Resource", "Resource", "missing.txt", "", ""))", {}, false},
         }) {
        const QString error = runError(c.line);
        EXPECT_EQ(!error.isEmpty(), c.error) << c.line.toStdString() << ": " << error.toStdString();
        if (!c.written.isEmpty()) {
            QFile written(c.written);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << c.line.toStdString();
            EXPECT_EQ(written.readAll(), "12.50\n");
            // Two cases write price.txt into the same place. A file left by the first would let
            // the later one pass without writing anything.
            written.remove();
        }
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/zentra-outside.txt")));
    // The server's empty answer for a missing file must not become an empty local file.
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("missing.txt"))));
    EXPECT_TRUE(transfer->asked.contains(QStringLiteral("Documents:price.txt:42:3")))
        << transfer->asked.join(u' ').toStdString();
    EXPECT_TRUE(transfer->asked.contains(QStringLiteral("Resource:price.txt::")))
        << transfer->asked.join(u' ').toStdString();

    // A file holding the server's refusal is none; one that cannot be written locally (a
    // folder holds its name) is asked again a few times, then given up.
    transfer->asked.clear();
    EXPECT_EQ(runError(QStringLiteral(R"(call CopyFileFromServer("Resource", "Resource", "refused.txt", "", ""))")),
              "");
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("refused.txt"))));
    // A folder of that name makes opening the target for writing fail each time, whatever the
    // server sends.
    QDir(dir.path()).mkpath(QStringLiteral("TEMP/blocked"));
    EXPECT_EQ(runError(QStringLiteral(R"(call CopyFileFromServer("Resource", "Temp", "blocked", "", ""))")), "");
    // The list was cleared before both calls: one request for refused.txt, which is not repeated,
    // and kCopyFromServerAttempts for the blocked file.
    EXPECT_EQ(transfer->asked.size(), 1 + kCopyFromServerAttempts) << transfer->asked.join(u' ').toStdString();

    // Four arguments do nothing, not even ask.
    transfer->asked.clear();
    EXPECT_EQ(runError(QStringLiteral(R"(call CopyFileFromServer("Resource", "Resource", "price.txt", ""))")), "");
    EXPECT_TRUE(transfer->asked.isEmpty());
    server->State<ProjectResourceServices>() = before;
}

}  // namespace
}  // namespace zentra::test
