// Start-up: `zentra-dev script-run` of a one-line script, from the start of the process to
// its first line on standard output, against a bare Qt program that makes its application
// object and prints the same line. Both are started the same way and must print "hi"; the
// ratio is printed only when they did.
// And the client: `zentra DEMO` on a demo installed in a private folder (its own registry
// and free ports), offscreen, from its start to the first window it shows (its login
// dialog), against a bare Qt Widgets program showing one window. Both report the window
// through the same probe (ZENTRA_FIRST_WINDOW_PROBE) and are killed once they did.
// Each is also set against the same bare program linked with every library the program loads:
// the part of a start that is the dynamic loader's work for those libraries, which no change
// of the program's own start-up takes away.

#include "bench/support/ratio_reporter.h"
#include "tests/support/demo_install.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <csignal>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Starts `argv` with standard output on a pipe, reads up to its first line and waits for
// its end, or kills it once the line came (`kill`). Returns that line; `cpu` receives the
// child's CPU seconds, user and system.
std::string firstLine(const std::vector<std::string>& argv, char** environment = environ, bool kill = false,
                      double* cpu = nullptr)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string line;
    char c;
    while (!failed && read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    if (!failed && kill)
        ::kill(pid, SIGKILL);
    close(out[0]);
    rusage usage{};
    if (!failed)
        wait4(pid, nullptr, 0, &usage);
    if (cpu)
        *cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
               + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return line;
}

struct Programs {
    QTemporaryDir dir;
    std::vector<std::string> tool;
    std::vector<std::string> bare{BARE_QT_PATH};
    std::vector<std::string> bareLibraries{BARE_QT_LIBRARIES_PATH};
    Programs()
    {
        const QString script = dir.filePath("first_line.cd");
        QFile file(script);
        if (file.open(QIODevice::WriteOnly))
            file.write("call message(\"hi\")\n");
        tool = {ZENTRA_DEV_PATH, "script-run", script.toStdString()};
    }
};

// The least CPU time of one start of each program over all iterations: the start least
// disturbed by the other work of the machine.
std::map<std::string, double>& least()
{
    static std::map<std::string, double> times;
    return times;
}

void noteTime(benchmark::State& state, const char* name, double cpu)
{
    state.SetIterationTime(cpu);
    auto [it, added] = least().emplace(name, cpu);
    if (!added && cpu < it->second)
        it->second = cpu;
}

Programs& programs()
{
    static Programs instance;
    return instance;
}

// The demo installed once, and the environment both window programs start in.
struct Client {
    QTemporaryDir dir;
    std::vector<std::string> client{ZENTRA_PATH, "DEMO"};
    std::vector<std::string> bare{BARE_QT_WINDOW_PATH};
    std::vector<std::string> bareLibraries{BARE_QT_WINDOW_LIBRARIES_PATH};
    std::vector<std::string> variables;
    std::vector<char*> environment;
    QString failure;
    Client()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString runtime = dir.filePath("run");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("ZENTRA_REGISTRY_ROOT", dir.filePath("registry"));
        env.insert("ZENTRA_DEMO_PASSWORD", "password");
        // The client starts under a path of this run's own: the one-instance block is named by
        // the executable's path, so runs side by side would share it and one client could
        // refuse to start while another run's is up.
        const QString ownClient = dir.filePath("zentra");
        if (::link(ZENTRA_PATH, QFile::encodeName(ownClient).constData()) == 0 || QFile::copy(ZENTRA_PATH, ownClient))
            client.front() = QFile::encodeName(ownClient).toStdString();
        else
            failure = QStringLiteral("the client could not be placed in the run's own folder");
        QProcess install;
        install.setProcessEnvironment(env);
        install.start(ZENTRA_DEV_EXECUTABLE,
                      {"demo-install", "--root", dir.filePath("demo"), "--description", ZENTRA_DEMO_DESCRIPTION});
        if (!install.waitForFinished(zentra::test::kDemoInstallCeilingMs) || install.exitCode() != 0)
            failure = QStringLiteral("the demo could not be installed: ") + install.readAllStandardError();
        else if (zentra::test::UseFreeDemoPorts(dir.filePath("registry")) == 0)
            failure = QStringLiteral("no free port for the demo");
        env.insert("ZENTRA_FIRST_WINDOW_PROBE", "1");
        for (const QString& key : env.keys())
            variables.push_back((key + u'=' + env.value(key)).toStdString());
        for (std::string& variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);
    }
    std::string window(const std::vector<std::string>& argv, double* cpu = nullptr)
    {
        return firstLine(argv, environment.data(), true, cpu);
    }
};

