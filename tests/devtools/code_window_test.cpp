#include "devtools/code_window.h"

#include "devtools/code_editor.h"
#include "devtools/find_bar.h"
#include "devtools_fixture.h"
#include "tests/support/screen_text.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QUrl>

#include <gtest/gtest.h>

namespace zentra {
namespace {

namespace screen = test::screen;

// The project's folder is RESOURCES in a private folder, whose other files are outside it.
struct ProjectFolder {
    QTemporaryDir root;
    QDir folder;
    ProjectFolder() : folder(root.filePath(QStringLiteral("RESOURCES")))
    {
        folder.mkpath(QStringLiteral("."));
        QFile::copy(QStringLiteral(DEVTOOLS_FIXTURES "/styled.cd"), filePath(QStringLiteral("STYLED.CD")));
        QFile::setPermissions(filePath(QStringLiteral("STYLED.CD")), QFile::ReadOwner | QFile::WriteOwner);
    }
    QString filePath(const QString& name) const { return folder.filePath(name); }
    QString path() const { return folder.path(); }
};

struct WindowFixture : test::ScriptFixture {
    ProjectFolder project;
    test::ScriptedUser user;
    CodeWindow window{engine, user};

    WindowFixture() { window.setProjectFolder(project.path()); }
    QByteArray onDisk(const QString& name)
    {
        QFile f(project.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void show()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

QTextCharFormat formatAt(CodeEditor* editor, int line, int column)
{
    const QTextBlock b = editor->document()->findBlockByNumber(line);
    for (const QTextLayout::FormatRange& r : b.layout()->formats())
        if (column >= r.start && column < r.start + r.length)
            return r.format;
    return {};
}

void clickFoldMarker(CodeEditor* editor, int line)
{
    const QRect r = editor->lineRect(line);
    screen::Click(editor->gutter(), QPoint(editor->foldMarkerX() + 4, r.center().y()));
}

// A developer opens a script of the project: it is coloured, its procedure folds and
// unfolds by the gutter, a changed line shows as modified and Ctrl+S writes it back.
TEST(CodeWindow, OpenColourFoldChangeAndSave)
{
    WindowFixture f;
    ASSERT_TRUE(f.window.openProjectFile(QStringLiteral("STYLED.CD")));
    f.show();
    CodeEditor* editor = f.window.editor();
    EXPECT_EQ(f.window.windowTitle().section(u' ', 0, 0), "STYLED.CD");
    EXPECT_TRUE(formatAt(editor, 2, 0).font().bold());                          // "proc"
    EXPECT_TRUE(formatAt(editor, 0, 0).fontItalic());                           // the brace comment
    EXPECT_EQ(formatAt(editor, 3, 20).foreground().color(), QColor(Qt::blue));  // the string

    clickFoldMarker(editor, 2);
    EXPECT_TRUE(editor->isFolded(2));
    EXPECT_FALSE(editor->document()->findBlockByNumber(3).isVisible());
    EXPECT_FALSE(editor->document()->findBlockByNumber(13).isVisible());
    EXPECT_TRUE(editor->document()->findBlockByNumber(14).isVisible());
    clickFoldMarker(editor, 2);
    EXPECT_TRUE(editor->document()->findBlockByNumber(13).isVisible());
    // A line without a block to fold: the click does nothing.
    clickFoldMarker(editor, 14);
    EXPECT_FALSE(editor->isFolded(14));

    screen::ClickLineEnd(editor, 6);
    screen::Type(editor, QStringLiteral(" + 1"));
    EXPECT_EQ(f.window.statusPanel(1)->text(), "Modified");
    EXPECT_TRUE(f.window.statusPanel(0)->text().startsWith(u"Line:   7"));
    screen::Key(editor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(f.onDisk(QStringLiteral("STYLED.CD")).contains("total = a * 2 // halve later + 1"));
    EXPECT_EQ(f.window.statusPanel(1)->text(), "");
}

// Closing with changes asks first: Cancel keeps the window and the text, Save writes the
// file and closes, Discard closes and leaves the file as it was.
TEST(CodeWindow, AsksToSaveOnCloseWhenChanged)
{
    struct Case {
        UnsavedChanges answer;
        bool closes;
        bool saved;
    };
    for (const Case& c : {Case{UnsavedChanges::Cancel, false, false}, Case{UnsavedChanges::Save, true, true},
                          Case{UnsavedChanges::Discard, true, false}}) {
        WindowFixture f;
        ASSERT_TRUE(f.window.openProjectFile(QStringLiteral("STYLED.CD")));
        f.show();
        f.user.saveAnswer = c.answer;
        screen::ClickLineEnd(f.window.editor(), 0);
        screen::Key(f.window.editor(), Qt::Key_Home);
        screen::Type(f.window.editor(), QStringLiteral("x = 1"));
        screen::Key(f.window.editor(), Qt::Key_Return);
        f.window.close();
        EXPECT_EQ(f.user.saveQuestions, 1);
        EXPECT_EQ(f.window.isVisible(), !c.closes);
        EXPECT_EQ(f.onDisk(QStringLiteral("STYLED.CD")).startsWith("x = 1\n"), c.saved);
    }
    // An unchanged text closes without a question.
    WindowFixture f;
    ASSERT_TRUE(f.window.openProjectFile(QStringLiteral("STYLED.CD")));
    f.show();
    f.window.close();
    EXPECT_EQ(f.user.saveQuestions, 0);
    EXPECT_FALSE(f.window.isVisible());
}

// Ctrl+P prints the text on the printer the dialog gives: here a PDF file.
TEST(CodeWindow, PrintsToPdf)
{
    WindowFixture f;
    ASSERT_TRUE(f.window.openProjectFile(QStringLiteral("STYLED.CD")));
    const QString pdf = f.project.filePath(QStringLiteral("styled.pdf"));
    f.window.choosePrinter = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    f.show();
    screen::Click(f.window.editor()->viewport());
    screen::Key(f.window.editor(), Qt::Key_P, Qt::ControlModifier);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5) == "%PDF-");
    EXPECT_GT(file.size(), 1000);
}

// A file the editor cannot take opens with a message and leaves the text as it was.
TEST(CodeWindow, RefusesFilesItCannotTake)
{
    struct Case {
        const char* name;
        QByteArray content;
        const char* message;
    };
    const Case cases[] = {
        {"PICTURE.CD", QByteArray("GIF89a\0\0\1\0", 10), "is not a text file"},
        {"HUGE.CD", QByteArray(static_cast<int>(kMaxScriptFileBytes) + 1, 'x'), "is larger than the editor takes"},
        {"../OUTSIDE.CD", QByteArray("x = 1"), "is not a file of the application's project"},
    };
    for (const Case& c : cases) {
        WindowFixture f;
        ASSERT_TRUE(f.window.openProjectFile(QStringLiteral("STYLED.CD")));
        QFile out(f.project.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.content);
        out.close();
        const QString before = f.window.editor()->toPlainText();
        EXPECT_FALSE(f.window.openProjectFile(QString::fromLatin1(c.name))) << c.name;
        ASSERT_EQ(f.user.shown.size(), 1) << c.name;
        EXPECT_TRUE(f.user.shown[0].contains(QString::fromLatin1(c.message))) << f.user.shown[0].toStdString();
        EXPECT_EQ(f.window.editor()->toPlainText(), before) << c.name;
        EXPECT_TRUE(f.window.filePath().endsWith(u"STYLED.CD"));
    }
}

// A file nobody may write opens with "Read only" ticked: typing changes nothing and Ctrl+S
// says why it does not save. Unticked by mouse, the text is edited and saved again.
TEST(CodeWindow, AFileThatCannotBeWrittenOpensReadOnly)
{
    WindowFixture f;
    const QString path = f.project.filePath(QStringLiteral("STYLED.CD"));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup);
    ASSERT_TRUE(f.window.openProjectFile(QStringLiteral("STYLED.CD")));
    f.show();
    QCheckBox* box = f.window.readOnlyBox();
    EXPECT_TRUE(box->isChecked());
    const QByteArray before = f.onDisk(QStringLiteral("STYLED.CD"));
    screen::Click(f.window.editor()->viewport());
    screen::Type(f.window.editor(), QStringLiteral("typed"));
    EXPECT_FALSE(f.window.editor()->toPlainText().contains(u"typed"));
    screen::Key(f.window.editor(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(f.user.shown.size(), 1);
    EXPECT_TRUE(f.user.shown[0].contains(u"read-only")) << f.user.shown[0].toStdString();

    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    screen::Click(box, QPoint(8, box->height() / 2));
    EXPECT_FALSE(box->isChecked());
    screen::Click(f.window.editor()->viewport());
    screen::Type(f.window.editor(), QStringLiteral("typed"));
    screen::Key(f.window.editor(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(f.user.shown.size(), 1);
    EXPECT_NE(f.onDisk(QStringLiteral("STYLED.CD")), before);
    EXPECT_TRUE(f.onDisk(QStringLiteral("STYLED.CD")).contains("typed"));
}

// Ctrl+F finds downwards and wraps, says when a text is not there; Ctrl+H replaces.
TEST(CodeWindow, FindAndReplace)
{
    WindowFixture f;
    ASSERT_TRUE(f.window.openProjectFile(QStringLiteral("STYLED.CD")));
    f.show();
    CodeEditor* editor = f.window.editor();
    FindBar* bar = f.window.frame()->findBar();
    // From the start of the text.
    screen::ClickLineEnd(editor, 0);
    screen::Key(editor, Qt::Key_Home, Qt::ControlModifier);
    screen::Key(editor, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar->isVisible());
    screen::ClickAndSelectAll(bar->findField());
    screen::Type(bar, QStringLiteral("end"));
    screen::Key(bar, Qt::Key_Return);
    EXPECT_EQ(editor->caretLine(), 7);  // "endif"
    screen::Key(bar, Qt::Key_F3);
    EXPECT_EQ(editor->caretLine(), 13);
    screen::ClickAndSelectAll(bar->findField());
    screen::Type(bar, QStringLiteral("nowhere"));
    screen::Key(bar, Qt::Key_Return);
    EXPECT_EQ(bar->messageLabel()->text(), "Text nowhere not found");

    screen::ClickLineEnd(editor, 0);
    screen::Key(editor, Qt::Key_Home, Qt::ControlModifier);
    screen::Key(editor, Qt::Key_H, Qt::ControlModifier);
    ASSERT_TRUE(bar->replaceField()->isVisible());
    screen::ClickAndSelectAll(bar->findField());
    screen::Type(bar, QStringLiteral("total"));
    screen::ClickAndSelectAll(bar->replaceField());
    screen::Type(bar, QStringLiteral("sum"));
    // Without "Match case" the procedure's name is found first.
    screen::Key(bar, Qt::Key_Return);
    EXPECT_EQ(editor->caretLine(), 2);
    screen::Key(bar, Qt::Key_Return);  // replaced, and on to the next
    EXPECT_EQ(editor->caretLine(), 6);
    screen::Key(bar, Qt::Key_Return);
    EXPECT_TRUE(editor->toPlainText().contains(u"proc sum(a)"));
    EXPECT_TRUE(editor->toPlainText().contains(u"    sum = a * 2"));
    EXPECT_FALSE(editor->toPlainText().contains(u"otal", Qt::CaseInsensitive));
}

// The clipboard button switches copying to rich text: Ctrl+C then puts the selection with
// its colours as HTML beside the plain text; switched back, plain text alone.
TEST(CodeWindow, CopiesAsRichTextWhenAsked)
{
    WindowFixture f;
    ASSERT_TRUE(f.window.openProjectFile(QStringLiteral("STYLED.CD")));
    f.show();
    CodeEditor* editor = f.window.editor();
    screen::ClickLineEnd(editor, 2);
    screen::Key(editor, Qt::Key_Home, Qt::ShiftModifier);
    QAction* clip = f.window.frame()->action(QStringLiteral("html_clip"));
    ASSERT_TRUE(clip->isVisible());
    clip->trigger();
    EXPECT_EQ(clip->text(), "RTF clipboard mode/Click to Change");
    screen::Key(editor, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    EXPECT_EQ(copied->text(), "proc Total(a)");
    EXPECT_TRUE(copied->html().contains(u"<span style=\"color:#008000;font-weight:bold;\">proc</span> Total"))
        << copied->html().toStdString();
    clip->trigger();
    screen::Key(editor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasHtml());
    EXPECT_EQ(QApplication::clipboard()->text(), "proc Total(a)");
}

// "Run" runs the text in file mode and shows what it wrote on the right.
TEST(CodeWindow, RunShowsTheOutput)
{
    WindowFixture f;
    f.show();
    f.window.editor()->setPlainText(QStringLiteral("x = 6 * 7\ncall message(x)\ncall message(\"done\")"));
    QAction* run = f.window.frame()->action(QStringLiteral("run"));
    ASSERT_TRUE(run->isVisible());
    run->trigger();
    EXPECT_TRUE(f.window.frame()->rightPanelShown());
    EXPECT_EQ(f.window.frame()->info()->toPlainText(), "42\ndone");
    EXPECT_FALSE(f.window.frame()->action(QStringLiteral("stepOver"))->isVisible());
}

// F9 on a text whose expression is cut short does not run it: the right panel says which
// line and what is missing, where the run would have read "x = (1 +" as 1. Whole lines
// around it still run as ever.
TEST(CodeWindow, AnUnfinishedExpressionIsAnErrorTheEditorShows)
{
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"x = (1 +\ncall message(x)", "Line 1: The expression is not finished: an operand is missing after \"+\""},
        {"x = 2\ncall message((x * 3)", "Line 2: The expression is not finished: \")\" is missing"},
        {"if x > then\ncall message(1)\nendif",
         "Line 1: The expression is not finished: an operand is missing after \">\""},
        {"x = f(1 -, 2)", "Line 1: The expression is not finished: an operand is missing after \"-\""},
        // A finished one runs: a minus before its number, brackets closed.
        {"x = -2 * (3 + 1)\ncall message(x)", "-8"},
    };
    for (const Case& c : cases) {
        WindowFixture f;
        f.show();
        f.window.editor()->setPlainText(QString::fromUtf8(c.text));
        screen::Click(f.window.editor()->viewport());
        screen::Key(f.window.editor(), Qt::Key_F9);
        EXPECT_TRUE(f.window.frame()->rightPanelShown()) << c.text;
        EXPECT_EQ(f.window.frame()->info()->toPlainText().toStdString(), c.shown) << c.text;
    }
}

// "New" on a changed text asks first, as closing does: Cancel keeps the text.
TEST(CodeWindow, NewAsksBeforeTheChangesGo)
{
    WindowFixture f;
    ASSERT_TRUE(f.window.openProjectFile(QStringLiteral("STYLED.CD")));
    f.show();
    screen::Click(f.window.editor()->viewport());
    screen::Type(f.window.editor(), QStringLiteral("x = 1"));
    const QString changed = f.window.editor()->toPlainText();
    QAction* newText = nullptr;
    for (QAction* a : f.window.actions())
        if (a->text() == u"New")
            newText = a;
    ASSERT_NE(newText, nullptr);
    newText->trigger();
    EXPECT_EQ(f.user.saveQuestions, 1);
    EXPECT_EQ(f.window.editor()->toPlainText(), changed);
    f.user.saveAnswer = UnsavedChanges::Discard;
    newText->trigger();
    EXPECT_EQ(f.user.saveQuestions, 2);
    EXPECT_TRUE(f.window.editor()->toPlainText().isEmpty());
}

// A page of the web pages runs as their template over the text in the editor (F9): the
// page it makes is written beside the others and opened in the browser.
TEST(CodeWindow, RunningAPageMakesItAndOpensIt)
{
    struct PageHost : test::TestHost {
        QString folder;
        QString ResourcesFolder(TZThread*) const override { return folder; }
    };
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("HTML")));
    PageHost host;
    host.folder = dir.path();
    ScriptEngine engine(&host);
    test::ScriptedUser user;
    CodeWindow window(engine, user);
    QList<QUrl> opened;
    window.frame()->openPage = [&opened](const QUrl& page) { opened << page; };
    window.frame()->setFileName(QStringLiteral("TOTALS.HTM"));
    window.editor()->setPlainText(QStringLiteral("<?zcode\ntotal = 6 * 7\n?>\n<b>$total</b>"));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    screen::Click(window.editor()->viewport());
    screen::Key(window.editor(), Qt::Key_F9);
    const QString page = QDir(dir.path()).filePath(QStringLiteral("HTML/_TOTALS.HTM"));
    ASSERT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(page)});
    QFile made(page);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_EQ(made.readAll(), QByteArray("<b>42</b>\r\n"));
}

}  // namespace
}  // namespace zentra
