// The local file routines of the document screens: a file's icon by its type, the file
// itself not needed, given to scripts as a handle they free; a browser page saved as the
// HTML it shows.

#include "controls/browser_view.h"
#include "documents/file_utilities.h"
#include "storage/tables/table_builtins.h"
#include "tests/script/script_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// The icon theme is state of the whole process, so the test sets one, skips when its icons are not
// installed, and puts the old theme back on every way out.
TEST(FileUtilities, AFilesIconFollowsTheTypeItsNameSays)
{
    const QString theme = QIcon::themeName();
    const QStringList paths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths(paths + QStringList{QStringLiteral("/usr/share/icons")});
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    // A shared_ptr runs its deleter even when it holds null, which a unique_ptr would not do. The
    // old name and paths therefore return at scope end, also after the early return of GTEST_SKIP.
    const std::shared_ptr<void> restore(nullptr, [theme, paths](void*) {
        QIcon::setThemeName(theme);
        QIcon::setThemeSearchPaths(paths);
    });
    if (!QIcon::hasThemeIcon(QStringLiteral("image-x-generic")))
        GTEST_SKIP() << "no icon theme with the types' icons here";
    QString pdf, picture, again;
    EXPECT_FALSE(FileTypeIcon(QStringLiteral("contract.pdf"), &pdf).isNull());
    EXPECT_FALSE(FileTypeIcon(QStringLiteral("scan.JPG"), &picture).isNull());
    // Only the name written to the last argument matters here. A folder that does not exist, lower
    // case and the spelling "jpeg" must give the same name as "scan.JPG".
    FileTypeIcon(QStringLiteral("/nowhere/at/all/photo.jpeg"), &again);
    EXPECT_FALSE(pdf.isEmpty());
    EXPECT_FALSE(picture.isEmpty());
    EXPECT_NE(pdf, picture);
    EXPECT_EQ(again, picture) << "only the name's extension counts";
}

TEST(FileUtilities, ScriptsGetAnIconByHandleAndFreeIt)
{
    test::ScriptFixture script;
    RegisterFileUtilityBuiltins(script.engine);
    // Compiled and run by hand, because both variables are read from this same program afterwards.
    auto p = script.compile("small = GetFileIcon(\"plan.pdf\", \"1\")\nlarge = GetFileIcon(\"plan.pdf\", \"0\")");
    p->ExecLine(nullptr);
    const QString small = script.var(*p, "small"), large = script.var(*p, "large");
    const auto smallIcon = storage_handles::Find<QIcon>(small);
    const auto largeIcon = storage_handles::Find<QIcon>(large);
    ASSERT_TRUE(smallIcon && largeIcon);
    // value(0) of an empty list is an invalid QSize, so an icon without sizes fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(smallIcon->availableSizes().value(0), QSize(kSmallFileIcon, kSmallFileIcon));
    EXPECT_EQ(largeIcon->availableSizes().value(0), QSize(kLargeFileIcon, kLargeFileIcon));
    script.run("call DestroyIcon(\"" + small + "\")");
    // The handle is looked up anew, since the pointer found earlier would not show that it was
    // freed. The large icon's handle must survive.
    EXPECT_FALSE(storage_handles::Find<QIcon>(small));
    EXPECT_TRUE(storage_handles::Find<QIcon>(large));
    script.run("call DestroyIcon(\"" + large + "\")");
}

TEST(FileUtilities, ABrowserPageIsSavedAsTheHtmlItShows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TBrowserView view(nullptr);
    view.SetHtml(QStringLiteral("<html><head><title>Offer</title></head><body><p>Price: 12 €</p></body></html>"));
    const QString file = dir.filePath("offer.html");
    SaveBrowserDocument(view, file);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The euro sign is not ASCII, so it comes back intact only if the file was written as UTF-8.
    const QString html = QString::fromUtf8(saved.readAll());
    EXPECT_TRUE(html.contains("Price: 12 €")) << html.toStdString();
    EXPECT_TRUE(html.contains("<title>Offer</title>")) << html.toStdString();
    // Missing folders are not created: the save throws.
    EXPECT_THROW(SaveBrowserDocument(view, dir.filePath("no/such/folder/offer.html")), std::exception);

    test::ScriptFixture script;
    RegisterFileUtilityBuiltins(script.engine);
    // An address that names no browser is refused, and nothing is written.
    QFile::remove(file);
    script.run("call SaveBrowserDocument(\"0\", \"" + file + "\")");
    EXPECT_TRUE((script.host.messages + script.host.traces).join('\n').contains("is no browser"))
        << (script.host.messages + script.host.traces).join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(file));
}

}  // namespace
}  // namespace zentra
