// The scrollable form panel: offsets move the children, a switched-off direction does not
// move, and the panel's bars sit on its visible frame.

#include "forms/dpanel.h"

#include <gtest/gtest.h>

#include <memory>

namespace zentra {
namespace {

TEST(FormPanel, OffsetsMoveTheChildrenOnlyWhileScrollingIsOn)
{
    TDPanel panel(nullptr);
    panel.SetBounds(0, 0, 400, 300);
    auto* child = new TPanel(&panel);
    child->SetParent(&panel);
    child->SetBounds(10, 500, 50, 20);

    panel.ScrollVertTo(100);  // the form panel starts with both directions off
    EXPECT_EQ(panel.VOffset(), 0);
    EXPECT_EQ(child->Top(), 500);

    panel.VertScrolling = 1;
    panel.HorzScrolling = 1;
    panel.ScrollVertTo(100);
    panel.ScrollVertTo(100);  // the same offset again scrolls by nothing
    panel.ScrollHorzTo(5);
    EXPECT_EQ(panel.VOffset(), 100);
    EXPECT_EQ(child->Top(), 400);
    EXPECT_EQ(child->Left(), 5);
    panel.SetDesigning(true);  // design mode starts from the designed positions
    EXPECT_EQ(child->Top(), 500);
    EXPECT_EQ(child->Left(), 10);
}

TEST(FormPanel, ItsBarsSitOnItsVisibleFrame)
{
    TDPanel panel(nullptr);
    panel.SetBounds(0, 0, 400, 300);
    panel.ContentWidth = 900;
    panel.SetRowRange(9);
    panel.UpdateScrollBars();
    ASSERT_TRUE(panel.VertBar);
    ASSERT_TRUE(panel.HorzBar);
    EXPECT_EQ(panel.VertBar->BoundsRect(), Bounds(383, 0, 17, 280));
    EXPECT_EQ(panel.HorzBar->BoundsRect(), Bounds(0, 280, 380, 17));
    EXPECT_EQ(panel.HorzBar->Max(), 500);
    EXPECT_EQ(panel.VertBar->Max(), 9);
}

}  // namespace
}  // namespace zentra
