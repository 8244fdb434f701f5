// The demo's main window after its dialog-free login: the main menu (the demo's menu file
// inside the system menu, captions from the action map), one navigation panel per
// top-level item, the "new" drop-down with its captions; a menu item, a navigation node
// and a "new" item each open the customer browse. Screenshots of the window and of an
// opened menu.

#include "app/start_application.h"
#include "application/appl.h"
#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "core/context/gui_mode.h"
#include "core/context/posting.h"
#include "core/context/session_pool.h"
#include "core/context/zthread.h"
#include "core/menus/menu_item.h"
#include "forms/dform.h"
#include "platform/ui/application.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/menus.h"
#include "shell/main_form.h"
#include "shell/nav_bar.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_install.h"
#include "tests/support/demo_session.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace zentra {
namespace {

QStringList captions(const TMenuItem* level)
{
    QStringList out;
    for (int i = 0; i < level->Count(); ++i)
        out << level->Items(i)->Caption();
    return out;
}

// A menu of the items under `parent`, with their shortcuts, as the menu bar's peer makes it.
void fillMenu(QMenu& menu, const TMenuItem* parent)
{
    for (int i = 0; i < parent->Count(); ++i) {
        const TMenuItem* item = parent->Items(i);
        if (item->IsLine()) {
            menu.addSeparator();
        } else if (item->Count() > 0) {
            fillMenu(*menu.addMenu(item->Caption()), item);
        } else {
            QAction* action = menu.addAction(item->Caption());
            if (const auto* own = dynamic_cast<const TMenuItem1*>(item))
                action->setShortcut(QKeySequence(own->ShortcutText));
        }
    }
}

// Clicks `click`, expects the customer browse open after it, and closes it again.
void expectBrowseOpens(TDAppl& appl, const char* what, const std::function<void()>& click)
{
    SCOPED_TRACE(what);
    click();
    TDForm* browse = appl.Services.FindFormByResName("CUSTOMER_B.FM");
    ASSERT_NE(browse, nullptr) << "the customer browse did not open";
    EXPECT_TRUE(browse->Visible());
    appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, browse);
    EXPECT_EQ(appl.Services.FindFormByResName("CUSTOMER_B.FM"), nullptr);
}

TEST(DemoMainMenu, TheMainWindowHasItsMenuNavigationBarAndNewItemsAndEachOpensTheBrowse)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Main-Menu-Pw")));

    test::RunInstalledDemoClient(nullptr, nullptr, [&](TDAppl& appl) {
        auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
        if (!window || !window->Menu()) {
            ADD_FAILURE() << "no main window with a menu";
            return 0;
        }
        TMenuItem* top = window->Menu()->Items();
        EXPECT_EQ(captions(top),
                  (QStringList{"My Workspace", "Customers", "Reports", "ERP", "Devices", "Administration", "Experts",
                               "Diagrams", "Mail", "Together", "Views", "System", "Windows", "Developer"}));
        EXPECT_TRUE(captions(top->Items(0)).contains("My Customers"))
            << captions(top->Items(0)).join(", ").toStdString();
        EXPECT_EQ(captions(top->Items(1)),
                  (QStringList{"Customer list", "Chart of the list", "List to Excel", "Product categories", "Greeting",
                               "Customer card", "Form configuration", "Print as HTML", "Customers in memory",
                               "Search documents"}));

        // One panel per top-level item; the file's item has its tree.
        EXPECT_EQ(window->NavBar->PanelCount(), top->Count());
        TNavBarPanel* customersPanel = window->NavBar->Panels(1);
        EXPECT_EQ(customersPanel->Caption(), "Customers");
        TTreeNodes* nodes = customersPanel->Tree()->Items();
        EXPECT_EQ(nodes->Count(), 10);

        // The "new" drop-down: every item has its caption.
        TMenuItem* newItems = window->popup_new->Items();
        EXPECT_EQ(newItems->Items(1)->Caption(), "Start Process");
        for (int i = 1; i < newItems->Count(); ++i)
            EXPECT_FALSE(newItems->Items(i)->Caption().isEmpty()) << i;

        // Pictures: the window with its menu bar and navigation bar, and an opened menu.
        window->NavBar->SetActivePanel(customersPanel);
        const QImage shot = window->RenderImage();
        EXPECT_TRUE(shot.save(test::outputFolder() + "/demo_main_menu_window.png"));
        // The opened "Customers" menu as the menu bar shows it (a process without a screen
        // makes no menu bar: the same menu is drawn from the model's items here).
        QMenu opened;
        fillMenu(opened, top->Items(1));
        opened.ensurePolished();
        opened.adjustSize();
        EXPECT_EQ(opened.actions().size(), 10);
        EXPECT_TRUE(opened.grab().save(test::outputFolder() + "/demo_main_menu_opened.png"));

        expectBrowseOpens(appl, "menu item", [&] { top->Items(1)->Items(0)->Click(); });
        expectBrowseOpens(appl, "navigation node", [&] { TZNavBar::ItemOf(nodes->Item(0))->Click(); });
        expectBrowseOpens(appl, "new item", [&] { newItems->Items(1)->Click(); });
        return 0;
    });
}

