// The editing commands: which element each insert kind accepts and where the new element
// goes, duplication, spacing, copy and paste, deletion by class.

#include "platform/base/exception.h"
#include "tests/designer/fake_elements.h"

#include <gtest/gtest.h>

using namespace zentra::design;
using namespace zentra::design::test;

namespace {
// Builds a small element tree, a fake host and a designer already in design mode, so that each
// test can click elements, run one editing command and read the outcome. The host supplies queued
// answers to the command's questions and records what was created, pasted, destroyed or inspected.
// The tests compare those records, the element bounds and the designer's selection, component list
// and modified state. Table-driven tests build a new board for each row, so no row inherits the
// selection or answers of another.
struct CommandBoard {
    // Declaration order matters here: the host is built from the form and the designer from the
    // host, and destruction runs the other way round.
    FakeElement form{ElementKind::Form, "form", {0, 0, 800, 600}};
    FakeHost host{form};
    Designer designer{host};
    explicit CommandBoard(bool report = false)
    {
        FakeElement& panel = form.Add(ElementKind::Panel, "panel", {0, 0, 500, 300});
        // The duplicate and spacing tests compute from these bounds: three fields 80 wide and 18
        // high, all at left 10, with tops at 10, 40 and 70.
        panel.Add(ElementKind::Field, "f1", {10, 10, 80, 18}, {"A", 0, "", 0});
        panel.Add(ElementKind::Field, "f2", {10, 40, 80, 18}, {"B", 0, "", 0});
        panel.Add(ElementKind::Field, "f3", {10, 70, 80, 18}, {"C", 0, "", 0});
        panel.Add(ElementKind::Label, "lab", {200, 10, 100, 18});
        form.Add(ElementKind::SchedulerFrame, "sched", {0, 310, 300, 100});
        form.Add(ElementKind::ListGrid, "grid", {0, 420, 300, 100});
        // The page, band and cell exist only on a report board. Without them the same command can
        // end differently: kind 4 makes nothing on the plain board but goes into the page on this
        // one.
        if (report) {
            FakeElement& page = form.Add(ElementKind::ReportPage, "page", {0, 0, 600, 800});
            // Add returns the new element, so the chained call puts the cell inside the band and
            // not beside it.
            page.Add(ElementKind::ReportBand, "band", {0, 0, 600, 40}).Add(ElementKind::Cell, "cell", {0, 0, 100, 18});
        }
        // Design mode starts once the tree is complete; an element added later has to be
        // registered by hand, as the deletion test does.
        designer.Begin(form);
    }
    // The name must exist in the tree, because the result of Find is dereferenced unchecked. Tests
    // that expect an element to be gone call Find directly.
    FakeElement& at(const char* n) { return *form.Find(n); }
};
}  // namespace

