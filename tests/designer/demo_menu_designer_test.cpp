// The menu designer and the translation mode in the running demo, driven as a developer
// would. Developer > "Menu Designer" opens the demo's menu file: an item is added before
// the first item of "Customers" with the mouse and keys, "Apply Menu" puts it into the main
// menu, where it runs at once; "Close/Save" writes the file and keeps the previous one in
// BACKUP. "Set Language Expression" of a form's pop-up menu turns a press on a field's
// editor into the editor of its prompt's translation, stored and shown at once. The image
// library's editor leaves the main menu only "Exit Designing", which saves what was typed
// into its grid and brings the main menu back.

#include "application/appl.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "designer/image_library.h"
#include "designer/image_library_window.h"
#include "designer/menu_designer.h"
#include "devtools/dictionary_tools.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"
#include "shell/main_form.h"
#include "storage/resources/menu_file.h"
#include "storage/resources/res_stream.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_session.h"
#include "tests/support/screen_text.h"
#include "tests/support/test_support.h"
#include "tests/support/user_screen.h"

#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// Messages kept; the file dialogs answered in turn from `files` (none left: cancelled).
struct FileAnswers : test::MessageKeeper {
    // Answers are taken from the front, one for each question, so a test must queue a file before
    // the click that opens the dialog. An answer no dialog took stays for the next one.
    QStringList files;
    // Every question is recorded before it is answered, cancelled ones included. Its size
    // therefore tells how many dialogs were asked for, and asked.value(1) is the second of them.
    QList<FileQuestion> asked;
    std::optional<QString> ChooseFile(const FileQuestion& question) override
    {
        asked << question;
        if (files.isEmpty())
            return std::nullopt;
        return files.takeFirst();
    }
};

// Searches all subfolders and returns the first match, or an empty string when there is none.
// Paths in a BACKUP folder are passed over, because the copies kept there carry the same file name
// as the live file.
QString findFile(const QString& folder, const QString& name)
{
    QDirIterator it(folder, {name}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.contains("/BACKUP/"))
            return path;
    }
    return {};
}

// Walks from the main form to its menu, the top item and the entry, and gives null as soon as one
// of them is missing. It looks the item up afresh on each call, so tests call it again after the
// menu was rebuilt instead of keeping an old pointer.
TMenuItem* mainMenuItem(TDAppl& appl, const QString& top, const QString& caption)
{
    auto* main = dynamic_cast<TZMainForm*>(appl.MainForm.get());
    TMenuItem* group = main && main->Menu() ? main->Menu()->Items()->Find(top) : nullptr;
    return group ? group->Find(caption) : nullptr;
}

// Selects and deletes the old text first, so the new text replaces it instead of being added to
// it. The field is worked by click and keys, as a user would do it.
void typeInto(QLineEdit* edit, const QString& text)
{
    test::screen::ClickAndSelectAll(edit);
    test::screen::Key(edit, Qt::Key_Delete);
    test::screen::Type(edit, text);
}

// The node is scrolled into view first, because its rectangle is in the viewport's coordinates and
// may lie outside the visible part. The click goes to the viewport, the widget in which the tree
// receives its mouse events.
void clickNode(QTreeWidget* tree, QTreeWidgetItem* node)
{
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}

