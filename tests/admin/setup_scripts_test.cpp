// The setup scripts byte for byte against goldens written from their line tables (write
// access only to the application's folders, where the tables give everyone full access to
// every folder), and the lines that come and go with their conditions.

#include "admin/packages/setup_scripts.h"

#include <QFile>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// Checks the text of generated setup scripts, first whole against stored golden files and then
// line by line for parts that depend on the input. One fully filled server description feeds the
// golden test, and a copy with its options switched off feeds the conditional one. A golden that
// cannot be opened reads as a marker text, so the comparison fails and shows the cause instead of
// matching an empty result.
QByteArray golden(const char* name)
{
    QFile file(QStringLiteral(ADMIN_GOLDEN_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing golden>");
}

// Every optional part is switched on here, so the golden covers them all; tests that need less
// change their own copy.
ServerScript rovezevuServer()
{
    ServerScript s;
    s.app = "ROVEZEVU";
    s.inst = "C:\\zentravel\\ROVEZEVU";
    s.parent = "C:\\zentravel";
    s.site = "https://www.zentravel.example/";
    s.includeDocuments = true;
    s.includeDatabase = true;
    s.documentsFolder = "D:\\Docs";
    s.connection = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\data\\ROVEZEVU.mdb;Persist Security Info=False";
    // Each entry is a name and a value joined by @.
    s.registryValues = {"INSTALLED@C:\\zentravel\\ROVEZEVU", "extr_UseLocalERP@0", "DBCONNECTION@secret"};
    return s;
}

TEST(SetupScripts, ServerScriptMatchesItsGolden)
{
    EXPECT_EQ(ServerSetupScript(rovezevuServer()), golden("INSTALLSERVER.ISS"));
}

TEST(SetupScripts, DemoClientScriptMatchesItsGolden)
{
    // The closing true selects the demo client; the conditional test passes false and expects the
    // InstallClient name.
    const ClientScript client{"RIDOZUDURE", "C:\\zentravel\\ROVEZEVU", "C:\\zentravel",
                              "https://www.zentravel.example/", true};
    EXPECT_EQ(ClientSetupScript(client), golden("INSTALLDEMOCLIENT.ISS"));
}

TEST(SetupScripts, ConditionalLinesFollowTheirConditions)
{
    ServerScript plain = rovezevuServer();
    plain.app = "SHOP";
    plain.developer = true;
    plain.includeDocuments = false;
    plain.includeDatabase = false;
    plain.registryValues.clear();
    const QByteArray server = ServerSetupScript(plain);
    // The line breaks on both sides pin the whole line, so a longer file name would not match.
    EXPECT_TRUE(server.contains("\r\nOutputBaseFilename=InstallDeveloper\r\n"));
    EXPECT_FALSE(server.contains("InstallServer"));
    for (const char* absent : {"OrvoDocuments", ".mdb", "DBCONNECTION", "extr_"})
        EXPECT_FALSE(server.contains(absent)) << absent;
    // No folder of the program gets write access.
    EXPECT_TRUE(server.contains("\r\nName: {app}\r\nName: {app}\\SHOP; Permissions: users-modify\r\n"
                                "Name: {app}\\ORVORESOURCES\r\n"));
    EXPECT_FALSE(server.contains("everyone-full\r\nName:"));

    const ClientScript client{"ROVEZEVU", "C:\\I", "C:\\P", "https://s/", false};
    const QByteArray text = ClientSetupScript(client);
    EXPECT_TRUE(text.contains("\r\nOutputBaseFilename=InstallClient\r\n"));
    EXPECT_TRUE(text.contains("Parameters: \"INSTALL_CLIENT DIVUDODU\"\r\n\r\n"));
    EXPECT_TRUE(text.contains("ValueName:\"extr_UseGenLog\""));
    EXPECT_TRUE(text.contains("ValueName:\"extr_UseRudazUva\""));
    // The same call with another application name yields no extr_ lines, so they depend on the
    // name and not on the other fields.
    EXPECT_FALSE(ClientSetupScript({"SHOP", "C:\\I", "C:\\P", "https://s/", false}).contains("extr_"));
}

TEST(SetupScripts, TheDatabaseMovesUnderTheInstalledApplication)
{
    EXPECT_EQ(ConnectionDataSource("Provider=X;Data Source=C:\\db\\A.mdb;Mode=Share"), "C:\\db\\A.mdb");
    // Only the folder changes: C:\db\A.mdb becomes {app}\APP\A.mdb, while the file name, Provider
    // and Mode stay.
    EXPECT_EQ(InstalledConnection("Provider=X;Data Source=C:\\db\\A.mdb;Mode=Share", "APP"),
              "Provider=X;Data Source={app}\\APP\\A.mdb;Mode=Share");
    // A connection without a Data Source gives an empty string, not an error.
    EXPECT_EQ(ConnectionDataSource("Provider=X"), "");
}

}  // namespace
}  // namespace zentra
