// Scripts reaching the demo application's data, run by zentra-dev script-run in the
// session of an installed demo (real processes, a real SQLite file): each case is a
// script, what it prints, and the database state a second script reads afterwards. A
// case that changes the demo gets a fresh one; one that only reads it runs in a demo this
// test installs once. Each install logs in without the dialog and has ports of its own,
// as the application starts in full for every run.

#include "office/workbook.h"
#include "office/xlsx_writer.h"
#include "platform/base/registry.h"
#include "tests/support/demo_install.h"
#include "tests/support/listening_process.h"
#include "tests/support/tied_child.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Whether a case may run in the demo installed once: it changes neither its rows nor its files.
enum class Demo { Fresh, Kept };

struct Case {
    const char* name;
    const char* resourceFile;  // a script put into the resources folder first, or none
    const char* resourceText;
    const char* script;
    const char* stdout_;
    const char* stateQuery;  // a SELECT whose first row is printed afterwards
    const char* state;       // that row, fields joined by "|"
    int exitCode;
    const char* stderrPattern;  // what standard error says, when it says anything
    Demo demo = Demo::Fresh;
};

const Case kCases[] = {
    {"a query walked with TFirst, TNext and TEOF, fields by name and by Q.FIELD", nullptr, nullptr,
     R"(start_sql "Q" "ZENTRA"
  SELECT ORDER_NO, TOTAL FROM ORDERS ORDER BY ORDER_NO
end_sql
call RunEmbSQL("Q")
q = QueryByName("Q")
n = TRecordCount(q)
sum = 0
call TFirst(q)
first = Q.ORDER_NO
for i = 1 to n
sum = sum + TGetFld(q, "TOTAL")
call TNext(q)
next
e = TEOF(q)
call message(n, " ", first, " ", sum, " ", e)
)",
     "3 ORD-0001 538.99 1\n", "SELECT COUNT(*) FROM ORDERS", "3", 0, nullptr, Demo::Kept},
    {"insert and update through table objects inside a transaction", nullptr, nullptr,
     R"(call ExecuteSQL("BEGIN TRANSACTION")
t = OpenTable("PRODUCT")
call TAppend(t)
call TSetFld(t, "CODE", "P-900")
call TSetFld(t, "DESCR", "Test item")
call TSetFld(t, "PRICE", "1.5")
call TPost(t)
call CloseTable(t)
c = OpenApplTable("CUSTOMER")
call TEdit(c)
call TSetFld(c, "CUSTOMER", "3")
call TSetFld(c, "CITY", "Bremen")
call TPost(c)
call CloseApplTable(c)
call ExecuteSQL("COMMIT")
)",
     "", "SELECT P.DESCR, P.PRICE, C.CITY FROM PRODUCT P, CUSTOMER C WHERE P.CODE = 'P-900' AND C.CODE = 'C003'",
     "Test item|1.5|Bremen", 0, nullptr},
    {"LookUpId finds a record through the key index the demo's schema names", nullptr, nullptr,
     R"(a = LookUpId("CUSTOMER", "3", "CODE")
b = LookUpId("CUSTOMER", "999999", "CODE")
call message(a, "|", b)
)",
     "C003|\n", nullptr, nullptr, 0, nullptr, Demo::Kept},
    {"ReloadParameters reads the parameters again", nullptr, nullptr,
     R"(call ExecuteSQL("UPDATE OV_PARAM SET PVAL2 = '8' WHERE PCODE = 'OV_CLIENTLOWERVERSION'")
call ReloadParameters()
after = GetParameter("OV_CLIENTLOWERVERSION")
call message(after)
)",
     "8\n", nullptr, nullptr, 0, nullptr},
    {"ExecuteActionMapItem runs an entry's command; one marked for attention waits for a yes", nullptr, nullptr,
     R"x(call ExecuteSQL("INSERT INTO OV_ACTMAP (OV_ACTMAP, ADESCR, ACOMMAND, AATTENTION) VALUES (900, 'Say', 'call message(42)', '')")
call ExecuteSQL("INSERT INTO OV_ACTMAP (OV_ACTMAP, ADESCR, ACOMMAND, AATTENTION) VALUES (901, 'Ask', 'call message(43)', '1')")
call ExecuteActionMapItem(900)
call ExecuteActionMapItem(901)
call ExecuteActionMapItem(902)
)x",
     // The question is printed at the line that met it, with the answer taken.
     "42\n", nullptr, nullptr, 0, "case\\.cd:4: question \"Are you sure you wand to continue\\?\" answered no\n$"},
    {"TSeek names the record a table opened for writing updates", nullptr, nullptr,
     R"(c = OpenApplTable("CUSTOMER")
found = TSeek(c, "CUSTOMER", "2")
call TEdit(c)
call TSetFld(c, "CITY", "Lyon")
call TPost(c)
call CloseApplTable(c)
call message(found)
)",
     "1\n", "SELECT C2.CITY, C3.CITY FROM CUSTOMER C2, CUSTOMER C3 WHERE C2.CUSTOMER = 2 AND C3.CUSTOMER = 3",
     "Lyon|Hamburg", 0, nullptr},
    {"a rolled-back transaction leaves the table as it was", nullptr, nullptr,
     R"(call ExecuteSQL("BEGIN TRANSACTION")
t = OpenTable("PRODUCT")
call TAppend(t)
call TSetFld(t, "CODE", "P-901")
call TPost(t)
call ExecuteSQL("ROLLBACK")
)",
     "", "SELECT COUNT(*) FROM PRODUCT", "5", 0, nullptr},
    {"_app members read and written, a registered object made and set", nullptr, nullptr,
     R"(before = _app.FetchTimeout
_app.FetchTimeout = 45
after = _app.FetchTimeout
q = CreateObject("TZQuery")
call SetClass("q", "TZQuery")
q.SQL = "SELECT CODE FROM CUSTOMER ORDER BY CODE DESC"
q.Active = "True"
n = q.RecordCount
call TFirst(q)
c = TGetFld(q, "CODE")
bad = CreateObject("TNoSuchClass")
call message(before, " ", after, " ", n, " ", c, " ", bad)
)",
     "30 45 10005 C10005 -1\n", nullptr, nullptr, 0, nullptr, Demo::Kept},  // with the generated customers
    {"a table event script refuses a post with its message", "PRODUCT_BEFOREPOST.CD",
     R"(proc PRODUCT_BEFOREPOST(t)
p = TGetFld(t, "PRICE")
if p = 0 then
result = 0
call raise_exception("A product needs a price")
endif
end
)",
     R"(t = OpenTable("PRODUCT")
