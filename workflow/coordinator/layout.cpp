/*
 * Computes where the blocks of parsed code stand and which of their connection points are joined,
 * without touching a scene. LayOut works in a fixed order: lane headers first, because blocks look
 * up their column there, then the blocks, the footers below them and at last the lines. The lines
 * between neighbours come before the structural ones, which are added only where a point is still
 * free. Shapes refer to blocks by tag and lines refer to shapes by index, so shapes are only ever
 * appended.
 */
#include "workflow/coordinator/layout.h"

#include <algorithm>
#include <set>
#include <utility>

namespace coordinator {

namespace {

constexpr qreal W = kBlockWidth;
constexpr qreal H = kBlockHeight;

bool oneOf(const QString& kind, std::initializer_list<const char*> kinds)
{
    for (const char* k : kinds)
        if (kind == QLatin1String(k))
            return true;
    return false;
}

// Two connection points, left and right, are all a lane box needs: its lines are the two borders
// down to the footer.
ShapeSpec laneShape(const TStep& marker, int tag, qreal left, qreal top, qreal width)
{
    ShapeSpec s;
    s.tag = tag;
    s.kind = ShapeKind::Lane;
    s.rect = QRectF(left, top, width, H);
    s.caption = marker.caption;
    s.colour = Qt::white;
    s.border = kLaneBlue;
    s.borderWidth = 2;
    s.pointCount = 2;
    return s;
}

// The row follows from the tag, the block's position in the list, and the column from its level.
// Small shapes are half a block high and wide, except code, which keeps the full width.
ShapeSpec blockShape(const TStep& b, int tag, const QColor& panelColour)
{
    ShapeSpec s;
    s.tag = tag;
    s.caption = b.caption;
    qreal width = W, height = H;
    if (oneOf(b.kind, {"start", "stop"})) {
        s.kind = ShapeKind::Ellipse;
        s.colour = kMoneyGreen;
        width = height = H / 2;
    } else if (oneOf(b.kind, {"endif", "next", "next_branch", "join_branches"})) {
        s.kind = ShapeKind::Ellipse;
        s.colour = kYellow;
        width = height = H / 2;
    } else if (oneOf(b.kind, {"split", "and_branch"})) {
        s.kind = ShapeKind::Diamond;
        s.colour = kAqua;
        width = height = H / 2;
    } else if (oneOf(b.kind, {"if", "elseif", "else", "for", "split_for"})) {
        s.kind = ShapeKind::Diamond;
        s.colour = kYellow;
    } else if (b.kind == u"code") {
        s.kind = ShapeKind::RoundedRect;
        s.colour = kMoneyGreen;
        height = H / 2;
    } else {  // job, event
        // Any kind not named above ends up here and is drawn like a job.
        s.kind = ShapeKind::RoundedRect;
        s.colour = panelColour;
        s.border = kJobBorder;
        s.captionAtBottom = true;
        // An event gets its clock whether or not it has a user; only for jobs does the user decide
        // the pictogram.
        s.icon = b.kind == u"event" ? Icon::Event : (b.user.isEmpty() ? Icon::JobWithoutUser : Icon::JobWithUser);
    }
    s.gradient = b.kind != u"job" && b.kind != u"event";
    // The column's centre is fixed and half the width is taken off, so small and large shapes of
    // one level share an axis. Level 0 is centred one block width right of the margin, and each
    // level adds one more.
    s.rect = QRectF((b.level + 1) * W + kLeftMargin - width / 2, tag * kRowPitch + kFirstRow, width, height);
    return s;
}

// The ends of the line from block shape n to the next one, o: a condition, loop or split
// leaves by its right side into its body, the body's last block comes back into the
// closer's right side, ordinary blocks chain from bottom to top.
LineSpec sequenceLine(const QString& n, int ns, const QString& o, int os)
{
    // Points are numbered 0 top, 1 right, 2 bottom, 3 left.
    const auto line = [](int from, int fromPoint, int to, int toPoint) {
        return LineSpec{from, fromPoint, to, toPoint, false};
    };
    // The tests run from special to general, and their order matters. An opener directly followed
    // by its closer has no body, so the line is turned round and becomes the loop back:
    // "split_for" then "next_branch" gives a line from the closer's left to the opener's left.
    if (n == u"split_for")
        return o == u"next_branch" ? line(os, 3, ns, 3) : line(ns, 1, os, 0);
    if (o == u"next_branch")
        return line(ns, 2, os, 1);
    if (n == u"for")
        return o == u"next" ? line(os, 3, ns, 3) : line(ns, 1, os, 0);
    if (o == u"next")
        return line(ns, 2, os, 1);
    // A condition followed at once by "endif" is joined left to left, which leaves its right side
    // free for the empty-body arrow that LayOut adds.
    if (oneOf(n, {"if", "elseif", "else"}))
        return o == u"endif" ? line(ns, 3, os, 3) : line(ns, 1, os, 0);
    if (o == u"endif")
        return line(ns, 2, os, 1);
    if (oneOf(n, {"split", "and_branch"}))
        return line(ns, 1, os, 0);
    // This also covers the last block of a branch before an "elseif" or "else", which enters that
    // diamond from the top.
    return line(ns, 2, os, 0);
}

}  // namespace

// A search is needed because a shape's index differs from its tag once lane headers stand before
// the blocks. The tag of a lane gives -1, since lanes are passed over.
int DiagramLayout::ShapeOf(int tag) const
{
    for (std::size_t i = 0; i < shapes.size(); ++i)
        if (shapes[i].tag == tag && shapes[i].kind != ShapeKind::Lane)
            return static_cast<int>(i);
    return -1;
}

// The meaning of a number depends on the shape's point count: with two points 0 is left and 1 is
// right, with one it is always the top, otherwise 0 to 3 run clockwise from the top.
QPointF ConnectionPoint(const ShapeSpec& shape, int point)
{
    const QRectF& r = shape.rect;
    if (shape.pointCount == 2)
        return point == 0 ? QPointF(r.left(), r.center().y()) : QPointF(r.right(), r.center().y());
    if (shape.pointCount == 1)
        return QPointF(r.center().x(), r.top());
    switch (point) {
    case 0: return QPointF(r.center().x(), r.top());
    case 1: return QPointF(r.right(), r.center().y());
    case 2: return QPointF(r.center().x(), r.bottom());
    default: return QPointF(r.left(), r.center().y());
    }
}

// Must pair with ConnectionPoint case by case. FlowPath multiplies these by its stub length and
// compares their parts with exactly 0, so they have to stay unit vectors along the axes.
QPointF PointDirection(const ShapeSpec& shape, int point)
{
    if (shape.pointCount == 2)
        return point == 0 ? QPointF(-1, 0) : QPointF(1, 0);
    if (shape.pointCount == 1)
        return QPointF(0, -1);
    static const QPointF directions[] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    return directions[std::clamp(point, 0, 3)];
}

DiagramLayout LayOut(const TCoord& coord, const QColor& panelColour)
{
    DiagramLayout d;
    // Lanes are left out, so their level cannot widen anything.
    int deepest = 0;
    for (const TStep& b : coord.blocks)
        deepest = std::max(deepest, b.IsLane() ? 0 : b.level);
    // One lane, known by its caption, holds blocks at their nested columns and grows with the
    // depth: at a deepest level of 2 it is 3 * W + 80 wide. The others need room for a single
    // column.
    const auto laneWidth = [deepest](const TStep& marker) {
        return marker.caption == u"OrvoScript" ? (deepest + 1) * W + 80 : W + 20;
    };

    std::vector<int> headers;
    qreal x = kLeftMargin;
    for (int i = 0; i < coord.Count(); ++i) {
        const TStep& b = coord.blocks[static_cast<std::size_t>(i)];
        if (b.IsLane() && b.kind == u"up") {
            // The index is noted before the push, when the size is still the position the new
            // shape will take. The boxes stand side by side, each starting where the last one
            // ended.
            headers.push_back(static_cast<int>(d.shapes.size()));
            d.shapes.push_back(laneShape(b, i, x, kLaneTop, laneWidth(b)));
            x += laneWidth(b);
        }
    }
    // Changes left only when a header has this caption; of several headers with the same caption
    // the first counts.
    const auto laneLeft = [&d, &headers](const QString& caption, qreal& left) {
        for (int h : headers)
            if (d.shapes[static_cast<std::size_t>(h)].caption == caption) {
                left = d.shapes[static_cast<std::size_t>(h)].rect.left();
                return;
            }
    };

    std::vector<int> blocks;  // shape index of each block shape, in list order
    for (int i = 0; i < coord.Count(); ++i) {
        const TStep& b = coord.blocks[static_cast<std::size_t>(i)];
        if (b.IsLane())
            continue;
        ShapeSpec s = blockShape(b, i, panelColour);
        qreal left = s.rect.left();
        // The user's lane wins over the role's; a name without a lane leaves the column.
        if (!b.role.isEmpty())
            laneLeft(b.role, left);
        if (!b.user.isEmpty())
            laneLeft(b.user, left);
        s.rect.moveLeft(left);
        blocks.push_back(static_cast<int>(d.shapes.size()));
        d.shapes.push_back(s);
    }
    // Counts block shapes only, so the footers stand at row n, whatever number of lanes the list
    // holds.
    const int n = static_cast<int>(blocks.size());

    std::vector<int> footers;
    x = kLeftMargin;
    for (int i = 0; i < coord.Count(); ++i) {
        const TStep& b = coord.blocks[static_cast<std::size_t>(i)];
        if (b.IsLane() && b.kind == u"down") {
            footers.push_back(static_cast<int>(d.shapes.size()));
            // Uses the same width rule and starting x as the headers, so boxes line up when both
            // kinds of marker come in the same order.
            d.shapes.push_back(laneShape(b, i, x, n * kRowPitch + kFirstRow, laneWidth(b)));
            x += laneWidth(b);
        }
    }
    for (int h : headers)
        for (int f : footers)
            if (d.shapes[static_cast<std::size_t>(f)].caption == d.shapes[static_cast<std::size_t>(h)].caption) {
                // Left side to left side, then right to right. These lines bypass add, so they
                // take no part in the record of used points.
                d.lines.push_back({h, 0, f, 0, true});
                d.lines.push_back({h, 1, f, 1, true});
            }

    // Works only for shapes that carry a block's tag. The hidden ends added last are never in the
    // list of blocks, so they are not asked about.
    const auto kindOf = [&](int shape) -> const QString& {
        return coord.blocks[static_cast<std::size_t>(d.shapes[static_cast<std::size_t>(shape)].tag)].kind;
    };
    const auto levelOf = [&](int shape) {
        return coord.blocks[static_cast<std::size_t>(d.shapes[static_cast<std::size_t>(shape)].tag)].level;
    };
    std::set<std::pair<int, int>> used;  // (shape, point) with a line
    const auto add = [&](const LineSpec& line) {
        d.lines.push_back(line);
        used.insert({line.fromShape, line.fromPoint});
        used.insert({line.toShape, line.toPoint});
    };
    const auto freePoint = [&](int shape, int point) { return !used.count({shape, point}); };

    // With no block or just one the condition fails at once and no line is made.
    for (int k = 0; k + 1 < n; ++k) {
        const int ns = blocks[static_cast<std::size_t>(k)], os = blocks[static_cast<std::size_t>(k) + 1];
        add(sequenceLine(kindOf(ns), ns, kindOf(os), os));
    }
    // The first later block of those kinds at the same level, or -1.
    const auto laterAtLevel = [&](int k, std::initializer_list<const char*> kinds) {
        // Comparing levels skips nested constructs: for candidates at levels 2, 2 and 1 after a
        // block of level 1, the third is found. The list order makes it the nearest one.
        const int shape = blocks[static_cast<std::size_t>(k)];
        for (int j = k + 1; j < n; ++j) {
            const int other = blocks[static_cast<std::size_t>(j)];
            if (levelOf(other) == levelOf(shape) && oneOf(kindOf(other), kinds))
                return other;
        }
        return -1;
    };
    // The path taken when a condition fails.
    for (int k = 0; k < n; ++k) {
        const int s = blocks[static_cast<std::size_t>(k)];
        // The left point is already taken when "endif" follows directly, and a second line must
        // not be added then. For "if", "code", "else", "code", "endif" the "if" leads from its
        // left to the top of the "else".
        if (oneOf(kindOf(s), {"if", "elseif", "else"}) && freePoint(s, 3))
            if (const int to = laterAtLevel(k, {"elseif", "else", "endif"}); to >= 0)
                add({s, 3, to, 0, false});
    }
    // The chain of parallel branches.
    for (int k = 0; k < n; ++k) {
        const int s = blocks[static_cast<std::size_t>(k)];
        // The bottom of "split" leads to the first "and_branch", that one's to the next, and the
        // last one's to "join_branches"; the right sides lead into the branches.
        if (oneOf(kindOf(s), {"split", "and_branch"}) && freePoint(s, 2))
            if (const int to = laterAtLevel(k, {"and_branch", "join_branches"}); to >= 0)
                add({s, 2, to, 0, false});
    }
    // The loop back.
    for (int k = 0; k < n; ++k) {
        const int s = blocks[static_cast<std::size_t>(k)];
        // The line starts at the closer, so a drop on it lands after the loop. Both ends are left
        // sides, which makes FlowPath go round the outside. An empty loop has this line already
        // from sequenceLine.
        if (oneOf(kindOf(s), {"for", "split_for"}) && freePoint(s, 3))
            if (const int from = laterAtLevel(k, {"next", "next_branch"}); from >= 0)
                add({from, 3, s, 3, false});
    }
    // An empty body: an arrow into open space.
    for (int k = 0; k < n; ++k) {
        const int s = blocks[static_cast<std::size_t>(k)];
        // A free right side means no line leads into a body, as with "for" directly before "next".
        // The arrow gives the user a line to click there: it leaves the opener, so a drop goes
        // right after the opener's last line and thus into the body.
        if (!oneOf(kindOf(s), {"if", "elseif", "else", "for", "split", "and_branch", "split_for"}) || !freePoint(s, 1))
            continue;
        ShapeSpec end;
        end.kind = ShapeKind::Ellipse;
        end.colour = kMoneyGreen;
        // The end exists only to give the arrow a target; its single point lets the line in from
        // the top.
        end.visible = false;
        end.pointCount = 1;
        // Copied by value, because the push below may move the shapes in memory.
        const QPointF corner = d.shapes[static_cast<std::size_t>(s)].rect.topLeft();
        end.rect = QRectF(corner + QPointF(200, 70), QSizeF(H / 10, H / 10));
        d.shapes.push_back(end);
        add({s, 1, static_cast<int>(d.shapes.size()) - 1, 0, false});
    }
    return d;
}

}  // namespace coordinator
