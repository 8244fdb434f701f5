// The platform's own forms written into an application's resource folder: every form the
// program carries, only where missing, an application's own form of the same name kept
// (and replaced only when asked to write them all again).

#include "admin/system_forms/system_forms.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SystemForms, EveryFormIsWrittenWhereMissingAndAnApplicationsOwnFormStays)
{
    QTemporaryDir resources;
    const QStringList names = SystemFormNames();
    for (const char* tool :
         {"OV_DBSCHEMA0.FM", "OV_DBSCHEMA1.FM", "OV_DBSCHEMA2.FM", "OV_DEF_DOCPERM0.FM", "OV_DEF_DOCPERM1.FM",
          "OV_DEF_DOCPERM2.FM", "OV_DOC_SHARE.FM", "OV_ACTMAP.FM", "OV_ORGAN_JOBS_B.FM", "OV_ORGANOGRAMME_JOBS_B.FM",
          "OV_DATAUPDATELOG_B.FM", "OV_HISTORY.FM"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(tool))) << tool;

    // The application keeps a history form of its own.
    const QString own = QDir(resources.path()).filePath("OV_HISTORY.FM");
    {
        QFile file(own);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the application's own");
    }
    const QStringList written = InstallSystemForms(resources.path());
    EXPECT_EQ(written.size(), names.size() - 1);
    EXPECT_FALSE(written.contains("OV_HISTORY.FM"));
    for (const QString& name : written)
        EXPECT_GT(QFile(QDir(resources.path()).filePath(name)).size(), 100) << name.toStdString();
    EXPECT_EQ(bytesOf(own), "the application's own");

    // A second start finds them all.
    EXPECT_TRUE(InstallSystemForms(resources.path()).isEmpty());

    // Written again on request: the platform's form replaces the application's.
    EXPECT_EQ(InstallSystemForms(resources.path(), true).size(), names.size());
    EXPECT_NE(bytesOf(own), "the application's own");
}

}  // namespace
}  // namespace zentra
