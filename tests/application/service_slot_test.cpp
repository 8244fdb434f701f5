// Required and optional service slots: what a start finds missing and what a call that
// finds a slot empty traces.

#include "application/appl.h"
#include "application/service_slot.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

struct TwoSlotTable : RequiredSlots {
    Required<int()> First{this, "First"};
    Optional<void()> Later{"the form runtime"};
    Required<void(int)> Second{this, "Second"};
};

TEST(ServiceSlots, RequiredSlotsNobodyFilledAreNamedInDeclarationOrder)
{
    TwoSlotTable table;
    EXPECT_EQ(table.RequiredNames(), QStringList({"First", "Second"}));
    EXPECT_EQ(table.MissingRequired(), QStringList({"First", "Second"}));
    table.Second = [](int) {};
    EXPECT_EQ(table.MissingRequired(), QStringList({"First"}));
    table.First = [] { return 7; };
    EXPECT_TRUE(table.MissingRequired().isEmpty());
    EXPECT_EQ(table.First(), 7);
    table.First = nullptr;  // a slot emptied again is missing again
    EXPECT_EQ(table.MissingRequired(), QStringList({"First"}));
}

TEST(ServiceSlots, TheTraceOfAnEmptyOptionalSlotNamesTheLayerThatWillFillIt)
{
    TwoSlotTable table;
    EXPECT_EQ(ServiceMissingText(table.First, "Start", "the first service"),
              "Start: the first service is not available");
    EXPECT_EQ(ServiceMissingText(table.Later, "Open", "the forms"),
              "Open: the forms is not available until the form runtime exists");
}

TEST(ServiceSlots, TheApplicationObjectTracesTheMissingLayerAndSkipsTheCall)
{
    TDAppl appl;
    appl.DebugLog = 1;  // no application yet: the lines reach the memo, no file
    QStringList traces;
    appl.SetTraceMemo([&](const QString& line) { traces << line; });
    appl.OpenDocBrowser();  // its slot is optional: nothing happens but the trace
    ASSERT_EQ(traces.size(), 1);
    EXPECT_TRUE(traces[0].endsWith("is not available until the document browser exists")) << traces[0].toStdString();
    EXPECT_FALSE(appl.Services.RequiredNames().isEmpty());
    EXPECT_EQ(appl.Services.MissingRequired(), appl.Services.RequiredNames());
}

}  // namespace
}  // namespace zentra