// The person at the screen, who also keeps the file questions asked (and answers none).
struct FileAsker : test::MessageKeeper {
    QStringList fileQuestions, inputs;
    std::optional<QString> ChooseFile(const FileQuestion& question) override
    {
        fileQuestions << question.Title;
        return std::nullopt;
    }
    QString InputText(const QString& caption, const QString&, const QString&) override
    {
        inputs << caption;
        return {};
    }
};

// Views holds the demo's lists and each opens its own; every developer's entry opens its
// window or asks for the file it works on. Nothing does nothing.
TEST(DemoMainMenu, EveryViewsAndDeveloperEntryOpensItsWindowOrSaysWhatBringsIt)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Views-Menu-Pw")));
    auto messages = std::make_shared<FileAsker>();
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
        TMenuItem* top = window && window->Menu() ? window->Menu()->Items() : nullptr;
        TMenuItem* views = top ? top->Find("Views") : nullptr;
        TMenuItem* developer = top ? top->Find("Developer") : nullptr;
        if (!views || !developer) {
            ADD_FAILURE() << "no Views or Developer menu";
            return 0;
        }
        const struct {
            const char* caption;
            const char* form;
        } lists[] = {{"Customer list", "CUSTOMER_B.FM"},
                     {"Customer notes", "CUSTOMER_X.FM"},
                     {"Product categories", "CATEGORY_T.FM"},
                     {"Customers in memory", "CUSTOMER_L.FM"},
                     {"Ledger", "OV_LEDGER_B.FM"},
                     {"Partner balance", "OV_PARTBAL_B.FM"}};
        EXPECT_EQ(views->Count(), int(std::size(lists))) << captions(views).join(", ").toStdString();
        for (const auto& list : lists) {
            SCOPED_TRACE(list.caption);
            TMenuItem* item = views->Find(list.caption);
            if (!item) {
                ADD_FAILURE() << "not in Views";
                continue;
            }
            item->Click();
            TDForm* form = appl.Services.FindFormByResName(list.form);
            if (!form) {
                ADD_FAILURE() << "the list did not open";
                continue;
            }
            EXPECT_TRUE(form->Visible());
            appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, form);
        }

        // Each tool opens its window, asks for its file or says what it works on; none fails
        // as a script.
        for (int i = 0; i < developer->Count(); ++i) {
            TMenuItem* item = developer->Items(i);
            if (item->IsLine() || item->Caption().startsWith("Record") || item->Caption().contains("Recording")
                || item->Caption() == "Stop Playback")
                continue;  // the recorder's entries are the playback tests' part
            SCOPED_TRACE(item->Caption().toStdString());
            const int before = int(messages->shown.size()), forms = Screen()->FormCount(),
                      questions = int(messages->fileQuestions.size());
            // The developers' tools are windows of their own, not forms.
            const auto toolWindows = [] {
                int n = 0;
                for (const QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && w->isWindow())
                        ++n;
                return n;
            };
            const int tools = toolWindows();
            // The wizards are dialogs of their own: one shown is seen and closed from its own loop.
            auto dialogShown = std::make_shared<bool>(false);
            QTimer::singleShot(0, [dialogShown] {
                if (QWidget* dialog = QApplication::activeModalWidget()) {
                    *dialogShown = dialog->isVisible();
                    dialog->close();
                }
            });
            item->Click();
            QCoreApplication::processEvents();
            const QString said = messages->shown.mid(before).join(" | ");
            EXPECT_TRUE(Screen()->FormCount() > forms || toolWindows() > tools || *dialogShown
                        || int(messages->fileQuestions.size()) > questions || said.contains("configuration is shown")
                        || said.contains("designs the form in front"))
                << "nothing visible happened: " << said.toStdString();
            EXPECT_FALSE(said.contains("rror")) << said.toStdString();
        }
        return 0;
    });
}

