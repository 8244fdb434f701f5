// A document (a customer and its help rows) copied from one set of offline tables to
// another through copy files, in each mode of the receiving form.

#include "platform/base/exception.h"
#include "storage/resources/offline_copy.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/flat_table_field.h"
#include "storage/tables/ztable.h"
#include "tests/storage/dat_fixture.h"

#include <QFile>

namespace zentra::test {
namespace {

// Holds the receiving tables in cust and help. makeTarget() fills them and target() points into
// them, so makeTarget() has to run before target().
class OfflineCopy : public DatFixture {
protected:
    std::unique_ptr<TZTable> offlineTable(const char* name)
    {
        auto table = std::make_unique<TZTable>(ctx);
        table->SourceTable = QString::fromLatin1(name);
        table->Tag = schema->FindTable(table->SourceTable);
        table->SetOffline(QString(), true);
        EXPECT_TRUE(table->OfflineCopy);
        return table;
    }
    // Takes field names and values in turn, name first. The loop bound i + 1 < pairs.size() drops
    // a last name that has no value.
    static void addRow(TZTable& table, const QStringList& pairs)
    {
        TZFlatTable& copy = *table.OfflineCopy;
        copy.append();
        for (int i = 0; i + 1 < pairs.size(); i += 2)
            copy.fieldByName(pairs[i]).setAsString(pairs[i + 1]);
        copy.post();
    }
    // Joins the values of a row with '|' in the order of fields, so an empty field leaves nothing
    // at its place: a help row without a key reads "|a|one". Walks the cursor to the end of the
    // table.
    static QStringList copyRows(TZTable& table, const QStringList& fields)
    {
        TZFlatTable& copy = *table.OfflineCopy;
        QStringList result;
        for (copy.first(); !copy.eof(); copy.next()) {
            QStringList values;
            for (const QString& field : fields)
                values << copy.fieldByName(field).asString();
            result << values.join(u'|');
        }
        return result;
    }

    // The source document, copied to the files.
    void copySource(int masterRows = 1)
    {
        // These locals hide the members of the same name and are gone when the function returns,
        // so a later paste can take the source rows only from the copy files.
        auto cust = offlineTable("CUST");
        auto help = offlineTable("HELP");
        addRow(*cust, {"CUST_ID", "5", "CODE", "C5", "NAME", "Source", "AMOUNT", "12.5"});
        // Has no AMOUNT on purpose to show up as an empty last field when this row is pasted.
        if (masterRows > 1)
            addRow(*cust, {"CUST_ID", "6", "CODE", "C6", "NAME", "Second"});
        addRow(*help, {"HELP_ID", "7", "HCODE", "a", "TXT", "one"});
        addRow(*help, {"HELP_ID", "8", "HCODE", "b", "TXT", "two"});
        CopyTrans({{cust.get(), {}}, {{help.get(), {}}}, 0, {}}, *ctx);
    }

    // The receiving form's tables, already holding a record of their own.
    void makeTarget()
    {
        cust = offlineTable("CUST");
        help = offlineTable("HELP");
        addRow(*cust, {"CUST_ID", "9", "CODE", "T9", "NAME", "Target", "AMOUNT", "1"});
        addRow(*help, {"HELP_ID", "20", "HCODE", "x", "TXT", "old x"});
        addRow(*help, {"HELP_ID", "21", "HCODE", "y", "TXT", "old y"});
        // A key deleted before the paste shows whether a mode keeps this list or replaces it.
        help->DeletedKeys = QStringList{"3"};
        help->DeletedKeyCount = 1;
    }

    // The document holds plain pointers to the current tables. makeTarget() replaces those tables,
    // so a document has to be built after it, not reused across calls. "9" is the key of the
    // master row added there.
    TTransDocument target(int mode) { return {{cust.get(), {}}, {{help.get(), {}}}, mode, QStringLiteral("9")}; }

