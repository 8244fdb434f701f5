// Copy-data commands from another program, end to end: sent through the instance's local
// socket, acted on by the application object, their script lines run by the real script
// engine with OpenFormTop standing in as a recorder. Hostile texts must never add a call.

#include "app/instance_activation.h"
#include "application/appl.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "script/engine.h"
#include "script/lexer.h"
#include "shell/copy_data.h"
#include "tests/support/idle_main_form.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace zentra {
namespace {

const QString kPrefixAppend = "ptAppend|OV_DOC_E.FM|WORK.OV_DOC|1|?=OV_DOC|||";

// The main window, as far as copy-data texts need one: they are dropped while there is none.
using StubMainForm = test::IdleMainForm;

class CopyDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        socketName = dir.filePath("zentra.sock");
        ASSERT_TRUE(server.Listen(socketName));

        TZServer* application = appl.AddServer("demo");
        application->ServerContext = std::make_unique<TZThread>();
        context = application->ServerContext.get();
        context->Application = application;
        application->ResourceFolder = "C:\\Apps\\DEMO\\RESOURCES";
        appl.MainContext = context;
        appl.MainForm = std::make_unique<StubMainForm>();
        appl.DebugLog = 1;
        appl.SetTraceMemo([this](const QString& line) {
            traces << line;
            if (line.startsWith("CopyData = "))
                ++received;
        });

        engine.commands().add("OpenFormTop", [this](CommandCall& c) {
            QStringList args;
            for (int i = 0; i < c.count; ++i)
                args << c.args.at(i);
            calls << args.join('|');
        });
        engine.commands().add("Evil", [this](CommandCall&) { ++evil; });
        appl.Services.RunScript = [this](const QString& line, TZThread& ctx, TDForm*) {
            lines << line;
            engine.RunCommandText(line, nullptr, &ctx);
        };
        appl.Services.SelectRows = [this](TZThread&, const QStringList& sql) {
            queries << sql;
            QList<ResultRow> result;
            if (!documentKey.isEmpty())
                result << ResultRow{{"OV_DOC", documentKey}};
            return result;
        };
        appl.Services.FindFormByResName = [this](const QString& name) -> TDForm* {
            static char standIn;  // an open form; never dereferenced
            return documentFormOpen && name == "OV_DOC_E.FM" ? reinterpret_cast<TDForm*>(&standIn) : nullptr;
        };
        appl.Services.ShowUserMessage = [this](const QString& key, const QString& text) {
            messages << key + ":" + text;
        };
        appl.Services.DocView = [this](TZThread&, const QString& key) { viewed << key; };
    }

    // Sends a text and waits until the window has taken it.
    void send(const QString& text)
    {
        const int before = received;
        ASSERT_TRUE(SendCopyData(socketName, text));
        waitFor([&] { return received > before; });
        ASSERT_GT(received, before) << "not received: " << text.toStdString();
    }
    template <class F>
    void waitFor(F done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    QTemporaryDir dir;
    QString socketName;
    InstanceActivationServer server;
    TDAppl appl;
    TZThread* context = nullptr;
    ScriptEngine engine;
    int received = 0;
    int evil = 0;
    bool documentFormOpen = false;
    QString documentKey;
    QStringList traces, lines, calls, queries, messages, viewed;
};

TEST_F(CopyDataTest, CreateElementOpensANewDocumentForAFileOfMyEdits)
{
    send("createelement;offer 12.docx");
    EXPECT_EQ(calls, QStringList{kPrefixAppend + "C:\\Apps\\DEMO\\RESOURCES\\My Edits\\offer 12.docx||offer 12.docx"});
    EXPECT_TRUE(traces.contains("CopyData = createelement;offer 12.docx"));

    documentFormOpen = true;  // while the document form is open nothing happens
    send("createelement;offer 13.docx");
    EXPECT_EQ(calls.size(), 1);
}

TEST_F(CopyDataTest, GetElementContentOpensADocumentByKeyOrByItsStoredFileName)
{
    send("getelementcontent;offer.docx;17");
    EXPECT_EQ(calls, QStringList{"ptEdit|OV_DOC_E.FM|WORK.OV_DOC|1|17=OV_DOC"});
    EXPECT_TRUE(queries.isEmpty());

    documentKey = "23";
    send("getelementcontent;o'fer.docx;0");
    EXPECT_EQ(queries, QStringList{"SELECT OV_DOC FROM OV_DOC WHERE(STORED_FILE_NAME='"
                                   "C:\\Apps\\DEMO\\RESOURCES\\My Edits\\o''fer.docx')"});
    EXPECT_EQ(calls.value(1), "ptEdit|OV_DOC_E.FM|WORK.OV_DOC|1|23=OV_DOC");

    documentKey.clear();
    send("getelementcontent;missing.docx;");
    EXPECT_EQ(calls.size(), 2);
    EXPECT_EQ(messages, QStringList{"A_USERS_MESSAGE:Document does not found!"});

    documentFormOpen = true;
    send("getelementcontent;offer.docx;17");
    EXPECT_EQ(calls.size(), 2);
}

