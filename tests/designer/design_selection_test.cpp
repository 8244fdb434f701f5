// The click rules of the selection with their modifiers and element kinds, the limit of
// 300, and references that let go of destroyed elements.

#include "tests/designer/fake_elements.h"

#include "platform/base/exception.h"

#include <gtest/gtest.h>

using namespace zentra::design;
using namespace zentra::design::test;

namespace {

struct SelectionBoard {
    FakeElement form{ElementKind::Form, "form", {0, 0, 600, 400}};
    FakeHost host{form};
    Designer designer{host};
    FakeElement* panel;

    SelectionBoard()
    {
        panel = &form.Add(ElementKind::Panel, "panel", {0, 0, 500, 300});
        panel->Add(ElementKind::Field, "q0", {10, 10, 80, 18}, {"QTY", 0, "", 0});
        panel->Add(ElementKind::Field, "p0", {100, 10, 80, 18}, {"PRICE", 0, "", 0});
        panel->Add(ElementKind::Field, "q1", {10, 30, 80, 18}, {"QTY", 0, "", 1});
        panel->Add(ElementKind::Field, "p1", {100, 30, 80, 18}, {"PRICE", 0, "", 1});
        panel->Add(ElementKind::Field, "name", {10, 60, 200, 18}, {"NAME", 0, "", -1});
        panel->Add(ElementKind::Label, "lab", {10, 90, 100, 18});
        panel->Add(ElementKind::CommandButton, "btn", {10, 120, 100, 18});
        panel->Add(ElementKind::Panel, "sub", {250, 10, 100, 100});
        panel->Add(ElementKind::Splitter, "spl", {0, 290, 500, 10});
        designer.Begin(form);
    }
    FakeElement& at(const QString& n) { return *form.Find(n); }
    QStringList selection() const
    {
        QStringList out;
        for (int i = 0; i < designer.SelCount(); ++i)
            out << designer.Selected(i)->Name();
        return out;
    }
};

ClickKeys keysOf(const QString& text)
{
    return {text.contains("ctrl"), text.contains("shift"), text.contains("f5")};
}

}  // namespace

TEST(DesignSelection, ClickRulesByModifiersAndKinds)
{
    struct Case {
        QStringList before;  // clicked first: the first plainly, the others with Shift
        QString click;
        QString keys;
        QStringList after;
        QString inspected;
    };
    const std::vector<Case> cases = {
        {{}, "q0", "", {"q0"}, "q0"},
        {{"q0"}, "p0", "shift", {"q0", "p0"}, "p0"},
        {{"q0", "p0"}, "q0", "shift", {"p0"}, "p0"},
        {{"q0"}, "q0", "shift", {"q0"}, "q0"},  // the only one stays selected
        {{"q0", "p0"}, "p0", "", {"q0", "p0"}, "p0"},
        {{}, "lab", "ctrl shift", {"q0", "p0", "q1", "p1", "name", "lab", "btn"}, "q0"},
        {{}, "q1", "ctrl", {"q0", "q1"}, "q0"},     // the same field on every line
        {{}, "p1", "f5", {"q1", "p1"}, "q1"},       // every field of the line
        {{"lab"}, "name", "ctrl", {"lab"}, "lab"},  // a field without a line changes nothing
        {{"lab"}, "name", "f5", {"lab"}, "lab"},
        {{"q0"}, "lab", "ctrl", {"lab"}, "lab"},  // Ctrl on a label is a plain click
        {{"q0", "p0", "q1"}, "btn", "", {"btn"}, "btn"},
    };
    for (const Case& c : cases) {
        SelectionBoard b;
        for (int i = 0; i < c.before.size(); ++i)
            b.designer.ClickSelect(b.at(c.before[i]), {false, i > 0, false});
        b.designer.ClickSelect(b.at(c.click), keysOf(c.keys));
        EXPECT_EQ(b.selection(), c.after) << c.click.toStdString() << " " << c.keys.toStdString();
        EXPECT_EQ(b.host.inspected, c.inspected) << c.click.toStdString() << " " << c.keys.toStdString();
        // Every selected position, and only those, has its handles.
        ASSERT_EQ(int(b.host.handles.size()), b.designer.SelCount());
        for (int i = 0; i < b.designer.SelCount(); ++i)
            EXPECT_EQ(b.host.handles[i], c.after[i]);
    }
}

