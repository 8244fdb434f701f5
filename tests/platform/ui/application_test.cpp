/*
 * Exercises the objects that run a program's windows: the Screen, which lists forms and tracks the
 * active one, and the Application, which owns the main form, the event loop, idle calls and
 * exception reports. Both belong to the calling thread, so tests use worker threads to get fresh
 * ones. They outlive a single test, so handlers that capture local variables are taken off again
 * before the test returns.
 */
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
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
    // Counted after both forms exist, and compared with "at least", because other forms may be
    // alive on this thread.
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
    // Form b has no OnDeactivate handler, so hiding it leaves no entry of its own; the last "a+"
    // is a taking over.
    EXPECT_EQ(log, (QStringList{"a+", "a-", "b+", "a+"}));
    EXPECT_GE(changes, 3);
    a.reset();
    // Form b still exists but is hidden, so it does not become active when a is destroyed. It does
    // still count in FormCount.
    EXPECT_EQ(Screen()->ActiveForm(), nullptr);
    EXPECT_EQ(Screen()->FormCount(), before - 1);
    Screen()->OnActiveFormChange = nullptr;
}

TEST(Screen, EachThreadHasItsOwnForms)
{
    TForm mine(nullptr);
    int count = Screen()->FormCount();
    // Both starting values are failing ones, so a worker that never filled them in would fail the
    // checks.
    int workerCount = -1;
    bool workerSeesMine = true;
    std::thread worker([&] {
        TForm theirs(nullptr);
        // The worker only records. The assertions run on the main thread after the join, which
        // also makes these plain variables ready to read.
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

// A program that is ending asks nothing more: once its application object is terminated,
// modal forms, message boxes and common dialogs return at once as cancelled, and the
// handlers that play the user are never asked. (On a thread of its own: the terminated
// application object is that thread's.)
TEST(ApplicationObject, ATerminatedApplicationShowsNoMoreDialogs)
{
    int asked = 0;
    // The comma expression counts the call and then gives the user's answer.
    ui::SetModalHandler([&](TCustomForm*) { return ++asked, mrOk; });
    ui::SetMessageHandler([&](const TMessageRequest&) { return ++asked, int(mrYes); });
    ui::SetDialogHandler([&](TCommonDialog*) { return ++asked, true; });
    struct Answers {
        TModalResult modal;
        int message;
        bool dialog;
    };
    Answers before{}, after{};
    std::thread worker([&] {
        // The form and the dialog are made on the worker, so they belong to the same thread as the
        // application object that gets terminated.
        TForm form(nullptr);
        TOpenDialog open(nullptr);
        auto answer = [&] {
            // Each call asks once through each of the three handlers, and the braces fix the order
            // from left to right.
            return Answers{form.ShowModal(), MessageDlg("Save?", mtConfirmation, mbYesNoCancel), open.Execute()};
        };
        before = answer();
        Application()->Terminate();
        after = answer();
    });
    worker.join();
    // The handlers are shared with the worker, unlike the application object, and they capture
    // asked by reference, so they must go before it does.
    ui::SetModalHandler(nullptr);
    ui::SetMessageHandler(nullptr);
    ui::SetDialogHandler(nullptr);
    EXPECT_EQ(before.modal, mrOk);
    EXPECT_EQ(before.message, mrYes);
    EXPECT_TRUE(before.dialog);
    EXPECT_EQ(after.modal, mrCancel);
    EXPECT_EQ(after.message, mrCancel);
    EXPECT_FALSE(after.dialog);
    // Three questions from the first round and none from the second.
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(Application()->Terminated());  // the main thread's object goes on
}

TEST(ApplicationObject, MainFormIdleAndExceptions)
{
    TApplication* app = Application();
    auto* main = new TForm(app);
    auto* second = new TForm(app);
    EXPECT_EQ(app->MainForm(), main);
    delete main;
    // The pointer is cleared on deletion, and the second form is not promoted in its place.
    EXPECT_EQ(app->MainForm(), nullptr);
    delete second;

    int idles = 0;
    app->OnIdle = [&](TObject*, bool&) { ++idles; };
    QEventLoop wait;  // the loop waits once before the timer fires: an idle moment
    QTimer::singleShot(20, &wait, &QEventLoop::quit);
    wait.exec();
    EXPECT_GE(idles, 1);
    // DoIdle has to catch this and hand it to OnException. No event loop runs before that handler
    // is set, so the throw cannot happen early.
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
    // Queued before Run because Run does not return until the loop ends; the timer fires inside it
    // and closes the form.
    QTimer::singleShot(10, [main] { main->Close(); });
    app->Run();
    EXPECT_FALSE(main->Visible());
    // Closing only hid the form, so the object is still there to delete.
    delete main;
}
