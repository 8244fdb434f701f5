// Where the handles sit, what a handle drag and a mouse move do to the bounds, and the
// designer's keys.

#include "platform/base/exception.h"
#include "tests/designer/fake_elements.h"

#include <gtest/gtest.h>

using namespace zentra::design;
using namespace zentra::design::test;

TEST(DesignGeometry, HandlePlacesForEvenAndOddSizes)
{
    struct Case {
        int w, h;
        std::array<QPoint, 8> places;
    };
    const std::vector<Case> cases = {
        {100, 18, {{{0, 0}, {0, 6}, {0, 12}, {47, 12}, {94, 12}, {94, 6}, {94, 0}, {47, 0}}}},
        {101, 19, {{{0, 0}, {0, 6}, {0, 13}, {47, 13}, {95, 13}, {95, 6}, {95, 0}, {47, 0}}}},
        {5, 3, {{{0, 0}, {0, -2}, {0, -3}, {-1, -3}, {-1, -3}, {-1, -2}, {-1, 0}, {-1, 0}}}},
    };
    for (const Case& c : cases)
        for (int n = 1; n <= 8; ++n)
            EXPECT_EQ(HandlePlace(n, c.w, c.h), c.places[n - 1]) << c.w << "x" << c.h << " handle " << n;
    EXPECT_THROW(HandlePlace(9, 10, 10), zentra::Exception);
}