TEST(DesignCommands, InsertionMatrix)
{
    struct Case {
        const char* first;  // the first selected element; "form" as design mode left it
        int kind;
        QString made;  // "" = nothing made
        bool modified;
        // Rows that name "band" or "cell" must set this, since those elements are otherwise absent
        // and the lookup would yield null.
        bool report = false;
    };
    // The target is not always the selected element. With "f1" selected, kind 1 lands in the form,
    // kind 3 makes nothing and kind 6 goes into the field itself; kind 12 goes into the form even
    // when the panel is selected.
    const std::vector<Case> cases = {
        {"form", 1, "1 in form", true},
        {"panel", 1, "1 in panel", true},
        {"f1", 1, "1 in form", true},
        {"panel", 2, "wizard 2 on panel", true},
        {"f1", 16, "wizard 16 on f1", true},
        {"panel", 3, "3 in panel", true},
        {"f1", 3, "", false},
        {"cell", 3, "", false, true},  // a field while a cell is selected: nothing
        {"form", 4, "", false},        // no report page
        {"f1", 4, "4 in page", true, true},
        {"band", 5, "5 in band", true, true},
        {"panel", 5, "", false},
        {"f1", 6, "6 in f1", true},
        {"form", 7, "7 in form", true},
        {"f1", 7, "", false},
        {"panel", 8, "8 in panel", true},
        {"form", 8, "8 in form", true},
        {"band", 8, "", false, true},  // a label while a report band is selected: nothing
        {"lab", 9, "9 in lab", true},
        {"panel", 11, "11 in panel", true},
        {"form", 11, "", false},
        {"panel", 12, "12 in form", true},
        {"sched", 12, "12 in form", true},
        {"f1", 12, "", true},  // the splitter's kind marks the form modified even so
        {"panel", 13, "13 in panel", true},
        {"panel", 14, "14 in panel", true},
        {"grid", 20, "20 in grid", true},
        {"panel", 0, "", false},
        {"panel", 21, "", false},
    };
    for (const Case& c : cases) {
        CommandBoard b(c.report);
        if (QString(c.first) != "form")
            b.designer.ClickSelect(*b.form.Find(c.first), {});
        // Cleared after the click, so that the flag read below reflects the insertion alone.
        b.designer.SetModified(false);
        b.host.answers = {"2"};  // the navigator's kind
        const size_t entries = b.designer.ComponentList().size();
        b.designer.InsertComponent(c.kind);
        EXPECT_EQ(b.host.created.join(","), c.made) << c.first << " kind " << c.kind;
        EXPECT_EQ(b.designer.Modified(), c.modified) << c.first << " kind " << c.kind;
        // Only a real element adds a component list entry. "3 in panel" must grow the list by one,
        // while "wizard 2 on panel" must leave its size unchanged.
        const bool element = !c.made.isEmpty() && !c.made.startsWith("wizard");
        EXPECT_EQ(b.designer.ComponentList().size(), entries + (element ? 1 : 0)) << c.kind;
    }
}

TEST(DesignCommands, NewElementsGetTheirFirstBounds)
{
    struct Case {
        const char* first;
        int kind;
        QRect bounds;
    };
    for (const Case& c : std::vector<Case>{{"panel", 1, {0, 0, 100, 18}},
                                           {"panel", 11, {0, 0, 100, 100}},
                                           {"panel", 12, {0, 0, 10, 10}},
                                           {"panel", 14, {0, 0, 150, 20}}}) {
        CommandBoard b;
        b.designer.ClickSelect(b.at(c.first), {});
        b.designer.InsertComponent(c.kind);
        // The fake names a new element after its kind, such as "new12". The search starts at the
        // form because the element may not be in the selected panel.
        EXPECT_EQ(b.form.Find(QStringLiteral("new%1").arg(c.kind))->bounds, c.bounds) << c.kind;
    }
}

TEST(DesignCommands, NavigatorKindsAskedInABox)
{
    // The accepted answers are not just the six the prompt lists: 20 is taken as well and reaches
    // the host as variant 20. 7, 0, text and an empty answer create nothing, though the question
    // has been asked by then.
    for (const auto& [answer, made] : std::vector<std::pair<QString, bool>>{
             {"1", true}, {"6", true}, {"20", true}, {"7", false}, {"0", false}, {"x", false}, {"", false}}) {
        CommandBoard b;
        b.host.answers = {answer};
        b.designer.InsertComponent(7);
        EXPECT_EQ(b.host.asked, QStringList{"1=Browse.,2=Edit.,3=Rprt.,4=Page.,5=Br.Edit,6=Edit-Vers"});
        EXPECT_EQ(!b.host.created.isEmpty(), made) << answer.toStdString();
        if (made) {
            EXPECT_EQ(b.host.lastVariant, answer.toInt());
        }
    }
}

