// The Word and Excel servers the script host's built-ins share: made and connected on first
// use, a failed connection tried again, Excel told to quit before it is dropped.

#include "application/appl.h"
#include "builtins/office/office_connection.h"
#include "platform/base/exception.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

class FakeOffice : public TOfficeServer {
public:
    void Connect() override
    {
        ++connects;
        if (failConnect)
            throw Exception("no Office here");
        connected = true;
    }
    bool Connected() const override { return connected; }
    void Disconnect() override
    {
        log << "disconnect";
        throw Exception("already gone");
    }
    void Quit() override { log << "quit"; }
    int connects = 0;
    bool failConnect = false;
    bool connected = false;
    QStringList log;
};

class OfficeConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appl.DebugLog = 1;
        appl.SetTraceMemo([this](const QString& line) { traces << line; });
    }
    void TearDown() override { appl.SetTraceMemo({}); }

    TDAppl appl;  // the process's log, which the traces reach
    OfficeServers office;
    QStringList traces;
};

TEST_F(OfficeConnectionTest, WithoutAMakerWordAndExcelAreNotConnected)
{
    office.Make = nullptr;
    EXPECT_FALSE(ConnectWord(office));
    EXPECT_FALSE(ConnectExcel(office));
    EXPECT_TRUE(traces.contains("ConnectWord: Word.Application is not connected"));
    EXPECT_TRUE(traces.contains("ConnectExcel: Excel.Application is not connected"));
    EXPECT_NO_THROW(DisconnectWord(office));
    EXPECT_NO_THROW(DisconnectExcel(office));
}

TEST_F(OfficeConnectionTest, OneSharedServerConnectedOnce)
{
    std::shared_ptr<FakeOffice> word;
    std::shared_ptr<FakeOffice> excel;
    QStringList made;
    office.Make = [&](const QString& application) -> std::shared_ptr<TOfficeServer> {
        made << application;
        auto server = std::make_shared<FakeOffice>();
        (application.startsWith("Word") ? word : excel) = server;
        return server;
    };
    EXPECT_TRUE(ConnectWord(office));
    EXPECT_TRUE(ConnectWord(office));
    EXPECT_EQ(made, QStringList{"Word.Application"});
    EXPECT_EQ(word->connects, 1);

    // A failed connection is not reported as a connected server later.
    ASSERT_FALSE(excel);
    office.Make = [&](const QString&) -> std::shared_ptr<TOfficeServer> {
        excel = std::make_shared<FakeOffice>();
        excel->failConnect = true;
        return excel;
    };
    EXPECT_FALSE(ConnectExcel(office));
    EXPECT_FALSE(ConnectExcel(office));
    excel->failConnect = false;
    EXPECT_TRUE(ConnectExcel(office));
    EXPECT_EQ(excel->connects, 3);

    // Excel is told to quit before the disconnection, whose error is ignored.
    EXPECT_NO_THROW(DisconnectExcel(office));
    EXPECT_EQ(excel->log, (QStringList{"quit", "disconnect"}));
    EXPECT_FALSE(office.Excel);
    EXPECT_NO_THROW(DisconnectWord(office));
    EXPECT_EQ(word->log, QStringList{"disconnect"});
    EXPECT_FALSE(office.Word);
}

}  // namespace
}  // namespace zentra::test
