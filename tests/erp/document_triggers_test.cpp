// Documents kept in step by their records: a permission row's change reaches the users'
// rows at once, an ISO document hands its permission list to its documents, and a Word
// form related to a record with a data-collecting relation type fills a new record of the
// target table and the data-collection rows, once.

#include "tests/erp/record_trigger_fixture.h"

#include "tests/agents/collecting_log.h"

#include "office/zip_package.h"

#include <QFile>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

// Builds one form field as the run sequence Word stores: a begin mark carrying the field's name,
// the FORMTEXT instruction, a separator, the value as ordinary text, and an end mark. Both
// arguments go into the XML unescaped, so they must not contain markup characters such as & or <.
QByteArray formField(const char* name, const QByteArray& value)
{
    return QByteArray("<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"") + name
           + "\"/><w:textInput/></w:ffData></w:fldChar></w:r><w:r><w:instrText> FORMTEXT </w:instrText></w:r>"
             "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>"
           + value + "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}

class DocumentTriggersTest : public RecordTriggerFixture {
protected:
    void SetUp() override
    {
        RecordTriggerFixture::SetUp();
        // A fatal failure or a skip inside the base SetUp only returns from that function, so it
        // is checked here before any statement runs against a database that may not be there.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Positions 3 and 4 held by users 5 and 6.
        exec(QStringLiteral("INSERT INTO OV_ORGAN (OV_POS, KUSER) VALUES (3, 5), (4, 6)"));
        // A relation type whose Word form fills a new contact: its name and city; the
        // open command names the new contact.
        exec(QStringLiteral("INSERT INTO OV_DATACOLLECTTYPE (OV_DATACOLLECTTYPE, FORM_TYPE, OPN_COMMAND, FORM_NAME, "
                            "RECCOUNT) VALUES (1, 'WORD FORM', 'open OV_CONTACT __xx__', 'CONTACT.FM', 1)"));
        exec(QStringLiteral("INSERT INTO OV_DOC_RELTYPE2 (OV_DOC_RELTYPE2, OV_DATACOLLECTTYPE) VALUES (1, 1)"));
        // Each row maps a form field (DNAME) to a target column (FLD_NAME): the value of NAME goes
        // to OV_CONTACT.DISP_NAME, CITY to CITY and NOTE to POBOX. All three share RECNO 1, so
        // they fill one contact, not three.
        exec(QStringLiteral("INSERT INTO OV_DATACOLLECTTYPE_ITM (OV_DATACOLLECTTYPE, RECNO, FLD_NAME, REC_NAME, DNAME) "
                            "VALUES (1, 1, 'OV_CONTACT.DISP_NAME', 'OV_CONTACT', 'NAME'), (1, 1, 'OV_CONTACT.CITY', "
                            "'OV_CONTACT', 'CITY'), (1, 1, 'OV_CONTACT.POBOX', 'OV_CONTACT', 'NOTE')"));
    }
    // A stored document whose file is `name` in the test's folder.
    QString storedDocument(const QString& name, const QByteArray& body)
    {
        const QString path = dir.filePath(name);
        // The extension picks the content: a .docx becomes a minimal package with the body inside
        // one paragraph, while any other name gets the bytes exactly as passed, which lets a test
        // store a file that is no package.
        if (name.endsWith(QStringLiteral(".docx"))) {
            office::ZipPackage package;
            package.Put(QStringLiteral("[Content_Types].xml"), "<?xml version=\"1.0\"?><Types/>");
            package.Put(QStringLiteral("word/document.xml"),
                        "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                        "wordprocessingml/2006/main\"><w:body><w:p>"
                            + body + "</w:p></w:body></w:document>");
            package.WriteFile(path);
        } else {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(body);
        }
        exec(QStringLiteral("INSERT INTO OV_DOC (STORED_FILE_NAME) VALUES ('%1')").arg(path));
        // The new row's key is read back as the highest one, so this holds only while no earlier
        // row has a larger OV_DOC.
        return value(QStringLiteral("SELECT MAX(OV_DOC) FROM OV_DOC"));
    }
    // Inserts a relation from the document to OV_BUSINESS record 1. Relation type 1 leads to
    // data-collecting type 1 from SetUp, so this save is what starts the collection. Mode 2 with
    // an empty key adds a row; the tests pass mode 1 with a key to change one.
    FormSaveReply relate(const QString& document)
    {
        return saveForm(QStringLiteral("OV_DOC_REL"), 2, QString(),
                        {"OV_DOC", "RTYPE", "REL_TABLE_NAME", "REL_REC_ID", "OV_DOC_RELTYPE2"},
                        {document, "FORM", "OV_BUSINESS", "1", "1"});
    }
    // Gives each user row as "user|viewer flag", for example "5|1", sorted by user so that lists
    // can be compared directly.
    QStringList usersOf(const QString& document)
    {
        return rows(QStringLiteral("SELECT OV_USER, ISVIEWER FROM OV_DOC_PERM_USER WHERE OV_DOC = %1 ORDER BY OV_USER")
                        .arg(document));
    }
};

TEST_F(DocumentTriggersTest, AFilledWordFormFillsANewRecordAndItsDataCollectionOnce)
{
    // NOTE still holds its prompt text, "fill in ?", and so stands for a field the user left
    // unfilled.
    const QString document =
        storedDocument(QStringLiteral("form.docx"),
                       formField("NAME", "Anna Berg") + formField("CITY", "Lund") + formField("NOTE", "fill in ?"));
    CollectingLog log;
    SetLogSink(&log);
    const FormSaveReply relation = relate(document);
    // The sink is a local object, so it is detached before the ASSERT below, which may leave the
    // test early. Only the trace of this one save is captured.
    ClearLogSink(&log);
    ASSERT_TRUE(relation.ok) << relation.error.toStdString();
    // Each field collected is traced with its place among them.
    EXPECT_TRUE(log.text().contains("code [0]=NAME, val=Anna Berg\ncode [1]=CITY, val=Lund"))
        << log.text().toStdString();
    EXPECT_FALSE(log.text().contains("NOTE"));
    // The new contact's key is read from the table because the open command must carry it in place
    // of __xx__.
    const QString contact = value(QStringLiteral("SELECT OV_CONTACT FROM OV_CONTACT"));
    // The single expected row also shows that one contact was created, and its empty last column
    // is the uncollected POBOX.
    EXPECT_EQ(rows(QStringLiteral("SELECT DISP_NAME, CITY, POBOX FROM OV_CONTACT")), QStringList{"Anna Berg|Lund|"})
        << "an unfilled field is not collected";
    EXPECT_EQ(rows(QStringLiteral("SELECT OV_DOC_REL, FORM_NAME, OPN_COMMAND FROM OV_DATACOLLECT")),
              QStringList{relation.key + "|CONTACT.FM|open OV_CONTACT " + contact});
    EXPECT_EQ(rows(QStringLiteral("SELECT FLD_NAME, FLD_VALUE FROM OV_DATACOLLECT_ITM ORDER BY OV_DATACOLLECT_ITM")),
              (QStringList{"NAME|Anna Berg", "CITY|Lund"}));

    // Saved again: collected once.
    ASSERT_TRUE(saveForm(QStringLiteral("OV_DOC_REL"), 1, relation.key, {"RTYPE"}, {"FORM"}).ok);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_CONTACT")), "1");
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_DATACOLLECT")), "1");
}

TEST_F(DocumentTriggersTest, ABinaryWordDocumentOrATableOutsideTheDictionaryIsRefusedAndNothingStays)
{
    const QString binary =
        storedDocument(QStringLiteral("old.doc"), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 rest", 13));
    FormSaveReply reply = relate(binary);
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.error.contains(QStringLiteral("old.doc is a Word 97-2003 document (.doc)")))
        << reply.error.toStdString();

    // Without a WHERE clause this changes all three mapping rows. The form stored next is a
    // readable .docx, so the refusal comes from the table name and not from the file.
    exec(QStringLiteral("UPDATE OV_DATACOLLECTTYPE_ITM SET REC_NAME = 'OV_CONTACT; DROP TABLE OV_USER'"));
    reply = relate(storedDocument(QStringLiteral("form.docx"), formField("NAME", "Anna Berg")));
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.error.contains(QStringLiteral("not in the data dictionary"))) << reply.error.toStdString();
    // Counted after both refused saves, so neither left a row; the relation itself is gone along
    // with the contact and the collection.
    for (const char* table : {"OV_DOC_REL", "OV_CONTACT", "OV_DATACOLLECT"})
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), "0") << table;
}

