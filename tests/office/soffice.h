#pragma once
// LibreOffice headless as a second reader of what we write. It is not installed by the
// project's setup (too large for the CI's time); tests that use it skip without it.

#include <QString>

namespace zentra::test {

// The path of soffice, empty when it is not installed.
QString SofficePath();
// Converts `file` with soffice to `format` ("csv", "txt", "pdf") in `outFolder` and
// returns the converted file's path; empty on failure.
QString SofficeConvert(const QString& file, const QString& format, const QString& outFolder);

}  // namespace zentra::test