TEST_F(CopyDataTest, AFilePathOpensItsDocumentOrANewOne)
{
    documentKey = "5";
    send("\\\\fileserver\\share\\OrvoDocuments\\2024\\contract.pdf");
    EXPECT_EQ(queries,
              QStringList{"SELECT OV_DOC FROM OV_DOC WHERE(STORED_FILE_NAME='C:\\OrvoDocuments\\2024\\contract.pdf')"});
    EXPECT_EQ(calls, QStringList{"ptEdit|OV_DOC_E.FM|WORK.OV_DOC|1|5=OV_DOC"});
    EXPECT_EQ(viewed, QStringList{"5"});

    send("/home/maria/Documents/notes.odt");
    EXPECT_EQ(calls.value(1), kPrefixAppend + "/home/maria/Documents/notes.odt||notes.odt");
}

TEST_F(CopyDataTest, HostileTextsStayInsideTheirLiterals)
{
    // Quotes end no literal: the doubled quote stays in the text, as the lexer keeps it.
    send("createelement;a\",\"x\") call Evil(\"1.docx");
    send("/tmp/q\"\"\"/b\"); call Evil(\"c");
    send("\\\\srv\\OrvoDocuments\\x'); DROP TABLE OV_DOC; --.pdf");
    EXPECT_EQ(evil, 0);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0], kPrefixAppend
                            + "C:\\Apps\\DEMO\\RESOURCES\\My Edits\\a\"\",\"\"x\"\") call Evil(\"\"1.docx||"
                              "a\"\",\"\"x\"\") call Evil(\"\"1.docx");
    EXPECT_EQ(calls[1], kPrefixAppend + "/tmp/q\"\"\"\"\"\"/b\"\"); call Evil(\"\"c||b\"\"); call Evil(\"\"c");
    EXPECT_EQ(queries, QStringList{"SELECT OV_DOC FROM OV_DOC WHERE(STORED_FILE_NAME='C:\\OrvoDocuments\\x''); "
                                   "DROP TABLE OV_DOC; --.pdf')"});

    // A line feed would end the literal: such a text is refused with a clear error.
    const int before = int(lines.size());
    send("createelement;a\ncall Evil()\n.docx");
    send("/tmp/x\r\ncall Evil()");
    EXPECT_EQ(lines.size(), before);
    EXPECT_EQ(evil, 0);
    EXPECT_TRUE(traces.contains("CopyData: A script text cannot hold the control character 0a"));

    // A key that is no number, a name that is a path, and over-long texts.
    send("getelementcontent;x.docx;1=1\") call Evil(\"");
    send("createelement;../../etc/passwd");
    send("createelement;" + QString(2000, 'x'));
    EXPECT_FALSE(SendCopyData(socketName, QString(kMaxCopyDataBytes + 1, 'x')));
    EXPECT_EQ(lines.size(), before);
    EXPECT_EQ(evil, 0);
    EXPECT_TRUE(traces.contains("CopyData: '../../etc/passwd' is not a plain file name"));
}

// A text of kMaxCopyDataLength characters is taken whole and one character more is refused;
// the script line a text makes is run up to 2000 characters, the most the script engine
// reads of a command, and refused one character past it. A refusal runs nothing.
TEST_F(CopyDataTest, TextsAndTheirScriptLinesAreTakenToTheirMostCharacters)
{
    const auto byKey = [](qsizetype characters) {
        const QString head = "getelementcontent;", tail = ";17";
        return head + QString(characters - head.size() - tail.size(), 'n') + tail;
    };
    send(byKey(kMaxCopyDataLength));
    EXPECT_EQ(calls, QStringList{"ptEdit|OV_DOC_E.FM|WORK.OV_DOC|1|17=OV_DOC"});
    EXPECT_TRUE(traces.contains("CopyData = " + byKey(kMaxCopyDataLength)));
    send(byKey(kMaxCopyDataLength + 1));
    EXPECT_EQ(calls.size(), 1);
    EXPECT_TRUE(traces.contains("CopyData: the text is longer than 1024 characters"));

    // A bare file path puts its folder once and its name twice into the line.
    send("/a/x");
    ASSERT_EQ(lines.size(), 2);
    const qsizetype around = lines.last().size() - 3 - 2 * 1;  // the line beside "/a/" and "x" twice
    const auto byPath = [&](qsizetype lineCharacters) {
        const qsizetype left = lineCharacters - around;  // folder + 2 * name
        const QString folder = left % 2 ? "/a/" : "/ab/";
        return folder + QString((left - folder.size()) / 2 - 1, 'p') + 'q';
    };
    ASSERT_LE(byPath(2001).size(), kMaxCopyDataLength);
    send(byPath(2000));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.last().size(), 2000);
    ASSERT_EQ(calls.size(), 3);
    EXPECT_TRUE(calls.last().endsWith("pq")) << calls.last().right(20).toStdString();
    send(byPath(2001));
    EXPECT_EQ(lines.size(), 3);
    EXPECT_EQ(calls.size(), 3);
    EXPECT_TRUE(traces.contains("CopyData: the command is too long"));
    EXPECT_EQ(evil, 0);
}