// Follows one menu file through three states: as installed, after "Apply Menu", and after
// "Close/Save". The bytes of the first two are kept in order to tell which of them ends up in
// BACKUP.
TEST(DemoMenuDesigner, AnItemAddedAndAppliedRunsFromTheMainMenuAndIsSaved)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Menu-Pw")));
    auto answers = std::make_shared<FileAnswers>();
    ui::SetInteractive(true);
    // A guard without an object: the deleter of a shared_ptr runs even for null, so interactive
    // mode ends with the test, also when an assertion leaves early.
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    // The work stands in a lambda returning nothing, because the ASSERT macros return without a
    // value. The client's own callback must return an int and only wraps this one. A failed
    // assertion thus ends the scenario, and the client still gets its 0.
    const auto scenario = [&](TDAppl& appl) {
        const QString resources = ResolvePath(appl.MainContext->Application->ResourceFolder);
        const QString menuFile = findFile(resources, "DEMO.MN");
        if (menuFile.isEmpty()) {
            ADD_FAILURE() << "the demo has no DEMO.MN under " << resources.toStdString();
            return;
        }
        QFile original(menuFile);
        EXPECT_TRUE(original.open(QIODevice::ReadOnly));
        // Kept to show further down that "Apply Menu" alone already rewrites the file.
        const QByteArray before = original.readAll();
        original.close();

        // Developer > Menu Designer: the file dialog chooses the demo's menu.
        answers->files << menuFile;
        TMenuItem* open = mainMenuItem(appl, "Developer", "Menu Designer");
        if (!open) {
            ADD_FAILURE() << "no Menu Designer in the Developer menu";
            return;
        }
        // The file question is answered while this click is being handled, which is why the answer
        // had to be queued before it.
        open->Click();
        design::MenuDesigner* window = nullptr;
        // The designer is a window of its own, so it is sought among the application's top-level
        // widgets. Only a visible one counts, as a closed window may still wait for its deletion.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = dynamic_cast<design::MenuDesigner*>(w); m && m->isVisible())
                window = m;
        if (!window) {
            ADD_FAILURE() << "the menu designer did not open: " << answers->shown.join('\n').toStdString();
            return;
        }
        // value(0) gives an empty question when none was asked, so the comparison fails cleanly
        // instead of reading past the end of the list.
        EXPECT_EQ(answers->asked.value(0).Title, "Open/Create Menu Resource");
        EXPECT_EQ(window->windowTitle(), "Design Menu : " + menuFile);
        QTreeWidget* tree = window->Tree();
        ASSERT_GT(tree->topLevelItemCount(), 0);
        QTreeWidgetItem* customers = tree->topLevelItem(0);
        EXPECT_EQ(customers->text(0), "Customers");
        ASSERT_GT(customers->childCount(), 0);
        EXPECT_EQ(customers->child(0)->text(0), "Customer list");

        // The first item chosen, a copy of it made before it and given its own text and command.
        clickNode(tree, customers->child(0));
        EXPECT_EQ(window->Edit("Shortcut")->text(), "Ctrl+K");
        QTest::mouseClick(window->findChild<QPushButton*>("New Menu Item"), Qt::LeftButton);
        // The copy takes the place of the chosen item and becomes the current one, so the edits
        // that follow change the copy at index 0, while the original has moved down to index 1.
        ASSERT_EQ(tree->currentItem(), customers->child(0));
        EXPECT_EQ(customers->child(1)->text(0), "Customer list");
        typeInto(window->Edit("Displayed Text"), "Say Hello");
        typeInto(window->Edit("Command"), "call message(\"Hello from the new item\")");
        typeInto(window->Edit("Shortcut"), "Ctrl+Shift+Alt+F12 and more");  // 27 characters: 20 kept
        EXPECT_EQ(customers->child(0)->text(0), "Say Hello");
        // Taken from the designer's own menu tree and not from the widget, to see that the typed
        // texts reached the data that is applied and saved.
        const MenuTree edited = window->Menu();
        ASSERT_FALSE(edited.Items.empty());
        // The first 20 of the 27 characters: "Ctrl+Shift+Alt+F12" is 18, the space is the 19th and
        // the "a" of "and" the 20th.
        EXPECT_EQ(edited.Items[0].Children.at(0).ShortcutText, "Ctrl+Shift+Alt+F12 a");
        // The original is still there under its old caption, so the edits went to the copy alone.
        EXPECT_EQ(edited.Items[0].Children.at(1).Caption, "Customer list");

        // Apply: the running application's main menu holds the item, and it runs.
        QTest::mouseClick(window->findChild<QPushButton*>("Apply Menu"), Qt::LeftButton);
        // Looked up only after the apply, in the menu the application now shows.
        TMenuItem* hello = mainMenuItem(appl, "Customers", "Say Hello");
        if (!hello) {
            ADD_FAILURE() << "the applied menu has no new item: " << answers->shown.join('\n').toStdString();
            return;
        }
        // Emptied so that the text found below can only come from this click, not from a message
        // shown while the menu was opened or applied.
        answers->shown.clear();
        hello->Click();
        EXPECT_TRUE(answers->shown.join('\n').contains("Hello from the new item"))
            << answers->shown.join('\n').toStdString();
        // The opened menu file is not all the main menu holds: the Developer menu has to survive
        // the apply, or the designer could not be reached again.
        EXPECT_TRUE(mainMenuItem(appl, "Developer", "Menu Designer")) << "the system menu went with the apply";
        EXPECT_TRUE(window->grab().save(test::outputFolder() + "/menu_designer.png"));

        // Close/Save: the save dialog offers the menu's name; the file before lies in BACKUP.
        QFile applied(menuFile);
        EXPECT_TRUE(applied.open(QIODevice::ReadOnly));
        // The file as "Apply Menu" left it. This, and not the installed one, is the previous
        // version at the time of "Close/Save", so it is what BACKUP must hold afterwards.
        const QByteArray afterApply = applied.readAll();
        applied.close();
        EXPECT_NE(afterApply, before);
        answers->files << menuFile;
        QTest::mouseClick(window->findChild<QPushButton*>("Close/Save"), Qt::LeftButton);
        QCoreApplication::processEvents();
        // The second question overall is the one from "Close/Save". Had "Apply Menu" asked for a
        // file, that question would stand here instead.
        EXPECT_EQ(answers->asked.value(1).FileName, "DEMO.MN");
        EXPECT_EQ(answers->asked.value(1).Filter, "Menu Resources (*.MN)");
        QFile backup(QFileInfo(menuFile).dir().filePath("BACKUP/DEMO.MN"));
        ASSERT_TRUE(backup.open(QIODevice::ReadOnly)) << "no BACKUP copy";
        EXPECT_EQ(backup.readAll(), afterApply);
        QFile saved(menuFile);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        // The saved bytes are read back with the menu file reader, so caption and command are
        // checked as they would be loaded, not as the designer window held them.
        const MenuFileContent content = ReadMenuFile(saved.readAll());
        EXPECT_TRUE(content.Problem.isEmpty()) << content.Problem.toStdString();
        ASSERT_FALSE(content.Menu.Items.empty());
        EXPECT_EQ(content.Menu.Items[0].Children.at(0).Caption, "Say Hello");
        EXPECT_EQ(content.Menu.Items[0].Children.at(0).Command, "call message(\"Hello from the new item\")");
        // Objects given to deleteLater are not certain to be deleted by processEvents, so their
        // deletion is forced here, while the application still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    test::RunInstalledDemoClient(answers, nullptr, [&](TDAppl& appl) {
        scenario(appl);
        return 0;
    });
}

