/*
 * Drives a tray icon by feeding it raw mouse messages and watches what happens to the form that
 * owns it. The fixture starts each test with that form hidden, because a restore can only be seen
 * as a change from hidden to visible. Messages go straight into HandleIconMessage, so no real
 * notification area is needed.
 */
#include "shell/main_form_tray_icon.h"

#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

class TrayIconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<TForm>(nullptr);
        window->SetVisible(false);
        icon = new TTrayIcon(window.get());
        icon->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { ++ups; };
    }

    // Counts the restores: each one shows the hidden window.
    int restoresAfter(std::initializer_list<quint32> messages)
    {
        int restores = 0;
        for (quint32 m : messages) {
            const bool wasHidden = !window->Visible();
            icon->HandleIconMessage(m, 0, 10, 10);
            if (wasHidden && window->Visible()) {
                ++restores;
                // Hides the window again so that the next message in the same list can count as a
                // restore of its own.
                window->SetVisible(false);
            }
        }
        return restores;
    }

    std::unique_ptr<TForm> window;
    TTrayIcon* icon = nullptr;  // owned by the window
    int ups = 0;
};

TEST_F(TrayIconTest, OnlyAPressFollowedByAReleaseRestoresAndOnlyOnce)
{
    EXPECT_EQ(restoresAfter({TTrayIcon::WM_LBUTTONUP}), 0);
    EXPECT_EQ(restoresAfter({TTrayIcon::WM_LBUTTONDOWN, TTrayIcon::WM_LBUTTONUP, TTrayIcon::WM_LBUTTONUP}), 1);
    // The counter runs on across calls: one lone release, then two more, although only one of the
    // three restored the window.
    EXPECT_EQ(ups, 3);
    EXPECT_EQ(restoresAfter({TTrayIcon::WM_RBUTTONDBLCLK}), 1);
    EXPECT_EQ(restoresAfter({TTrayIcon::WM_MOUSEMOVE, TTrayIcon::WM_MBUTTONDOWN, TTrayIcon::WM_MBUTTONUP}), 0);
}

TEST_F(TrayIconTest, ThePopupMenuShowsOnlyWhileTheWindowIsHidden)
{
    TPopupMenu menu(nullptr);
    int popups = 0;
    menu.OnPopup = [&](TObject*) { ++popups; };
    icon->HandleIconMessage(TTrayIcon::WM_RBUTTONDOWN, 0, 1, 1);  // no menu set
    icon->SetPopupMenu(&menu);
    icon->HandleIconMessage(TTrayIcon::WM_RBUTTONDOWN, 0, 1, 1);
    EXPECT_EQ(popups, 1);
    window->SetVisible(true);
    icon->HandleIconMessage(TTrayIcon::WM_RBUTTONDOWN, 0, 1, 1);
    EXPECT_EQ(popups, 1);
    // The menu is a local and dies before the fixture's window and icon, so the icon must let go
    // of it here.
    icon->SetPopupMenu(nullptr);
}

TEST_F(TrayIconTest, TheTipIsTheTitleOrTheHintCutTo63Characters)
{
    // The title belongs to the whole application, so it is put back at the end for later tests.
    const QString title = Application()->Title();
    Application()->SetTitle(QString(70, QLatin1Char('t')));
    TTrayIcon fresh(nullptr);
    EXPECT_EQ(fresh.Tip(), QString(63, QLatin1Char('t')));
    fresh.SetHint(QString(64, QLatin1Char('h')));
    EXPECT_EQ(fresh.Tip().size(), 63);
    EXPECT_EQ(fresh.Hint().size(), 64);
    Application()->SetTitle(title);
}

TEST_F(TrayIconTest, MinimizeHidesTheWindowThenTellsTheOwner)
{
    window->SetVisible(true);
    // Sampled inside the handler, so it stays false if the handler runs before the hide or never
    // runs.
    bool hiddenWhenTold = false;
    icon->OnMinimize = [&](TObject*) { hiddenWhenTold = !window->Visible(); };
    icon->Minimize();
    EXPECT_TRUE(hiddenWhenTold);
}

}  // namespace
}  // namespace zentra