call TAppend(t)
call TSetFld(t, "CODE", "P-902")
call TSetFld(t, "PRICE", "0")
call TPost(t)
call TAppend(t)
call TSetFld(t, "CODE", "P-903")
call TSetFld(t, "PRICE", "2")
call TPost(t)
call CloseTable(t)
)",
     "A_USERS_MESSAGE: A product needs a price\n", "SELECT COUNT(*) FROM PRODUCT WHERE CODE IN ('P-902', 'P-903')", "1",
     1,
     // The raise_exception line of the event script is reported as a failed statement.
     "error: A product needs a price"},
    // A window the program would wait on (the folder dialog) is refused, and the run goes on.
    {"a window nobody can answer is refused as a mistake of its line", nullptr, nullptr,
     "d = SelectDir(\"/nowhere\")\ncall message(d)\n", "/nowhere\n", nullptr, nullptr, 1,
     "case\\.cd:1: error: window \".*\" waits for a user, whom a headless run does not have: refused\n$", Demo::Kept},
    {"a freed handle is an error naming it", nullptr, nullptr,
     R"(t = OpenTable("PRODUCT")
call CloseTable(t)
call TNext(t)
call message("after")
)",
     "after\n", nullptr, nullptr, 1, "case.cd:3: error: TNext: \\d+ is no data set", Demo::Kept},
};