    std::unique_ptr<TZTable> cust, help;
};

TEST_F(OfflineCopy, CopyWritesOneFilePerTable)
{
    copySource();
    EXPECT_TRUE(QFile::exists(dir.filePath("_CUST")));
    EXPECT_TRUE(QFile::exists(dir.filePath("_HELP")));
    TZFlatTable file;
    file.loadFromFile(dir.filePath("_HELP"));
    file.open();
    EXPECT_EQ(file.recordCount(), 2);
    EXPECT_TRUE(file.findField("_order"));  // the offline bookkeeping travels too
}

TEST_F(OfflineCopy, PasteFollowsTheModeOfTheReceivingForm)
{
    copySource();
    struct Case {
        const char* name;
        int mode;
        const char* master;
        QStringList children;
        QStringList deleted;
    };
    // Edit keeps the master's own key 9, leaves the new children without keys and lists the old
    // children 20 and 21 as deleted, in place of "3". Append leaves all keys empty. Mode 0 takes
    // the keys of the file, 5, 7 and 8. The last two leave the deleted list alone.
    const Case cases[] = {
        {"edit", kFormModeEdit, "9|C5|Source|12.5", {"|a|one", "|b|two"}, {"20", "21"}},
        {"append", kFormModeAppend, "|C5|Source|12.5", {"|a|one", "|b|two"}, {"3"}},
        {"browse", 0, "5|C5|Source|12.5", {"7|a|one", "8|b|two"}, {"3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeTarget();
        TTransDocument document = target(c.mode);
        PasteTrans(document, *ctx);
        EXPECT_EQ(copyRows(*cust, {"CUST_ID", "CODE", "NAME", "AMOUNT"}), QStringList{c.master});
        EXPECT_EQ(copyRows(*help, {"HELP_ID", "HCODE", "TXT"}), c.children);
        EXPECT_EQ(help->DeletedKeys, c.deleted);
        EXPECT_EQ(help->DeletedKeyCount, c.deleted.size());
    }
}

TEST_F(OfflineCopy, ProtectedColumnsKeepTheirValues)
{
    copySource();
    makeTarget();
    TTransDocument document = target(kFormModeEdit);
    document.master.isProtected = [](const QString& column) { return column == "NAME"; };
    document.children[0].isProtected = [](const QString& column) { return column == "TXT"; };
    PasteTrans(document, *ctx);
    EXPECT_EQ(copyRows(*cust, {"CODE", "NAME"}), QStringList{"C5|Target"});
    // The pasted help rows are new, so a protected TXT has no earlier value to keep and stays
    // empty, while the master row keeps "Target".
    EXPECT_EQ(copyRows(*help, {"HCODE", "TXT"}), (QStringList{"a|", "b|"}));
}

TEST_F(OfflineCopy, TheLastMasterRowOfTheFileWins)
{
    copySource(2);
    makeTarget();
    TTransDocument document = target(0);
    PasteTrans(document, *ctx);
    // One row remains, not two. Its AMOUNT is empty, because the second row has none, and the 12.5
    // of the first does not linger.
    EXPECT_EQ(copyRows(*cust, {"CUST_ID", "CODE", "NAME", "AMOUNT"}), QStringList{"6|C6|Second|"});
}

TEST_F(OfflineCopy, AMissingOrDamagedFileLeavesTheDocumentAsItWas)
{
    copySource();
    QFile file(dir.filePath("_HELP"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.resize(file.size() - 1);
    file.close();
    for (const char* name : {"damaged", "missing"}) {
        SCOPED_TRACE(name);
        makeTarget();
        TTransDocument document = target(kFormModeEdit);
        EXPECT_THROW(PasteTrans(document, *ctx), Exception);
        // The file of CUST is intact, yet nothing of it may show when the file of HELP fails.
        EXPECT_EQ(copyRows(*cust, {"CUST_ID", "NAME"}), QStringList{"9|Target"});
        EXPECT_EQ(copyRows(*help, {"HELP_ID"}), (QStringList{"20", "21"}));
        EXPECT_EQ(help->DeletedKeys, QStringList{"3"});
        // Ends the "damaged" round by removing the file, which sets up the "missing" round.
        QFile::remove(dir.filePath("_HELP"));
    }
}

TEST_F(OfflineCopy, ATableWithoutAnOfflineCopyOrAFileNameIsRefused)
{
    makeTarget();
    TZTable online(ctx);
    online.SourceTable = "HELP";
    EXPECT_THROW(CopyTrans({{cust.get(), {}}, {{&online, {}}}, 0, {}}, *ctx), Exception);
    // The copy file is named after SourceTable, so a name with a folder part would lead out of the
    // folder.
    cust->SourceTable = "../CUST";
    EXPECT_THROW(CopyTrans({{cust.get(), {}}, {}, 0, {}}, *ctx), EInOutError);
}

}  // namespace
}  // namespace zentra::test
