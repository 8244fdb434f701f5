// Who the session's user is, as scripts ask it: the name and key the login gave the
// session, its administrator and developer rights, the computer's name, the machine
// positions the main window collected, texts in the user's language; the working company
// and year chosen, and a resource file published to the server.

#include "core/config/parameters_row_source.h"
#include "core/config/translations.h"
#include "core/context/zthread.h"
#include "core/users/user_rights.h"
#include "platform/base/path_resolver.h"
#include "storage/resources/project_folders.h"
#include "storage/resources/project_transfer.h"
#include "tests/builtins/builtins_fixture.h"
#include "tests/support/idle_main_form.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using UserBuiltinsTest = test::BuiltinsFixture;

// Each pass sets the name, key and both rights on the same session, so nothing of the previous
// user remains. The rows also show that the two rights are independent: a developer is not thereby
// an administrator.
TEST_F(UserBuiltinsTest, ScriptsReadTheSessionsUserAndRights)
{
    struct Case {
        const char* name;
        bool admin, developer;
        const char* isAdmin;
        const char* isDeveloper;
    };
    const Case cases[] = {
        {"clerk", false, false, "0", "0"},
        {"boss", true, false, "1", "0"},
        {"coder", false, true, "0", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctx->UserName = QString::fromLatin1(c.name);
        ctx->UserKey = QStringLiteral("42");
        ctx->State<UserRights>().Administrator = c.admin;
        ctx->State<UserRights>().Developer = c.developer;
        // One script stores all the answers in variables, which are then read back as texts; a
        // right reads as "1" or "0".
        run(QStringLiteral("u = GetUserName()\ni = GetUserId()\na = IsAdmin()\nd = IsDeveloper()\n"
                           "c = GetComputerName()"));
        EXPECT_EQ(var(QStringLiteral("u")), QString::fromLatin1(c.name));
        EXPECT_EQ(var(QStringLiteral("i")), QStringLiteral("42"));
        EXPECT_EQ(var(QStringLiteral("a")), QLatin1String(c.isAdmin));
        EXPECT_EQ(var(QStringLiteral("d")), QLatin1String(c.isDeveloper));
        EXPECT_EQ(var(QStringLiteral("c")), QSysInfo::machineHostName());
    }
}

// A main window that reports a fixed list of machine keys in place of collected ones, so the
// script's answers can be predicted.
class WindowWithMachines : public test::IdleMainForm {
public:
    explicit WindowWithMachines(QStringList keys) : m_keys(std::move(keys)) {}
    QStringList MachinePositionKeys() const override { return m_keys; }

private:
    QStringList m_keys;
};

TEST_F(UserBuiltinsTest, MachinePositionsAreTheMainWindowsAndCountedFromOne)
{
    // Positions count from 1: with the keys 3 and 5, position 1 gives "3" and position 2 gives
    // "5", while 0 and 3 are out of range. Without a window the count is 0 and even position 1 is
    // a fault.
    const struct {
        const char* line;
        bool window;
        const char* value;  // null: a range fault
    } cases[] = {
        {"x = GetPosMonCount()", false, "0"}, {"x = GetPosMon(1)", false, nullptr}, {"x = GetPosMonCount()", true, "2"},
        {"x = GetPosMon(1)", true, "3"},      {"x = GetPosMon(2)", true, "5"},      {"x = GetPosMon(0)", true, nullptr},
        {"x = GetPosMon(3)", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The window is made afresh or removed for each row, so no row depends on what the one
        // before it left.
        if (c.window)
            app.MainForm = std::make_unique<WindowWithMachines>(QStringList{"3", "5"});
        else
            app.MainForm.reset();
        // Clears the error of the previous row; otherwise a fault would still be seen in a later
        // row that ran well.
        RunState() = ScriptRunState{};
        // x starts as "-", so a call that faults before its assignment can be told from one that
        // stored an empty text or zero.
        run(QStringLiteral("x = \"-\"\n") + QLatin1String(c.line));
        if (c.value) {
            EXPECT_EQ(var(QStringLiteral("x")), QLatin1String(c.value));
        } else {
            EXPECT_TRUE(RunState().LastError.contains(QLatin1String("out of range")))
                << RunState().LastError.toStdString();
            EXPECT_EQ(var(QStringLiteral("x")), QStringLiteral("-"));
        }
    }
    app.MainForm.reset();
}

// One row of OV_UMESSAGE in the session's language.
class OneMessage : public RowSource {
public:
    void Run(const QStringList&, const std::function<void(const TextRow&)>& onRow) override
    {
        // Names and values are paired by position, so the two lists must keep the same order and
        // length. MSG1 is the key scripts ask for, and the Greek text stands in MSG3.
        onRow(TextRow({"OV_UMESSAGE", "MNUMBER", "MSG1", "MSG2", "MSG3", "OV_LANGUAGE"},
                      {"1", "1", "SAVED", "Saved", "Αποθηκεύτηκε", "HELLENIC"}));
    }
};

TEST_F(UserBuiltinsTest, MessagesAreTranslatedForTheSessionsLanguage)
{
    ctx->Translations = std::make_shared<TUMessagesHolder>();
    OneMessage rows;
    // Reload answers with an error text, and empty means that it worked. ASSERT stops here because
    // the lookups below need the loaded row.
    ASSERT_EQ(ctx->Translations->Reload(rows, QStringLiteral("GREEK"), dir.path()), QString());
    run(QStringLiteral("a = thr.GetMessage(\"SAVED\")\nb = thr.GetMessage(\"Not a key\")"));
    EXPECT_EQ(var(QStringLiteral("a")), QStringLiteral("Αποθηκεύτηκε")) << RunState().LastError.toStdString();
    // A text with no entry comes back unchanged, so a script can pass plain words as well as keys.
    EXPECT_EQ(var(QStringLiteral("b")), QStringLiteral("Not a key"));
    ctx->Translations.reset();
}

TEST_F(UserBuiltinsTest, TheWorkingCompanyAndYearAreChosen)
{
    // Stands in for the database and answers by the wording of the query. The lines are joined
    // with blanks first, so a statement may be split over several. Changing the leading columns of
    // either SELECT makes it fall through to the empty result, and the choice then finds no rows.
    app.Services.SelectRows = [](TZThread&, const QStringList& sql) -> QList<ResultRow> {
        const QString text = sql.join(u' ');
        if (text.startsWith(QLatin1String("SELECT XRHSH, XRHSH_D")))
            return {{{"XRHSH", "7"}, {"XRHSH_D", "2026"}}};
        if (text.startsWith(QLatin1String("SELECT VADOD")))
            return {{{"VADOD", "3"}, {"VADOD_D", "ACME"}}};
        if (text.contains(QLatin1String("COUNT(*)")))
            return {{{"CNT", "1"}}};
        return {};
    };
    // Each single lookup gives an empty text, so the keys checked below can only have come from
    // the rows above.
    app.Services.LookUp = [](TZThread&, const QString&, const QString&, const QString&, const QString&) {
        return QString();
    };
    run(QStringLiteral("call SelectWorkDB()"));
    EXPECT_EQ(RunState().LastError, QString());
    // The company's key is taken from VADOD and the year's from XRHSH, each from the one row on
    // offer.
    EXPECT_EQ(app.Login.CompanyKey, QStringLiteral("3"));
    EXPECT_EQ(app.Login.FiscalYearKey, QStringLiteral("7"));
    EXPECT_TRUE(app.Login.SelectionDone);
}

// Takes the place of the transfer to the server: nothing leaves the process, and each Send is kept
// as a text for the test to compare.
class SentFiles : public ResourceFileTransfer {
public:
    QByteArray Fetch(TZThread&, const QString&, const QString&, const QString&, const QString&) override { return {}; }
    void Send(TZThread&, const QString& kind, const QString& name, const QByteArray& bytes, const QString&) override
    {
        // Latin-1 maps each byte to one character, so the content can be compared as text. The
        // last argument is not recorded.
        sent << kind + u'|' + name + u'|' + QString::fromLatin1(bytes);
    }
    QStringList sent;
};

TEST_F(UserBuiltinsTest, AResourceFileIsPublishedToTheServer)
{
    server->ServerAddress = QStringLiteral("10.0.0.1");
    // The folder is worked out from the session by the same helpers the test includes from the
    // project, not written out, so the file lies where the project's server copy is kept.
    const QString folder = ResolvePath(ServerCopyFolderOf(*ctx));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(QDir(folder).filePath(QStringLiteral("PRICES.FM")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("form bytes");
    // Closing writes out the buffered bytes before the script reads the file.
    file.close();
    // Shared, because the services keep one reference while the test keeps another to read what
    // was sent.
    auto transfer = std::make_shared<SentFiles>();
    ProjectResourceServices services;
    services.Transfer = transfer;
    server->State<ProjectResourceServices>() = services;
    // The second name has no file in the folder. It must neither raise an error nor reach the
    // transfer, so a single entry is expected below.
    run(QStringLiteral("call SaveResourceToServer(\"PRICES.FM\")\ncall SaveResourceToServer(\"NONE.FM\")"));
    EXPECT_EQ(RunState().LastError, QString());
    EXPECT_EQ(transfer->sent, QStringList{QStringLiteral("Resource|PRICES.FM|form bytes")});
}

}  // namespace
}  // namespace zentra