TEST(DesignGeometry, HandleDragBoundsPerHandle)
{
    const QRect b(100, 50, 80, 20);
    struct Case {
        int handle, x, y;
        QRect after;
    };
    const std::vector<Case> cases = {
        {1, 90, 40, {90, 40, 90, 30}},
        {2, 90, 999, {90, 50, 90, 20}},
        {3, 110, 80, {110, 50, 70, 30}},
        {4, 999, 60, {100, 50, 80, 10}},
        {5, 200, 90, {100, 50, 100, 40}},
        {6, 150, 0, {100, 50, 50, 20}},
        {7, 190, 45, {100, 45, 90, 25}},
        {8, 0, 60, {100, 60, 80, 10}},
        // Past the opposite edge: a size of 1 with that edge kept.
        {1, 300, 300, {179, 69, 1, 1}},
        {5, 10, 10, {100, 50, 1, 1}},
        {8, 0, 100, {100, 69, 80, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DragHandle(c.handle, b, c.x, c.y), c.after) << "handle " << c.handle;
}

namespace {
struct GeometryBoard {
    FakeElement form{ElementKind::Form, "form", {0, 0, 800, 600}};
    FakeHost host{form};
    Designer designer{host};
    GeometryBoard()
    {
        form.Add(ElementKind::Field, "city", {100, 100, 120, 18});
        form.Add(ElementKind::Label, "lab", {100, 140, 100, 18});
        form.Add(ElementKind::ReportBand, "band", {0, 300, 800, 40});
        form.Add(ElementKind::Navigator, "nav", {0, 0, 200, 24});
        designer.Begin(form);
    }
    FakeElement& at(const char* n) { return *form.Find(n); }
    void press(FakeElement& e, int x, int y, ClickKeys keys = {})
    {
        designer.DesignMouse(MouseMessage::Make(kButtonDown, kLeftButton, x, y), e, keys);
    }
    // The pointer at (x, y) relative to where `e` now is.
    void move(FakeElement& e, int x, int y, quint32 keys = kLeftButton)
    {
        designer.DesignMouse(MouseMessage::Make(kMouseMove, keys, x, y), e);
    }
};
}  // namespace

TEST(DesignGeometry, MovingTheSelectionWithTheMouse)
{
    GeometryBoard b;
    FakeElement& city = b.at("city");
    FakeElement& lab = b.at("lab");
    b.press(city, 10, 5);
    b.designer.ClickSelect(lab, {false, true, false});
    // 40 pixels right in two steps: the element moves under the pointer, so the offset
    // inside it stays the same after each step.
    b.move(city, 30, 5);
    b.move(city, 30, 5);
    EXPECT_EQ(city.bounds, QRect(140, 100, 120, 18));
    EXPECT_EQ(lab.bounds, QRect(140, 140, 100, 18));
    EXPECT_TRUE(b.designer.Modified());

    b.move(city, -300, 5);  // left of the form: the unsigned offset is past 2000
    EXPECT_EQ(city.bounds.left(), 140);
    b.move(city, 10, -4);  // above the element: ignored
    EXPECT_EQ(city.bounds, QRect(140, 100, 120, 18));
    b.move(city, 50, 5, kLeftButton | 4);  // Shift held: not exactly the left button
    b.move(city, 50, 5, kLeftButton | 8);
    EXPECT_EQ(city.bounds.left(), 140);
    b.move(lab, 50, 5);  // not the element the press started on
    EXPECT_EQ(city.bounds.left(), 140);

    b.designer.DesignMouse(MouseMessage::Make(kButtonUp, 0, 30, 5), city);
    EXPECT_EQ(b.designer.DragControl(), nullptr);
    EXPECT_EQ(b.host.fitted, QStringList{"city"});  // the field fits into its panel; the label has none
    b.move(city, 60, 5);
    EXPECT_EQ(city.bounds.left(), 140);
}

TEST(DesignGeometry, APressOnAReportBandStartsNoMove)
{
    GeometryBoard b;
    b.press(b.at("band"), 10, 10);
    EXPECT_EQ(b.designer.DragControl(), nullptr);
    EXPECT_EQ(b.designer.SelCount(), 1);
    b.move(b.at("band"), 50, 10);
    EXPECT_EQ(b.at("band").bounds.left(), 0);
}

TEST(DesignGeometry, EverySelectedElementFollowsItsOwnHandle)
{
    GeometryBoard b;
    b.designer.ClickSelect(b.at("city"), {});
    b.designer.ClickSelect(b.at("lab"), {false, true, false});
    b.designer.HandleMove(20, 0);  // idle: nothing
    EXPECT_EQ(b.at("city").bounds.width(), 120);
    b.designer.HandleDown(0, 6);
    // The pointer 20 right of the handle's own corner, 6 in from each element's right edge.
    b.designer.HandleMove(20, 0);
    EXPECT_EQ(b.at("city").bounds, QRect(100, 100, 134, 18));
    EXPECT_EQ(b.at("lab").bounds, QRect(100, 140, 114, 18));
    EXPECT_EQ(b.host.placed[0], 1);
    EXPECT_EQ(b.host.placed[1], 1);
    b.designer.HandleUp();
    EXPECT_TRUE(b.designer.HandlesIdle());
    EXPECT_EQ(b.host.inspected, "city");
    b.designer.HandleMove(20, 0);
    EXPECT_EQ(b.at("city").bounds.width(), 134);
}

TEST(DesignGeometry, Keys)
{
    constexpr int left = 37, up = 38, right = 39, down = 40, f1 = 112, f2 = 113, f3 = 114, a = 65;
    struct Case {
        const char* selected;
        KeyMessage key;
        bool handled;
        QRect after;  // of the selected element
    };
    const QRect city(100, 100, 120, 18);
    const std::vector<Case> cases = {
        {"city", {true, right, true, false}, true, {100, 100, 121, 18}},
        {"city", {true, up, true, false}, true, {100, 100, 120, 17}},
        {"city", {true, left, false, true}, true, {99, 100, 120, 18}},
        {"city", {true, down, false, true}, true, {100, 101, 120, 18}},
        {"city", {true, right, false, false}, false, city},  // plain arrows are the form's
        {"city", {true, a, true, false}, false, city},
        {"city", {true, f3, false, false}, false, city},
        {"city", {true, f3, false, true}, true, city},  // Ctrl+F3 re-places the handles only
        {"city", {true, f1, true, false}, true, city},
        {"city", {false, right, false, false}, true, city},  // key-up of an arrow ends the step
        {"city", {false, a, false, false}, false, city},
        {nullptr, {true, right, true, false}, false, city},  // nothing selected
        {nullptr, {true, f2, false, false}, false, city},
    };
    for (const Case& c : cases) {
        GeometryBoard b;
        if (c.selected)
            b.designer.ClickSelect(b.at(c.selected), {});
        b.designer.SetModified(false);
        EXPECT_EQ(b.designer.KeyDown(c.key), c.handled) << c.key.key << (c.key.down ? " down" : " up");
        EXPECT_EQ(b.at("city").bounds, c.after) << c.key.key;
        if (!c.key.down && c.handled) {
            EXPECT_TRUE(b.designer.Modified());
            EXPECT_EQ(b.host.fitted, QStringList{"city"});
        }
    }
}

TEST(DesignGeometry, NavigatorButtonsAndHelp)
{
    GeometryBoard b;
    b.designer.ClickSelect(b.at("nav"), {});
    EXPECT_TRUE(b.designer.KeyDown({true, 113, false, true}));
    EXPECT_TRUE(b.designer.KeyDown({true, 114, false, true}));
    EXPECT_TRUE(b.designer.KeyDown({true, 37, false, true}));  // consumed, nothing moves
    EXPECT_EQ(b.at("nav").bounds.left(), 0);
    EXPECT_EQ(b.host.navMoves, (QStringList{"nav back", "nav forward"}));

    b.designer.ClickSelect(b.at("city"), {});
    EXPECT_TRUE(b.designer.KeyDown({true, 112, true, false}));  // Shift+F1: consumed, and help
    b.designer.KeyDown({true, 112, false, false});
    EXPECT_EQ(b.host.help, (QStringList{"Edit", "Edit"}));
    EXPECT_EQ(HelpKeyword(ElementKind::MetricChart), "Metric Chart");
    EXPECT_EQ(HelpKeyword(ElementKind::DataGroup), "");
}

TEST(DesignGeometry, ClicksAloneChangeNothingAndADragIsShownWhereItEnds)
{
    // Entering and clicking (press and release on the spot) leave the design unchanged, so
    // leaving it writes nothing.
    GeometryBoard b;
    FakeElement& city = b.at("city");
    EXPECT_FALSE(b.designer.Modified());
    b.press(city, 10, 5);
    b.designer.DesignMouse(MouseMessage::Make(kButtonUp, 0, 10, 5), city);
    EXPECT_FALSE(b.designer.Modified());
    EXPECT_EQ(city.bounds, QRect(100, 100, 120, 18));

    // A drag: the inspector is given the element again once the button is up, showing
    // where it now stands.
    b.press(city, 10, 5);
    b.move(city, 50, 5);
    b.host.inspected.clear();
    b.designer.DesignMouse(MouseMessage::Make(kButtonUp, 0, 10, 5), city);
    EXPECT_EQ(b.host.inspected, "city");
    EXPECT_TRUE(b.designer.Modified());
    EXPECT_TRUE(b.designer.End());

    // So is an element nudged by the keys, once the key is up.
    GeometryBoard k;
    k.designer.ClickSelect(k.at("city"), {});
    k.designer.KeyDown({true, 39, false, true});
    k.host.inspected.clear();
    k.designer.KeyDown({false, 39, false, true});
    EXPECT_EQ(k.at("city").bounds, QRect(101, 100, 120, 18));
    EXPECT_EQ(k.host.inspected, "city");
}
