// `GetWebService` against a real HTTP server (Python's http.server on Debian's Python) on a
// free port of 127.0.0.1, serving a private folder: a path with blanks is asked for with
// "%20", the text comes back line by line, and an unreachable server answers nothing.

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

TEST(GetWebService, APathWithBlanksIsAskedForAndItsTextComesBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile file(dir.filePath("rates today.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("EUR 1.00\r\nUSD 1.08\r\n");
    }
    const quint16 port = ReservedPort();
    QProcess server;
    test::TieToTest(server);
    server.start("/usr/bin/python3",
                 {"-m", "http.server", QString::number(port), "--bind", "127.0.0.1", "--directory", dir.path()});
    ASSERT_TRUE(server.waitForStarted());
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    QString text;
    for (QDeadlineTimer deadline(10000); text.isEmpty() && !deadline.hasExpired(); QThread::msleep(100))
        text = GetWebService("", base, "rates today.txt");
    EXPECT_EQ(text, "EUR 1.00\nUSD 1.08");
    server.terminate();
    server.waitForFinished();
    // Nobody listens any more: an empty text, no error.
    EXPECT_EQ(GetWebService("", base, "rates today.txt"), "");
}

}  // namespace
}  // namespace zentra::test
