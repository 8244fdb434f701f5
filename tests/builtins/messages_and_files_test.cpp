// User messages (translated for the main session, shown here or sent to the server), INI
// files (code page 1253, whole rewrites, limits, confined names) and the small text and
// value utilities.

#include "application/appl.h"
#include "builtins/builtin_ports.h"
#include "builtins/system/ini_files.h"
#include "builtins/system/text_utilities.h"
#include "builtins/system/user_messages.h"
#include "core/config/parameters_row_source.h"
#include "core/config/translations.h"
#include "core/context/zthread.h"
#include "platform/base/codepage.h"
#include "script/script_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// The rows of OV_UMESSAGE for every language asked.
class MessageRows : public RowSource {
public:
    // The argument list is ignored: whatever is asked, the callback gets the same rows, once per
    // tuple and in their order.
    void Run(const QStringList&, const std::function<void(const TextRow&)>& onRow) override
    {
        // The names and the values below pair up by position, so a column added here needs its
        // value at the same place in the row. The running number fills both OV_UMESSAGE and
        // MNUMBER.
        const QStringList names{"OV_UMESSAGE", "MNUMBER", "MSG1", "MSG2", "MSG3", "OV_LANGUAGE"};
        int n = 0;
        for (const auto& [key, english, greek] : rows) {
            ++n;
            onRow(TextRow(names, {QString::number(n), QString::number(n), key, english, greek, "HELLENIC"}));
        }
    }
    // Each tuple is a key, its English text and its Greek text. ERROR_IN_CONNECTION has a
    // different text in each language, so a result shows which one was picked.
    std::vector<std::tuple<QString, QString, QString>> rows{
        {"A_USERS_MESSAGE", "%s", "%s"},
        {"ERROR_IN_CONNECTION", "No connection to %s", "Δεν υπάρχει σύνδεση με %s"},
        {"FIVE", "%s %s %s %s %s", ""},
    };
};

// Gives each test a main session with a loaded Greek table and a delivery that records instead of
// acting: `shown` collects what would appear on this computer, `sent` what would go through the
// server. A test changes the session key or the application's address, then compares both lists.
class UserMessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Checked first because Reload below is given this folder; a fatal failure in SetUp keeps
        // the test body from running.
        ASSERT_TRUE(dir.isValid());
        main.Translations = std::make_shared<TUMessagesHolder>();
        MessageRows rows;
        main.Translations->Reload(rows, QStringLiteral("GREEK"), dir.path());
        // The user's name and address, parted by a semicolon. The tests set the application's
        // LocalIP to the same or another address to choose where the message goes.
        main.SessionKey = QStringLiteral("maria;10.0.0.5");
        // The delivery holds a plain pointer, so the session must outlive it; `main` is declared
        // before `delivery` and is therefore destroyed after it.
        delivery.main = &main;
        delivery.showHere = [this](const QString& text) { shown << text; };
        delivery.sendToServer = [this](const QString& caller, const QString& text, TZThread& session) {
            // Compares addresses: the callback must get the very session the delivery points to,
            // not a copy.
            EXPECT_EQ(&session, &main);
            sent << caller + u'|' + text;
        };
    }

    QTemporaryDir dir;
    // ShowUserMessage is not handed this object, yet its outcome has to follow the LocalIP set
    // here.
    TDAppl app;
    TZThread main;
    UserMessageDelivery delivery;
    QStringList shown, sent;
};

TEST_F(UserMessagesTest, TextsFollowTheMainSessionsTable)
{
    EXPECT_EQ(UserMessageText(&main, QStringLiteral("A_USERS_MESSAGE"), {QStringLiteral("hello")}),
              QStringLiteral("hello"));
    // The template has a single %s, so "db" fills it and the surplus "x" is dropped without an
    // error.
    EXPECT_EQ(
        UserMessageText(&main, QStringLiteral("ERROR_IN_CONNECTION"), {QStringLiteral("db"), QStringLiteral("x")}),
        QStringLiteral("Δεν υπάρχει σύνδεση με db"));
    // A key the table lacks is not an error: the key itself comes back, followed by its arguments
    // with a space between them.
    EXPECT_EQ(UserMessageText(&main, QStringLiteral("MISSING_KEY"), {QStringLiteral("a"), QStringLiteral("b")}),
              QStringLiteral("MISSING_KEY a b"));
    // Only four arguments take part: a template asking for five fails in formatting.
    EXPECT_THROW(UserMessageText(&main, QStringLiteral("FIVE"), {"1", "2", "3", "4", "5"}), std::exception);
    // Without a table (a client before its login loads one) a code keeps its arguments, and
    // the platform's own codes their words.
    TZThread bare;
    // Unlike the same key above, no Greek template is applied here, because this session never had
    // its Translations set.
    EXPECT_EQ(UserMessageText(&bare, QStringLiteral("ERROR_IN_CONNECTION"), {QStringLiteral("db")}),
              QStringLiteral("ERROR_IN_CONNECTION db"));
    EXPECT_EQ(UserMessageText(&bare, QStringLiteral("A_USERS_MESSAGE"), {QStringLiteral("Invalid user name")}),
              QStringLiteral("Invalid user name"));
}