// "Save to Menu Resource" asks once where to save; "Close/Save" right after closes the
// designer without asking for the file again. An item changed after the save is asked about.
TEST(DemoMenuDesigner, CloseSaveAfterASaveAsksForTheFileOnlyWhenTheMenuChangedSince)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Menu-Pw")));
    auto answers = std::make_shared<FileAnswers>();
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    const auto scenario = [&](TDAppl& appl) {
        const QString menuFile = findFile(ResolvePath(appl.MainContext->Application->ResourceFolder), "DEMO.MN");
        ASSERT_FALSE(menuFile.isEmpty());
        TMenuItem* open = mainMenuItem(appl, "Developer", "Menu Designer");
        ASSERT_TRUE(open);
        // Returns a QPointer because "Close/Save" may delete the window: the pointer then turns
        // null by itself, and the later checks can still be made. It queues its own answer for the
        // open dialog, so callers queue only those for saving.
        const auto openDesigner = [&]() -> QPointer<design::MenuDesigner> {
            answers->files << menuFile;
            open->Click();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = dynamic_cast<design::MenuDesigner*>(w); m && m->isVisible())
                    return m;
            return nullptr;
        };
        // Also carries out pending deletions, so that a closed designer is really gone before the
        // next one is opened and searched for.
        const auto closeSave = [](design::MenuDesigner* window) {
            QTest::mouseClick(window->findChild<QPushButton*>("Close/Save"), Qt::LeftButton);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };

        // Saved once, then closed: one question for the file, the window gone.
        QPointer<design::MenuDesigner> window = openDesigner();
        ASSERT_TRUE(window) << answers->shown.join('\n').toStdString();
        QTreeWidget* tree = window->Tree();
        clickNode(tree, tree->topLevelItem(0)->child(0));
        typeInto(window->Edit("Displayed Text"), "Customers at once");
        // The only answer queued for saving. It is used up by the "Save to Menu Resource" click,
        // so nothing is left for a question at closing.
        answers->files << menuFile;
        QTest::mouseClick(window->findChild<QPushButton*>("Save to Menu Resource"), Qt::LeftButton);
        ASSERT_EQ(answers->asked.size(), 2);  // the file to open, the file to save
        EXPECT_EQ(answers->asked.value(1).Title, "Save Menu Resource");
        closeSave(window);
        // Even a question that finds no answer and is cancelled is counted, so a further dialog
        // would make this 3.
        EXPECT_EQ(answers->asked.size(), 2) << "Close/Save asked for the file again after the save";
        EXPECT_FALSE(window && window->isVisible()) << "Close/Save left the designer open";
        QFile saved(menuFile);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        // Closing without a question must not mean losing the edit: the caption typed before the
        // save is in the file.
        EXPECT_EQ(ReadMenuFile(saved.readAll()).Menu.Items.at(0).Children.at(0).Caption, "Customers at once");

        // Changed after its save, the menu is asked about at Close/Save.
        window = openDesigner();
        ASSERT_TRUE(window);
        // Fetched again, because the former tree belonged to the first window.
        tree = window->Tree();
        answers->files << menuFile;
        // Saved before anything is changed in this window. The edit that follows is then newer
        // than the save, which is the case being tried.
        QTest::mouseClick(window->findChild<QPushButton*>("Save to Menu Resource"), Qt::LeftButton);
        clickNode(tree, tree->topLevelItem(0)->child(0));
        typeInto(window->Edit("Displayed Text"), "Customers again");
        // Counted after the save, so that its question is not mistaken for the one at closing.
        // With one question each for this open and this save, the count goes from 2 to 4 here, and
        // the close must make it 5.
        const qsizetype before = answers->asked.size();
        answers->files << menuFile;
        closeSave(window);
        EXPECT_EQ(answers->asked.size(), before + 1) << "the change after the save was not asked about";
        EXPECT_FALSE(window && window->isVisible());
    };
    test::RunInstalledDemoClient(answers, nullptr, [&](TDAppl& appl) {
        scenario(appl);
        return 0;
    });
}

