#pragma once
// The demo installed once per test run, for the tests that only read it: installing takes
// seconds on a loaded machine, reading it in place none. The build names its folder
// (ZENTRA_SHARED_DEMO) on the tests that require the "shared_demo" fixture (see
// tests/CMakeLists.txt), which installs it with demo_install.h's InstallDemo; "demo" under
// it is the installation and "registry" its registry root, used in place and never written.
// A test run without the fixture (by hand, or one that does not ask for it) finds none and
// installs a copy of its own.

#include <QFile>
#include <QString>

namespace zentra::test {

struct SharedDemo {
    static constexpr const char* kPassword = "Shared-Demo-Pw";

    QString folder = qEnvironmentVariable("ZENTRA_SHARED_DEMO");

    QString Installation() const { return folder + QStringLiteral("/demo"); }
    QString Registry() const { return folder + QStringLiteral("/registry"); }
    bool Present() const { return !folder.isEmpty() && QFile::exists(Installation() + QStringLiteral("/DEMO.sqlite")); }
};

}  // namespace zentra::test
