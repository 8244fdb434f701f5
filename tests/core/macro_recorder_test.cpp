// The action recorder's lines: each recorded message in the text the player reads, the
// "Exec," line of a menu click, and nothing while it does not record.

#include "application/appl.h"
#include "application/menu_click.h"
#include "core/context/zthread.h"
#include "core/macro_recorder.h"
#include "core/menus/menu_item.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

TEST(MacroRecorder, EachMessageBecomesTheLineThePlayerReads)
{
    const struct {
        quint32 message;
        qint64 low, high;
        const char* line;
    } cases[] = {
        {256, 1, 65, "KEYDOWN=256,ParamL=A,ParamH=65,Time=2000,hwnd=0"},
        {257, 1, 0x3A3, "KEYUP=257,ParamL=\u03A3,ParamH=931,Time=2000,hwnd=0"},
        // Keys without a visible character keep their lines whole and replay as keys.
        {256, 1, 13, "KEYDOWN=256,ParamL=13,ParamH=13,Time=2000,hwnd=0"},
        {257, 1, 9, "KEYUP=257,ParamL=09,ParamH=9,Time=2000,hwnd=0"},
        {256, 1, 44, "KEYDOWN=256,ParamL=44,ParamH=44,Time=2000,hwnd=0"},
        {256, 1, 32, "KEYDOWN=256,ParamL= ,ParamH=32,Time=2000,hwnd=0"},
        // A mark's key is written as the mark it types, not as the character of its code.
        {256, 1, 0xDE, "KEYDOWN=256,ParamL=',ParamH=222,Time=2000,hwnd=0"},
        {257, 1, 0x6B, "KEYUP=257,ParamL=+,ParamH=107,Time=2000,hwnd=0"},
        {256, 1, 0xBC, "KEYDOWN=256,ParamL=188,ParamH=188,Time=2000,hwnd=0"},
        {258, 97, 1, "CHAR=258,ParamL=97,ParamH=1,Time=2000,hwnd=0"},
        {513, 120, 45, "LBUTTONDOWN=513,ParamL=120,ParamH=45,Time=2000,hwnd=1111111111"},
        {514, 120, 45, "LBUTTONUP=514,ParamL=120,ParamH=45,Time=2000,hwnd=1111111111"},
        {516, 3, 4, "RBUTTONDOWN=516,ParamL=3,ParamH=4,Time=2000,hwnd=0"},
        {522, 0, 0, "MOUSEWHEEL=522,ParamL=0,ParamH=0,Time=2000,hwnd=0"},
        {600, 1, 2, "UnKnown=600,ParamL=1,ParamH=2,Time=2000,hwnd=0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MacroEventLine(c.message, c.low, c.high), QString::fromUtf8(c.line)) << c.message;
}

TEST(MacroRecorder, RecordsOnlyWhileOnAndAMenuClickAddsExactlyExec)
{
    TDAppl appl;
    TZThread context;
    appl.MainContext = &context;
    QStringList ran;
    appl.Services.RunScript = [&](const QString& command, TZThread&, TDForm*) {
        ran << command;
        // While recording, the line is there before the command runs.
        if (appl.Macro.Recording()) {
            EXPECT_EQ(appl.Macro.Lines().value(appl.Macro.Lines().size() - 1), "Exec,");
        }
    };
    appl.Services.HookTopForm = [] { return nullptr; };
    TMenuItem1 item(nullptr);
    item.Command = QStringLiteral("call message(\"x\")");

    appl.Macro.RecordEvent(256, 1, 65, 10);
    DispatchMenuClick(appl, &item);
    EXPECT_TRUE(appl.Macro.Lines().isEmpty()) << "nothing is kept while it does not record";

    appl.Macro.Start(800, 600);
    appl.Macro.Start(1, 1);  // a second start changes nothing
    appl.Macro.RecordEvent(256, 1, 65, 10);
    appl.Macro.RecordEvent(0x0F, 0, 0, 11);  // not a key or mouse message
    DispatchMenuClick(appl, &item);
    EXPECT_EQ(appl.Macro.StartTime(), 10);
    EXPECT_EQ(appl.Macro.Stop(),
              (QStringList{"WIDTH=800,HEIGHT=600", "KEYDOWN=256,ParamL=A,ParamH=65,Time=2000,hwnd=0", "Exec,"}));
    EXPECT_FALSE(appl.Macro.Recording());
    EXPECT_EQ(ran.size(), 2);
}

}  // namespace
}  // namespace zentra