// Uses the mode both ways on the same CITY editor: switched on, a press opens the translation
// dialog; switched off, the same press must open nothing. Between the two, the translation is
// looked for in the prompt, in the database table and through TranslateText.
TEST(DemoMenuDesigner, TranslationModeEditsAFieldsPromptWhereItStands)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Lang-Pw")));
    auto answers = std::make_shared<FileAnswers>();
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    const auto scenario = [&](TDAppl& appl) {
        appl.Services.RunScript("call OpenFormTop(\"ptEdit\",\"CUSTOMER_E.FM;CP=Customer\",\"WORK.CUSTOMER\",\"1\","
                                "\"3=CUSTOMER\")",
                                *appl.MainContext, nullptr);
        TDForm* form = appl.Services.FindFormByResName("CUSTOMER_E.FM");
        if (!form || !form->Peer()) {
            ADD_FAILURE() << "the customer form did not open: " << answers->shown.join('\n').toStdString();
            return;
        }
        test::SizeMainWindowAsOnAScreen(appl, 1920, 1080);
        QCoreApplication::processEvents();
        // Tries the form's own component list first. A field that is not listed there is found by
        // the search through the nested controls below.
        TEdit1* city = nullptr;
        for (int i = 0; i < form->ComponentCount() && !city; ++i)
            if (auto* f = dynamic_cast<TEdit1*>(form->Components(i)); f && f->Source().FieldName == "CITY")
                city = f;
        // A std::function because the lambda calls itself. It goes depth first and returns the
        // first match. Only a TWinControl has child controls, so any other control ends its
        // branch.
        std::function<TEdit1*(TControl*)> search = [&](TControl* c) -> TEdit1* {
            if (auto* f = dynamic_cast<TEdit1*>(c); f && f->Source().FieldName == "CITY")
                return f;
            if (auto* w = dynamic_cast<TWinControl*>(c))
                for (int i = 0; i < w->ControlCount(); ++i)
                    if (TEdit1* found = search(w->Controls(i)))
                        return found;
            return nullptr;
        };
        if (!city)
            city = search(form);
        // The editor's peer is needed as well, because the presses below go to its widget.
        ASSERT_TRUE(city && city->Editor() && city->Editor()->Peer());
        // The starting point: the prompt is still the untranslated text, which is also the key
        // looked up in the messages table later.
        EXPECT_EQ(city->PromptText(), "City");

        // The form's pop-up menu offers the mode to a developer.
        ASSERT_TRUE(form->PopupMenu());
        TMenuItem* translate = form->PopupMenu()->Items()->Find("Set Language Expression");
        ASSERT_TRUE(translate);
        translate->Click();

        // A press on the field's editor opens the dialog; the translation typed there is
        // shown at once and kept in the messages table.
        QString title;
        // Set up before the press, because the dialog keeps the mouse click from returning until
        // it is closed. The timer fires inside the dialog's own event loop and plays the user
        // there.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(w);
                    dialog && dialog->objectName() == "LanguageExpressionDialog" && dialog->isVisible()) {
                    // Copied out here, since the dialog may no longer exist when the click
                    // returns.
                    title = dialog->windowTitle();
                    auto* standard = dialog->findChild<QLineEdit*>("Standard Expression");
                    EXPECT_TRUE(standard && standard->text() == "City");
                    // The dialog's input for a translation is named after its language, so the
                    // field of the session's current language is found by that name.
                    auto* translation = dialog->findChild<QLineEdit*>(appl.MainContext->Language);
                    if (translation)
                        typeInto(translation, "Town or village");
                    // Stands outside the check for the input field, so the dialog is closed even
                    // when that field is missing and the press can return.
                    dialog->accept();
                }
        });
        QWidget* editor = city->Editor()->Peer()->Widget();
        QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(title, "Language Expressions for " + appl.MainContext->Language);
        EXPECT_EQ(city->PromptText(), "Town or village") << answers->shown.join('\n').toStdString();
        // Asks the database itself for the row whose key is the standard expression, so the
        // translation is seen to be stored and not only shown on the form.
        const QStringList row = FirstRowOnSession(
            *appl.MainContext, "SELECT MSG2, MSG3, OV_LANGUAGE FROM OV_UMESSAGE WHERE (MSG1 = :M)", {"City"}, 3);
        // The two bars in a row stand for an empty MSG3 between the translation and the language
        // number.
        EXPECT_EQ(row.join('|'), "Town or village||1") << answers->shown.join('\n').toStdString();
        EXPECT_EQ(TranslateText(appl.MainContext, "City"), "Town or village");

        // The mode switched off again: a press is the field's own.
        translate = form->PopupMenu()->Items()->Find("Set Language Expression");
        ASSERT_TRUE(translate);
        translate->Click();
        bool opened = false;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) {
                    opened = true;
                    // Any visible dialog counts here, whatever its name, and is dismissed so that
                    // a failing run does not hang in it.
                    dialog->reject();
                }
        });
        QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(5, 5));
        // Without a dialog there is no inner event loop to fire the timer. This round makes sure
        // that it has run, so a false "opened" means that it looked and found nothing.
        QCoreApplication::processEvents();
        EXPECT_FALSE(opened);
    };
    test::RunInstalledDemoClient(answers, nullptr, [&](TDAppl& appl) {
        scenario(appl);
        return 0;
    });
}

