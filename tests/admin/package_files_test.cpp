// The files a package is made of: PACKAGE.INI and HTTP_UPDATE.INF as the builder writes
// them, the fixed cabinet list, the prefix rule, cabinets written and read back, and the
// signed manifest that refuses any changed byte.

#include "admin/packages/cabinet.h"
#include "admin/packages/package_files.h"
#include "admin/packages/package_manifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

QByteArray crlf(const char* text)
{
    return QByteArray(text).replace("\n", "\r\n");
}

TEST(PackageFiles, PackageIniHoldsTheFieldsAndTheFiveCountedLists)
{
    PackageDescription package;
    package.title = "Products";
    package.comment = "Colours of products\nand their sizes";
    package.number = "1";
    package.exportLink = "https://packages.example/packages";
    package.systemTables = {"CUST"};
    package.applicationTables = {"P1_PRODUCT", "P1_SIZE"};
    package.files = {"P1_PRODUCT.FM"};
    package.actions = {"Products P1$#@call OpenFormTop(\"ptBrowse\",\"P1_PRODUCT.FM\",\"QRY.P1_PRODUCT\")"};

    EXPECT_EQ(PackageIniText(package), crlf("[PACKAGE]\n"
                                            "PTITLE0=Products\n"
                                            "PCOMM=Colours of products and their sizes\n"
                                            "PTITLE=1 Products\n"
                                            "PID=1\n"
                                            "EXPORT_LINK=https://packages.example/packages\n"
                                            "[TABLES0]\nCOUNT=1\n0=CUST\n"
                                            "[TABLES1]\nCOUNT=2\n0=P1_PRODUCT\n1=P1_SIZE\n"
                                            "[AGENTS]\nCOUNT=0\n"
                                            "[FILES]\nCOUNT=1\n0=P1_PRODUCT.FM\n"
                                            "[ACTMAPS]\nCOUNT=1\n"
                                            "0=Products P1$#@call "
                                            "OpenFormTop(\"ptBrowse\",\"P1_PRODUCT.FM\",\"QRY.P1_PRODUCT\")\n"));

    const PackageDescription back = ReadPackageIni(PackageIniText(package));
    EXPECT_EQ(back.FullTitle(), "1 Products");
    EXPECT_EQ(back.applicationTables, package.applicationTables);
    EXPECT_EQ(back.actions, package.actions);
    EXPECT_TRUE(back.agents.isEmpty());
}

TEST(PackageFiles, AMissingDescriptionReadsAsQuestionMarksAndNothingToInstall)
{
    const PackageDescription none = ReadPackageIni(QByteArray());
    EXPECT_EQ(none.title, "?");
    EXPECT_EQ(none.comment, "?");
    EXPECT_EQ(none.number, "?");
    EXPECT_TRUE(none.systemTables.isEmpty() && none.applicationTables.isEmpty() && none.files.isEmpty()
                && none.agents.isEmpty() && none.actions.isEmpty());
}

TEST(PackageFiles, CabinetsComeInTheirFixedOrder)
{
    EXPECT_EQ(
        PackageCabinetNames(),
        QStringList({"ZENTRAICO.CAB", "FM.CAB",  "RT.CAB",  "MN.CAB",   "DB.CAB",  "CD.CAB",  "APL.CAB", "TH.CAB",
                     "LNG.CAB",       "QR.CAB",  "QD.CAB",  "CHM.CAB",  "DAT.CAB", "ICO.CAB", "BMP.CAB", "JPG.CAB",
                     "DOC.CAB",       "XLS.CAB", "SCH.CAB", "BSCH.CAB", "SQL.CAB", "MI.CAB",  "HTM.CAB", "INI.CAB"}));
}

