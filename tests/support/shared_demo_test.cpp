// The demo installed once per test run for the tests that only read it (the "shared_demo"
// fixture). Install lays it out and notes a fingerprint of every file it holds; Unchanged
// runs after the last reader and names each file one of them changed, added or removed, so
// that a reader which turns out to write is given a copy of its own instead of silently
// changing what the next reader sees.

#include "tests/support/demo_install.h"
#include "tests/support/shared_demo.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QMap>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

// Path under the shared folder -> hash of its content, for the installation and its registry.
QMap<QString, QByteArray> Fingerprint(const SharedDemo& shared)
{
    QMap<QString, QByteArray> files;
    const QDir base(shared.folder);
    for (const QString& top : {shared.Installation(), shared.Registry()}) {
        QDirIterator it(top, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            files.insert(base.relativeFilePath(file.fileName()),
                         QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
        }
    }
    return files;
}

QString FingerprintFile(const SharedDemo& shared)
{
    return shared.folder + QStringLiteral("/fingerprint.txt");
}

TEST(SharedDemo, Install)
{
    const SharedDemo shared;
    ASSERT_FALSE(shared.folder.isEmpty()) << "ZENTRA_SHARED_DEMO names no folder";
    // What an earlier run left (perhaps changed by a reader) is never read again.
    ASSERT_TRUE(QDir(shared.folder).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(shared.folder));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZENTRA_REGISTRY_ROOT"), shared.Registry());
    env.insert(QStringLiteral("ZENTRA_DEMO_PASSWORD"), QString::fromLatin1(SharedDemo::kPassword));
    ASSERT_NO_FATAL_FAILURE(InstallDemo(env, shared.Installation()));
    // Ports of its own, should a reader ever start its services.
    ASSERT_GT(UseFreeDemoPorts(shared.Registry()), 0);
    ASSERT_TRUE(shared.Present());

    QFile out(FingerprintFile(shared));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Text));
    const QMap<QString, QByteArray> files = Fingerprint(shared);
    for (auto it = files.begin(); it != files.end(); ++it)
        out.write(it.value() + ' ' + it.key().toUtf8() + '\n');
}

TEST(SharedDemo, Unchanged)
{
    const SharedDemo shared;
    QFile in(FingerprintFile(shared));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text)) << "the shared demo was not installed";
    QMap<QString, QByteArray> installed;
    while (!in.atEnd()) {
        const QByteArray line = in.readLine().trimmed();
        const qsizetype space = line.indexOf(' ');
        installed.insert(QString::fromUtf8(line.mid(space + 1)), line.left(space));
    }

    const QMap<QString, QByteArray> now = Fingerprint(shared);
    for (auto it = installed.begin(); it != installed.end(); ++it) {
        if (!now.contains(it.key()))
            ADD_FAILURE() << "a reader of the shared demo removed " << it.key().toStdString();
        else if (now.value(it.key()) != it.value())
            ADD_FAILURE() << "a reader of the shared demo changed " << it.key().toStdString();
    }
    for (auto it = now.begin(); it != now.end(); ++it)
        if (!installed.contains(it.key()))
            ADD_FAILURE() << "a reader of the shared demo added " << it.key().toStdString();
}

}  // namespace
}  // namespace zentra::test
