/*
 * Checks the translation between real paths and stored paths that start with a folder macro, in
 * both directions. The fixture gives a server object its folders and points a thread at it; the
 * functions take only the path and that thread, so a test changes a folder on the server object
 * before it calls them. Collapsing leaves a path alone when no folder matches, while expanding
 * throws when the macro's folder is unset or the path climbs out of it.
 */
#include "storage/resources/path_macros.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"

#include <gtest/gtest.h>

using namespace zentra;

namespace {

class PathMacros : public testing::Test {
protected:
    void SetUp() override
    {
        server.ResourceFolder = QStringLiteral("C:\\Apps\\DEMO\\RESOURCES");
        server.DocumentsFolder = QStringLiteral("D:\\Docs");
        context.Application = &server;
    }
    // Declared before context, which points to it, so it is destroyed after context.
    TZServer server{QStringLiteral("DEMO")};
    TZThread context;
};

struct MacroCase {
    const char* path;
    const char* collapsed;
};

}  // namespace

TEST_F(PathMacros, CollapseReplacesTheFolderAPathStartsWith)
{
    // Once a path starts with a folder, later occurrences of that folder are replaced too, as the
    // third case shows.
    const MacroCase cases[] = {
        // My Edits lies inside the resource folder and is tested first.
        {"C:\\Apps\\DEMO\\RESOURCES\\My Edits\\a.doc", "[MYEDITS]\\a.doc"},
        {"C:\\Apps\\DEMO\\RESOURCES\\x.fm", "[RESOURCE]\\x.fm"},
        {"C:\\Apps\\DEMO\\RESOURCES\\a\\C:\\Apps\\DEMO\\RESOURCES", "[RESOURCE]\\a\\[RESOURCE]"},
        {"D:\\Docs\\letter.doc", "[ORVODOCUMENTSDIR]\\letter.doc"},
        // Exact and case-sensitive, and only at the start.
        {"c:\\apps\\demo\\resources\\x.fm", "c:\\apps\\demo\\resources\\x.fm"},
        {"E:\\C:\\Apps\\DEMO\\RESOURCES\\x.fm", "E:\\C:\\Apps\\DEMO\\RESOURCES\\x.fm"},
        {"", ""},
    };
    for (const MacroCase& c : cases)
        EXPECT_EQ(CollapsePathMacros(QString::fromUtf8(c.path), context), QString::fromUtf8(c.collapsed)) << c.path;
}

TEST_F(PathMacros, ExpandIsTheReverse)
{
    // In "a..b" the dots are part of a name, so it is no step up and expands normally.
    const MacroCase cases[] = {
        {"C:\\Apps\\DEMO\\RESOURCES\\My Edits\\a.doc", "[MYEDITS]\\a.doc"},
        {"C:\\Apps\\DEMO\\RESOURCES\\x.fm", "[RESOURCE]\\x.fm"},
        {"C:\\Apps\\DEMO\\RESOURCES\\a\\C:\\Apps\\DEMO\\RESOURCES", "[RESOURCE]\\a\\[RESOURCE]"},
        {"D:\\Docs\\letter.doc", "[ORVODOCUMENTSDIR]\\letter.doc"},
        {"C:\\Apps\\DEMO\\RESOURCES\\a..b\\x.fm", "[RESOURCE]\\a..b\\x.fm"},
        // Unknown, lower-case or inner macros stay as they are.
        {"[resource]\\x.fm", "[resource]\\x.fm"},
        {"x\\[RESOURCE]\\y", "x\\[RESOURCE]\\y"},
    };
    for (const MacroCase& c : cases)
        EXPECT_EQ(ExpandPathMacros(QString::fromUtf8(c.collapsed), context), QString::fromUtf8(c.path)) << c.collapsed;
}

TEST_F(PathMacros, TheApplicationsOwnMyEditsFolderWins)
{
    server.MyEditsFolder = QStringLiteral("/home/ann/My Edits");
    EXPECT_EQ(CollapsePathMacros(QStringLiteral("/home/ann/My Edits/r.krec"), context),
              QStringLiteral("[MYEDITS]/r.krec"));
    EXPECT_EQ(ExpandPathMacros(QStringLiteral("[MYEDITS]/r.krec"), context),
              QStringLiteral("/home/ann/My Edits/r.krec"));
}

TEST_F(PathMacros, AFolderTheApplicationLacksNeverMatches)
{
    // An empty folder is a prefix of any path, so it must be left out of the comparison.
    server.DocumentsFolder.clear();
    EXPECT_EQ(CollapsePathMacros(QStringLiteral("/tmp/x.doc"), context), QStringLiteral("/tmp/x.doc"));
    // Expanded, it would name a file at the root of the file system.
    EXPECT_THROW(ExpandPathMacros(QStringLiteral("[ORVODOCUMENTSDIR]\\x.doc"), context), EInOutError);
}

TEST_F(PathMacros, AStoredPathThatLeavesItsFolderIsRefused)
{
    // A ".." counts as a whole path part, after either kind of slash and also at the end.
    // "a\..\.." goes down one folder and up two, so it ends outside as well.
    for (const char* path :
         {"[RESOURCE]\\..\\..\\etc\\passwd", "[MYEDITS]/../x", "[ORVODOCUMENTSDIR]\\a\\..\\..\\b", "[RESOURCE]\\.."}) {
        EXPECT_THROW(ExpandPathMacros(QString::fromUtf8(path), context), EInOutError) << path;
    }
}
