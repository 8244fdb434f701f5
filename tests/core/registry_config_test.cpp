/*
 * Tests how an application's settings travel between registry keys and memory. RecordingSource
 * takes the place of a key and logs the names asked for, which pins down the order of a read.
 * Other tests go through files under a temporary registry root, filled by writeKey or
 * WriteRegistryConfig and read by ReadRegistryConfig or LoadApplications. The values end up in
 * TDAppl, in the application object, in its main context and in state objects hung on the
 * application, so a full read needs that chain to be linked up first.
 */
#include "application/appl.h"
#include "core/config/erp_switches.h"
#include "core/config/registry_config.h"
#include "core/context/local_ip.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/server_accounts.h"
#include "platform/base/registry.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// A key that remembers which values were asked for, in order.
class RecordingSource : public RegistryValueSource {
public:
    QHash<QString, QString> values;
    // Mutable because the overridden methods are const and still have to log.
    mutable QStringList asked;

    // Logs just as the read methods do, so a value that is tested first and then read appears
    // twice in the list.
    bool ValueExists(const QString& name) const override
    {
        asked << name;
        return values.contains(name);
    }
    QString ReadString(const QString& name) const override
    {
        asked << name;
        return values.value(name);
    }
    // Only the text "1" counts as true; a missing name gives an empty string and so false.
    bool ReadBool(const QString& name) const override
    {
        asked << name;
        return values.value(name) == "1";
    }
};

class RegistryConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Set before the application is built, so that its registry works in the temporary folder
        // from the start.
        qputenv("ZENTRA_REGISTRY_ROOT", m_dir.path().toUtf8());
        m_appl = std::make_unique<TDAppl>();
    }

    // Fills a key without making an application object, so what a later read or load finds comes
    // from disk alone.
    void writeKey(const QString& app, const QList<std::pair<QString, QString>>& values)
    {
        RegistryKey key(m_appl->Registry, "Software\\zentravel\\" + app, true);
        for (const auto& [name, value] : values)
            key.WriteString(name, value);
        key.Close();
    }

    // An installed application with its main context, as the loader makes it.
    TZThread* addApplication(const QString& name)
    {
        // The server owns the context and the context points back at it. ReadApplicationConfig is
        // given only the context and has to reach the server through that pointer, so it is set
        // before the context is handed out.
        TZServer* server = m_appl->AddServer(name);
        server->ServerContext = std::make_unique<TZThread>();
        server->ServerContext->Application = server;
        server->RegistryKeyName = name;
        return server->ServerContext.get();
    }

    // Declared first and so destroyed last: the folder is removed only after the application that
    // uses it is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<TDAppl> m_appl;
};

TEST_F(RegistryConfigTest, FullReadAsksForTheValuesInOrder)
{
    TZThread* context = addApplication("DEMO");
    RecordingSource source;
    source.values = {{"ISDEMOAPPLICATION", "1"}, {"SMS_SENDER_ID1", "A"}, {"SMS_SENDER_ID2", "B"}};
    // The ten requests of a read with false as its second argument. ISDEMOAPPLICATION is there
    // twice because it is tested for existence before it is read.
    const QStringList client = {"INSTALLED",        "DovaRuzirServer",  "DovaRuzirServerPort", "LANGUAGE",
                                "NUSERNAME",        "ACTIVE_DIRECTORY", "ISDEMOAPPLICATION",   "ISDEMOAPPLICATION",
                                "extr_UseRudazUva", "extr_UseLocalERP"};
    ReadApplicationConfig(source, false, *context, *m_appl);
    EXPECT_EQ(source.asked, client);

    source.asked.clear();
    ReadApplicationConfig(source, true, *context, *m_appl);
    // With true the same ten come first and 21 more follow. Two sender ids are stored, so the
    // request for SMS_SENDER_ID3 comes back empty and ends that run of numbers.
    const QStringList server =
        client + QStringList{"DBCONNECTION",     "DBPREPARED",        "ORVODOCUMENTSDIR",  "SMS_SENDER_USER",
                             "SMS_SENDER_1",     "SMS_SENDER_API_ID", "SMS_SENDER_ID1",    "SMS_SENDER_ID2",
                             "SMS_SENDER_ID3",   "SERVER_FTP_HOST",   "SERVER_FTP_PORT",   "SERVER_FTP_USER",
                             "SERVER_FTP_PASS",  "SERVER_FTP_DIR",    "SERVER_SMTP_HOST",  "SERVER_SMTP_PORT",
                             "SERVER_SMTP_USER", "SERVER_SMTP_PASS",  "SERVER_SMTP_EMAIL", "SERVER_SMTP_LOGIN",
                             "extr_UseGenLog"};
    EXPECT_EQ(source.asked, server);
}

