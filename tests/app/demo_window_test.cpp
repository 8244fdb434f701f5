// The demo's main window as an office worker meets it, in process and offscreen on the real
// widgets: many forms open keep whole captions on their tabs until the row is crowded,
// then narrow with a tooltip and scroll by two arrows; the customer list fills its page
// and follows the window when it is resized; F10 reaches the menu bar and every title has
// an access letter of its own; "Print as HTML" without a program for the page names the file and opens its
// folder; the customer list opens with the keyboard on its rows. Pictures of each go
// to the test output folder.

#include "application/appl.h"
#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "core/context/zthread.h"
#include "core/menus/menu_item.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/application.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"
#include "platform/ui/std_controls.h"
#include "shell/desktop_open.h"
#include "shell/main_form.h"
#include "shell/shared_dialogs.h"
#include "tests/support/demo_run.h"
#include "tests/support/screen_input.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace zentra {
namespace {

using test::clickAt;
using test::widgetOf;

TMenuItem* itemNamed(TMenuItem* parent, const QString& caption)
{
    for (int i = 0; parent && i < parent->Count(); ++i) {
        if (parent->Items(i)->Caption() == caption)
            return parent->Items(i);
        if (TMenuItem* found = itemNamed(parent->Items(i), caption))
            return found;
    }
    return nullptr;
}

QPoint centre(const TRect& r)
{
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

// The demo's client in process with the widgets of the running program; `scenario` runs in
// its message loop with the main window.
void RunDemoWindow(const char* password, const std::function<void(TDAppl&)>& prepare,
                   const std::function<void(TDAppl&, TZMainForm&, test::MessageKeeper&)>& scenario)
{
    test::RunDemo(
        QString::fromLatin1(password),
        [&](TDAppl& appl, test::DemoRun& run) {
            if (auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get()); window && widgetOf(window))
                scenario(appl, *window, *run.person);
            else
                ADD_FAILURE() << "no main window with its widget";
        },
        prepare);
}

// The main window's widget at a size, as the user leaves it after dragging its border.
void resizeWindow(TZMainForm& window, int width, int height)
{
    widgetOf(&window)->resize(width, height);
    QCoreApplication::processEvents();
}

TEST(DemoWindow, CrowdedTabsNarrowWithATooltipAndScrollByTheirArrows)
{
    RunDemoWindow("Demo-Tabs-Pw", nullptr, [](TDAppl&, TZMainForm& window, test::MessageKeeper&) {
        // Wide enough for the user's tasks, which open with the window, and five forms more.
        resizeWindow(window, 1900, 800);
        TMenuItem* menu = window.Menu()->Items();
        TPageControl& pager = *window.Pager;
        QWidget* bar = widgetOf(&pager);
        ASSERT_NE(bar, nullptr);
        const QStringList entries{"Customer list", "Product categories", "Customers in memory", "Customer card",
                                  "Customer notes"};
        for (const QString& entry : entries) {
            TMenuItem* item = itemNamed(menu, entry);
            ASSERT_NE(item, nullptr) << entry.toStdString();
            item->Click();
        }
        // A few tabs in a wide window: every caption whole, no arrows.
        ASSERT_GE(pager.PageCount(), entries.size());
        for (int i = 0; i < pager.PageCount(); ++i) {
            if (!pager.Pages(i)->TabVisible())
                continue;
            EXPECT_FALSE(pager.Pages(i)->Caption().isEmpty()) << "tab " << i << " has no caption";
            EXPECT_EQ(pager.TabCaption(i), pager.Pages(i)->Caption());
            EXPECT_FALSE(pager.TabRect(i).IsEmpty());
        }
        EXPECT_FALSE(pager.HasScrollButtons());
        EXPECT_TRUE(window.RenderImage().save(test::outputFolder() + "/demo_window_tabs_whole.png"));

        // The window made narrow: captions cut short with "…", the whole one a tooltip,
        // and arrows to reach the tabs that do not fit.
        resizeWindow(window, 560, 600);
        ASSERT_TRUE(pager.HasScrollButtons()) << "no scroll arrows on a crowded tab row";
        int shortened = -1;
        for (int i = 0; i < pager.PageCount(); ++i) {
            if (pager.TabRect(i).IsEmpty())
                continue;
            const QString shown = pager.TabCaption(i);
            EXPECT_FALSE(shown.isEmpty());
            if (shown != pager.Pages(i)->Caption()) {
                EXPECT_TRUE(shown.contains(u'…')) << shown.toStdString();
                shortened = i;
            }
        }
        ASSERT_GE(shortened, 0) << "no caption was cut short on a crowded row";
        ASSERT_NO_FATAL_FAILURE(test::screen::MoveTo(bar, centre(pager.TabRect(shortened))));
        EXPECT_EQ(bar->toolTip(), pager.Pages(shortened)->Caption());
        EXPECT_TRUE(window.RenderImage().save(test::outputFolder() + "/demo_window_tabs_crowded.png"));

        // The first tab clicked, then the arrows scroll the row: the back arrow is spent at
        // the start, the forward one shows a tab that was out of the row.
        int first = -1, last = -1;
        for (int i = 0; i < pager.PageCount(); ++i)
            if (pager.Pages(i)->TabVisible()) {
                first = first < 0 ? i : first;
                last = i;
            }
        clickAt(bar, centre(pager.TabRect(pager.ActivePageIndex())));
        // Bounded: a back arrow that never wears out must fail the test, not hang it.
        for (int back = 0; pager.CanScroll(false) && back <= pager.PageCount(); ++back)
            clickAt(bar, centre(pager.ScrollButtonRect(false)));
        ASSERT_FALSE(pager.CanScroll(false)) << "the back arrow still scrolls after one click per tab";
        EXPECT_FALSE(pager.TabRect(first).IsEmpty());
        EXPECT_TRUE(pager.TabRect(last).IsEmpty()) << "the last tab fits without scrolling";
        int clicks = 0;
        while (pager.TabRect(last).IsEmpty() && clicks++ < pager.PageCount())
            clickAt(bar, centre(pager.ScrollButtonRect(true)));
        EXPECT_FALSE(pager.TabRect(last).IsEmpty()) << "the forward arrow never showed the last tab";
        EXPECT_TRUE(pager.TabRect(first).IsEmpty());
        EXPECT_FALSE(pager.CanScroll(true));
        // A tab reached by the arrows is picked by the mouse like any other.
        clickAt(bar, centre(pager.TabRect(last)));
        EXPECT_EQ(pager.ActivePageIndex(), last);
        EXPECT_TRUE(window.RenderImage().save(test::outputFolder() + "/demo_window_tabs_scrolled.png"));
        // The first form picked from the window list brings its tab back into the row.
        TMenuItem* windows = itemNamed(menu, "Windows");
        TMenuItem* firstEntry = windows ? itemNamed(windows, pager.Pages(first)->Caption()) : nullptr;
        ASSERT_NE(firstEntry, nullptr) << "the first form is not in the window list";
        firstEntry->Click();
        EXPECT_EQ(pager.ActivePageIndex(), first);
        EXPECT_FALSE(pager.TabRect(first).IsEmpty()) << "the tab picked is still out of the row";
    });
}

TEST(DemoWindow, TheCustomerListFillsItsPageAndFollowsTheWindow)
{
    RunDemoWindow("Demo-Fill-Pw", nullptr, [](TDAppl& appl, TZMainForm& window, test::MessageKeeper&) {
        resizeWindow(window, 1500, 900);
        itemNamed(window.Menu()->Items(), "Customer list")->Click();
        TDForm* form = appl.Services.FindFormByResName("CUSTOMER_B.FM");
        TDList* list = form ? FirstDataList(*form) : nullptr;
        ASSERT_TRUE(list && list->Panel() && list->Grid());
        TDPanel& panel = *list->Panel();
        // Its margins at the left and top again at the right and bottom of its page.
        const auto expectFills = [&](const char* when) {
            SCOPED_TRACE(when);
            EXPECT_EQ(form->ClientWidth() - (panel.Left() + panel.Width()), panel.Left());
            EXPECT_EQ(form->ClientHeight() - (panel.Top() + panel.Height()), panel.Top());
            const TListGrid& grid = *list->Grid();
            EXPECT_EQ(grid.Top() + grid.Height(), panel.ClientHeight());
        };
        expectFills("opened");
        const int rowsBefore = list->FilledRows();
        EXPECT_TRUE(window.RenderImage().save(test::outputFolder() + "/demo_window_list_fills.png"));

        resizeWindow(window, 1900, 1100);
        expectFills("the window made larger");
        EXPECT_GT(list->FilledRows(), rowsBefore) << "a larger page shows no more customers";
        EXPECT_TRUE(window.RenderImage().save(test::outputFolder() + "/demo_window_list_larger.png"));
        resizeWindow(window, 1400, 850);
        expectFills("the window made smaller");
        EXPECT_LT(list->FilledRows(), rowsBefore);
    });
}

// A list drawn wider than the page it opens in (the cheques, beside the "How to do list")
// shows a scroll bar along the page's bottom; clicking its right part brings the last
// columns into view, as far as the list's right edge.
TEST(DemoWindow, AListWiderThanItsPageScrollsSidewaysByTheBarUnderIt)
{
    RunDemoWindow("Demo-Scroll-Pw", nullptr, [](TDAppl& appl, TZMainForm& window, test::MessageKeeper&) {
        resizeWindow(window, 1280, 800);
        itemNamed(window.Menu()->Items(), "Cheques")->Click();
        QCoreApplication::processEvents();
        TDForm* form = appl.Services.FindFormByResName("OV_SECUR_B.FM");
        TDList* list = form ? FirstDataList(*form) : nullptr;
        ASSERT_TRUE(list && list->Panel() && widgetOf(form));
        TDPanel& panel = *list->Panel();
        ASSERT_GT(panel.Left() + panel.Width(), form->ClientWidth()) << "the page is wide enough for the list";

        QScrollBar* bar = nullptr;
        for (QScrollBar* b : widgetOf(form)->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
            if (b->orientation() == Qt::Horizontal && b->isVisible())
                bar = b;
        ASSERT_NE(bar, nullptr) << "no scroll bar under a list wider than its page";
        EXPECT_EQ(bar->geometry().bottom(), widgetOf(form)->height() - 1) << "the bar is not along the bottom";
        EXPECT_TRUE(window.RenderImage().save(test::outputFolder() + "/demo_window_list_scroll_bar.png"));

        const int leftBefore = panel.Left();
        for (int i = 0; i < 20 && bar->value() < bar->maximum(); ++i)
            clickAt(bar, QPoint(bar->width() - 24, bar->height() / 2));
        EXPECT_EQ(bar->value(), bar->maximum());
        EXPECT_EQ(form->HorzScrollBar()->Position(), bar->value());
        EXPECT_EQ(panel.Left(), leftBefore - bar->value()) << "the list did not move with the bar";
        // Scrolled to the end: the list's right edge is in the page, clear of the other bar.
        const int vertical = form->VertScrollBar()->IsScrollBarVisible() ? TControlScrollBar::kThickness : 0;
        EXPECT_LE(panel.Left() + panel.Width(), form->ClientWidth() - vertical);
        EXPECT_TRUE(window.RenderImage().save(test::outputFolder() + "/demo_window_list_scrolled.png"));
    });
}

TEST(DemoWindow, F10OpensTheFirstMenuAndEveryTitleHasItsOwnLetter)
{
    RunDemoWindow("Demo-Menu-Keys-Pw", nullptr, [](TDAppl&, TZMainForm& window, test::MessageKeeper&) {
        QWidget* main = widgetOf(&window);
        main->show();
        main->activateWindow();
        QCoreApplication::processEvents();
        auto* bar = main->findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr);
        ASSERT_GE(bar->actions().size(), 2);

        // F10: the first title is highlighted, the menu bar has the keyboard.
        QTest::keyClick(main, Qt::Key_F10);
        EXPECT_EQ(bar->activeAction(), bar->actions().first());
        QTest::keyClick(bar, Qt::Key_Escape);
        QCoreApplication::processEvents();

        // Each title has a letter of its own for Alt (pressed on the real display, where
        // the window system gives the keys: test_app_real_display_close).
        QSet<QChar> letters;
        for (QAction* title : bar->actions()) {
            const QString text = title->text();
            const qsizetype amp = text.indexOf(u'&');
            ASSERT_TRUE(amp >= 0 && amp + 1 < text.size()) << text.toStdString() << " has no access letter";
            const QChar letter = text[amp + 1].toUpper();
            EXPECT_LT(letter.unicode(), 128) << "an access letter the keyboard has no key for";
            EXPECT_FALSE(letters.contains(letter)) << "two titles share Alt+" << letter.toLatin1();
            letters << letter;
        }
    });
}

// The customer list (Ctrl+K) opens with the keyboard on its rows: Down moves to the next
// customer without a click first.
TEST(DemoWindow, TheCustomerListOpensWithTheKeyboardOnItsRows)
{
    RunDemoWindow("Demo-List-Key-Pw", nullptr, [](TDAppl& appl, TZMainForm& window, test::MessageKeeper&) {
        QWidget* main = widgetOf(&window);
        main->show();
        main->activateWindow();
        QApplication::setActiveWindow(main);
        QCoreApplication::processEvents();
        // The item Ctrl+K runs (the shortcut itself needs the window system's keys).
        TMenuItem* item = itemNamed(window.Menu()->Items(), "Customer list");
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(dynamic_cast<TMenuItem1*>(item) ? dynamic_cast<TMenuItem1*>(item)->ShortcutText : QString(),
                  "Ctrl+K");
        item->Click();
        QCoreApplication::processEvents();
        TDForm* form = appl.Services.FindFormByResName("CUSTOMER_B.FM");
        TDList* list = form ? FirstDataList(*form) : nullptr;
        ASSERT_TRUE(list && list->Grid()) << "no customer list opened";
        QWidget* grid = widgetOf(list->Grid());
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), grid)
            << "the keyboard is on " << QApplication::focusWidget()->metaObject()->className();
        const QString first = list->Rows()->fieldByName("CODE").asString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCoreApplication::processEvents();
        EXPECT_EQ(first, "C001");
        EXPECT_EQ(list->Rows()->fieldByName("CODE").asString(), "C002");
    });
}