TEST(DesignCommands, DuplicateThreeFieldsTwiceFivePixelsApart)
{
    CommandBoard b;
    b.designer.ClickSelect(b.at("f1"), {});
    // The second flag extends the selection; a click with no flags starts a new one.
    b.designer.ClickSelect(b.at("f2"), {false, true, false});
    b.designer.ClickSelect(b.at("f3"), {false, true, false});
    b.designer.ClickSelect(b.at("lab"), {false, true, false});  // labels are duplicated by their own rule
    // Answers are used in the order of the questions: 2 is the count and 5 the distance.
    b.host.answers = {"2", "5"};
    b.designer.DuplicateSelection();
    EXPECT_EQ(b.host.asked, (QStringList{"Count", "Distance"}));
    for (const char* n : {"f1", "f2", "f3"}) {
        const QRect source = b.at(n).bounds;
        // Each copy lies 22 below the one before, which is the height 18 plus the distance 5, less
        // 1. For "f1" with top 10 the copies are at 32 and 54.
        EXPECT_EQ(b.form.Find(QString(n) + "#1")->bounds, source.translated(0, 22));
        EXPECT_EQ(b.form.Find(QString(n) + "#2")->bounds, source.translated(0, 44));
    }
    EXPECT_EQ(b.designer.SelCount(), 4);  // the copies are not selected

    // Not a number counts as 0; beyond 32 bits is a range error.
    CommandBoard c;
    c.host.answers = {"many", "0"};
    c.designer.SetModified(false);
    c.designer.DuplicateSelection();
    // The command marks the form modified even when the count is 0 and no copy results.
    EXPECT_TRUE(c.designer.Modified());
    c.host.answers = {"99999999999", "0"};
    EXPECT_THROW(c.designer.DuplicateSelection(), zentra::Exception);
}

TEST(DesignCommands, SpacingKeepsTheFirstAndLinesUpTheRest)
{
    CommandBoard b;
    // The fields are clicked out of order on purpose: the result must follow their positions, not
    // the order of selection.
    b.designer.ClickSelect(b.at("f3"), {});
    b.designer.ClickSelect(b.at("f1"), {false, true, false});
    b.designer.ClickSelect(b.at("f2"), {false, true, false});
    b.host.answers = {"4"};
    b.designer.SpaceVertically();
    EXPECT_EQ(b.at("f1").bounds.top(), 10);
    // The topmost field stays at 10 and the next starts at 10 + 18 + 4 = 32, then 32 + 18 + 4 =
    // 54. Unlike duplication, nothing is subtracted here.
    EXPECT_EQ(b.at("f2").bounds.top(), 32);
    EXPECT_EQ(b.at("f3").bounds.top(), 54);
    b.host.answers = {"0"};
    b.designer.SpaceHorizontally();
    // Equal Lefts: in some order, each one width and the distance after the other.
    QList<int> lefts{b.at("f1").bounds.left(), b.at("f2").bounds.left(), b.at("f3").bounds.left()};
    std::sort(lefts.begin(), lefts.end());
    EXPECT_EQ(lefts, (QList<int>{10, 90, 170}));
}

TEST(DesignCommands, CopyPasteAndPasteAgainMovesTheSameCopies)
{
    CommandBoard b(true);
    b.designer.ClickSelect(b.at("f1"), {});
    b.designer.ClickSelect(b.at("lab"), {false, true, false});
    b.designer.ClickSelect(b.at("band"), {false, true, false});  // not copied
    b.designer.CopySelection();
    // An assertion that stops the test, since the paste steps below rely on exactly these two
    // copies.
    ASSERT_EQ(b.designer.ClipCount(), 2);
    EXPECT_FALSE(b.designer.Pasted());

    b.designer.ClickSelect(b.at("f2"), {});  // not a container: nothing happens
    b.designer.SetModified(false);
    b.designer.PasteSelection();
    EXPECT_FALSE(b.designer.Pasted());
    EXPECT_FALSE(b.designer.Modified());
    b.designer.ClickSelect(b.at("panel"), {});
    b.designer.PasteSelection();
    // The pasted copies are a change the design's end writes.
    EXPECT_TRUE(b.designer.Modified());
    b.designer.ClickSelect(b.at("band"), {});
    b.designer.PasteSelection();
    // The single apostrophe in all four entries shows that the second paste moves the same copies
    // from the panel to the band and makes no new ones.
    EXPECT_EQ(b.host.pastes, (QStringList{"f1' into panel", "lab' into panel", "f1' into band", "lab' into band"}));
    EXPECT_TRUE(b.designer.Pasted());

    // Copying again keeps pasted copies; copies never pasted go with the next copy.
    b.designer.ClickSelect(b.at("f3"), {});
    b.designer.CopySelection();
    EXPECT_TRUE(b.host.destroyed.isEmpty());
    b.designer.CopySelection();
    EXPECT_EQ(b.host.destroyed, QStringList{"f3'"});
    b.designer.End();
    // End destroys the second unpasted "f3" copy. The clipboard must forget it as well, or the
    // copy after the next Begin would destroy it again.
    EXPECT_EQ(b.host.destroyed, (QStringList{"f3'", "f3'"}));
    b.designer.Begin(b.form);
    b.designer.CopySelection();  // nothing selected: nothing destroyed twice
    EXPECT_EQ(b.host.destroyed.size(), 2);
}

