// The browser page on its own: its record read back equal (unknown tags skipped, old
// two-byte numbers), its pages and their history, web addresses handed to the user's
// browser, and the local files it refuses: outside the folders it was given, addresses
// of other kinds, and pictures a page pulls in from elsewhere. A picture of a page is
// kept in the test output folder.

#include "controls/browser_view.h"
#include "controls/element_browser.h"
#include "platform/base/exception.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/peer.h"
#include "storage/resources/res_stream.h"
#include "tests/controls/record_bytes.h"
#include "tests/support/screen_input.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>

namespace zentra {
namespace {

using test::RecordBytes;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

TBrowseFrame* readBack(TForm& form, const QByteArray& bytes, qint32 version = 2)
{
    TRes res(bytes);
    res.Version = version;
    auto* frame = new TBrowseFrame(&form);
    frame->SetParent(&form);
    EXPECT_EQ(res.ReadKindWord(), form_kind::Browser);
    frame->LoadFromRes(res);
    EXPECT_EQ(res.Position(), res.Size()) << "the reader stops at the end word";
    return frame;
}

QByteArray written(const TBrowseFrame& frame)
{
    TRes res;
    frame.SaveToRes(res);
    return res.Memory();
}

TEST(BrowserRecord, WhatIsWrittenIsReadBackEqual)
{
    struct Case {
        const char* name;
        std::function<void(TBrowseFrame&)> fill;
    };
    const Case cases[] = {
        {"defaults", [](TBrowseFrame&) {}},
        {"every property",
         [](TBrowseFrame& f) {
             f.SetName(QStringLiteral("Help"));
             f.SetBounds(12, 34, 400, 300);
             f.SetAlign(alClient);
             f.Address = QStringLiteral("HTML\\Οδηγός \"1\".htm");
             f.StatusBar()->SetVisible(false);
         }},
        {"a web address", [](TBrowseFrame& f) { f.Address = QStringLiteral("https://example.org/a?b=1&c=2"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm form(nullptr);
        auto* frame = new TBrowseFrame(&form);
        frame->SetParent(&form);
        c.fill(*frame);
        const QByteArray bytes = written(*frame);
        TForm other(nullptr);
        TBrowseFrame* back = readBack(other, bytes);
        EXPECT_EQ(written(*back), bytes);
        EXPECT_EQ(back->Address, frame->Address);
        EXPECT_EQ(back->StatusBar()->Visible(), frame->StatusBar()->Visible());
        EXPECT_EQ(back->InspectorValues(), frame->InspectorValues());
    }
}

TEST(BrowserRecord, UnknownTagsAreSkippedAndOldNumbersRead)
{
    TForm form(nullptr);
    // A tag this class does not know, of any size, and a nested kind word, between known ones.
    const QByteArray bytes = RecordBytes(form_kind::Browser)
                                 .text(1, "Page")
                                 .raw(99, QByteArray(300, 'x'))
                                 .int32(4, 250)
                                 .word(10050)
                                 .text(7, "guide.htm")
                                 .byte(8, 0)
                                 .end();
    TBrowseFrame* frame = readBack(form, bytes);
    EXPECT_EQ(frame->Name(), "Page");
    EXPECT_EQ(frame->Width(), 250);
    EXPECT_EQ(frame->Address, "guide.htm");
    EXPECT_FALSE(frame->StatusBar()->Visible());

    // A stream of format version 1 holds two-byte numbers.
    TForm old(nullptr);
    TBrowseFrame* older = readBack(old, RecordBytes(form_kind::Browser).int16(2, 7).int16(5, 90).end(), 1);
    EXPECT_EQ(older->Top(), 7);
    EXPECT_EQ(older->Height(), 90);
}

class BrowserPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        folder = root.filePath("app");
        outside = root.filePath("elsewhere");
        writeFile(folder + "/HTML/a.htm", "<html><head><title>First page</title></head><body><h1>Alpha</h1>"
                                          "<p><a href=\"b.htm\">to b</a></p><img src=\"../pic.png\"></body></html>");
        writeFile(folder + "/HTML/b.htm", "<html><body><p>Beta \xCE\xB2</p></body></html>");
        writeFile(folder + "/notes.txt", "plain <b>text</b>");
        QImage pic(8, 8, QImage::Format_RGB32);
        pic.fill(Qt::red);
        ASSERT_TRUE(pic.save(folder + "/pic.png"));
        ASSERT_TRUE(QDir().mkpath(outside));
        ASSERT_TRUE(pic.save(outside + "/secret.png"));
        writeFile(outside + "/secret.htm", "<p>secret</p>");
        frame = new TBrowseFrame(&form);
        frame->SetParent(&form);
        frame->SetAlign(alClient);
        form.SetBounds(0, 0, 544, 375);
        frame->SetFolders({folder});
        frame->OpenExternal = [this](const QUrl& url) {
            opened << url.toString();
            return true;
        };
        frame->OnNavigateComplete = [this](TObject*) { ++completed; };
    }
    QString text() const { return frame->View()->PlainText(); }

    QTemporaryDir root;
    QString folder, outside;
    TForm form{nullptr};
    TBrowseFrame* frame = nullptr;
    QStringList opened;
    int completed = 0;
};

TEST_F(BrowserPage, PagesAndTheirHistory)
{
    frame->Navigate(folder + "/HTML/a.htm");
    EXPECT_TRUE(text().contains("Alpha"));
    EXPECT_EQ(frame->LocationName(), "First page");
    EXPECT_EQ(frame->StatusBar()->Panels(0).Text, "a.htm");
    EXPECT_EQ(frame->StatusBar()->Panels(0).Width, 50);
    EXPECT_TRUE(form.RenderImage().save(test::outputFolder() + "/browser_page.png"));

    // The address forms a script or a stored record may use: a relative name in the first
    // folder, "file://" with backslashes and another letter case.
    frame->Navigate("HTML\\B.HTM");
    EXPECT_TRUE(text().contains(QStringLiteral("Beta β")));
    frame->Navigate("file://" + QString(folder).replace('/', '\\') + "\\html\\a.htm");
    EXPECT_TRUE(text().contains("Alpha"));
    frame->Navigate(folder + "/notes.txt");
    EXPECT_EQ(text(), "plain <b>text</b>");  // a text file is shown as it is
    EXPECT_EQ(completed, 4);

    ASSERT_TRUE(frame->GoBack());
    EXPECT_TRUE(text().contains("Alpha"));
    ASSERT_TRUE(frame->GoBack());
    EXPECT_TRUE(text().contains("Beta"));
    ASSERT_TRUE(frame->GoForward());
    EXPECT_TRUE(text().contains("Alpha"));
    // A new page drops those ahead of the current one.
    frame->Navigate("HTML/b.htm");
    EXPECT_FALSE(frame->CanGoForward());
    EXPECT_FALSE(frame->GoForward());

    // Refresh shows what the file holds now.
    writeFile(folder + "/HTML/b.htm", "<p>Gamma</p>");
    frame->Refresh();
    EXPECT_TRUE(text().contains("Gamma"));

    // A link the user clicks goes through the same path as an address.
    frame->Navigate("HTML/a.htm");
    frame->View()->OnLinkClicked(QUrl::fromLocalFile(folder + "/HTML/b.htm"));
    EXPECT_TRUE(text().contains("Gamma"));
}

TEST_F(BrowserPage, WebAddressesGoToTheUsersBrowser)
{
    frame->Navigate("HTML/a.htm");
    frame->Navigate("https://example.org/path?q=<x>");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].startsWith("https://example.org/path?q=")) << opened[0].toStdString();
    EXPECT_EQ(frame->LocationUrl(), "https://example.org/path?q=<x>");
    // The page shows the address as a link, escaped.
    EXPECT_TRUE(frame->View()->Html().contains("https://example.org/path?q=&lt;x&gt;"));
    EXPECT_TRUE(text().contains("Opened in your web browser"));
    ASSERT_TRUE(frame->GoBack());
    EXPECT_TRUE(text().contains("Alpha"));
    // Stepping forward onto it offers the link rather than opening the browser again.
    ASSERT_TRUE(frame->GoForward());
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(text().contains("Open this address in your web browser"));