// The leaves under `parent` a user can choose, with the path of captions that leads there.
void commandLeaves(TMenuItem* parent, const QString& path, std::vector<std::pair<QString, TMenuItem*>>& out)
{
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (item->IsLine())
            continue;
        // A code the action map lacks gives an entry without a caption, which no one can choose.
        if (item->Caption().isEmpty()) {
            ADD_FAILURE() << "an entry without a caption under " << path.toStdString();
            continue;
        }
        const QString here = path + QStringLiteral(" > ") + item->Caption();
        if (item->Count() > 0)
            commandLeaves(item, here, out);
        else
            out.emplace_back(here, item);
    }
}

// Every entry of My Workspace and System opens the window, list or form it names; the few
// whose part cannot run in the demo say why, and none announces a part of the program that
// exists ("is not part of the demo"). What each opened is closed again.
TEST(DemoMainMenu, EveryWorkspaceAndSystemEntryOpensWhatItNames)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Workspace-Menu-Pw")));
    auto messages = std::make_shared<FileAsker>();
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
        TMenuItem* top = window && window->Menu() ? window->Menu()->Items() : nullptr;
        TMenuItem* workspace = top ? top->Find("My Workspace") : nullptr;
        TMenuItem* system = top ? top->Find("System") : nullptr;
        if (!workspace || !system) {
            ADD_FAILURE() << "no My Workspace or System menu";
            return 0;
        }
        std::vector<std::pair<QString, TMenuItem*>> leaves;
        commandLeaves(workspace, QStringLiteral("My Workspace"), leaves);
        commandLeaves(system, QStringLiteral("System"), leaves);
        // The entries that open nothing on purpose: leaving the program, and ending every
        // session (it asks first and is declined here).
        const QStringList quiet{QStringLiteral("My Workspace > Exit"), QStringLiteral("System > End All Sessions")};
        QStringList toldWhy;
        for (const auto& [path, item] : leaves) {
            SCOPED_TRACE(path.toStdString());
            const auto* own = dynamic_cast<const TMenuItem1*>(item);
            EXPECT_FALSE(own && own->Command.trimmed().isEmpty()) << "the entry has no command";
            if (quiet.contains(path))
                continue;
            const int before = int(messages->shown.size()), asked = int(messages->inputs.size());
            std::vector<TCustomForm*> formsBefore;
            for (int i = 0; i < Screen()->FormCount(); ++i)
                formsBefore.push_back(Screen()->Forms(i));
            const QWidgetList windowsBefore = QApplication::topLevelWidgets();
            auto dialogShown = std::make_shared<bool>(false);
            QTimer::singleShot(0, [dialogShown] {
                if (QWidget* dialog = QApplication::activeModalWidget()) {
                    *dialogShown = dialog->isVisible();
                    dialog->close();
                }
            });
            item->Click();
            QCoreApplication::processEvents();
            const QString said = messages->shown.mid(before).join(" | ");
            EXPECT_FALSE(said.contains("is not part of the demo")) << said.toStdString();
            EXPECT_FALSE(said.contains("rror")) << said.toStdString();
            EXPECT_FALSE(said.contains("LIST_FIELD_NOT_FOUND")) << said.toStdString();
            bool shown = *dialogShown || int(messages->inputs.size()) > asked;
            std::vector<TCustomForm*> newForms;
            for (int i = 0; i < Screen()->FormCount(); ++i)
                if (std::find(formsBefore.begin(), formsBefore.end(), Screen()->Forms(i)) == formsBefore.end())
                    newForms.push_back(Screen()->Forms(i));
            shown = shown || !newForms.empty();
            // The books' setup and their accounts and bills of materials are lists of the
            // demo's rows: the first shows.
            const bool books = path.startsWith(u"System > ERP Setup > ") || path.endsWith(u"> Chart of Accounts")
                               || path.endsWith(u"> Bills of Materials");
            for (TCustomForm* form : newForms) {
                auto* own = dynamic_cast<TDForm*>(form);
                TDList* list = own && books ? FirstDataList(*own) : nullptr;
                if (books) {
                    EXPECT_TRUE(list && list->Grid() && !list->Grid()->Cells(1, list->TopDataRow()).trimmed().isEmpty())
                        << "the list shows no row";
                }
            }
            // The application's forms close through the form services; the program's own
            // windows (a mail folder) close themselves.
            for (TCustomForm* form : newForms) {
                if (auto* own = dynamic_cast<TDForm*>(form))
                    appl.Services.CloseForm(own);
                else if (auto* window = dynamic_cast<TForm*>(form))
                    window->Close();
            }
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->isWindow() && !windowsBefore.contains(w)) {
                    shown = true;
                    w->close();
                }
            QCoreApplication::processEvents();
            if (!shown) {
                EXPECT_FALSE(said.isEmpty()) << "nothing visible happened";
                toldWhy << path;
            }
        }
        // Only these cannot run in the demo (no such tables, event types or procedures, a
        // licence, the help of one activity), and each said why.
        EXPECT_EQ(toldWhy.join(u'\n').toStdString(),
                  QStringList({"My Workspace > My Equipment",
                               "My Workspace > My Assets",
                               "My Workspace > My Contracts",
                               "System > ERP Setup > Payment Coverage Stages",
                               "System > ERP Setup > Payment Coverage Methods",
                               "System > ERP Setup > Payment Coverage Scenarios",
                               "System > ERP Entities > Equipment Setup",
                               "System > ERP Entities > Sales Orders",
                               "System > ERP Entities > Purchase Orders",
                               "System > ERP Entities > Purchases",
                               "System > Activity Help",
                               "System > Activity Help Check",
                               "System > Apply for Zentra",
                               "System > Goods > All Assets",
                               "System > Goods > All Equipment",
                               "System > Goods > All Contracts",
                               "System > Processes > Sales Orders",
                               "System > Processes > Purchase Orders",
                               "System > Processes > Complaints",
                               "System > Processes > Preventive and Corrective Actions",
                               "System > Costing > Cost Entities"})
                      .join(u'\n')
                      .toStdString());
        return 0;
    });
}

