#include "tests/support/test_support.h"

#include <QDir>

namespace zentra::test {

QString outputFolder()
{
    QString dir = qEnvironmentVariable("ZENTRA_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QDir::tempPath() + "/zentra-test-output";
    QDir().mkpath(dir);
    return dir;
}

QString fixturePath(const QString& relative)
{
    return QStringLiteral(ZENTRA_SOURCE_DIR "/tests/fixtures/") + relative;
}

}  // namespace zentra::test