    // Without a handler (no display) the page still shows the link to follow.
    frame->OpenExternal = nullptr;
    frame->Navigate("http://example.org/");
    EXPECT_TRUE(text().contains("Open this address in your web browser"));
}

TEST_F(BrowserPage, PathsOutsideTheFoldersAndOtherAddressesAreRefused)
{
    frame->Navigate("HTML/a.htm");
    const char* refused[] = {
        "/etc/passwd",          "../elsewhere/secret.htm", "HTML/../../elsewhere/secret.htm",
        "file:///etc/hostname", "javascript:alert(1)",     "ftp://example.org/x",
    };
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        try {
            frame->Navigate(QString::fromUtf8(address));
            ADD_FAILURE() << "shown";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(address))) << e.message().toStdString();
        }
        // The page keeps what it showed.
        EXPECT_TRUE(text().contains("Alpha"));
        EXPECT_EQ(frame->LocationUrl(), folder + "/HTML/a.htm");
    }
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_THROW(frame->Navigate("HTML/missing.htm"), Exception);

    // Without folders every local page is refused.
    frame->SetFolders({});
    EXPECT_THROW(frame->Navigate(folder + "/HTML/a.htm"), Exception);
    frame->SetFolders({folder});

    // A link in a page that leads outside says so in the status bar; the page stays.
    frame->View()->OnLinkClicked(QUrl::fromLocalFile(outside + "/secret.htm"));
    EXPECT_TRUE(text().contains("Alpha"));
    EXPECT_TRUE(frame->StatusBar()->Panels(0).Text.contains("outside the application's folders"));

    // Pictures come from the folders only.
    QTextDocument& document = frame->View()->Document();
    EXPECT_FALSE(document.resource(QTextDocument::ImageResource, QUrl::fromLocalFile(folder + "/pic.png")).isNull());
    EXPECT_TRUE(document.resource(QTextDocument::ImageResource, QUrl::fromLocalFile(outside + "/secret.png")).isNull());
    EXPECT_TRUE(document.resource(QTextDocument::ImageResource, QUrl("http://example.org/track.png")).isNull());
}

