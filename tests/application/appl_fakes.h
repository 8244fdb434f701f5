/*
 * Gives a start-up test one ordered list, events, in which trace lines and service calls can be
 * compared by position. SetUp prepares the registry folder, the application object, the installed
 * entry and its resource files, in that order, and then sends the trace lines to the list. A test
 * that wants the services faked calls fakeServices before it starts the application; the lambdas
 * installed there add bracketed markers to the same list. The main window they create writes to it
 * as well, through a reference. Fields such as loginSucceeds, failingScript and the window's
 * failingPage choose which step goes wrong.
 */
#pragma once
// An application object with one installed application "DEMO" in a temporary registry and
// installation folder, and fakes of the services of the layers above core that write
// each call into one event list together with the trace lines.

#include "application/appl.h"
#include "core/context/gui_mode.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace zentra::test {

class FakeMainForm : public MainFormPort {
public:
    explicit FakeMainForm(QStringList& events) : m_events(events) {}
    // Freeing the window is an event too, so a test can check when it happens relative to the
    // other shutdown steps.
    ~FakeMainForm() override { m_events << "[main window freed]"; }
    void SetCaption(const QString& caption) override { m_events << "[caption " + caption + "]"; }
    void LoadIcon(const QString& path) override { load("icon", path); }
    void LoadWallpaper(const QString& path) override { load("wallpaper", path); }
    void EnableHints() override {}
    void Show() override { m_events << "[show]"; }
    void Close() override { m_events << "[close]"; }
    void SetPagersVisible(bool visible) override { m_events << (visible ? "[pagers shown]" : "[pagers hidden]"); }
    int MainPagerPageCount() const override { return pages; }
    void FreeFirstMainPage() override
    {
        // The check comes before the decrement, so a page that refuses to close stays counted.
        // With pages = 3 and failingPage = 2, the first call records "[free page 3]" and leaves 2;
        // the second throws, records nothing and leaves 2 again.
        if (failingPage == pages)
            throw Exception(QStringLiteral("page cannot close"));
        m_events << QStringLiteral("[free page %1]").arg(pages--);
    }
    void RightPagerClosePage() override { m_events << "[right pager closed]"; }

    int pages = 0;
    // The default -1 matches no page count from 0 upwards, so closing fails only when a test asks
    // for it.
    int failingPage = -1;

private:
    void load(const char* what, const QString& path)
    {
        // A missing picture raises before the event is written, so "[icon]" or "[wallpaper]" in
        // the list proves that the path led to an existing file.
        if (!QFile::exists(path))
            throw EInOutError(QStringLiteral("Cannot open \"%1\"").arg(path));
        m_events << QStringLiteral("[%1]").arg(QLatin1String(what));
    }
    QStringList& m_events;
};

class ApplStartFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Set ahead of the constructor call below, so the variable is in place whenever the
        // application object looks for its registry.
        qputenv("ZENTRA_REGISTRY_ROOT", dir.filePath("registry").toUtf8());
        appl = std::make_unique<TDAppl>();
        install("DEMO", {{"INSTALLED", dir.filePath("demo")}, {"LANGUAGE", "GREEK"}});
        resources = dir.filePath("demo/RESOURCES");
        ASSERT_TRUE(QDir().mkpath(resources));
        touch(resources + "/zentra.ico");
        touch(resources + "/ZENTRA.BMP");
        appl->SetTraceMemo([this](const QString& line) {
            // Lines with this text are left out, so tests that compare the event list need not
            // account for them.
            if (!line.contains("is not available"))
                events << line;
        });
    }

    void TearDown() override
    {
        // The GUI mode is set through a free function and not through the application object, so a
        // new fixture would not reset it for the next test.
        SetGuiMode(false);
        // Traces written before the resource folder is known go nowhere, never into the
        // current folder.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("BACKUP")));
    }

    void install(const QString& name, const QList<std::pair<QString, QString>>& values)
    {
        RegistryKey key(appl->Registry, "Software\\zentravel\\" + name, true);
        for (const auto& [value, text] : values)
            key.WriteString(value, text);
        key.Close();
    }

    // Returns nothing because ASSERT_TRUE needs a void function. A failed assertion leaves only
    // touch, and SetUp goes on.
    static void touch(const QString& path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    // Every service a client start uses, recording itself. The login takes the
    // configuration and the server agents' step as the session start-up would.
    void fakeServices()
    {
        ApplServices& s = appl->Services;
        s.StartUpSession = [this](TZThread& context) {
            events << "[StartUpSession]";
            appl->procGetConfiguration(context);
            appl->StartUpServerAgents(context);
            // Both fields follow loginSucceeds, so a refused login reports neither a result nor a
            // finished selection.
            appl->Login.Result = loginSucceeds;
            appl->Login.SelectionDone = loginSucceeds;
        };
        s.CreateMainForm = [this](TDAppl&) {
            events << "[CreateMainForm]";
            auto form = std::make_unique<FakeMainForm>(events);
            // The raw pointer is taken before ownership goes to the caller. It is not cleared when
            // the window is freed, so don't use it after "[main window freed]".
            mainForm = form.get();
            return form;
        };
        s.ReadApplicationFile = [this](const QString& path, ApplSettings& settings) {
            events << "[ReadApplicationFile " + QFileInfo(path).fileName() + "]";
            // 45 differs from the default of 30 seconds, so a test can tell that the settings were
            // read.
            settings.FetchTimeout = 45;
        };
        s.RunScript = [this](const QString& command, TZThread&, TDForm*) {
            // Recorded before the throw, so a failing script still shows up in the list.
            events << "[script " + command + "]";
            if (command == failingScript)
                throw Exception(QStringLiteral("script failed"));
        };
        s.RunMessageLoop = [this] {
            events << "[message loop]";
            appl->MainFormActivated();
            appl->MainFormActivated();  // a second activation runs nothing
            return 0;
        };
        s.ShowProjectManager = [this](TDAppl&) { events << "[project manager]"; };
        s.RunInstallationWizard = [this](TDAppl&, const QString& role) { events << "[wizard " + role + "]"; };
        using Slot = std::function<void(TDAppl&)>;
        for (Slot* slot : std::initializer_list<Slot*>{&s.CreateScriptCache, &s.CreateLookupCache,
                                                       &s.BindApplicationEvents, &s.CreateDesignTools, &s.BuildMainMenu,
                                                       &s.PrepareToolbars, &s.FreeDesignTools, &s.FreeRemoteService,
                                                       &s.FreeScriptCache, &s.FreeLookupCache, &s.CreateHttpDaemon}) {
            *slot = [this, slot](TDAppl&) { events << "[" + serviceName(slot) + "]"; };
        }
    }

    // Function objects can't be compared with each other, so the service is recognised by the
    // address of its field in appl->Services. The lookup runs when the service is called. A slot
    // added to the loop in fakeServices also needs an entry here, or it is recorded as "[?]".
    QString serviceName(const std::function<void(TDAppl&)>* slot) const
    {
        const ApplServices& s = appl->Services;
        const QList<std::pair<const std::function<void(TDAppl&)>*, const char*>> names = {
            {&s.CreateScriptCache, "CreateScriptCache"},
            {&s.CreateLookupCache, "CreateLookupCache"},
            {&s.BindApplicationEvents, "BindApplicationEvents"},
            {&s.CreateDesignTools, "CreateDesignTools"},
            {&s.BuildMainMenu, "BuildMainMenu"},
            {&s.PrepareToolbars, "PrepareToolbars"},
            {&s.FreeDesignTools, "FreeDesignTools"},
            {&s.FreeRemoteService, "FreeRemoteService"},
            {&s.FreeScriptCache, "FreeScriptCache"},
            {&s.FreeLookupCache, "FreeLookupCache"},
            {&s.CreateHttpDaemon, "CreateHttpDaemon"}};
        for (const auto& [p, name] : names)
            if (p == slot)
                return QString::fromLatin1(name);
        return "?";
    }

    QTemporaryDir dir;
    QStringList events;  // outlives the application object and its main window
    std::unique_ptr<TDAppl> appl;
    QString resources;
    FakeMainForm* mainForm = nullptr;
    bool loginSucceeds = true;
    QString failingScript;
};

}  // namespace zentra::test
