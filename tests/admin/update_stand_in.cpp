// A stand-in for the program in the updater's round trip: it prints who it is and its
// arguments; with ZENTRA_TEST_UPDATE_URL set it installs the update described there over
// its own file and runs the new program with its own arguments, as the updater does
// (ZENTRA_TEST_UPDATE_INSTALLED: the version it says it is, 0 when unset).

#include "admin/packages/program_update.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("stand-in 1 %s\n", qPrintable(QCoreApplication::arguments().mid(1).join(u' ')));
    std::fflush(stdout);
    const QString url = qEnvironmentVariable("ZENTRA_TEST_UPDATE_URL");
    if (url.isEmpty())
        return 0;
    const zentra::UpdateInstall install{
        url, qEnvironmentVariable("ZENTRA_TEST_UPDATE_KEY"), qEnvironmentVariable("ZENTRA_TEST_UPDATE_CA"),
        QCoreApplication::applicationFilePath(), qEnvironmentVariableIntValue("ZENTRA_TEST_UPDATE_INSTALLED")};
    const auto log = [](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); };
    if (!zentra::InstallProgramUpdate(install, log))
        return 3;
    zentra::RestartProgram(install.programFile, zentra::RestartArguments(QCoreApplication::arguments()));
    return 4;
}