class ScriptRunSession : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("ZENTRA_REGISTRY_ROOT", m_dir.filePath("registry"));
        m_env.insert("ZENTRA_DEMO_PASSWORD", "demo password");
        m_env.insert("QT_QPA_PLATFORM", "offscreen");
    }

    struct Run {
        int exitCode = -1;
        QString out, err;
    };
    // `folder`: the working folder of the run, when the arguments name files relative to it.
    Run dev(const QStringList& args, const QString& folder = {})
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.setWorkingDirectory(folder);
        p.start(ZENTRA_DEV_PATH, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // The demo laid out afresh under `folder` with its registry under `registry`, logging in
    // without the dialog, on ports of its own. Call with ASSERT_NO_FATAL_FAILURE.
    void install(const QString& folder, const QString& registry)
    {
        m_env.insert("ZENTRA_REGISTRY_ROOT", registry);
        QDir(folder).removeRecursively();
        const Run installed = dev({"demo-install", "--root", folder, "--force", "--dialog-free-login", "--description",
                                   ZENTRA_DEMO_DESCRIPTION});
        ASSERT_EQ(installed.exitCode, 0) << installed.err.toStdString();
        ASSERT_GT(zentra::test::UseFreeDemoPorts(registry), 0);
    }
    QString write(const QString& path, const QString& text)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    }
    // The demo installed under "installed" and its program started on it, logged in without
    // the dialog and serving the installation's port, which is returned through `port`; the
    // program is stopped when the returned guard goes. Call with ASSERT_NO_FATAL_FAILURE.
    std::shared_ptr<void> startInstalledDemo(QProcess& program, QString& port)
    {
        const QString registry = m_dir.filePath("registry");
        install(m_dir.filePath("installed"), registry);
        const QString runtime = m_dir.filePath("runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_env.insert("XDG_RUNTIME_DIR", runtime);
        {
            zentra::RegistryStore store(registry);
            zentra::RegistryKey key(store, QStringLiteral("Software\\zentravel\\DEMO\\"), false);
            port = key.ReadString("DovaRuzirServerPort");
        }
        EXPECT_FALSE(port.isEmpty());
        program.setProcessEnvironment(m_env);
        zentra::test::TieToTest(program);
        program.start(ZENTRA_EXECUTABLE, {"DEMO"});
        EXPECT_TRUE(program.waitForStarted(10000));
        std::shared_ptr<void> stop(nullptr, [&program](void*) {
            program.kill();
            program.waitForFinished(5000);
        });
        EXPECT_TRUE(zentra::test::WaitForListening(program, port.toInt(), 120000))
            << "the demo's program does not host on port " << port.toStdString() << ": "
            << program.readAllStandardError().toStdString();
        return stop;
    }
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
};

TEST_F(ScriptRunSession, ScriptsReachTheDemoData)
{
    bool kept = false;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const bool fresh = c.demo == Demo::Fresh;
        const QString folder = m_dir.filePath(fresh ? "installed" : "kept");
        const QString registry = m_dir.filePath(fresh ? "registry" : "kept-registry");
        m_env.insert("ZENTRA_REGISTRY_ROOT", registry);
        if (fresh || !kept) {
            ASSERT_NO_FATAL_FAILURE(install(folder, registry));
        }
        kept = kept || !fresh;
        if (c.resourceFile)
            write(folder + "/RESOURCES/" + c.resourceFile, c.resourceText);

        const QString script = write(m_dir.filePath("case.cd"), c.script);
        const Run run = dev({"script-run", "--session", "DEMO", script});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_EQ(run.out.toStdString(), c.stdout_);
        if (c.stderrPattern)
            EXPECT_TRUE(run.err.contains(QRegularExpression(c.stderrPattern))) << run.err.toStdString();
        else
            EXPECT_EQ(run.err.toStdString(), "");

        if (!c.stateQuery)
            continue;
        const QString check = write(m_dir.filePath("state.cd"),
                                    QStringLiteral("r = SelectFrom(\"%1\")\ncall message(r)\n").arg(c.stateQuery));
        const Run state = dev({"script-run", "--session", "DEMO", check});
        EXPECT_EQ(QString(state.out).replace(QChar(1), u'|').trimmed().toStdString(), c.state)
            << state.err.toStdString();
    }
}