// What the page writes into its own HTML from an address or a file name is text, never
// markup: the link page shows the whole address, the picture page names the whole file.
TEST_F(BrowserPage, AddressesAndFileNamesAreShownAsTheyAre)
{
    const QString address = QStringLiteral("https://example.org/?q=\"><b>bold</b>&amp;");
    frame->Navigate(address);
    EXPECT_TRUE(text().contains(address)) << text().toStdString();

    const QString picture = QStringLiteral("red\"<b>.png");
    ASSERT_TRUE(QFile::copy(folder + "/pic.png", folder + "/" + picture));
    frame->Navigate(folder + "/" + picture);
    EXPECT_TRUE(frame->View()->Html().contains("red&quot;&lt;b&gt;.png")) << frame->View()->Html().toStdString();
    EXPECT_EQ(frame->StatusBar()->Panels(0).Text, picture);
}

// A page of the bound's size is shown; one byte more is refused before it is read.
TEST_F(BrowserPage, APageOfTheBoundsSizeOpensAndOneByteMoreIsRefused)
{
    constexpr qint64 kBound = 32LL * 1024 * 1024;
    for (const qint64 size : {kBound, kBound + 1}) {
        SCOPED_TRACE(size);
        QFile file(folder + "/report.pdf");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(file.resize(size));  // sparse: nothing of it is written
        file.close();
        opened.clear();
        if (size == kBound) {
            EXPECT_NO_THROW(frame->Navigate("report.pdf"));
            EXPECT_EQ(opened.size(), 1);
        } else {
            EXPECT_THROW(frame->Navigate("report.pdf"), Exception);
            EXPECT_TRUE(opened.isEmpty());
        }
    }
    QFile::remove(folder + "/report.pdf");
}

// On a screen the page is a QTextBrowser over the frame's own document: a link the user
// clicks and the history keys go through the frame.
TEST_F(BrowserPage, TheWidgetShowsTheFramesDocumentAndFollowsItsLinks)
{
    ui::SetInteractive(true);
    const std::shared_ptr<void> restore(nullptr, [](void*) { ui::SetInteractive(false); });
    TForm shown(nullptr);
    shown.SetBounds(0, 0, 500, 300);
    auto* page = new TBrowseFrame(&shown);
    page->SetParent(&shown);
    page->SetAlign(alClient);
    page->SetFolders({folder});
    shown.Show();
    auto* browser = page->View()->Peer() ? qobject_cast<QTextBrowser*>(page->View()->Peer()->Widget()) : nullptr;
    ASSERT_NE(browser, nullptr);
    page->Navigate("HTML/a.htm");
    EXPECT_EQ(browser->document(), &page->View()->Document());
    EXPECT_TRUE(browser->toPlainText().contains("Alpha"));

    emit browser->anchorClicked(QUrl("b.htm"));  // relative to the page
    EXPECT_TRUE(page->View()->PlainText().contains("Beta"));
    // The user clicks into the page (below its text, on no link) and goes back by Alt+Left.
    ASSERT_NO_FATAL_FAILURE(test::screen::Click(
        browser->viewport(), QPoint(browser->viewport()->width() / 2, browser->viewport()->height() - 4)));
    ASSERT_NO_FATAL_FAILURE(test::screen::Key(browser, Qt::Key_Left, Qt::AltModifier));
    EXPECT_TRUE(browser->toPlainText().contains("Alpha"));
    EXPECT_TRUE(page->CanGoForward());
}

}  // namespace
}  // namespace zentra