// The instance's socket takes a text of at most kMaxCopyDataBytes bytes: one of exactly that
// many reaches the window, one byte more is cut off unread, whoever sends it.
TEST_F(CopyDataTest, TheSocketTakesTheMostBytesOfATextAndNotOneMore)
{
    const auto sendRaw = [&](int bytes) {
        QLocalSocket socket;
        socket.connectToServer(socketName);
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write("copydata " + QByteArray::number(bytes) + "\n" + QByteArray(bytes, 'x'));
        socket.waitForBytesWritten(2000);
        waitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; });
    };
    sendRaw(kMaxCopyDataBytes);
    waitFor([&] { return received == 1; });
    EXPECT_EQ(received, 1);
    EXPECT_TRUE(traces.contains("CopyData = " + QString(kMaxCopyDataLength, 'x')));
    sendRaw(kMaxCopyDataBytes + 1);
    EXPECT_EQ(received, 1);
    // The sender refuses it too: a text of that many bytes in two-byte letters, and one more.
    const QString alphas(kMaxCopyDataBytes / 2, QChar(0x03B1));
    EXPECT_TRUE(SendCopyData(socketName, alphas));
    waitFor([&] { return received == 2; });
    EXPECT_EQ(received, 2);
    EXPECT_FALSE(SendCopyData(socketName, alphas + 'x'));
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(CopyDataTest, GarbageAndDestroyedWindowsGiveATraceAndNothingElse)
{
    send("");
    send(";;;");
    send("getinfo;not a number;;event");
    send("getinfo;0;;event");
    send(QString("getinfo;%1;;closed").arg(987654321));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(traces.contains("info window = 987654321 is not a window of this program"));
    EXPECT_TRUE(traces.contains("CopyData: 'not a number' is not a valid integer value"));

    // A window of this program is described.
    QWidget window;
    window.setWindowTitle("Orders");
    window.resize(320, 200);
    window.show();
    send(QString("getinfo;%1;;opened").arg(qulonglong(window.winId())));
    EXPECT_TRUE(traces.contains("event = opened"));
    EXPECT_TRUE(traces.contains(
        QString("info window = %1 class = QWidget width =320 height =200").arg(qulonglong(window.winId()))));
    EXPECT_TRUE(traces.contains("caption = Orders"));
}

TEST_F(CopyDataTest, MalformedRequestsOnTheSocketAreDroppedAndActivationStillWorks)
{
    for (const QByteArray& raw : {QByteArray("copydata 99999\n") + QByteArray(64, 'x'), QByteArray("copydata -1\nabc"),
                                  QByteArray("copydata 10\nabc"), QByteArray(100, 'z'), QByteArray("hello\n")}) {
        QLocalSocket socket;
        socket.connectToServer(socketName);
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(raw);
        socket.waitForBytesWritten(2000);
        waitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; });
    }
    EXPECT_EQ(received, 0);
    // Without a main window a text has no receiver.
    auto window = std::move(appl.MainForm);
    {
        QLocalSocket socket;
        socket.connectToServer(socketName);
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write("copydata 24\ncreateelement;early.docx");
        socket.waitForBytesWritten(2000);
        waitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; });  // taken
    }
    EXPECT_EQ(received, 0);
    appl.MainForm = std::move(window);
    // A zero byte ends the text, as a zero-terminated copy-data text does.
    send(QString("createelement;z.docx") + QChar(0) + "call Evil()");
    EXPECT_EQ(calls.size(), 1);
    EXPECT_EQ(evil, 0);
    EXPECT_TRUE(RequestActivation(socketName));
}

TEST_F(CopyDataTest, TextsPiecedFromHostilePartsNeverAddACallOrRaise)
{
    const QStringList pieces{
        "getinfo", "createelement", "getelementcontent", ";", "\\", "/", "\"", "'", "\n", "\r", QString(QChar(0)),
        ")",       " call Evil()",  "\\OrvoDocuments\\", "0", "17", "x"};
    QRandomGenerator random(20261213);
    documentKey = "9";
    for (int i = 0; i < 500; ++i) {
        QString text;
        for (int n = random.bounded(12); n > 0; --n)
            text += pieces.at(random.bounded(int(pieces.size())));
        EXPECT_NO_THROW(HandleCopyData(appl, text)) << text.toStdString();
    }
    EXPECT_EQ(evil, 0);
    EXPECT_EQ(received, 500);
    EXPECT_FALSE(calls.isEmpty());
}

TEST(ScriptStringLiteral, DoublesQuotesAndRefusesControlCharacters)
{
    EXPECT_EQ(ScriptStringLiteral("plain"), "\"plain\"");
    EXPECT_EQ(ScriptStringLiteral("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(ScriptStringLiteral(""), "\"\"");
    for (const QString& bad : {QString("a\nb"), QString("a\rb"), QString("\t"), QString(QChar(0))})
        EXPECT_THROW(ScriptStringLiteral(bad), Exception);
}

}  // namespace
}  // namespace zentra
