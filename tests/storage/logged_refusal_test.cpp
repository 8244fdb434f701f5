// A statement of a server-side service that the database refuses: the raised text names a
// reference and neither the statement nor its values; the server's log holds one line
// under that reference with the database's reason, also with the debug log off.

#include "platform/base/log_sink.h"
#include "session_fixture.h"
#include "storage/query/service_queries.h"

#include <QRegularExpression>

#include <functional>

namespace zentra::test {
namespace {

// Runs three refused statements through the service query functions while a recording sink holds
// the log, then ties each raised text to its log line by the reference both carry. The sink is set
// after the session is up and cleared before it is torn down, so session start and end leave no
// notices in it.
class NoticesOnly : public LogSink {
public:
    void Trace(const QString&) override {}
    void Notice(const QString& line) override { notices << line; }
    void Error(const std::exception&) override {}
    int Level() const override { return 0; }
    QStringList notices;
};

class LoggedRefusal : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        SetLogSink(&log);
    }
    void TearDown() override
    {
        ClearLogSink(&log);
        SessionFixture::TearDown();
    }
    NoticesOnly log;
};

TEST_F(LoggedRefusal, TheRaisedTextNamesTheLogLineThatHoldsTheReason)
{
    const struct {
        const char* name;
        std::function<void(TZThread*)> run;
    } cases[] = {
        {"rows", [](TZThread* s) { QueryRows(s, "SELECT SECRET_COL FROM NO_SUCH_TABLE WHERE X = :X", {"v1"}); }},
        {"value", [](TZThread* s) { QueryValue(s, "SELECT SECRET_COL FROM NO_SUCH_TABLE", {}); }},
        {"statement", [](TZThread* s) { ExecuteStatement(s, "UPDATE NO_SUCH_TABLE SET SECRET_COL = :V", {"v1"}); }},
    };
    QStringList references;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.notices.clear();
        // Stays empty when nothing is thrown, so a statement that wrongly succeeds fails at the
        // match below.
        QString raised;
        try {
            c.run(ctx);
        } catch (const std::exception& e) {
            raised = QString::fromUtf8(e.what());
        }
        // The trailing $ requires the reference to end the text, so nothing may follow it;
        // R123456-7 has the accepted shape.
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("the server's log has the reason under (R\\d{6}-\\d+)$")).match(raised);
        ASSERT_TRUE(match.hasMatch()) << raised.toStdString();
        EXPECT_FALSE(raised.contains("SECRET_COL") || raised.contains("NO_SUCH_TABLE") || raised.contains("v1"))
            << raised.toStdString();
        const QString reference = match.captured(1);
        // References gather across the cases, so two refusals sharing one would fail here.
        EXPECT_FALSE(references.contains(reference));
        references << reference;
        // The colon and space end the reference: without them R123456-1 would also pick up a line
        // for R123456-12.
        const QStringList lines = log.notices.filter(reference + ": ");
        ASSERT_EQ(lines.size(), 1) << log.notices.join('\n').toStdString();
        EXPECT_TRUE(lines[0].contains("no such table", Qt::CaseInsensitive)) << lines[0].toStdString();
    }
}

}  // namespace
}  // namespace zentra::test
