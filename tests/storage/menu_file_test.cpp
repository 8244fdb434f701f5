// The menu file (.MN): written and read back, files in the older note order, and damaged
// files that still give their valid part.

#include "platform/base/exception.h"
#include "storage/resources/menu_file.h"
#include "storage/resources/res_stream.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

MenuTree sampleMenu()
{
    MenuTree menu;
    menu.Toolbar = 0;
    MenuNode orders{.Caption = "Orders", .Command = "call Orders()", .ShortcutText = "Ctrl+O", .Bitmap = "O.BMP"};
    orders.SmallImage = 3;
    orders.LargeImage = 4;
    orders.Files = true;
    orders.Notes = {"one", "two"};
    orders.Children.push_back(MenuNode{.Caption = "Monthly", .Command = "call Monthly()", .Toolbar = 1});
    orders.Children.push_back(MenuNode{.Caption = "-"});
    MenuNode hidden{.Caption = "Hidden"};
    hidden.Visible = false;
    hidden.Reports = true;
    menu.Items = {orders, hidden};
    return menu;
}

TEST(MenuFile, WrittenFileReadsBackWithEveryFieldAndTheToolbarFlagSet)
{
    const MenuTree menu = sampleMenu();
    const QByteArray bytes = MenuFileBytes(menu);
    ASSERT_GE(bytes.size(), 3);
    EXPECT_EQ(quint8(bytes[0]), 2);
    EXPECT_EQ(quint8(bytes[1]) | quint8(bytes[2]) << 8, kMenuFileKind);

    const MenuFileContent back = ReadMenuFile(bytes);
    EXPECT_TRUE(back.Problem.isEmpty()) << back.Problem.toStdString();
    EXPECT_EQ(back.Menu.Items, menu.Items);
    EXPECT_EQ(back.Menu.Toolbar, 1);  // stored 0, read as 1
}

// An item record as the older writer laid it out: tag 3 (the sub-item count) before the
// note lines, the sub-item records after them.
QByteArray olderOrderFile()
{
    TRes res;
    res.WriteVersionByte(2);
    res.WriteKindWord(kMenuFileKind);
    res.WriteInt(2, 1);
    res.WriteInt(1, 1);
    res.WriteString(2, "Parent");
    res.WriteInt(3, 1);
    res.WriteString(7, "parent's note");
    res.WriteString(2, "Child");
    res.WriteEndTag();
    res.WriteEndTag();
    res.WriteEndTag();
    return res.Memory();
}

TEST(MenuFile, NotesAfterTheSubItemCountStayWithTheirOwnItem)
{
    const MenuFileContent content = ReadMenuFile(olderOrderFile());
    ASSERT_TRUE(content.Problem.isEmpty()) << content.Problem.toStdString();
    ASSERT_EQ(content.Menu.Items.size(), 1u);
    const MenuNode& parent = content.Menu.Items[0];
    EXPECT_EQ(parent.Notes, QStringList{"parent's note"});
    ASSERT_EQ(parent.Children.size(), 1u);
    EXPECT_EQ(parent.Children[0].Caption, "Child");
    EXPECT_TRUE(parent.Children[0].Notes.isEmpty());
}

TEST(MenuFile, DamagedFilesGiveTheItemsBeforeTheDamageAndNameIt)
{
    const QByteArray whole = MenuFileBytes(sampleMenu());
    // Cut at every length: never a crash, always a problem, the items read so far kept.
    for (qsizetype length = 0; length < whole.size(); ++length) {
        const MenuFileContent content = ReadMenuFile(whole.left(length));
        EXPECT_FALSE(content.Problem.isEmpty()) << length;
        EXPECT_LE(content.Menu.Items.size(), 2u);
    }
    // Cut inside the second item: the first is whole.
    const qsizetype second = whole.indexOf("Hidden");
    const MenuFileContent cut = ReadMenuFile(whole.left(second + 3));
    ASSERT_GE(cut.Menu.Items.size(), 1u);
    EXPECT_EQ(cut.Menu.Items[0], sampleMenu().Items[0]);

    // A record whose size runs past the end, a count far beyond the records, another kind.
    QByteArray huge = whole;
    huge[7] = char(0x7f);  // the size of tag 1 at offset 5..8 made enormous
    EXPECT_FALSE(ReadMenuFile(huge).Problem.isEmpty());
    QByteArray otherKind = whole;
    otherKind[1] = char(0x11);
    EXPECT_TRUE(ReadMenuFile(otherKind).Menu.Items.empty());
    EXPECT_FALSE(ReadMenuFile(otherKind).Problem.isEmpty());
}

TEST(MenuFile, AnEleventhNoteEndsTheReading)
{
    TRes res;
    res.WriteVersionByte(2);
    res.WriteKindWord(kMenuFileKind);
    res.WriteInt(1, 2);
    res.WriteString(2, "Kept");
    res.WriteEndTag();
    res.WriteString(2, "Noted");
    for (int i = 0; i < 11; ++i)
        res.WriteString(7, QStringLiteral("n%1").arg(i));
    res.WriteEndTag();
    res.WriteEndTag();
    const MenuFileContent content = ReadMenuFile(res.Memory());
    EXPECT_TRUE(content.Problem.contains("note")) << content.Problem.toStdString();
    ASSERT_EQ(content.Menu.Items.size(), 2u);
    EXPECT_EQ(content.Menu.Items[0].Caption, "Kept");
    EXPECT_EQ(content.Menu.Items[1].Notes.size(), 10);
}

TEST(MenuFile, DeepNestingIsRefusedNotRecursedWithoutEnd)
{
    TRes res;
    res.WriteVersionByte(2);
    res.WriteKindWord(kMenuFileKind);
    res.WriteInt(1, 1);
    for (int i = 0; i < 10000; ++i)
        res.WriteInt(3, 1);
    const MenuFileContent content = ReadMenuFile(res.Memory());
    EXPECT_TRUE(content.Problem.contains("nested")) << content.Problem.toStdString();
}

}  // namespace
}  // namespace zentra
