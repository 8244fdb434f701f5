// Start-up: `zentra-dev script-run` of a one-line script, from the start of the process to
// its first line on standard output, against a bare Qt program that makes its application
// object and prints the same line. Both are started the same way and must print "hi"; the
// ratio is printed only when they did.

#include "bench/support/ratio_reporter.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

// Starts `argv` with standard output on a pipe, reads up to its first line and waits for
// its end. Returns that line.
std::string firstLine(const std::vector<std::string>& argv)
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
    const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string line;
    char c;
    while (!failed && read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    if (!failed)
        waitpid(pid, nullptr, 0);
    return line;
}

struct Programs {
    QTemporaryDir dir;
    std::vector<std::string> tool;
    std::vector<std::string> bare{BARE_QT_PATH};
    Programs()
    {
        const QString script = dir.filePath("first_line.cd");
        QFile file(script);
        if (file.open(QIODevice::WriteOnly))
            file.write("call message(\"hi\")\n");
        tool = {ZENTRA_DEV_PATH, "script-run", script.toStdString()};
    }
};

Programs& programs()
{
    static Programs instance;
    return instance;
}

void ToolFirstLine(benchmark::State& state)
{
    for (auto _ : state)
        if (firstLine(programs().tool) != "hi")
            state.SkipWithError("the tool did not print its line");
}

void BareQtFirstLine(benchmark::State& state)
{
    for (auto _ : state)
        if (firstLine(programs().bare) != "hi")
            state.SkipWithError("the bare program did not print its line");
}

// Wall time: the child's CPU is not this process's.
BENCHMARK(ToolFirstLine)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BareQtFirstLine)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    const bool same = firstLine(programs().tool) == "hi" && firstLine(programs().bare) == "hi";
    if (!same)
        std::printf("the tool or the bare program did not print \"hi\": no ratio\n");
    return zentra::bench::RunAndPrintRatio(argc, argv, "ToolFirstLine", "BareQtFirstLine",
                                           "zentra-dev script-run start to first line / a bare Qt program's", same);
}
