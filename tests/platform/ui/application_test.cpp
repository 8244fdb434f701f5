#include "platform/ui/application.h"
#include "platform/ui/std_controls.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

using namespace zentra;

TEST(Screen, ListsFormsByActivationAndTracksTheActiveOne)
{
    int changes = 0;
    Screen()->OnActiveFormChange = [&](TObject*) { ++changes; };
    auto a = std::make_unique<TForm>(nullptr);
    auto b = std::make_unique<TForm>(nullptr);
    int before = Screen()->FormCount();
    EXPECT_GE(before, 2);
    QStringList log;
    a->OnActivate = [&](TObject*) { log << "a+"; };
    a->OnDeactivate = [&](TObject*) { log << "a-"; };
    b->OnActivate = [&](TObject*) { log << "b+"; };
    a->Show();
    b->Show();
    EXPECT_EQ(Screen()->ActiveForm(), b.get());
    EXPECT_EQ(Screen()->Forms(0), b.get());
    EXPECT_EQ(Screen()->Forms(1), a.get());
    auto* edit = new TEdit(b.get());
    edit->SetParent(b.get());
    edit->SetFocus();
    EXPECT_EQ(Screen()->ActiveControl(), edit);
    b->Hide();  // the other shown form takes over
    EXPECT_EQ(Screen()->ActiveForm(), a.get());
    EXPECT_EQ(log, (QStringList{"a+", "a-", "b+", "a+"}));
    EXPECT_GE(changes, 3);
    a.reset();
    EXPECT_EQ(Screen()->ActiveForm(), nullptr);
    EXPECT_EQ(Screen()->FormCount(), before - 1);
    Screen()->OnActiveFormChange = nullptr;
}

TEST(Screen, EachThreadHasItsOwnForms)
{
    TForm mine(nullptr);
    int count = Screen()->FormCount();
    int workerCount = -1;
    bool workerSeesMine = true;
    std::thread worker([&] {
        TForm theirs(nullptr);
        workerCount = Screen()->FormCount();
        workerSeesMine = false;
        for (int i = 0; i < Screen()->FormCount(); ++i)
            workerSeesMine = workerSeesMine || Screen()->Forms(i) == &mine;
    });
    worker.join();
    EXPECT_EQ(workerCount, 1);
    EXPECT_FALSE(workerSeesMine);
    EXPECT_EQ(Screen()->FormCount(), count);
}

TEST(ApplicationObject, MainFormIdleAndExceptions)
{
    TApplication* app = Application();
    auto* main = new TForm(app);
    auto* second = new TForm(app);
    EXPECT_EQ(app->MainForm(), main);
    delete main;
    EXPECT_EQ(app->MainForm(), nullptr);
    delete second;

    int idles = 0;
    app->OnIdle = [&](TObject*, bool&) { ++idles; };
    QEventLoop wait;  // the loop waits once before the timer fires: an idle moment
    QTimer::singleShot(20, &wait, &QEventLoop::quit);
    wait.exec();
    EXPECT_GE(idles, 1);
    app->OnIdle = [](TObject*, bool&) { throw EPropertyError("idle failed"); };
    QString reported;
    app->OnException = [&](TObject*, const std::exception& e) { reported = QString::fromUtf8(e.what()); };
    app->DoIdle();
    EXPECT_EQ(reported, "idle failed");
    app->OnIdle = nullptr;
    app->OnException = nullptr;
}

TEST(ApplicationObject, RunEndsWhenTheMainFormCloses)
{
    TApplication* app = Application();
    auto* main = new TForm(app);
    app->SetMainForm(main);
    QTimer::singleShot(10, [main] { main->Close(); });
    app->Run();
    EXPECT_FALSE(main->Visible());
    delete main;
}
