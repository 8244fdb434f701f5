// The main window of a whole client start of a fixture application (no login): the menu,
// the navigation bar, the tool bars, docked forms, the counters; rendered to a picture.

#include "platform/ui/com_controls.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"
#include "shell/main_form.h"
#include "shell/main_form_menu_item.h"
#include "shell/main_pagers.h"
#include "shell/nav_bar.h"
#include "tests/application/appl_fakes.h"
#include "tests/support/test_support.h"

#include <QImage>
#include <QPainter>

namespace zentra::test {
namespace {

// Adds to the start fixture what a main window needs to look real: picture files on disk and a
// menu from which the navigation bar is built.
class MainWindowSessionTest : public ApplStartFixture {
protected:
    // A small picture file in any format Qt writes.
    static void picture(const QString& path, const char* format, QColor color)
    {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(color);
        // The temporary painter is destroyed at the end of this statement, so the white square is
        // finished before the image is saved.
        QPainter(&image).fillRect(16, 16, 32, 32, Qt::white);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(image.save(path, format));
    }

    TMenuItem* add(TZMainForm* w, TMenuItem* parent, const QString& caption, const QString& name = {},
                   const QString& command = {})
    {
        // Items without a command get the click handler too, with an empty Command; an empty name
        // is left unset.
        auto* item = new TCommandMenuItem(w);
        if (!name.isEmpty())
            item->SetName(name);
        item->SetCaption(caption);
        item->Command = command;
        item->OnClick = CommandItemClick(*appl);
        parent->Add(item);
        return item;
    }

    // The system menu as the menu runtime would build it, and the navigation bar from it.
    void buildMenu(TDAppl& owner)
    {
        // The main form must already exist when the menu is built; without it the helper stops
        // here with a failure.
        auto* w = dynamic_cast<TZMainForm*>(owner.MainForm.get());
        ASSERT_NE(w, nullptr);
        auto* menu = new TMainMenu(w);
        w->SetMenu(menu);
        // The three top-level items, My Workspace, Views and System, become the three panels
        // counted at the end of the test; System counts although it has no children.
        TMenuItem* workspace = add(w, menu->Items(), "My Workspace");
        add(w, workspace, "Activities", "ACTIVITIES");
        add(w, workspace, "Info", "INFOS");
        add(w, workspace, "Warnings", "WARNS");
        add(w, workspace, "Support", "SUPPORT");
        add(w, workspace, "Documents", {}, "call OpenDocuments()");
        TMenuItem* views = add(w, menu->Items(), "Views");
        add(w, views, "Catalogs", "CATALOGS");
        add(w, menu->Items(), "System");
        // Makes a caption from a code by dropping its first three characters, turning underscores
        // into spaces and lowering the case: a three-character prefix followed by MN_MYSEC_NEWTASK
        // gives "mn mysec newtask", the caption expected in popup_new.
        w->LookupMenuAction = [](const QString& code) {
            return MenuAction{code.mid(3).replace('_', ' ').toLower(), "call " + code + "()"};
        };
        // Comes last because the panels are made from the menu filled in above.
        w->BuildNavBar();
    }
};

// Start runs the whole client start, and the function put in place of the message loop works on
// the window while the session is up. The checks after Start still use `window`, so the main form
// has to outlive the call.
TEST_F(MainWindowSessionTest, ScreenshotOfTheMainWindowOfAFixtureSession)
{
    fakeServices();
    // Both files must be in place before Start, which loads the icon and the wallpaper from them.
    // The .ico file holds PNG data.
    picture(resources + "/zentra.ico", "PNG", Qt::darkBlue);
    picture(resources + "/ZENTRA.BMP", "BMP", Qt::darkCyan);
    RegisterMainForm(*appl);  // the real window and its tool bars
    appl->Services.BuildMainMenu = [this](TDAppl& owner) { buildMenu(owner); };
    // Picks the rows by a table or column name found in the SQL text; other queries get an empty
    // result. Of the three actions only "Approve Orders" is expected under the Activities node.
    appl->Services.SelectRows = [](TZThread&, const QStringList& sql) -> QList<ResultRow> {
        const QString text = sql.join('\n');
        if (text.contains("OV_POS_ACTMAP"))
            return {{{"ADESCR", "Approve Orders"}, {"ACOMMAND", "call Approve()"}, {"JOB_FLAG", "1"}},
                    {{"ADESCR", "New Customer"}, {"ACOMMAND", "call NewCustomer()"}, {"NEWACT_FLAG", "1"}},
                    {{"ADESCR", "Price Lists"}, {"ACOMMAND", "call Prices()"}, {"INFO_FLAG", "1"}}};
        if (text.contains("BUSINESS_TOOLBAR"))
            return {{{"BUSINESS_TOOLBAR", "1"}, {"GOODS_TOOLBAR", "1"}}};
        return {};
    };
    QImage shot;
    TZMainForm* window = nullptr;
    // Without a main form it returns 1 before touching the window, and the assertion after Start
    // then ends the test.
    appl->Services.RunMessageLoop = [&] {
        window = dynamic_cast<TZMainForm*>(appl->MainForm.get());
        if (!window)
            return 1;
        // Unread items arrive; a form is docked in each pager.
        window->ActivitiesCount = 3;
        window->WarningsCount = 1;
        // Setting a counter alone does not change a caption; the notice makes the window read the
        // counter and rewrite its node.
        window->HandleUserMessage(NoticeActivities, 0);
        window->HandleUserMessage(NoticeWarnings, 0);
        // Two forms go to the main pager and one to the right pager, so the main pager ends with
        // two pages and the last one docked, "Orders", in front.
        for (auto [pager, caption] :
             {std::pair{window->Pager, "Customers"}, {window->Pager, "Orders"}, {window->RightPager, "Activity"}}) {
            auto* form = new TForm(window);
            form->SetCaption(caption);
            auto* label = new TLabel(form);
            label->SetParent(form);
            label->SetBounds(20, 20, 200, 20);
            label->SetCaption(QStringLiteral("%1 form").arg(caption));
            // Chooses the pager that the next DockForm uses, so it has to be set anew before each
            // form is docked.
            window->Pagers()->SetDockPager(pager);
            window->Pagers()->DockForm(form, [window, form](TObject*) { window->Pagers()->TabbedFormShow(form); });
            form->Show();
        }
        // Taken inside the loop, once the last form is shown and before Start goes on to end the
        // session.
        shot = window->RenderImage();
        return 0;
    };
    SetGuiMode(true);
    EXPECT_EQ(appl->Start({"DEMO"}), 0);
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(test::outputFolder() + "/main_window_session.png"));