// A refused login of a client whose table is not loaded yet: the user reads the reason,
// not the message's key; an empty message is no message at all.
TEST_F(UserMessagesTest, WithoutATableTheUserReadsTheReason)
{
    // Equal to the address part of the session key below, so the message belongs on this computer.
    app.LocalIP = QStringLiteral("10.0.0.5");
    TZThread bare;
    bare.SessionKey = QStringLiteral("maria;10.0.0.5");
    // Only the session changes; the recording callbacks from SetUp stay in place. The check in
    // sendToServer still compares with `main`, but that callback must not run here.
    delivery.main = &bare;
    ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), {QStringLiteral("Invalid user name or password")}, delivery);
    // The list is not empty: it holds one empty string. The comparison below expects a single
    // entry, so this call must add nothing.
    ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), {QString()}, delivery);
    EXPECT_EQ(shown, QStringList{QStringLiteral("maria : Invalid user name or password")});
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(UserMessagesTest, ShownHereOnceForAUserOfThisComputer)
{
    app.LocalIP = QStringLiteral("10.0.0.5");
    ShowUserMessage(QStringLiteral("ERROR_IN_CONNECTION"), {QStringLiteral("db")}, delivery);
    // The name before the semicolon is put in front of the text. Comparing the whole list also
    // proves that the message came once.
    EXPECT_EQ(shown, QStringList{QStringLiteral("maria : Δεν υπάρχει σύνδεση με db")});
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(UserMessagesTest, SentThroughTheServerForAUserElsewhere)
{
    app.LocalIP = QStringLiteral("10.0.0.9");
    ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), {QStringLiteral("report ready")}, delivery);
    EXPECT_TRUE(shown.isEmpty());
    // The server gets the whole session key as the caller and the bare text, without the "maria :
    // " put before messages shown here.
    EXPECT_EQ(sent, QStringList{QStringLiteral("maria;10.0.0.5|report ready")});
}

TEST_F(UserMessagesTest, BeforeTheLoginTheMessageIsShownHere)
{
    // With an empty key there is neither a name to put in front nor an address to compare, so the
    // text appears here without a prefix.
    main.SessionKey.clear();
    ShowUserMessage(QStringLiteral("ERROR_IN_CONNECTION"), {QStringLiteral("db")}, delivery);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Δεν υπάρχει σύνδεση με db")});
}

TEST_F(UserMessagesTest, ConversionHelpersTellTheUserOnlyWhenAsked)
{
    QStringList told;
    // The conversion helpers take no callback; they reach the user through this port in the
    // application's state. The lambda refers to the local `told`, so it must not be called once
    // the test has ended.
    app.State<BuiltinPorts>().ShowUserMessage = [&told](const QString& key, const QString& text) {
        told << key + u':' + text;
    };
    EXPECT_EQ(StrToFloatMsg(QStringLiteral("15"), QStringLiteral("bad number"), 0), 15);
    // The text does not parse, so the fallback 7 is returned and the message is told; this is the
    // one entry expected in `told`.
    EXPECT_EQ(StrToFloatMsg(QStringLiteral("x"), QStringLiteral("bad number"), 7), 7);
    // 3000000000 is above 2147483647, the largest 32-bit integer, so it counts as a failed
    // conversion and gives the fallback 1. The empty message keeps it silent.
    EXPECT_EQ(StrToIntMsg(QStringLiteral("3000000000"), 1, QString()), 1);
    // A leading "$" marks hexadecimal: $10 is 16. The conversion succeeds, so "bad" is never told.
    EXPECT_EQ(StrToIntMsg(QStringLiteral("$10"), 1, QStringLiteral("bad")), 16);
    EXPECT_EQ(told, QStringList{QStringLiteral("A_USERS_MESSAGE:bad number")});
}