// The "Tool Bar" item of the Windows menu, clicked, hides the tool bar (the pages take its
// room) and is then unchecked; a script's ToggleToolbars brings both back.
TEST(DemoWindow, TheToolBarItemHidesTheToolBarAndAScriptBringsItBack)
{
    RunDemoWindow("Demo-Toolbar-Pw", nullptr, [](TDAppl& appl, TZMainForm& window, test::MessageKeeper& user) {
        resizeWindow(window, 1200, 800);
        QWidget* main = widgetOf(&window);
        main->show();
        main->activateWindow();
        QCoreApplication::processEvents();
        // The item as the menu bar shows it now (the bar is built again when items change).
        const auto toolBarItem = [main](QAction** title) -> QAction* {
            auto* bar = main->findChild<QMenuBar*>();
            for (QAction* t : bar ? bar->actions() : QList<QAction*>{})
                if (QString(t->text()).remove(u'&') == u"Windows" && t->menu())
                    for (QAction* item : t->menu()->actions())
                        if (item->text() == u"Tool Bar") {
                            if (title)
                                *title = t;
                            return item;
                        }
            return nullptr;
        };
        QAction* title = nullptr;
        QAction* item = toolBarItem(&title);
        ASSERT_NE(item, nullptr) << "the Windows menu has no Tool Bar item";
        EXPECT_TRUE(item->isCheckable() && item->isChecked());
        QWidget* toolBar = widgetOf(window.Toolbar);
        QWidget* pages = widgetOf(window.MPanel);
        ASSERT_TRUE(toolBar && pages);
        EXPECT_TRUE(toolBar->isVisible());
        const int pagesTop = pages->y();

        // Windows dropped from the menu bar, the item clicked.
        auto* bar = main->findChild<QMenuBar*>();
        bar->setActiveAction(title);
        QCoreApplication::processEvents();
        QMenu* windows = title->menu();
        ASSERT_TRUE(windows->isVisible()) << "the Windows menu did not drop";
        QTest::mouseClick(windows, Qt::LeftButton, {}, windows->actionGeometry(item).center());
        QCoreApplication::processEvents();
        EXPECT_FALSE(toolBar->isVisible()) << user.shown.join('\n').toStdString();
        EXPECT_LT(pages->y(), pagesTop) << "the pages did not take the tool bar's room";
        item = toolBarItem(nullptr);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->isChecked());
        EXPECT_TRUE(window.RenderImage().save(test::outputFolder() + "/demo_window_no_tool_bar.png"));

        appl.Services.RunScript("call ToggleToolbars()", *appl.MainContext, nullptr);
        QCoreApplication::processEvents();
        EXPECT_TRUE(toolBar->isVisible());
        EXPECT_EQ(pages->y(), pagesTop);
        item = toolBarItem(nullptr);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isChecked());
    });
}