// With no form in front, the entries that work on the list or the record in front tell the
// user to open one first, and the "new" entries of orders and offers say what the demo's
// books have instead; none opens anything or fails.
TEST(DemoMainMenu, EntriesForTheFormInFrontAskForOneWhenNoneIsOpen)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Front-Menu-Pw")));
    auto messages = std::make_shared<FileAsker>();
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
        TMenuItem* top = window && window->Menu() ? window->Menu()->Items() : nullptr;
        if (!top) {
            ADD_FAILURE() << "no main menu";
            return 0;
        }
        const struct {
            const char* menu;
            const char* entry;
            const char* said;
        } cases[] = {
            {"Customers", "Chart of the list", "A_USERS_MESSAGE:Open a list first: this works on the list in front"},
            {"Customers", "List to Excel", "A_USERS_MESSAGE:Open a list first: this works on the list in front"},
            {"Customers", "Print as HTML", "A_USERS_MESSAGE:Open a form first: the form in front is printed"},
            {"Together", "History of the record",
             "A_USERS_MESSAGE:Open a record's form first: this lists what happened to the record of the form on top"},
            {"Together", "Updates of the record",
             "A_USERS_MESSAGE:Open a record's form first: this lists what happened to the record of the form on top"},
        };
        // The user closes the page the demo opens with ("My tasks"): nothing is in front.
        std::vector<TDForm*> open;
        for (int i = 0; i < Screen()->FormCount(); ++i)
            if (auto* own = dynamic_cast<TDForm*>(Screen()->Forms(i)))
                open.push_back(own);
        for (TDForm* form : open)
            appl.Services.CloseForm(form);
        QCoreApplication::processEvents();
        const int forms = Screen()->FormCount();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.entry);
            TMenuItem* menu = top->Find(c.menu);
            TMenuItem* item = menu ? menu->Find(c.entry) : nullptr;
            if (!item) {
                ADD_FAILURE() << "no such entry";
                continue;
            }
            const int before = int(messages->shown.size());
            item->Click();
            QCoreApplication::processEvents();
            EXPECT_EQ(messages->shown.mid(before), QStringList{c.said});
            EXPECT_EQ(Screen()->FormCount(), forms);
        }
        for (const char* entry : {"New Purchase Order", "New Sales Offer", "New Sales Order"}) {
            SCOPED_TRACE(entry);
            const int before = int(messages->shown.size());
            EXPECT_TRUE(test::ClickMainWindowItem(appl, QString::fromLatin1(entry)));
            const QString said = messages->shown.mid(before).join(" | ");
            EXPECT_TRUE(said.contains("the demo's books have no event type for")) << said.toStdString();
        }
        return 0;
    });
}

}  // namespace
}  // namespace zentra
