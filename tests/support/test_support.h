#pragma once
// Helpers shared by the tests.

#include <QString>

namespace zentra::test {

// Folder where tests put files worth looking at after a run (screenshots, dumps):
// $ZENTRA_TEST_OUTPUT, or the system's temporary folder.
QString outputFolder();

// Path of a file under tests/fixtures in the source tree.
QString fixturePath(const QString& relative);

}  // namespace zentra::test
