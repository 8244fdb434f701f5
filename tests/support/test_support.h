#pragma once
// Helpers shared by the tests.

#include <QString>

namespace zentra::test {

// Folder where tests put files worth looking at after a run (screenshots, dumps):
// $ZENTRA_TEST_OUTPUT, or test-output in the build folder.
QString outputFolder();

// How many times longer a wait may last in a sanitizer build: instrumented code runs several
// times slower, and every process a test starts first registers its instrumented globals.
// Ceilings on waits (never expectations on speed) are multiplied by it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int kWaitScale = 5;
#else
inline constexpr int kWaitScale = 1;
#endif

// Path of a file under tests/fixtures in the source tree.
QString fixturePath(const QString& relative);

}  // namespace zentra::test