TEST_F(RegistryConfigTest, SenderIdsStopAtTheFirstGapAndAt111)
{
    TZThread* context = addApplication("DEMO");
    RecordingSource source;
    // Number 4 is missing, so the read takes 1, 2 and 3 and stops; "e" under number 5 is not
    // reached.
    source.values = {
        {"SMS_SENDER_ID1", "a"}, {"SMS_SENDER_ID2", "b"}, {"SMS_SENDER_ID3", "c"}, {"SMS_SENDER_ID5", "e"}};
    ReadApplicationConfig(source, true, *context, *m_appl);
    ASSERT_EQ(context->Application->State<ServerAccounts>().Sms.SenderIds.size(), 3);
    EXPECT_EQ(context->Application->State<ServerAccounts>().Sms.SenderIds[2].SenderId, "c");
    EXPECT_FALSE(context->Application->State<ServerAccounts>().Sms.SenderIds[2].InUse);

    // Closes the gap and goes one past the limit: 112 values are on offer and 111 may be taken.
    for (int n = 1; n <= 112; ++n)
        source.values.insert(QStringLiteral("SMS_SENDER_ID%1").arg(n), QString::number(n));
    source.asked.clear();
    ReadApplicationConfig(source, true, *context, *m_appl);
    // The same context is read a second time. A size of 111, not 3 + 111 = 114, shows that a read
    // replaces the list instead of adding to it.
    EXPECT_EQ(context->Application->State<ServerAccounts>().Sms.SenderIds.size(), 111);
    EXPECT_EQ(context->Application->State<ServerAccounts>().Sms.SenderIds.last().SenderId, "111");
    EXPECT_TRUE(source.asked.contains("SMS_SENDER_ID111"));
    // Number 112 is not even asked for, so the limit ends the requests rather than trimming the
    // list afterwards.
    EXPECT_FALSE(source.asked.contains("SMS_SENDER_ID112"));
}

TEST_F(RegistryConfigTest, FullReadFillsContextApplicationAndOptions)
{
    // Some names differ in letter case from the ones the read asks for, such as nusername for
    // NUSERNAME, and have to match all the same.
    writeKey("DEMO", {{"INSTALLED", "/opt/demo"},
                      {"DovaRuzirServerPort", "8090"},
                      {"Language", "GREEK"},
                      {"nusername", "maria"},
                      {"ACTIVE_DIRECTORY", "YES"},
                      {"extr_UseLocalERP", "1"},
                      {"extr_UseGenLog", "1"},
                      {"SMS_SENDER_ID1", "ZEN"}});
    TZThread* context = addApplication("DEMO");
    TZServer& server = *context->Application;
    // Both switches are on beforehand, so the checks at the end prove that a full read turns them
    // off, not just that they kept a default.
    server.State<ErpSwitches>().UseVudovud = true;
    server.State<ErpSwitches>().UseGeneralAccounting = 1;
    m_appl->DemoApplication = true;  // no ISDEMOAPPLICATION value: stays as it was
    // The key has no DovaRuzirServer value, so the read falls back to this address.
    m_appl->LocalIP = "10.1.2.3";

    // An empty value name asks for the full read, which fills the objects and returns an empty
    // string. The key is named in lower case here although it was written as DEMO.
    EXPECT_EQ(m_appl->ReadRegistryConfig("demo", QString(), true, context), QString());
    EXPECT_EQ(server.InstalledFolder, "/opt/demo");
    EXPECT_EQ(server.ServerAddress, "10.1.2.3") << "an empty server address takes the stored IP address";
    EXPECT_EQ(server.ServerPort, "8090");
    EXPECT_EQ(context->Language, "GREEK") << "\"Language\" and \"LANGUAGE\" are one value";
    EXPECT_EQ(context->DialogFreeLoginName, "maria");
    EXPECT_EQ(context->DialogFreeLogin, "YES");
    EXPECT_TRUE(m_appl->DemoApplication);
    EXPECT_TRUE(server.State<ErpSwitches>().UseLocalERP);
    EXPECT_FALSE(server.State<ErpSwitches>().UseErpCompanyWindow);
    EXPECT_FALSE(server.State<ErpSwitches>().UseVudovud);
    EXPECT_EQ(server.State<ErpSwitches>().UseGenLog, 1);
    EXPECT_EQ(server.State<ErpSwitches>().UseGeneralAccounting, 0);
    ASSERT_EQ(context->Application->State<ServerAccounts>().Sms.SenderIds.size(), 1);
}