TEST(DesignSelection, ASplitterTurnsRedAndGetsNoHandles)
{
    SelectionBoard b;
    b.designer.ClickSelect(b.at("spl"), {});
    EXPECT_EQ(b.selection(), QStringList{"spl"});
    EXPECT_EQ(b.host.red, QStringList{"spl"});
    EXPECT_TRUE(b.host.handles.empty());
}

TEST(DesignSelection, TheThreeHundredAndFirstKeepsThreeHundred)
{
    FakeElement form(ElementKind::Form, "form", {0, 0, 2000, 2000});
    for (int i = 0; i < 301; ++i)
        form.Add(ElementKind::Label, QString::number(i), {i, 0, 10, 10});
    FakeHost host(form);
    Designer designer(host);
    designer.Begin(form);
    for (int i = 0; i < 300; ++i)
        designer.ClickSelect(*form.Find(QString::number(i)), {false, true, false});
    ASSERT_EQ(designer.SelCount(), 300);
    try {
        designer.ClickSelect(*form.Find("300"), {false, true, false});
        FAIL() << "the 301st was selected";
    } catch (const zentra::Exception& e) {
        EXPECT_EQ(e.message(), "Range check error");
    }
    EXPECT_EQ(designer.SelCount(), 300);
    EXPECT_EQ(designer.Selected(299)->Name(), "299");
    EXPECT_THROW(designer.Selected(300), zentra::Exception);
    EXPECT_THROW(designer.HandleDown(-1, 1), zentra::Exception);

    // A group selection that meets the limit keeps what it selected and inspects nothing.
    host.inspected = "before";
    EXPECT_THROW(designer.ClickSelect(*form.Find("300"), {true, true, false}), zentra::Exception);
    EXPECT_EQ(designer.SelCount(), 300);
    EXPECT_EQ(host.inspected, "before");
}

TEST(DesignSelection, DestroyedElementsLeaveSelectionClipboardAndDrag)
{
    SelectionBoard b;
    b.designer.ClickSelect(b.at("q0"), {});
    b.designer.ClickSelect(b.at("lab"), {false, true, false});
    b.designer.CopySelection();
    ASSERT_EQ(b.designer.ClipCount(), 2);
    b.designer.DesignMouse(MouseMessage::Make(kButtonDown, kLeftButton, 5, 5), b.at("lab"));
    ASSERT_EQ(b.designer.DragControl(), &b.at("lab"));

    // Someone else destroys the selected label and its clipboard copy.
    b.form.Remove(&b.at("lab"));
    b.form.Remove(&b.at("lab'"));
    EXPECT_EQ(b.designer.Selected(1), nullptr);
    EXPECT_EQ(b.designer.Clip(1), nullptr);
    EXPECT_EQ(b.designer.DragControl(), nullptr);

    // Commands step over the gaps; ending destroys only the copy still alive.
    b.designer.KeyDown({true, 39, false, true});
    EXPECT_EQ(b.at("q0").bounds.left(), 11);
    b.designer.End();
    EXPECT_EQ(b.host.destroyed, QStringList{"q0'"});
}

TEST(DesignSelection, TabOrderByClicksAndByReadingOrder)
{
    SelectionBoard b;
    b.designer.ClickSelect(*b.panel, {});
    ASSERT_TRUE(b.designer.ToggleTabOrderMode());
    EXPECT_EQ(b.at("btn").tab, -1);
    for (const char* n : {"btn", "p1", "q0"})
        b.designer.ClickSelect(b.at(n), {});
    EXPECT_EQ(b.at("btn").tab, 0);
    EXPECT_EQ(b.at("p1").tab, 1);
    EXPECT_EQ(b.at("q0").tab, 2);
    EXPECT_EQ(b.at("lab").tab, 0);  // labels take no tab number
    EXPECT_TRUE(b.designer.ToggleTabOrderMode());
    EXPECT_FALSE(b.designer.TabOrderMode());

    // Not a panel first: the mode stays off and the menu check does not flip.
    b.designer.ClickSelect(b.at("q0"), {});
    EXPECT_FALSE(b.designer.ToggleTabOrderMode());
    EXPECT_FALSE(b.designer.TabOrderMode());

    b.designer.ClickSelect(*b.panel, {});
    b.designer.SortTabOrder();
    QStringList order(9);
    for (const char* n : {"q0", "p0", "q1", "p1", "name", "btn", "sub"})
        order[b.at(n).tab] = n;
    order.removeAll(QString());
    EXPECT_EQ(order, (QStringList{"q0", "p0", "sub", "q1", "p1", "name", "btn"}));
}