TEST(PackageFiles, DownloadDescriptionNamesEveryCabinetWithItsTarget)
{
    const QByteArray inf = PackageDownloadInfText("https://packages.example/packages", "12");
    const QList<QByteArray> lines = inf.split('\n');
    // 2 + 2 lines of heads, 5 per cabinet, 2 for the application section, and the last break.
    ASSERT_EQ(lines.size(), 2 + 2 + 24 * 5 + 2 + 1);
    EXPECT_TRUE(inf.startsWith(crlf("[update]\ndate=\n[files]\ncount=24\n"
                                    "[file1]\n"
                                    "url=https://packages.example/packages/12\\ZENTRAICO.CAB\n"
                                    "descr=ZENTRAICO.CAB\n"
                                    "targetdir={APP}\n"
                                    "compressed=1\n"
                                    "[file2]\n"
                                    "url=https://packages.example/packages/12\\FM.CAB\n"
                                    "descr=FM.CAB\n"
                                    "targetdir={APP}\\RESOURCES\\PACKAGES\n"
                                    "compressed=1\n")));
    EXPECT_TRUE(inf.endsWith(crlf("[file24]\n"
                                  "url=https://packages.example/packages/12\\INI.CAB\n"
                                  "descr=INI.CAB\n"
                                  "targetdir={APP}\\RESOURCES\\PACKAGES\n"
                                  "compressed=1\n"
                                  "[application]\n"
                                  "appupdate=0\n")));
}