TEST_F(DocumentTriggersTest, APermissionRowsNewPositionReachesItsUsersAtOnce)
{
    exec(QStringLiteral("INSERT INTO OV_DOC (OV_DOC) VALUES (9)"));
    const FormSaveReply permission =
        saveForm(QStringLiteral("OV_DOC_PERM"), 2, QString(), {"OV_DOC", "OV_POS", "ISVIEWER"}, {"9", "3", "1"});
    ASSERT_TRUE(permission.ok) << permission.error.toStdString();
    EXPECT_EQ(usersOf("9"), QStringList{"5|1"});
    // Only the position is sent. User 5, who holds position 3, must lose the row and user 6, who
    // holds position 4, must gain one, with the viewer flag kept from the first save.
    ASSERT_TRUE(saveForm(QStringLiteral("OV_DOC_PERM"), 1, permission.key, {"OV_POS"}, {"4"}).ok);
    EXPECT_EQ(usersOf("9"), QStringList{"6|1"});
}

TEST_F(DocumentTriggersTest, AnIsoDocumentHandsItsPermissionListToItsDocuments)
{
    const FormSaveReply iso = saveForm(QStringLiteral("OV_ISO_DOC"), 2, QString(), {"DNAME"}, {"Procedure 7"});
    ASSERT_TRUE(iso.ok) << iso.error.toStdString();
    // TBLNAME and RID tie document 9 to the ISO record, which is how the record's list finds its
    // documents.
    exec(QStringLiteral("INSERT INTO OV_DOC (OV_DOC, TBLNAME, RID) VALUES (9, 'OV_ISO_DOC', %1)").arg(iso.key));
    // User 6 is on the document's own list but not on the ISO record's, so this row must be
    // replaced, not merged.
    exec(QStringLiteral("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISVIEWER) VALUES (9, 6, '1')"));
    exec(
        QStringLiteral("INSERT INTO OV_ISO_DOC_PERM (OV_ISO_DOC, OV_USER, ISVIEWER) VALUES (%1, 5, '1')").arg(iso.key));
    // Saved again (its triggers re-run as "update_records" runs them).
    const QString again = QStringLiteral("SELECT OV_ISO_DOC FROM OV_ISO_DOC");
    // The rows above were inserted by plain SQL; the list is handed over when the ISO record's
    // triggers run here.
    updateRecords(QStringLiteral("OV_ISO_DOC"), again);
    EXPECT_EQ(rows(QStringLiteral("SELECT OV_USER FROM OV_DOC_PERM WHERE OV_DOC = 9")), QStringList{"5"});
    EXPECT_EQ(usersOf("9"), QStringList{"5|1"});

    // An empty list takes the users' rows away too.
    exec(QStringLiteral("DELETE FROM OV_ISO_DOC_PERM"));
    updateRecords(QStringLiteral("OV_ISO_DOC"), again);
    EXPECT_EQ(usersOf("9"), QStringList{});
}

}  // namespace
}  // namespace zentra::test