TEST(IniFiles, ReadWriteAndRewriteKeepOtherLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.ini"));
    {
        // The inner block closes the file at its end, so the bytes are on disk before the first
        // read.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            cp1253::encode(QStringLiteral("; settings\r\n[Main]\r\nName=Άλφα\r\nCount = 3\r\n\r\n[Other]\r\nx=1\r\n")));
    }
    // Section and key are found whatever their case, while the value keeps its own.
    EXPECT_EQ(ReadIniValue(path, QStringLiteral("main"), QStringLiteral("NAME")), QStringLiteral("Άλφα"));
    // The blanks around "=" are not part of the key or the value: "Count = 3" gives "3".
    EXPECT_EQ(ReadIniValue(path, QStringLiteral("Main"), QStringLiteral("Count")), QStringLiteral("3"));
    // x exists, but under [Other]; the search must stop at the next section heading.
    EXPECT_EQ(ReadIniValue(path, QStringLiteral("Main"), QStringLiteral("x")), QString());
    EXPECT_EQ(ReadIniValue(dir.filePath(QStringLiteral("none.ini")), QStringLiteral("Main"), QStringLiteral("x")),
              QString());

    // The existing line is replaced where it stands and loses its blanks: "Count = 3" becomes
    // "Count=4".
    WriteIniValue(path, QStringLiteral("Main"), QStringLiteral("Count"), QStringLiteral("4"));
    // A new key goes after the section's last entry and before the blank line that parts it from
    // [Other].
    WriteIniValue(path, QStringLiteral("Main"), QStringLiteral("New"), QStringLiteral("Ωμέγα"));
    // An unknown section is added at the end of the file with its heading.
    WriteIniValue(path, QStringLiteral("Third"), QStringLiteral("k"), QStringLiteral("v"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(cp1253::decode(f.readAll()),
              QStringLiteral("; settings\r\n[Main]\r\nName=Άλφα\r\nCount=4\r\nNew=Ωμέγα\r\n\r\n[Other]\r\nx=1\r\n"
                             "[Third]\r\nk=v\r\n"));
    // The rewrite must leave no temporary or backup file beside the original.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("app.ini")});
}

TEST(IniFiles, HugeFilesAndLongValuesAreReadUpToTheLimits)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.ini"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[S]\r\nlong=" + QByteArray(5000, 'a') + "\r\n");
        // The filler alone is as long as the file limit, so the second [S] lies beyond it whatever
        // comes before.
        f.write(QByteArray(kMaxIniFileBytes, ';'));
        f.write("\r\n[S]\r\nlate=1\r\n");
    }
    // The 5000 characters are cut to the value limit rather than refused.
    EXPECT_EQ(ReadIniValue(path, QStringLiteral("S"), QStringLiteral("long")).size(), kMaxIniValue);
    EXPECT_EQ(ReadIniValue(path, QStringLiteral("S"), QStringLiteral("late")), QString());
}

TEST(IniFiles, ScriptFileNamesStayInTheApplicationsFolders)
{
    QTemporaryDir dir;
    // Only this folder is created; TEMP is merely named, and neither of the accepted files exists.
    const QString resources = dir.filePath(QStringLiteral("RESOURCES"));
    QDir().mkpath(resources);
    const QStringList folders{resources, dir.filePath(QStringLiteral("TEMP"))};
    // A bare name is placed in the first folder of the list.
    EXPECT_EQ(ConfinedScriptPath(QStringLiteral("app.ini"), folders, QStringLiteral("ReadIni")),
              resources + QStringLiteral("/app.ini"));
    // An absolute name is accepted because it lies under a listed folder; its backslashes come
    // back as slashes.
    EXPECT_EQ(ConfinedScriptPath(resources + QStringLiteral("\\sub\\a.ini"), folders, QStringLiteral("ReadIni")),
              resources + QStringLiteral("/sub/a.ini"));
    // The last name starts inside but leaves: from RESOURCES, sub/../../x.ini ends up in the
    // parent folder. An empty name is refused as well.
    for (const QString& name : {QStringLiteral("..\\outside.ini"), QStringLiteral("/etc/passwd"), QString(),
                                QStringLiteral("sub/../../x.ini")}) {
        try {
            ConfinedScriptPath(name, folders, QStringLiteral("WriteIni"));
            ADD_FAILURE() << name.toStdString() << " was accepted";
        } catch (const EScriptError& e) {
            // The third argument is the name of the calling built-in and must open the error's
            // text, so the script's author sees which call failed.
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("WriteIni: the file"))) << e.what();
        }
    }
}

