// A script run loads Qt Multimedia and Qt Charts only when it uses them, and the HTTP
// library with OpenSSL not for a script that neither serves, fetches nor hashes: the
// dynamic loader's own record of the files it opened (LD_DEBUG=files) shows which
// libraries the run of zentra-dev loaded.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every file the loader opened in the run, as its record lists them.
QString loadedFiles(const QTemporaryDir& dir)
{
    QString record;
    for (const QString& name : QDir(dir.path()).entryList({"loader.*"}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            record += QString::fromUtf8(file.readAll());
    }
    return record;
}

TEST(ScriptRunLibraries, MultimediaAndChartsLoadOnlyWhenUsed)
{
    struct Case {
        const char* script;
        bool multimedia;
    } cases[] = {
        {"call message(\"on\")\n", false},
        // Headless, the sound fails for want of an audio output, after its module opened.
        {"call PlaySound(\"MailBeep\")\ncall message(\"on\")\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString script = dir.filePath("case.cd");
        {
            QFile f(script);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.script);
        }
        QProcess p;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LD_DEBUG", "files");
        environment.insert("LD_DEBUG_OUTPUT", dir.filePath("loader"));
        p.setProcessEnvironment(environment);
        p.start(ZENTRA_DEV_PATH, {"script-run", script});
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString loaded = loadedFiles(dir);
        ASSERT_TRUE(loaded.contains("libQt6Core.so")) << "the loader's record was not written";
        EXPECT_EQ(loaded.contains("libQt6Multimedia.so"), c.multimedia);
        EXPECT_EQ(loaded.contains("libzentra_media.so"), c.multimedia);
        EXPECT_FALSE(loaded.contains("libQt6Charts.so"));
        EXPECT_FALSE(loaded.contains("libcpp-httplib.so"));
        EXPECT_FALSE(loaded.contains("libssl.so"));
        EXPECT_FALSE(loaded.contains("libcrypto.so"));
        if (!c.multimedia) {
            EXPECT_FALSE(loaded.contains("libpulse"));
        }
    }
}

}  // namespace