// Nobody answers a headless run's questions: each is printed on standard error at the
// script's line with the answer taken, "no" unless --answer yes. A deletion declined keeps
// the record, one confirmed deletes it; the script's own yes/no question and message boxes
// are answered alike, and a file dialog and an input box are cancelled. A line of a script
// file the script calls is named as the script is, relative to the working folder.
TEST_F(ScriptRunSession, QuestionsArePrintedWithTheAnswerTaken)
{
    write(m_dir.filePath("case.cd"), QStringLiteral(R"(call message("start")
call OpenFormTop("ptDelete","CUSTOMER_E.FM;CP=Customer","WORK.CUSTOMER","1","4=CUSTOMER")
call CloseForm("1")
n = SelectFrom("SELECT COUNT(*) FROM CUSTOMER WHERE CUSTOMER = 4")
ok = message_yes_no("Go on?")
call message(n, " ", ok)
b = MsgBox("Overwrite the file?", "Export", 4)
i = MsgBox("Saved", "Export", 64)
f = SelectFile("")
v = Input("Export", "File name")
call asker()
y = MsgBox("Keep it?", "Export", 3)
o = MsgBox("Go ahead?", "Export", 1)
r = MsgBox("Disk busy", "Export", 2)
k = MsgBox("Done", "Export", 0)
call message(b, " ", i, " [", f, v, "] ", y, " ", o, " ", r, " ", k)
w = Input("Export", "Name", "draft")
call message("[", w, "]")
)"));
    write(m_dir.filePath("asker.cd"), QStringLiteral("a = message_yes_no(\"Asked in another file?\")\n"));
    const QString script = QStringLiteral("case.cd");
    struct AnswerCase {
        const char* option;  // --answer, or none
        const char* out;
        const char* answer;
    };
    const AnswerCase cases[] = {
        // Yes/no/cancel: no or yes; OK/cancel: cancel or OK; abort/retry/ignore: abort or retry.
        // A cancelled input box gives nothing, not the text it was opened with.
        {nullptr, "start\n1 0\n7 1 [] 7 2 3 1\n[]\n", "no"},
        {"no", "start\n1 0\n7 1 [] 7 2 3 1\n[]\n", "no"},
        {"yes", "start\n0 1\n6 1 [] 6 1 4 1\n[]\n", "yes"},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.option ? c.option : "none");
        ASSERT_NO_FATAL_FAILURE(install(m_dir.filePath("installed"), m_dir.filePath("registry")));
        QStringList args{"script-run", "--session", "DEMO"};
        if (c.option)
            args << "--answer" << c.option;
        const Run run = dev(args << script, m_dir.path());
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out.toStdString(), c.out);
        EXPECT_EQ(run.err.toStdString(), QStringLiteral("case.cd:3: question \"Delete this record?\" answered %1\n"
                                                        "case.cd:5: question \"Go on?\" answered %1\n"
                                                        "case.cd:7: question \"Overwrite the file?\" answered %1\n"
                                                        "case.cd:8: message \"Saved\"\n"
                                                        "case.cd:9: file dialog \"\" cancelled\n"
                                                        "case.cd:10: input \"File name\" cancelled\n"
                                                        "asker.cd:1: question \"Asked in another file?\" answered %1\n"
                                                        "case.cd:12: question \"Keep it?\" answered %1\n"
                                                        "case.cd:13: question \"Go ahead?\" answered %1\n"
                                                        "case.cd:14: question \"Disk busy\" answered %1\n"
                                                        "case.cd:15: message \"Done\"\n"
                                                        "case.cd:17: input \"Name\" cancelled\n")
                                             .arg(QString::fromLatin1(c.answer))
                                             .toStdString());
    }
    // An answer needs somebody to be asked: without a session the run has no screen.
    const struct {
        QStringList args;
        const char* said;
    } refused[] = {
        {{"script-run", "--answer", "maybe", "case.cd"}, "--answer takes yes or no"},
        {{"script-run", "--answer", "yes", "case.cd"}, "--answer needs --session"},
    };
    for (const auto& r : refused) {
        const Run wrong = dev(r.args, m_dir.path());
        EXPECT_EQ(wrong.exitCode, 2);
        EXPECT_TRUE(wrong.err.contains(r.said)) << wrong.err.toStdString();
        EXPECT_EQ(wrong.out.toStdString(), "");
    }
}