// Clicks a cell of the grid, opens its editor with F2 and types its text, ended by Return.
void typeIntoCell(QTableWidget* grid, int row, int column, const QString& text)
{
    // The cell's rectangle is in viewport coordinates, so the click goes to the viewport. It makes
    // the cell the current one, which is the one F2 then edits.
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::keyClick(grid, Qt::Key_F2);
    // indexWidget also returns an editor opened on the cell. It is null if F2 opened none, and the
    // assertion then leaves this helper only, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(row, column)));
    ASSERT_TRUE(editor) << "no editor on the cell";
    QTest::keyClicks(editor, text);
    // Return commits the text to the grid and closes the editor. Without it the text would still
    // be in the editor when the next cell is clicked.
    QTest::keyClick(editor, Qt::Key_Return);
}

// Goes through the whole round: the editor replaces the main menu, one image is typed, and the
// menu's only entry saves it and leaves. The saved file is then read back with ReadUserImages.
TEST(DemoImageLibrary, ExitDesigningSavesTheImagesTypedAndBringsTheMainMenuBack)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Images-Pw")));
    auto answers = std::make_shared<FileAnswers>();
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    const auto scenario = [&](TDAppl& appl) {
        auto* main = dynamic_cast<TZMainForm*>(appl.MainForm.get());
        ASSERT_TRUE(main && main->Menu());
        appl.Services.RunScript("call OpenUserImages(\"PICS.UI\")", *appl.MainContext, nullptr);
        QCoreApplication::processEvents();  // the menu changes after the call returns
        design::ImageLibraryWindow* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* i = dynamic_cast<design::ImageLibraryWindow*>(w); i && i->isVisible())
                window = i;
        ASSERT_TRUE(window) << answers->shown.join('\n').toStdString();
        EXPECT_EQ(window->windowTitle(), "User Images : PICS.UI");
        // One top item with one entry: while the editor is open, no other command of the
        // application can be chosen from the main menu.
        ASSERT_EQ(main->Menu()->Items()->Count(), 1);
        TMenuItem* edit = main->Menu()->Items()->Find("Edit");
        ASSERT_TRUE(edit);
        ASSERT_EQ(edit->Count(), 1);
        EXPECT_EQ(edit->Items(0)->Caption(), "Exit Designing");

        // An image: "New Expression" pressed, its number and file typed.
        QTableWidget* grid = window->Grid();
        QTest::mouseClick(window->findChild<QPushButton*>("New Expression"), Qt::LeftButton);
        // Column 1 takes the image's number, read back below as Key, and column 3 its FileName.
        ASSERT_NO_FATAL_FAILURE(typeIntoCell(grid, 0, 1, "7"));
        ASSERT_NO_FATAL_FAILURE(typeIntoCell(grid, 0, 3, "logo.png"));
        EXPECT_EQ(grid->rowCount(), 2);  // and the spare row

        const QString saved = ResolvePath(appl.MainContext->Application->ResourceFolder) + "/PICS.UI";
        // Queued before the exit, which asks for the file while the click is handled. Without an
        // answer the save dialog would count as cancelled.
        answers->files << saved;
        edit->Items(0)->Click();
        QCoreApplication::processEvents();
        // Completes the deletion of the closed editor, so that the search through the top-level
        // widgets below does not meet a window about to go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(answers->asked.value(0).Title, "Save User Images");
        std::unique_ptr<TRes> file = TRes::OpenFile(saved);
        ASSERT_TRUE(file) << "nothing saved";
        const std::vector<design::UserImage> images = design::ReadUserImages(*file);
        // The grid showed two rows, but only the typed one is an image: the spare row must not
        // reach the file.
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].Key, "7");
        EXPECT_EQ(images[0].FileName, "logo.png");
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(dynamic_cast<design::ImageLibraryWindow*>(w) && w->isVisible()) << "the editor stayed open";
        EXPECT_TRUE(main->Menu()->Items()->Find("Developer"));
        // An "Edit" item may well belong to the full main menu. What must be gone is the editor's
        // menu, in which "Edit" stands alone.
        EXPECT_FALSE(main->Menu()->Items()->Find("Edit") && main->Menu()->Items()->Count() == 1);
    };
    test::RunInstalledDemoClient(answers, nullptr, [&](TDAppl& appl) {
        scenario(appl);
        return 0;
    });
}