Client& client()
{
    static Client instance;
    return instance;
}

void ToolFirstLine(benchmark::State& state)
{
    for (auto _ : state) {
        double cpu = 0;
        if (firstLine(programs().tool, environ, false, &cpu) != "hi")
            state.SkipWithError("the tool did not print its line");
        noteTime(state, "ToolFirstLine", cpu);
    }
}

void bareFirstLine(benchmark::State& state, const std::vector<std::string>& program, const char* name)
{
    for (auto _ : state) {
        double cpu = 0;
        if (firstLine(program, environ, false, &cpu) != "hi")
            state.SkipWithError("the bare program did not print its line");
        noteTime(state, name, cpu);
    }
}

void BareQtFirstLine(benchmark::State& state)
{
    bareFirstLine(state, programs().bare, "BareQtFirstLine");
}

void BareQtLibrariesFirstLine(benchmark::State& state)
{
    bareFirstLine(state, programs().bareLibraries, "BareQtLibrariesFirstLine");
}

void ClientFirstWindow(benchmark::State& state)
{
    for (auto _ : state) {
        double cpu = 0;
        if (client().window(client().client, &cpu).rfind("first window: ", 0) != 0)
            state.SkipWithError("the client showed no window");
        noteTime(state, "ClientFirstWindow", cpu);
    }
}

void bareFirstWindow(benchmark::State& state, const std::vector<std::string>& program, const char* name)
{
    for (auto _ : state) {
        double cpu = 0;
        if (client().window(program, &cpu).rfind("first window: ", 0) != 0)
            state.SkipWithError("the bare program showed no window");
        noteTime(state, name, cpu);
    }
}

void BareQtFirstWindow(benchmark::State& state)
{
    bareFirstWindow(state, client().bare, "BareQtFirstWindow");
}

void BareQtLibrariesFirstWindow(benchmark::State& state)
{
    bareFirstWindow(state, client().bareLibraries, "BareQtLibrariesFirstWindow");
}

// The child's CPU time, user and system, as each iteration's time: on a machine busy with
// other work the wall time grows with the load, while the CPU a start costs stays put.
BENCHMARK(ToolFirstLine)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BareQtFirstLine)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BareQtLibrariesFirstLine)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(ClientFirstWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BareQtFirstWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BareQtLibrariesFirstWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    const bool same = firstLine(programs().tool) == "hi" && firstLine(programs().bare) == "hi"
                      && firstLine(programs().bareLibraries) == "hi";
    if (!same)
        std::printf("the tool or the bare program did not print \"hi\": no ratio\n");
    const std::string clientWindow = client().failure.isEmpty() ? client().window(client().client) : std::string();
    const bool windows = !clientWindow.empty() && clientWindow.rfind("first window: ", 0) == 0
                         && client().window(client().bare).rfind("first window: ", 0) == 0
                         && client().window(client().bareLibraries).rfind("first window: ", 0) == 0;
    if (!client().failure.isEmpty())
        std::printf("%s: no ratio\n", client().failure.toLocal8Bit().constData());
    else if (!windows)
        std::printf("the client or the bare program showed no window: no ratio\n");
    else
        std::printf("the client's first window: %s\n", clientWindow.c_str() + 14);
    benchmark::Initialize(&argc, argv);
    zentra::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto print = [](bool comparable, const char* measured, const char* baseline, const char* label) {
        const double top = least()[measured], bottom = least()[baseline];
        if (comparable && top > 0 && bottom > 0)
            std::printf("%s (least CPU time): %.2f\n", label, top / bottom);
    };
    print(same, "ToolFirstLine", "BareQtFirstLine",
          "zentra-dev script-run start to first line / a bare Qt program's (aim <= 2)");
    print(windows, "ClientFirstWindow", "BareQtFirstWindow",
          "zentra start to first window / a bare Qt program's (aim <= 2)");
    print(same, "ToolFirstLine", "BareQtLibrariesFirstLine",
          "zentra-dev script-run start to first line / the bare Qt program's loading the same libraries");
    print(windows, "ClientFirstWindow", "BareQtLibrariesFirstWindow",
          "zentra start to first window / the bare Qt program's loading the same libraries");
    print(same, "BareQtLibrariesFirstLine", "BareQtFirstLine",
          "the loader's share: the bare Qt program loading the program's libraries / the bare Qt program's");
    benchmark::Shutdown();
    return 0;
}
