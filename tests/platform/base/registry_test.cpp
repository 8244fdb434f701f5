/*
 * Exercises a registry kept in files: RegistryStore maps key paths to files under a root folder,
 * and RegistryKey reads and writes the values of one key. Each test has its own temporary root.
 * Where values are read back, the writing key leaves its scope first and a second one is opened on
 * the same store.
 */
#include "platform/base/exception.h"
#include "platform/base/registry.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zentra;

namespace {
const QString kApps = QStringLiteral("Software\\zentravel");
}

TEST(Registry, ValueNamesIgnoreLetterCaseAndKeepTheirFirstSpelling)
{
    QTemporaryDir root;
    RegistryStore store(root.path());
    {
        // The last argument creates a missing key; with false a missing key is simply not open.
        RegistryKey key(store, kApps + "\\DEMO", true);
        key.WriteString("LANGUAGE", "GR");
        key.WriteString("Language", "EN");  // the same value
        key.WriteInteger("ISDEMOAPPLICATION", 1);
    }
    RegistryKey key(store, "software\\ZENTRAVEL\\demo", false);
    ASSERT_TRUE(key.IsOpen());
    EXPECT_EQ(key.ReadString("language"), "EN");
    EXPECT_EQ(key.ValueNames(), QStringList({"ISDEMOAPPLICATION", "LANGUAGE"}));
    EXPECT_TRUE(key.ReadBool("IsDemoApplication"));
    EXPECT_EQ(key.ReadString("MISSING"), "");
    EXPECT_FALSE(key.ValueExists("MISSING"));
    // A missing text reads as empty, but a missing or non-numeric integer has no such fallback and
    // raises.
    EXPECT_THROW(key.ReadInteger("MISSING"), ERegistryException);
    EXPECT_THROW(key.ReadInteger("LANGUAGE"), ERegistryException);
}

TEST(Registry, TextsWithSeparatorsAndGreekSurvive)
{
    QTemporaryDir root;
    RegistryStore store(root.path());
    const QString odd = QString::fromUtf8("a\tb\\c\nd\r Καλημέρα=;\"");
    {
        RegistryKey key(store, kApps + "\\X", true);
        key.WriteString("V", odd);
    }
    RegistryKey key(store, kApps + "\\X", false);
    EXPECT_EQ(key.ReadString("V"), odd);
}

TEST(Registry, SubkeysAreListedAlphabeticallyAndMissingKeysDoNotOpen)
{
    QTemporaryDir root;
    RegistryStore store(root.path());
    EXPECT_TRUE(store.SubkeyNames(kApps).isEmpty());
    // The temporary is enough: a key exists once opened for creation, even with no value written.
    for (const char* name : {"ZETA", "alpha", "Demo"})
        RegistryKey(store, kApps + "\\" + name, true);
    EXPECT_EQ(store.SubkeyNames(kApps), QStringList({"alpha", "Demo", "ZETA"}));
    EXPECT_FALSE(RegistryKey(store, kApps + "\\NONE", false).IsOpen());
    EXPECT_TRUE(store.DeleteKey(kApps + "\\demo"));
    EXPECT_EQ(store.SubkeyNames(kApps), QStringList({"alpha", "ZETA"}));
}

TEST(Registry, SecretsLiveInAnOwnerOnlyFile)
{
    QTemporaryDir root;
    RegistryStore store(root.path());
    {
        RegistryKey key(store, kApps + "\\DEMO", true);
        key.WriteString("DBCONNECTION", "visible");
        // The secret shares its name with a plain value, and ReadString below must prefer the
        // secret.
        key.WriteSecret("DBCONNECTION", "Provider=X;Password=s3cret");
    }
    QFile values(store.ValuesFile(kApps + "\\DEMO"));
    ASSERT_TRUE(values.open(QIODevice::ReadOnly));
    EXPECT_FALSE(values.readAll().contains("s3cret"));
    const QFileInfo secrets(store.SecretsFile(kApps + "\\DEMO"));
    ASSERT_TRUE(secrets.exists());
    // Masks out the owner's bits, so the result is zero only when group and others can neither
    // read nor write.
    EXPECT_EQ(
        secrets.permissions()
            & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
        0);
    RegistryKey key(store, kApps + "\\DEMO", false);
    EXPECT_EQ(key.ReadString("dbconnection"), "Provider=X;Password=s3cret");
}

TEST(Registry, KeyPathsCannotLeaveTheRoot)
{
    QTemporaryDir root;
    RegistryStore store(root.path() + "/reg");
    // The ".." parts are dropped, which leaves "escape" directly under the store's root.
    RegistryKey(store, "..\\..\\escape", true);
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/escape.key"));
    EXPECT_TRUE(QFileInfo::exists(root.path() + "/reg/escape.key"));
}