TEST(PackageFiles, PrefixMatchingTakesOnlyThePackagesOwnNames)
{
    struct Case {
        const char* name;
        const char* number;
        bool member;
    };
    const Case cases[] = {
        {"P1_PRODUCT", "1", true},   {"p1_product.fm", "1", true}, {"P10_PRODUCT", "1", false},
        {"P1XPRODUCT", "1", false},  {"XP1_PRODUCT", "1", false},  {"P10_PRODUCT", "10", true},
        {"P1_PRODUCT", "10", false}, {"P1", "1", false},           {"P1_", " 1 ", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasPackagePrefix(c.name, c.number), c.member) << c.name << " in package " << c.number;
    // An action is the package's by its description's last word: "P" and the number.
    const Case suffixes[] = {
        {"Products P1", "1", true},   {"Products P1 (old)", "1", false}, {"Products P10", "1", false},
        {"Products P11", "1", false}, {"Orders 21", "1", false},         {"Orders 1", "1", false},
        {"Products p10", "10", true}, {"Products P1", " 1 ", true},
    };
    for (const Case& c : suffixes)
        EXPECT_EQ(HasPackageSuffix(c.name, c.number), c.member) << c.name << " in package " << c.number;
}

class CabinetFiles : public testing::Test {
protected:
    QString write(const char* name, const QByteArray& content)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir dir;
};

TEST_F(CabinetFiles, WrittenFilesComeBackByteForByte)
{
    QByteArray big;
    for (int i = 0; i < 100000; ++i)
        big += QByteArray::number(i * 7919 % 1000);
    const QString cabinet = dir.filePath("FM.CAB");
    WriteCabinet(cabinet, {{"P1_PRODUCT.FM", write("a", big)}, {"P1_EMPTY.FM", write("b", {})}});
    const QByteArray bytes = read(cabinet);
    EXPECT_TRUE(bytes.startsWith("MSCF"));
    EXPECT_LT(bytes.size(), big.size() / 2);  // compressed
    EXPECT_EQ(CabinetFileNames(bytes), QStringList({"P1_PRODUCT.FM", "P1_EMPTY.FM"}));

    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
    EXPECT_EQ(ExtractCabinet(bytes, dir.filePath("out")), QStringList({"P1_PRODUCT.FM", "P1_EMPTY.FM"}));
    EXPECT_EQ(read(dir.filePath("out/P1_PRODUCT.FM")), big);
    EXPECT_EQ(read(dir.filePath("out/P1_EMPTY.FM")), QByteArray());
}

TEST_F(CabinetFiles, FailuresRaiseAndNameTheirCause)
{
    EXPECT_THROW(WriteCabinet(dir.filePath("X.CAB"), {{"A.FM", dir.filePath("missing")}}), ECabinetError);
    EXPECT_FALSE(QFile::exists(dir.filePath("X.CAB")));
    EXPECT_THROW(WriteCabinet(dir.filePath("X.CAB"), {{"..", write("a", "x")}}), ECabinetError);
    EXPECT_THROW(WriteCabinet(dir.filePath("no/such/folder/X.CAB"), {{"A.FM", write("a", "x")}}), ECabinetError);
    EXPECT_THROW(CabinetFileNames("MSCF and then nothing a cabinet holds"), ECabinetError);
    EXPECT_THROW(ExtractCabinet(QByteArray(), dir.path()), ECabinetError);
    // A folder that is not there is not made: the cabinet is unpacked only where it was meant to go.
    WriteCabinet(dir.filePath("GOOD.CAB"), {{"A.FM", write("a", "x")}});
    EXPECT_THROW(ExtractCabinet(read(dir.filePath("GOOD.CAB")), dir.filePath("missing")), ECabinetError);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

// A cabinet from outside whose names lead out of the folder is refused whole: not even
// its harmless first file is written.
TEST_F(CabinetFiles, NamesThatLeaveTheFolderAreRefusedBeforeAnythingIsWritten)
{
    const QString cabinet = dir.filePath("EVIL.CAB");
    WriteCabinet(cabinet, {{"HARMLESS.FM", write("a", "x")}, {"AAAAAAAAAAAAA", write("b", "y")}});
    for (const char* evil : {"..\\..\\EVIL.SH", "../../EVIL.SHX", "\\tmp\\EVIL.SH"}) {
        QByteArray bytes = read(cabinet);
        QByteArray name(evil);
        name = name.leftJustified(13, 'X', true);
        bytes.replace(QByteArray("AAAAAAAAAAAAA"), name);
        ASSERT_TRUE(QDir(dir.path()).mkpath("inside/out"));
        EXPECT_THROW(ExtractCabinet(bytes, dir.filePath("inside/out")), ECabinetError) << evil;
        EXPECT_TRUE(QDir(dir.filePath("inside/out")).isEmpty()) << evil;
        EXPECT_TRUE(QDir(dir.filePath("inside")).entryList(QDir::Files).isEmpty()) << evil;
    }
}

class SignedManifest : public testing::Test {
protected:
    void SetUp() override { WriteSigningKeyPair(dir.filePath("private.pem"), dir.filePath("public.pem")); }
    QTemporaryDir dir;
};

TEST_F(SignedManifest, HoldsForTheSignedFilesAndRefusesAnyChange)
{
    const QByteArray inf = "[files]\r\ncount=1\r\n", cabinet = "MSCF cabinet bytes";
    const QByteArray manifest = ManifestText({{"HTTP_UPDATE.INF", inf}, {"FM.CAB", cabinet}}, {});
    const QByteArray signature = SignManifest(manifest, dir.filePath("private.pem"));

    const VerifiedManifest verified(manifest, signature, dir.filePath("public.pem"));
    EXPECT_NO_THROW(verified.Check("HTTP_UPDATE.INF", inf));
    EXPECT_NO_THROW(verified.Check("fm.cab", cabinet));
    EXPECT_TRUE(verified.Lists("FM.CAB"));
    EXPECT_FALSE(verified.Lists("RT.CAB"));
    EXPECT_THROW(verified.Check("FM.CAB", cabinet + ' '), EManifestError);
    EXPECT_THROW(verified.Check("RT.CAB", cabinet), EManifestError);

    // A manifest changed after signing, or signed by another key, is refused whole.
    QByteArray changed = manifest;
    changed[3] = changed[3] == '0' ? '1' : '0';
    EXPECT_THROW(VerifiedManifest(changed, signature, dir.filePath("public.pem")), EManifestError);
    WriteSigningKeyPair(dir.filePath("other.pem"), dir.filePath("other.pub.pem"));
    EXPECT_THROW(VerifiedManifest(manifest, signature, dir.filePath("other.pub.pem")), EManifestError);
    EXPECT_THROW(VerifiedManifest(manifest, "", dir.filePath("public.pem")), EManifestError);
    EXPECT_THROW(VerifiedManifest(manifest, signature, dir.filePath("missing.pem")), EManifestError);
}

// The signed release decides: only the package it names, only newer than what is installed.
TEST_F(SignedManifest, TakesOnlyANewerReleaseOfItsOwnPackage)
{
    const auto verified = [&](const ManifestRelease& release) {
        const QByteArray manifest = ManifestText({{"FM.CAB", "bytes"}}, release);
        return VerifiedManifest(manifest, SignManifest(manifest, dir.filePath("private.pem")),
                                dir.filePath("public.pem"));
    };
    struct Case {
        ManifestRelease signed_;
        const char* package;
        qint64 installed;
        const char* refusal;  // empty: taken
    };
    const Case cases[] = {
        {{5, "7"}, "7", 4, ""},
        {{5, "7"}, "7", 5, "not newer than the installed 5"},
        {{5, "7"}, "7", 6, "not newer"},
        {{5, "7"}, "8", 0, "is of package \"7\", not 8"},
        {{5, "7"}, "", 0, "is of package 7, not of the program"},
        {{5, {}}, "7", 0, "is of package \"\", not 7"},
        {{0, "7"}, "7", 0, "names no release"},
        {{12, {}}, "", 11, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.signed_.release) + " " + c.signed_.package.toStdString() + " for " + c.package);
        try {
            verified(c.signed_).RequireNewer(c.package, c.installed);
            EXPECT_STREQ(c.refusal, "");
        } catch (const EManifestError& e) {
            EXPECT_NE(std::string(c.refusal), "");
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(c.refusal)) << e.what();
        }
    }
}