TEST_F(RegistryConfigTest, SingleValueReadNeverCreatesTheKey)
{
    writeKey("DEMO", {{"DovaRuzirServer", "192.0.2.7"}});
    // With a value name the result is the text itself, and no context is needed.
    EXPECT_EQ(m_appl->ReadRegistryConfig("DEMO", "dovaruzirserver", false, nullptr), "192.0.2.7");
    // A missing key and an empty application name both give empty text.
    EXPECT_EQ(m_appl->ReadRegistryConfig("OTHER", "DovaRuzirServer", false, nullptr), "");
    EXPECT_EQ(m_appl->ReadRegistryConfig("", "DovaRuzirServer", false, nullptr), "");
    // A read that made the key would leave behind an application for LoadApplications to find.
    EXPECT_FALSE(m_appl->Registry.KeyExists("Software\\zentravel\\OTHER"));
}

TEST_F(RegistryConfigTest, WriteThenReadGivesTheSameValuesAndKeepsSecretsApart)
{
    TZThread* context = addApplication("DEMO");
    TZServer& server = *context->Application;
    server.ServerAddress = "192.0.2.7";
    server.ServerPort = "8091";
    server.InstalledFolder = "/opt/demo";
    // The password sits inside a longer string, so dbpass has to stay out of the values file while
    // the whole string still reads back equal.
    server.DbConnection = "Driver=SQLite3;Database=/srv/demo.db;PWD=dbpass";
    server.DbPrepared = "NO";
    context->Language = "ENGLISH";
    m_appl->DemoApplication = true;
    context->Application->State<ServerAccounts>().Smtp.Password = "smtppass";
    context->Application->State<ServerAccounts>().Sms.Password = "smspass";
    context->Application->State<ServerAccounts>().Ftp.Password = "ftppass";
    for (const char* id : {"A", "B"}) {
        TSmsSenderID sender;
        sender.SenderId = id;
        context->Application->State<ServerAccounts>().Sms.SenderIds << sender;
    }
    // No key name is passed, so the key to write is found through the context's application.
    m_appl->WriteRegistryConfig(true, context);

    QFile values(m_appl->Registry.ValuesFile("Software\\zentravel\\DEMO"));
    ASSERT_TRUE(values.open(QIODevice::ReadOnly));
    const QByteArray plain = values.readAll();
    // The search runs over the raw bytes of the file, so a secret shows up whatever value name it
    // was stored under.
    for (const char* secret : {"dbpass", "smtppass", "smspass", "ftppass"})
        EXPECT_FALSE(plain.contains(secret)) << secret;
    EXPECT_FALSE(plain.contains("extr_"));

    // A second application object shares no memory with the first, so what it holds after the read
    // came from disk. It finds the same root through the environment variable.
    TDAppl reader;
    TZServer* copy = reader.AddServer("DEMO");
    copy->ServerContext = std::make_unique<TZThread>();
    copy->ServerContext->Application = copy;
    reader.ReadRegistryConfig("DEMO", QString(), true, copy->ServerContext.get());
    EXPECT_EQ(copy->ServerAddress, "192.0.2.7");
    EXPECT_EQ(copy->ServerPort, "8091");
    EXPECT_EQ(copy->DbConnection, server.DbConnection);
    EXPECT_EQ(copy->DbPrepared, "NO");
    EXPECT_EQ(copy->ServerContext->Language, "ENGLISH");
    EXPECT_TRUE(reader.DemoApplication);
    EXPECT_EQ(copy->State<ServerAccounts>().Smtp.Password, "smtppass");
    EXPECT_EQ(copy->State<ServerAccounts>().Sms.Password, "smspass");
    EXPECT_EQ(copy->State<ServerAccounts>().Ftp.Password, "ftppass");
    ASSERT_EQ(copy->State<ServerAccounts>().Sms.SenderIds.size(), 2);
    EXPECT_EQ(copy->State<ServerAccounts>().Sms.SenderIds[1].SenderId, "B");
}