// A box with one button to press informs: the run prints it as a message and takes its
// button, never as a question answered no. The new event's number, shown once a posting
// stores it when the application's settings ask for that, is such a box.
TEST_F(ScriptRunSession, AOneButtonBoxOfTheProgramIsPrintedAsAMessage)
{
    const QString install = m_dir.filePath("installed");
    ASSERT_NO_FATAL_FAILURE(this->install(install, m_dir.filePath("registry")));
    // The settings file's record 101 (four bytes, 0 as installed) turns the number on.
    QFile settings(install + "/RESOURCES/ZENTRA.APL");
    ASSERT_TRUE(settings.open(QIODevice::ReadWrite));
    QByteArray bytes = settings.readAll();
    const QByteArray off("\x65\x00\x04\x00\x00\x00\x00\x00\x00\x00", 10);
    const qsizetype at = bytes.indexOf(off);
    ASSERT_GE(at, 0);
    bytes[at + 6] = 1;
    settings.seek(0);
    settings.write(bytes);
    settings.close();
    write(m_dir.filePath("case.cd"), QStringLiteral(R"(call OnOpenForm_SetValue("DATE", "3/12/2026")
call OpenFormTop("ptAppend","OV_RECEIPT_E.FM;CP=Receipt","WORK.OV_EVENT","1","=OV_EVENT")
call SetEdit("OV_EVENT", "OV_BUSINESS", "DESCR", "4", "Str")
call SetEdit("OV_EVENT", "OV_EVENT", "NET_AMOUNT", "1240", "Str")
call SetEdit("OV_EVENT", "OV_EVENT", "TOTAL_AMOUNT", "1240", "Str")
call CloseForm("1")
)"));
    const Run run = dev({"script-run", "--session", "DEMO", "case.cd"}, m_dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.toStdString(), "case.cd:6: message \"Ο αριθμός Γεγονότος είναι : 1\"\n");
    EXPECT_EQ(run.out.toStdString(), "");
}

// An invoice with goods entered by a script through its form: the form's lines are the
// document's copy files, which the script writes as flat tables and pastes into the open
// form; SetEdit posts the header's values into its record and the form's totals follow
// them, and the form's save stores the event with its lines. The session ends with no error in the application's log.
TEST_F(ScriptRunSession, AScriptEntersAnInvoiceWithGoodsThroughItsForm)
{
    const QString install = m_dir.filePath("installed");
    ASSERT_NO_FATAL_FAILURE(this->install(install, m_dir.filePath("registry")));
    const QString script = write(
        m_dir.filePath("invoice.cd"),
        QStringLiteral(R"(call OpenFormTop("ptAppend","OV_INVOICE_E.FM;CP=Invoice","WORK.OV_EVENT","1","=OV_EVENT")
call CopyTrans()
file = strcat(GetResourceDir(), "\_OV_KE_GOOD")
lines = OpenClientTable(file)
call TAppend(lines)
call TSetFld(lines, "OV_GOOD", "1")
call TSetFld(lines, "QUANT", "2")
call TSetFld(lines, "PRICE", "18.5")
call TSetFld(lines, "AMOUNT", "37")
call TSetFld(lines, "VAT", "8.88")
call TPost(lines)
call TAppend(lines)
call TSetFld(lines, "OV_GOOD", "2")
call TSetFld(lines, "QUANT", "3")
call TSetFld(lines, "PRICE", "6.2")
call TSetFld(lines, "AMOUNT", "18.6")
call TSetFld(lines, "VAT", "4.46")
call TPost(lines)
call TSaveToFile(lines, file)
call CloseClientTable(lines)
call PasteTrans()
call SetEdit("OV_EVENT", "OV_EVENT", "DATE", "16/12/2026", "Str")
call SetEdit("OV_EVENT", "OV_BUSINESS", "DESCR", "2", "Str")
call SetEdit("OV_EVENT", "OV_BUSINESS", "DESCR", "Alpha Ltd", "Text")
call CloseForm("1")
e = SelectFrom("SELECT BUSINESS_TO || ' ' || NET_AMOUNT || ' ' || TOTAL_AMOUNT FROM OV_EVENT")
g = SelectFrom("SELECT group_concat(OV_GOOD || ' ' || QUANT || ' ' || AMOUNT, ', ') FROM OV_KE_GOOD")
call message(e, " | ", g)
)"));
    const Run run = dev({"script-run", "--session", "DEMO", script});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.toStdString(), "");
    EXPECT_EQ(run.out.toStdString(), "2 55.6 68.94 | 1 2.0 37.0, 2 3.0 18.6\n");

    QString logs;
    for (const QFileInfo& log : QDir(install + "/RESOURCES/BACKUP").entryInfoList({"*.log"}, QDir::Files)) {
        QFile file(log.filePath());
        if (file.open(QIODevice::ReadOnly))
            logs += QString::fromUtf8(file.readAll());
    }
    EXPECT_FALSE(logs.isEmpty());
    EXPECT_FALSE(logs.contains("ERROR")) << logs.toStdString();
}

// script-run wires its engine as the client does: the Office servers answer (a workbook
// of the resources folder opened, read and closed), and the families that the form
// runtime and the workflow register are known names, not unknown calls.
TEST_F(ScriptRunSession, TheClientsBuiltInFamiliesAreThere)
{
    const QString install = m_dir.filePath("installed");
    ASSERT_NO_FATAL_FAILURE(this->install(install, m_dir.filePath("registry")));
    zentra::office::Workbook book;
    book.AddSheet(QStringLiteral("Prices")).At(1, 1) =
        zentra::office::Cell{zentra::office::CellKind::Text, 0, 0, QStringLiteral("red")};
    zentra::office::WriteXlsx(book, install + "/RESOURCES/book.xlsx");

    const QString script = write(m_dir.filePath("office.cd"), QStringLiteral(R"(call OpenExcelDoc("\book.xlsx")
a = GetExCell1(1, 1)
call CloseExcelDoc
p = getfprevfield("CODE")
call message(a)
)"));
    const Run run = dev({"script-run", "--session", "DEMO", script});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.toStdString(), "red\n");
    EXPECT_EQ(run.err.toStdString(), "");

    // A workflow command outside an agent's step does nothing, and is no unknown command.
    const QString step =
        write(m_dir.filePath("step.cd"), QStringLiteral("call bpm_setstepinfo(\"\", \"\", \"\", \"\")\n"));
    const Run stepRun = dev({"script-run", "--session", "DEMO", step});
    EXPECT_EQ(stepRun.exitCode, 0) << stepRun.err.toStdString();
    EXPECT_EQ(stepRun.err.toStdString(), "");
}

// The table export commands take the export file whole: ExportTable(table, file, filter)
// writes the rows a filter keeps, ImportTable(file, table) puts them back.
TEST_F(ScriptRunSession, ATableExportedToAFileIsImportedBack)
{
    const QString install = m_dir.filePath("installed");
    ASSERT_NO_FATAL_FAILURE(this->install(install, m_dir.filePath("registry")));
    const QString file = m_dir.filePath("PRODUCT.DAT");
    const QString script =
        write(m_dir.filePath("export.cd"), QStringLiteral(R"(call ExportTable("PRODUCT", "%1", "PRICE > 0")
call ExecuteSQL("DELETE FROM PRODUCT")
call ImportTable("%1", "PRODUCT")
n = SelectFrom("SELECT COUNT(*) FROM PRODUCT")
call message(n)
)")
                                               .arg(file));
    const Run run = dev({"script-run", "--session", "DEMO", script});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.toStdString(), "5\n");
    EXPECT_TRUE(QFile::exists(file));
}