// The other way out of the editor: its window is closed directly and not through "Exit Designing".
// The main menu must come back all the same, and no file may be asked for.
TEST(DemoImageLibrary, TheEditorsCloseBoxBringsTheMainMenuBackWithoutSaving)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Images-Close-Pw")));
    auto answers = std::make_shared<FileAnswers>();
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    const auto scenario = [&](TDAppl& appl) {
        auto* main = dynamic_cast<TZMainForm*>(appl.MainForm.get());
        ASSERT_TRUE(main && main->Menu());
        appl.Services.RunScript("call OpenUserImages(\"PICS.UI\")", *appl.MainContext, nullptr);
        QCoreApplication::processEvents();
        design::ImageLibraryWindow* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* i = dynamic_cast<design::ImageLibraryWindow*>(w); i && i->isVisible())
                window = i;
        ASSERT_TRUE(window) << answers->shown.join('\n').toStdString();
        // Makes sure the main menu was really replaced, since finding "Developer" again after the
        // close would otherwise prove nothing.
        ASSERT_FALSE(main->Menu()->Items()->Find("Developer"));

        test::screen::CloseBox(window);
        // The event round lets work put off by the close run, such as bringing back the menu,
        // before the menu is looked at.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(main->Menu()->Items()->Find("Developer"));
        EXPECT_FALSE(main->Menu()->Items()->Find("Edit") && main->Menu()->Items()->Count() == 1);
        // No answer was queued, but a save question would still be recorded before being
        // cancelled, so an empty list shows that none came up.
        EXPECT_TRUE(answers->asked.isEmpty()) << "a save was asked for";
    };
    test::RunInstalledDemoClient(answers, nullptr, [&](TDAppl& appl) {
        scenario(appl);
        return 0;
    });
}

}  // namespace
}  // namespace zentra
