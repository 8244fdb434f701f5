// `GetWebService` against a real HTTP server (Python's http.server on Debian's Python) on a
// free port of 127.0.0.1, serving a private folder: a path with blanks is asked for with
// "%20", the text comes back line by line, an answer is taken up to 64 MB, and an
// unreachable server answers nothing.

#include "mail/web_service.h"
#include "tests/support/reserved_port.h"
#include "tests/support/tied_child.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

// Python's HTTP server on a free port, serving `folder`; its base URL, empty when it did
// not start.
QString serve(QProcess& server, const QString& folder)
{
    const quint16 port = ReservedPort();
    test::TieToTest(server);
    server.start("/usr/bin/python3",
                 {"-m", "http.server", QString::number(port), "--bind", "127.0.0.1", "--directory", folder});
    return server.waitForStarted() ? QStringLiteral("http://127.0.0.1:%1/").arg(port) : QString();
}

TEST(GetWebService, APathWithBlanksIsAskedForAndItsTextComesBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile file(dir.filePath("rates today.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("EUR 1.00\r\nUSD 1.08\r\n");
    }
    QProcess server;
    const QString base = serve(server, dir.path());
    ASSERT_FALSE(base.isEmpty());
    QString text;
    for (QDeadlineTimer deadline(10000); text.isEmpty() && !deadline.hasExpired(); QThread::msleep(100))
        text = GetWebService("", base, "rates today.txt");
    EXPECT_EQ(text, "EUR 1.00\nUSD 1.08");
    server.terminate();
    server.waitForFinished();
    // Nobody listens any more: an empty text, no error.
    EXPECT_EQ(GetWebService("", base, "rates today.txt"), "");
}

// An answer of exactly 64 MB comes back whole; one byte more is refused as a failed request
// and answers nothing.
TEST(GetWebService, AnAnswerOfTheMostBytesComesBackWholeAndOneByteMoreGivesNothing)
{
    constexpr qint64 kMostBytes = 64 * 1024 * 1024;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const qint64 size : {kMostBytes, kMostBytes + 1}) {
        QFile file(dir.filePath(QStringLiteral("answer%1.txt").arg(size)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size - 1));
        ASSERT_TRUE(file.seek(size - 1));
        ASSERT_EQ(file.write("z"), 1);
    }
    QProcess server;
    const QString base = serve(server, dir.path());
    ASSERT_FALSE(base.isEmpty());
    QString text;
    const QString most = QStringLiteral("answer%1.txt").arg(kMostBytes);
    for (QDeadlineTimer deadline(10000); text.isEmpty() && !deadline.hasExpired(); QThread::msleep(100))
        text = GetWebService("", base, most);
    EXPECT_EQ(text.size(), kMostBytes);
    EXPECT_TRUE(text.endsWith(u'z'));
    text.clear();
    EXPECT_EQ(GetWebService("", base, QStringLiteral("answer%1.txt").arg(kMostBytes + 1)), "");
    server.terminate();
    server.waitForFinished();
}

}  // namespace
}  // namespace zentra::test