// A key of another kind (here P-256) neither signs a manifest nor checks one: the publisher's
// keys are Ed25519, and a key file holding anything else is named as such.
TEST_F(SignedManifest, OnlyAnEd25519KeySignsOrChecks)
{
    const auto writeKey = [&](const char* name, const char* pem) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pem);
        return file.fileName();
    };
    const QString privateKey = writeKey("p256.pem", "-----BEGIN PRIVATE KEY-----\n"
                                                    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg9tgAG0KPfomszAqV\n"
                                                    "/I8LYUlZlbH+sn3QynfqupPGfCyhRANCAATk/95bDgxbOf/Nn9dG/TiUSi+g3EXp\n"
                                                    "tEn/CDUAJIWOKHVqUtImG7oRh3vZIwigOFSIWgV4A9+cooVCTe+TyPji\n"
                                                    "-----END PRIVATE KEY-----\n");
    const QString publicKey =
        writeKey("p256.pub.pem", "-----BEGIN PUBLIC KEY-----\n"
                                 "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE5P/eWw4MWzn/zZ/XRv04lEovoNxF\n"
                                 "6bRJ/wg1ACSFjih1alLSJhu6EYd72SMIoDhUiFoFeAPfnKKFQk3vk8j44g==\n"
                                 "-----END PUBLIC KEY-----\n");
    const QByteArray manifest = ManifestText({{"FM.CAB", "bytes"}}, {});
    const QByteArray signature = SignManifest(manifest, dir.filePath("private.pem"));
    const auto refusal = [](const auto& attempt) {
        try {
            attempt();
        } catch (const EManifestError& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    EXPECT_TRUE(refusal([&] { (void)SignManifest(manifest, privateKey); }).endsWith("holds no Ed25519 key"));
    EXPECT_TRUE(
        refusal([&] { (void)VerifiedManifest(manifest, signature, publicKey); }).endsWith("holds no Ed25519 key"));
}

}  // namespace
}  // namespace zentra