TEST(DesignCommands, DeletionByClass)
{
    struct Case {
        ElementKind kind;
        int groupIndex;
        bool panelGoes;
        bool deleted;
    };
    // Two rows depend on more than the kind: a data group goes with group index -1 but stays with
    // 2, and a panel goes only if the host allows it.
    const std::vector<Case> cases = {
        {ElementKind::Field, -1, true, true},        {ElementKind::Label, -1, true, true},
        {ElementKind::Splitter, -1, true, true},     {ElementKind::Navigator, -1, true, true},
        {ElementKind::Cell, -1, true, true},         {ElementKind::CameraFrame, -1, true, true},
        {ElementKind::ProgressMemo, -1, true, true}, {ElementKind::ReportBand, -1, true, true},
        {ElementKind::DataGroup, -1, true, true},    {ElementKind::DataGroup, 2, true, false},
        {ElementKind::Panel, -1, true, true},        {ElementKind::Panel, -1, false, false},
        {ElementKind::ReportPage, -1, true, false},  {ElementKind::ListGrid, -1, true, false},
        {ElementKind::Toolbar, -1, true, false},
    };
    for (const Case& c : cases) {
        CommandBoard b;
        FakeElement& e = b.form.Add(c.kind, "victim", {300, 300, 50, 50});
        e.Add(ElementKind::Label, "inner");
        e.groupIndex = c.groupIndex;
        b.host.panelDeletable = c.panelGoes;
        // The victim joined the tree after Begin, so it needs registering before its list entry
        // can be checked.
        b.designer.Register(e);
        b.designer.ClickSelect(e, {});
        // "f1" can be deleted in every row, which shows that a victim that must stay does not
        // block the rest of the selection.
        b.designer.ClickSelect(b.at("f1"), {false, true, false});
        b.designer.SetModified(false);
        b.designer.DeleteSelection();
        EXPECT_EQ(b.form.Find("victim") == nullptr, c.deleted) << int(c.kind);
        EXPECT_EQ(b.form.Find("f1"), nullptr);
        EXPECT_EQ(b.designer.SelCount(), 0);
        EXPECT_TRUE(b.host.handles.empty());
        EXPECT_TRUE(b.designer.Modified());
        EXPECT_EQ(b.host.inspected, "form");
        // A surviving victim is still reported as first although the selection is empty; a deleted
        // one must leave null, not a stale pointer.
        EXPECT_EQ(b.designer.First(), c.deleted ? nullptr : &e);
        QStringList texts;
        // A deleted element keeps its entry but with the marker text. An entry with no element and
        // any other text counts as dangling, and none may remain.
        for (const auto& entry : b.designer.ComponentList())
            if (entry.text == DeletedEntryText())
                texts << "deleted";
            else if (!entry.element)
                texts << "dangling";
        // The victim's child label must not add a third marker.
        EXPECT_EQ(texts.count("deleted"), c.deleted ? 2 : 1) << int(c.kind);  // f1, and the victim
        EXPECT_EQ(texts.count("dangling"), 0);
    }
    // The entries of a deleted form's form stay as they are.
    CommandBoard b;
    b.designer.ClickSelect(b.form, {});
    b.designer.DeleteSelection();
    EXPECT_EQ(b.designer.ComponentList().front().text, "Form");
}
