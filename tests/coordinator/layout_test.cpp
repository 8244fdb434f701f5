// The coordinator's layout of fixture code: lanes 410 pixels wide for three levels, the
// performers' lanes beside it, footers one row below the last block, shapes by kind in
// their level's column, jobs in their performer's lane, and the flow lines by the rules of
// the points they join.

#include "script/engine.h"
#include "workflow/coordinator/layout.h"

#include <gtest/gtest.h>

namespace coordinator {
namespace {

// The engine ends with this call, so whatever the tests read afterwards has to stand in the
// returned layout itself.
DiagramLayout layOut(const QStringList& code)
{
    zentra::ScriptEngine engine;
    return LayOut(ParseActionCode(engine, code));
}

// Headers and footers share kind and caption, so the top edge tells them apart: a lane at kLaneTop
// is the header, and with header false a lane at some other top is taken. The reference points
// into d.shapes, so the layout must outlive it.
const ShapeSpec& lane(const DiagramLayout& d, const QString& caption, bool header = true)
{
    for (const ShapeSpec& s : d.shapes)
        if (s.kind == ShapeKind::Lane && s.caption == caption && (s.rect.top() == kLaneTop) == header)
            return s;
    static const ShapeSpec none;
    ADD_FAILURE() << "no lane " << caption.toStdString();
    return none;
}

// The flow lines as "from-tag.point>to-tag.point" ("open" for an arrow into open space).
QStringList flow(const DiagramLayout& d)
{
    QStringList out;
    // A line names its ends by index into d.shapes, while the text shows the shape's tag, which in
    // these tests is the number of the code line, counted from 0.
    const auto end = [&d](int shape, int point) {
        const ShapeSpec& s = d.shapes[static_cast<std::size_t>(shape)];
        return s.visible ? QStringLiteral("%1.%2").arg(s.tag).arg(point) : QStringLiteral("open");
    };
    // The lines keep the order of d.lines, so the expected lists below are checked for order as
    // well as content.
    for (const LineSpec& l : d.lines)
        if (!l.laneBorder)
            out << end(l.fromShape, l.fromPoint) + u'>' + end(l.toShape, l.toPoint);
    return out;
}

TEST(CoordinatorLayout, LanesStandSideBySideAndTheFootersOneRowBelowTheLastBlock)
{
    const DiagramLayout d = layOut({"start_action", "if a then", "  for i = 1 to 2",
                                    "    callwait bpm_assign_job ( \"Ship\", \"admin\" , \"Store\" , 0 )", "  next",
                                    "endif", "callwait bpm_assign_job ( \"Pack\", \"\" , \"Store\" , 0 )",
                                    "callwait bpm_assign_job ( \"Bill\", \"nobody\" , \"\" , 0 )", "end_action"});
    // Levels 0 to 3 in use: (3 + 1) x 110 + 80.
    EXPECT_EQ(lane(d, "OrvoScript").rect, QRectF(10, 5, 520, 50));
    // The script lane ends at 10 + 520 = 530, and each further lane starts where the one before it
    // ends. Store stands last although the first job names it, and nobody comes only from the last
    // job, so the order is not that of first mention.
    EXPECT_EQ(lane(d, "admin").rect, QRectF(530, 5, 130, 50));
    EXPECT_EQ(lane(d, "nobody").rect, QRectF(660, 5, 130, 50));
    EXPECT_EQ(lane(d, "Store").rect, QRectF(790, 5, 130, 50));
    // Nine blocks: the footers at 9 x 65 + 70.
    EXPECT_EQ(lane(d, "OrvoScript", false).rect, QRectF(10, 655, 520, 50));
    EXPECT_EQ(lane(d, "Store", false).rect, QRectF(790, 655, 130, 50));
    EXPECT_EQ(lane(d, "Store").pointCount, 2);

    // The user's lane wins over the role's (Ship); a job without a user stands in its
    // role's lane (Pack); Bill's user has a lane of his own.
    EXPECT_EQ(d.shapes[static_cast<std::size_t>(d.ShapeOf(3))].rect, QRectF(530, 3 * 65 + 70, 110, 50));
    EXPECT_EQ(d.shapes[static_cast<std::size_t>(d.ShapeOf(6))].rect, QRectF(790, 6 * 65 + 70, 110, 50));
    EXPECT_EQ(d.shapes[static_cast<std::size_t>(d.ShapeOf(7))].rect, QRectF(660, 7 * 65 + 70, 110, 50));
    EXPECT_EQ(d.shapes[static_cast<std::size_t>(d.ShapeOf(3))].icon, Icon::JobWithUser);
    EXPECT_EQ(d.shapes[static_cast<std::size_t>(d.ShapeOf(6))].icon, Icon::JobWithoutUser);

    // Each lane's borders: header and footer joined left to left and right to right.
    int borders = 0;
    for (const LineSpec& l : d.lines)
        if (l.laneBorder) {
            ++borders;
            EXPECT_EQ(d.shapes[static_cast<std::size_t>(l.fromShape)].caption,
                      d.shapes[static_cast<std::size_t>(l.toShape)].caption);
            // A lane has two points, 0 on its left edge and 1 on its right, so equal numbers at
            // both ends mean left to left or right to right.
            EXPECT_EQ(l.fromPoint, l.toPoint);
        }
    EXPECT_EQ(borders, 8);
}

TEST(CoordinatorLayout, ShapesTakeTheirKindsSizeColourAndTheirLevelsColumn)
{
    const DiagramLayout d = layOut({"start_action", "split_in_branch", "  x = 1", "and_branch", "join_branches",
                                    "callwait bpm_event ( \"Paid\", x )", "end_action"});
    // A shape's top is tag x 65 + 70 and its centre lies at 120 + 110 x level. The split has level
    // 1, so its centre is 230 and a diamond 25 wide starts at 230 - 12.5 = 217.5; the statement
    // inside it has level 2, and its block, 110 wide, starts at 340 - 55 = 285.
    const struct {
        int tag;
        ShapeKind kind;
        QRectF rect;
        QColor colour;
        bool gradient;
    } cases[] = {
        {0, ShapeKind::Ellipse, QRectF(107.5, 70, 25, 25), kMoneyGreen, true},
        {1, ShapeKind::Diamond, QRectF(217.5, 135, 25, 25), kAqua, true},
        {2, ShapeKind::RoundedRect, QRectF(285, 200, 110, 25), kMoneyGreen, true},
        {3, ShapeKind::Diamond, QRectF(217.5, 265, 25, 25), kAqua, true},
        {4, ShapeKind::Ellipse, QRectF(217.5, 330, 25, 25), kYellow, true},
        {5, ShapeKind::RoundedRect, QRectF(175, 395, 110, 50), QColor(1, 2, 3), false},
        {6, ShapeKind::Ellipse, QRectF(107.5, 460, 25, 25), kMoneyGreen, true},
    };
    zentra::ScriptEngine engine;
    const DiagramLayout coloured = LayOut(
        ParseActionCode(engine, QStringList{"start_action", "split_in_branch", "  x = 1", "and_branch", "join_branches",
                                            "callwait bpm_event ( \"Paid\", x )", "end_action"}),
        QColor(1, 2, 3));
    for (const auto& c : cases) {
        const ShapeSpec& s = coloured.shapes[static_cast<std::size_t>(coloured.ShapeOf(c.tag))];
        EXPECT_EQ(s.kind, c.kind) << c.tag;
        EXPECT_EQ(s.rect, c.rect) << c.tag;
        EXPECT_EQ(s.colour, c.colour) << c.tag;
        EXPECT_EQ(s.gradient, c.gradient) << c.tag;
    }
    EXPECT_EQ(coloured.shapes[static_cast<std::size_t>(coloured.ShapeOf(5))].icon, Icon::Event);
    EXPECT_EQ(d.shapes.size(), coloured.shapes.size());
}

TEST(CoordinatorLayout, FlowLinesFollowTheRuleOfTheBlocksTheyJoin)
{
    // Points are numbered clockwise: 0 top, 1 right, 2 bottom, 3 left. In each list the lines
    // between neighbouring blocks come first, from top to bottom; after them come those that pass
    // over a body, run back across one or end in open space. In the else case, 1.3>3.0 takes the
    // failed condition from the if's left into the else's top, and 3.3>5.0 goes on from the else's
    // left to the endif.
    const struct {
        const char* name;
        QStringList code;
        QStringList lines;
    } cases[] = {
        {"if directly followed by endif: left to left, and the right point into open space",
         {"start_action", "if a then", "endif", "end_action"},
         {"0.2>1.0", "1.3>2.3", "2.2>3.0", "1.1>open"}},
        {"a body of one block: into its top from the right, out of its bottom into the closer's right",
         {"start_action", "for i = 1 to 2", "  x = i", "next", "end_action"},
         {"0.2>1.0", "1.1>2.0", "2.2>3.1", "3.2>4.0", "3.3>1.3"}},
        {"an empty loop runs back from the closer; an empty parallel loop too",
         {"start_action", "for i = 1 to 2", "next", "split_for i = 1 to 2", "next_branch", "end_action"},
         {"0.2>1.0", "2.3>1.3", "2.2>3.0", "4.3>3.3", "4.2>5.0", "1.1>open", "3.1>open"}},
        {"a failed condition goes on to the else, and the else (with nothing after it) to the endif",
         {"start_action", "if a then", "  x = 1", "else", "  y = 2", "endif", "end_action"},
         {"0.2>1.0", "1.1>2.0", "2.2>3.0", "3.1>4.0", "4.2>5.1", "5.2>6.0", "1.3>3.0", "3.3>5.0"}},
        {"parallel branches chain from the split's bottom",
         {"start_action", "split_in_branch", "  x = 1", "and_branch", "  y = 2", "join_branches", "end_action"},
         {"0.2>1.0", "1.1>2.0", "2.2>3.0", "3.1>4.0", "4.2>5.0", "5.2>6.0", "1.2>3.0", "3.2>5.0"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(flow(layOut(c.code)), c.lines) << c.name;
}

TEST(CoordinatorLayout, ConnectionPointsAreTheMiddlesOfTheEdges)
{
    ShapeSpec block;
    // The block spans x 10 to 120 and y 20 to 70, so its middles are x 65 and y 45.
    block.rect = QRectF(10, 20, 110, 50);
    EXPECT_EQ(ConnectionPoint(block, 0), QPointF(65, 20));
    EXPECT_EQ(ConnectionPoint(block, 1), QPointF(120, 45));
    EXPECT_EQ(ConnectionPoint(block, 2), QPointF(65, 70));
    EXPECT_EQ(ConnectionPoint(block, 3), QPointF(10, 45));
    ShapeSpec laneShape = block;
    // With two points the numbering changes: point 0 is now the left middle, which is point 3 of a
    // block, and point 1 stays the right middle.
    laneShape.pointCount = 2;
    EXPECT_EQ(ConnectionPoint(laneShape, 0), QPointF(10, 45));
    EXPECT_EQ(ConnectionPoint(laneShape, 1), QPointF(120, 45));
}

}  // namespace
}  // namespace coordinator