TEST(DemoWindow, PrintAsHtmlWithoutAProgramNamesTheFileAndOpensItsFolder)
{
    QList<QUrl> opened;
    const auto prepare = [&](TDAppl& appl) {
        // The boxes read their texts from the session's table, as in the program.
        appl.State<SharedDialogPorts>().MainMessages = [&appl]() -> TUMessagesPtr {
            const TZThread* main = appl.MainContext;
            return main && main->Translations ? main->Translations->Get() : nullptr;
        };
        // A desktop with a program for folders only.
        appl.Services.OpenWithShell = [&](const QString& target) {
            OpenOnDesktop(target, [&](const QUrl& url) {
                opened << url;
                return QFileInfo(url.toLocalFile()).isDir();
            });
        };
    };
    RunDemoWindow("Demo-Print-Pw", prepare, [&](TDAppl& appl, TZMainForm& window, test::MessageKeeper&) {
        itemNamed(window.Menu()->Items(), "Customer card")->Click();
        ASSERT_NE(appl.Services.FindFormByResName("CUSTOMER_S.FM"), nullptr);
        // The box that says where the page went.
        QString said;
        auto* poll = new QTimer;
        auto tries = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, [&said, poll, tries] {
            TYesNoForm* box = nullptr;
            for (int i = 0; i < Screen()->FormCount() && !box; ++i)
                if (auto* shown = dynamic_cast<TYesNoForm*>(Screen()->Forms(i)); shown && shown->Visible())
                    box = shown;
            // Its default button clicked: open the folder.
            TButton* answer = nullptr;
            for (TButton* button : {box ? box->Button1 : nullptr, box ? box->Button2 : nullptr})
                if (button && button->Visible() && button->Default())
                    answer = button;
            QWidget* focused = widgetOf(answer);
            if (!focused) {
                if (++*tries > 500) {
                    poll->stop();
                    poll->deleteLater();
                }
                return;
            }
            poll->stop();
            poll->deleteLater();
            said = box->lab->Caption();
            EXPECT_TRUE(box->RenderImage().save(test::outputFolder() + "/demo_window_print_no_program.png"));
            clickAt(focused, QPoint(focused->width() / 2, focused->height() / 2));
        });
        poll->start(20);
        itemNamed(window.Menu()->Items(), "Print as HTML")->Click();
        QCoreApplication::processEvents();
        ASSERT_EQ(opened.size(), 2) << "the page and then its folder: " << opened.size();
        const QString page = opened[0].toLocalFile();
        EXPECT_TRUE(page.endsWith(".htm", Qt::CaseInsensitive) || page.endsWith(".html", Qt::CaseInsensitive))
            << page.toStdString();
        EXPECT_TRUE(QFileInfo::exists(page));
        EXPECT_TRUE(said.contains(QDir::toNativeSeparators(page))) << said.toStdString();
        EXPECT_EQ(opened[1].toLocalFile(), QFileInfo(page).absolutePath());
    });
}

}  // namespace
}  // namespace zentra