TEST_F(RegistryConfigTest, LoadDecidesTheRoleAndMatchesNamesExactly)
{
    // The three keys cover the cases that decide the role: a foreign address, an empty one and
    // this computer's own. They are written out of alphabetical order, yet ALPHA is loaded before
    // BETA.
    writeKey("BETA", {{"DovaRuzirServer", "192.0.2.7"}});
    writeKey("ALPHA", {{"DovaRuzirServer", ""}});
    // Asked at run time, since the address depends on the computer that runs the test.
    writeKey("GAMMA", {{"DovaRuzirServer", LocalIPText()}});

    m_appl->LoadApplications("alpha");
    EXPECT_EQ(m_appl->ServerCount(), 0) << "a name in other letter case loads nothing";

    // An empty name loads the applications of all three keys.
    m_appl->LoadApplications(QString());
    ASSERT_EQ(m_appl->ServerCount(), 3);
    EXPECT_EQ(m_appl->Server(0)->Name, "ALPHA");
    EXPECT_EQ(m_appl->Server(1)->Name, "BETA");
    EXPECT_TRUE(m_appl->Server(0)->Local);
    EXPECT_FALSE(m_appl->Server(0)->Remote);
    EXPECT_TRUE(m_appl->Server(1)->Remote);
    EXPECT_FALSE(m_appl->Server(1)->Local);
    EXPECT_TRUE(m_appl->Server(2)->Local) << "this computer's own address is local";
    EXPECT_EQ(m_appl->Server(1)->RegistryKeyName, "BETA");
    EXPECT_EQ(m_appl->Server(1)->ServerContext->CallerType, "exe");
    EXPECT_EQ(m_appl->Server(1)->ServerContext->Application, m_appl->Server(1));
    EXPECT_TRUE(m_appl->Server(1)->DbConnection.isEmpty()) << "a remote client reads no connection string";

    // Lookups among loaded applications ignore letter case, unlike the name given to the load, and
    // give null for an unknown name.
    EXPECT_EQ(m_appl->FindServer("beta"), m_appl->Server(1));
    EXPECT_EQ(m_appl->FindServerContext("Gamma"), m_appl->Server(2)->ServerContext.get());
    EXPECT_EQ(m_appl->FindServer("DELTA"), nullptr);
    EXPECT_EQ(m_appl->FindServerContext("DELTA"), nullptr);
}

TEST_F(RegistryConfigTest, ApplicationNamesAreUpperCaseAndEachIsPreparedOnceAsItIsAdded)
{
    QStringList prepared;
    // The list gets DEMO and not Demo, which shows that the name is already in upper case when the
    // callback runs.
    m_appl->Services.PrepareApplication = [&prepared](TZServer& application) { prepared << application.Name; };
    TZServer* server = m_appl->AddServer("Demo");
    // The callback refers to a local list and m_appl outlives the test body, so it is taken off
    // before the list is gone.
    m_appl->Services.PrepareApplication = nullptr;
    EXPECT_EQ(server->Name, "DEMO");
    EXPECT_EQ(server->State<ErpSwitches>().UseGenLog, 0);
    EXPECT_EQ(server->State<ErpSwitches>().UseGeneralAccounting, 0);
    EXPECT_EQ(prepared, QStringList{"DEMO"});
}

}  // namespace
}  // namespace zentra