// With --session the application starts as the program starts it, offscreen: its report
// form opens (and an unattended Print prints nothing), a receipt saved through its form
// posts its ledger rows through the table events, and the hosting instance's server agent
// answers a server event.
TEST_F(ScriptRunSession, TheApplicationRunsAsTheProgramStartsIt)
{
    const QString install = m_dir.filePath("installed");
    ASSERT_NO_FATAL_FAILURE(this->install(install, m_dir.filePath("registry")));
    const QString script = write(m_dir.filePath("program.cd"),
                                 QStringLiteral(R"(call OpenFormTop("ptReport","CUSTREP.FM;CP=Customers by country","")
report = FByResName("CUSTREP.FM")
call Print()
if report > 0 then
call message("report open")
endif
call OnOpenForm_SetValue("DATE", "3/12/2026")
call OpenFormTop("ptAppend","OV_RECEIPT_E.FM;CP=Receipt","WORK.OV_EVENT","1","=OV_EVENT")
call SetEdit("OV_EVENT", "OV_BUSINESS", "DESCR", "4", "Str")
call SetEdit("OV_EVENT", "OV_EVENT", "NET_AMOUNT", "1240", "Str")
call SetEdit("OV_EVENT", "OV_EVENT", "TOTAL_AMOUNT", "1240", "Str")
call CloseForm("1")
rows = SelectFrom("SELECT group_concat(OV_ACCOUNT || ' ' || DEBIT || ' ' || GREDIT, ', ') FROM OV_K_ACCOUNT")
call message("ledger ", rows)
r = ExecuteServerFun("GetIsotNearest", "EUR", "EUR", "46000")
if r > 0 then
call message("the server answered")
endif
)"));
    const Run run = dev({"script-run", "--session", "DEMO", script});
    EXPECT_EQ(run.out.toStdString(), "report open\nledger 30.00 0.0 1240.0, 38.00 1240.0 0.0\nthe server answered\n");
    // Nothing of the script itself is a mistake (a window it meets is said, and cancelled);
    // the exit status is the run's: the reports of the forms' own code (if any) decide it.
    EXPECT_FALSE(run.err.contains(QRegularExpression("program\\.cd:\\d+: error"))) << run.err.toStdString();
    EXPECT_EQ(run.exitCode, run.err.contains("error") ? 1 : 0) << run.err.toStdString();
}

// Without --session nothing can build a window: a line that opens a form is a mistake of
// that line naming --session, and the run goes on and ends with 1, never with an abort.
TEST_F(ScriptRunSession, AFormWithoutASessionIsAMistakeOfItsLine)
{
    const QString script = write(m_dir.filePath("case.cd"), QStringLiteral(R"(call message("before")
call OpenFormTop("ptBrowse","CUSTOMER_B.FM;CP=Customers","WORK.CUSTOMER")
call message("after")
)"));
    const Run run = dev({"script-run", script});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_EQ(run.out.toStdString(), "before\nafter\n");
    EXPECT_TRUE(
        run.err.contains(QRegularExpression("case\\.cd:2: error: OpenFormTop: opening a form needs --session APP")))
        << run.err.toStdString();
}

// The login is the installation's: without the dialog as its own user; through the dialog
// as --user with the password from ZENTRA_PASSWORD. A run nobody can log in ends with 2
// before the script, saying why.
TEST_F(ScriptRunSession, TheLoginFollowsTheInstallation)
{
    const QString install = m_dir.filePath("installed");
    const QString registry = m_dir.filePath("registry");
    ASSERT_NO_FATAL_FAILURE(this->install(install, registry));
    const QString script = write(m_dir.filePath("who.cd"), QStringLiteral("call message(GetUserName())\n"));
    struct LoginCase {
        const char* name;
        bool dialog;           // the installation logs in through the dialog
        const char* user;      // --user, or none
        const char* password;  // ZENTRA_PASSWORD, or unset
        int exitCode;
        const char* out;
        const char* err;  // a pattern of standard error when the run does not start
    };
    const LoginCase cases[] = {
        {"without the dialog: the installation's user", false, nullptr, nullptr, 0, "admin\n", nullptr},
        {"without the dialog, another user named", false, "anna", nullptr, 2, "",
         "\"DEMO\" logs in as \"admin\" without the login dialog"},
        {"through the dialog without a user", true, nullptr, nullptr, 2, "", "give --user NAME"},
        {"through the dialog as --user", true, "admin", "demo password", 0, "admin\n", nullptr},
        {"through the dialog with a wrong password", true, "admin", "not it", 2, "", "did not start"},
    };
    bool dialog = false;
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.dialog != dialog) {  // the installation kept, its way to log in changed
            const Run changed = dev({"demo-install", "--root", install, "--description", ZENTRA_DEMO_DESCRIPTION});
            ASSERT_EQ(changed.exitCode, 0) << changed.err.toStdString();
            dialog = c.dialog;
        }
        QStringList args{"script-run", "--session", "DEMO"};
        if (c.user)
            args << "--user" << c.user;
        args << script;
        m_env.remove("ZENTRA_PASSWORD");
        if (c.password)
            m_env.insert("ZENTRA_PASSWORD", c.password);
        const Run run = dev(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_EQ(run.out.toStdString(), c.out);
        if (c.err) {
            EXPECT_TRUE(run.err.contains(QRegularExpression(c.err))) << run.err.toStdString();
        }
    }
}

// A headless run beside the demo's client, which hosts the demo on the installation's port:
// the run hosts on a port of its own, reaches the data and the server, and leaves the
// installation's port written as it was.
TEST_F(ScriptRunSession, ARunBesideAnOpenClientHostsOnAPortOfItsOwn)
{
    // The demo's client, open (it logs in without the dialog) and hosting on that port.
    QProcess client;
    QString port;
    const std::shared_ptr<void> stopClient = startInstalledDemo(client, port);
    if (HasFatalFailure() || HasNonfatalFailure())
        return;

    const QString script =
        write(m_dir.filePath("beside.cd"), QStringLiteral(R"(n = SelectFrom("SELECT COUNT(*) FROM CUSTOMER")
call message(n)
r = ExecuteServerFun("GetIsotNearest", "EUR", "EUR", "46000")
if r > 0 then
call message("the server answered")
endif
)"));
    const Run run = dev({"script-run", "--session", "DEMO", script});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.endsWith("the server answered\n")) << run.out.toStdString();
    EXPECT_EQ(client.state(), QProcess::Running) << "the client ended beside the run";
    zentra::RegistryStore store(m_dir.filePath("registry"));
    zentra::RegistryKey key(store, QStringLiteral("Software\\zentravel\\DEMO\\"), false);
    EXPECT_EQ(key.ReadString("DovaRuzirServerPort"), port) << "the run's own port was written for the installation";
}

// A run whose installation is a client of a host on this machine's loopback address logs in
// there with the password given: it is that host's client, never a host on a port of its
// own that nobody serves.
TEST_F(ScriptRunSession, AClientOfAHostOnTheLoopbackLogsInThere)
{
    // The host: the demo's program, logged in without the dialog, serving its port.
    QProcess host;
    QString port;
    const std::shared_ptr<void> stopHost = startInstalledDemo(host, port);
    if (HasFatalFailure() || HasNonfatalFailure())
        return;
    const QString install = m_dir.filePath("installed");

    // The client's installation, in a registry of its own: the host at 127.0.0.1.
    const QString clientRegistry = m_dir.filePath("client-registry");
    QDir().mkpath(m_dir.filePath("client/RESOURCES"));
    // The main window's pictures, which a client's resources hold.
    for (const char* picture : {"zentra.ico", "ZENTRA.BMP"})
        ASSERT_TRUE(QFile::copy(install + "/RESOURCES/" + picture, m_dir.filePath("client/RESOURCES/") + picture));
    {
        zentra::RegistryStore store(clientRegistry);
        zentra::RegistryKey key(store, QStringLiteral("Software\\zentravel\\DEMO\\"), true);
        key.WriteString("INSTALLED", m_dir.filePath("client"));
        key.WriteString("LANGUAGE", "ENGLISH");
        key.WriteString("DovaRuzirServer", "127.0.0.1");
        key.WriteString("DovaRuzirServerPort", port);
        key.WriteString("ACTIVE_DIRECTORY", "NO");
    }
    m_env.insert("ZENTRA_REGISTRY_ROOT", clientRegistry);
    m_env.insert("ZENTRA_PASSWORD", "demo password");
    const QString script = write(m_dir.filePath("who.cd"), QStringLiteral("call message(GetUserName())\n"));
    const Run run = dev({"script-run", "--session", "DEMO", "--user", "admin", script});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.toStdString(), "admin\n");
}

}  // namespace