// An address or a name taken from a mail's header is read to its 1000th character after the
// opening "<" or quote: one that ends there comes whole, one a character longer loses it.
TEST(TextUtilities, AnAddressOrNameIsReadToItsThousandthCharacter)
{
    // Only the last character is a "z", so the end of a result tells whether the piece was taken
    // whole.
    const auto piece = [](qsizetype characters) { return QString(characters - 1, u'a') + u'z'; };
    const struct {
        qsizetype characters;
        const char* shown;  // how the piece ends when taken
    } cases[] = {{1000, "az"}, {1001, "aa"}};
    // With 1000 characters the "z" is the 1000th and is kept, ending in "az"; with 1001 it falls
    // past the limit and the result ends in "aa". Both results are 1000 long.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.characters);
        const QString address = ExtractAngleAddress("Maria <" + piece(c.characters) + ">");
        EXPECT_EQ(address.size(), 1000);
        EXPECT_TRUE(address.endsWith(QLatin1String(c.shown)));
        const QString name = ExtractQuotedName(u'"' + piece(c.characters) + "\" <m@example.gr>");
        EXPECT_EQ(name.size(), 1000);
        EXPECT_TRUE(name.endsWith(QLatin1String(c.shown)));
    }
}

TEST(TextUtilities, Table)
{
    EXPECT_TRUE(IsEmptyOrZero(QString()));
    EXPECT_TRUE(IsEmptyOrZero(QStringLiteral("0")));
    // Only the exact text "0" counts as zero: nothing is converted or trimmed.
    EXPECT_FALSE(IsEmptyOrZero(QStringLiteral("00")));
    EXPECT_FALSE(IsEmptyOrZero(QStringLiteral(" 0")));
    EXPECT_EQ(ExtractAngleAddress(QStringLiteral("Maria P <maria@example.gr>")), QStringLiteral("maria@example.gr"));
    // Without angle brackets the whole text is taken as the address, whereas the name below comes
    // back empty without quotes.
    EXPECT_EQ(ExtractAngleAddress(QStringLiteral("maria@example.gr")), QStringLiteral("maria@example.gr"));
    EXPECT_EQ(ExtractQuotedName(QStringLiteral("\"Maria P\" <maria@example.gr>")), QStringLiteral("Maria P"));
    EXPECT_EQ(ExtractQuotedName(QStringLiteral("maria@example.gr")), QString());
    EXPECT_TRUE(IsValidEmailAddress(QStringLiteral("maria@example.gr")));
    EXPECT_FALSE(IsValidEmailAddress(QStringLiteral("maria@a.gr")));      // a domain of four characters
    EXPECT_FALSE(IsValidEmailAddress(QStringLiteral("maria@exampl.e")));  // its dot second to last
    EXPECT_FALSE(IsValidEmailAddress(QStringLiteral("ma@ria@example.gr")));
    EXPECT_FALSE(IsValidEmailAddress(QStringLiteral("@example.gr")));
    // The column is given as a character code, 65 being "A". Past 90, "Z", a second letter starts:
    // 91 is AA, and 116 is 25 further on, hence AZ.
    EXPECT_EQ(ExcelCellName(65, 1), QStringLiteral("A1"));
    EXPECT_EQ(ExcelCellName(90, 7), QStringLiteral("Z7"));
    EXPECT_EQ(ExcelCellName(91, 7), QStringLiteral("AA7"));
    EXPECT_EQ(ExcelCellName(116, 12), QStringLiteral("AZ12"));
    QStringList page{QStringLiteral("<html><head></head>"), QStringLiteral("<body class=\"x\">text</body></html>")};
    // The text goes after the whole opening tag, its attributes included, not after the word
    // "body". The list is changed in place.
    InsertHtmlText(page, QStringLiteral("body_start"), QStringLiteral("after"), QStringLiteral("<p>hi</p>"));
    InsertHtmlText(page, QStringLiteral("head_end"), QStringLiteral("before"), QStringLiteral("<style/>"));
    // This pair of place and side changes nothing: "ignored" does not appear in the expected page.
    InsertHtmlText(page, QStringLiteral("body_end"), QStringLiteral("after"), QStringLiteral("ignored"));
    EXPECT_EQ(page.join(u'\n'),
              QStringLiteral("<html><head><style/></head>\n<body class=\"x\"><p>hi</p>text</body></html>"));
    // Mail pages write their tags in capitals; a longer tag name is no body tag.
    QStringList mail{QStringLiteral("<HTML><bodyguard/><BODY bgcolor=\"#fff\">x</BODY></HTML>")};
    // "<bodyguard/>" stands first, so a search for "<body" without a check of the next character
    // would insert at the wrong tag. The page keeps the case of its own tags.
    InsertHtmlText(mail, QStringLiteral("body_start"), QStringLiteral("after"), QStringLiteral("[H]"));
    InsertHtmlText(mail, QStringLiteral("body_end"), QStringLiteral("before"), QStringLiteral("[E]"));
    EXPECT_EQ(mail.join(u'\n'), QStringLiteral("<HTML><bodyguard/><BODY bgcolor=\"#fff\">[H]x[E]</BODY></HTML>"));
}

}  // namespace
}  // namespace zentra
