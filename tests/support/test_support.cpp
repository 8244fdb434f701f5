#include "tests/support/test_support.h"

#include <QDir>

namespace zentra::test {

QString outputFolder()
{
    QString dir = qEnvironmentVariable("ZENTRA_TEST_OUTPUT");
    // A test binary run by hand writes beside its own build, not into a folder other checkouts share.
    if (dir.isEmpty())
        dir = QStringLiteral(ZENTRA_TEST_OUTPUT_DEFAULT);
    QDir().mkpath(dir);
    return dir;
}

QString fixturePath(const QString& relative)
{
    return QStringLiteral(ZENTRA_SOURCE_DIR "/tests/fixtures/") + relative;
}

}  // namespace zentra::test