    // What the start made of the window.
    EXPECT_EQ(window->Caption(), "DEMO / ");  // the application, then its user
    EXPECT_FALSE(window->Icon()->Empty());
    ASSERT_NE(window->Wallpaper(), nullptr);
    EXPECT_FALSE(window->Wallpaper()->Visible());
    EXPECT_EQ(window->NavBar->PanelCount(), 3);
    EXPECT_EQ(window->ActivitiesNode->Text(), "Activities (3)");
    EXPECT_TRUE(window->ActivitiesNode->Bold());
    EXPECT_EQ(window->ActivitiesNode->Count(), 1);  // "Approve Orders"
    EXPECT_TRUE(window->WarningsNode->Bold());
    EXPECT_EQ(window->btn_new->Caption(), "Start Process");
    EXPECT_EQ(window->popup_new->Items()->Items(1)->Caption(), "mn mysec newtask");
    EXPECT_TRUE(window->Toolbar_business->Visible());
    EXPECT_EQ(window->Pager->PageCount(), 2);
    EXPECT_EQ(window->Pager->ActivePage()->Caption(), "Orders");
    EXPECT_EQ(window->RightPager->Width(), 500);

    // The picture shows the window: the navigation bar's caption row at its place.
    EXPECT_EQ(shot.size(), QSize(window->Width(), window->Height()));
    // The picture covers the whole window, so a point inside the bar has to be moved to window
    // coordinates before its pixel is read.
    const TPoint bar = window->NavBar->ClientToParent({5, 5}, window);
    EXPECT_EQ(FromQColor(shot.pixelColor(bar.X, bar.Y)), TColor(0xA0704A));
    const TPoint toolbar = window->Toolbar->ClientToParent({window->Toolbar->Width() / 2, 2}, window);
    // ColorToRGB brings the tool bar's colour to a plain colour value that can be compared with a
    // pixel.
    EXPECT_EQ(FromQColor(shot.pixelColor(toolbar.X, toolbar.Y)), ColorToRGB(window->Toolbar->Color()));
}

}  // namespace
}  // namespace zentra::test
