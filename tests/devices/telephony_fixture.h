/*
 * Gives each test a script engine whose telephony commands act on six simulated devices. SetUp
 * registers the commands with two callables, one handing out the simulated provider and one
 * building the host that the telephony engine reports to. A test prepares users or the set-up
 * file, starts the engine by script, then works the provider or runs more script and reads the
 * collected lists, the logs and slot->engine. The host's callbacks read the fixture's members when
 * called, so a test can change them after SetUp.
 */
#pragma once
// Scripts on simulated telephone lines: a builtins fixture whose telephony engine runs on
// a simulated provider, with the engine's script lines, messages and boxes collected, the
// line logs under the test's own folder and a fixed clock.

#include "devices/simulated_telephony.h"
#include "devices/telephony_builtins.h"
#include "platform/ui/strings.h"
#include "script/engine.h"
#include "tests/builtins/builtins_fixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace zentra::devices {

class Telephony : public test::BuiltinsFixture {
protected:
    void SetUp() override
    {
        BuiltinsFixture::SetUp();
        // A fatal failure or skip in the base only leaves the base's SetUp, so it is tested here
        // before dir and engine are used.
        if (HasFatalFailure() || IsSkipped())
            return;
        resources = dir.filePath(QStringLiteral("RESOURCES"));
        QDir().mkpath(resources);
        simulated = std::make_shared<SimulatedTelephony>(SimulatedTelephony::DefaultDevices(6));
        slot = RegisterTelephonyBuiltins(
            *engine, {[this] { return simulated; },
                      [this](TZThread*) {
                          TelephonyHost host;
                          host.resourcesFolder = resources;
                          host.logFolder = dir.filePath(QStringLiteral("LOG/TEL"));
                          host.userName = QStringLiteral("anna");
                          host.users = [this] { return users; };
                          host.runScriptLine = [this](const QString& line) {
                              scriptLines << line;
                              // For "call OnInitialize()" the text before the bracket, less the
                              // five characters of "call ", gives OnInitialize. The arguments are
                              // what follows the first bracket, less the closing one, split at
                              // semicolons; a call without arguments yields one empty string, not
                              // an empty list.
                              const QString procedure = line.section(u'(', 0, 0).mid(5);
                              if (const auto it = reactions.find(procedure); it != reactions.end())
                                  it->second(line.section(u'(', 1).chopped(1).split(u';'));
                          };
                          host.showUserMessage = [this](const QString& k, const QString& a) {
                              messages << k + u':' + a;
                          };
                          host.showBox = [this](const QString& text, bool) { boxes << text; };
                          host.logError = [this](const std::exception& fault) {
                              const auto* known = dynamic_cast<const Exception*>(&fault);
                              errors << (known ? known->message() : QString::fromUtf8(fault.what()));
                          };
                          host.currentFormMemo = [this] { return hasMemo ? &memo : nullptr; };
                          host.now = [] { return QStringLiteral("14/12/2026 10:00:00"); };
                          host.session = ctx;
                          host.clock = [] { return 46370.75; };
                          return host;
                      }});
    }

    void writeSetup(const QString& text)
    {
        QFile file(QDir(resources).filePath(QStringLiteral("LINES_TREE_SETUP.INI")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    // Runs script lines and says the last error they met, empty when none.
    QString script(const QString& text)
    {
        // The run state outlives a run, so an earlier error would otherwise be reported again.
        RunState().LastError.clear();
        RunState().ErrorCount = 0;
        run(text);
        if (!RunState().ErrorCount)
            return {};
        // "line 3 of <procedure>: <message>": the message alone.
        const QString& error = RunState().LastError;
        // Cuts at the first colon and space only, so a message with its own, such as "The
        // telephony engine is not started: run ...", stays whole.
        return error.mid(error.indexOf(QStringLiteral(": ")) + 2);
    }
    // A log that was never written reads as empty.
    QString log(const QString& name)
    {
        QFile file(dir.filePath(QStringLiteral("LOG/TEL/") + name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    void startAttendant()
    {
        ASSERT_NO_FATAL_FAILURE(writeSetup(QStringLiteral("[VALUES]\nLINE1=2\nCODE1=ROOT\nNUMBER1=210\n"
                                                          "LINE2=3\nCODE2=SALES\n"
                                                          "LINE3=4\nCODE3=HELP\nNUMBER3=230\n")));
        ASSERT_EQ(script(QStringLiteral("call hbtapi_proc(\"Initialize\", \"AutoAttendant\")")), QString());
    }

    // What the application's script does when the engine calls a procedure, by name; it
    // gets the call's arguments as written.
    std::map<QString, std::function<void(const QStringList& args)>> reactions;
    QString resources;
    std::shared_ptr<SimulatedTelephony> simulated;
    std::shared_ptr<TelephonyEngineSlot> slot;
    std::vector<TelephoneUser> users;
    QStringList scriptLines, boxes, errors;
    TStringList memo;
    bool hasMemo = true;
};

}  // namespace zentra::devices
