/*
 * Turns drawn blocks and lines into an indexed node list and decides whether they form a single
 * tree. The passes depend on their order: connections are collected, loose ends rejected, parents
 * counted, levels and codes spread down from the root, and only then is each connection checked
 * against the levels. The result counts as a tree only when the last pass is reached, so a failed
 * check may return a partly filled node list.
 */
#include "planning/diagrams/tree_check.h"

#include "scheduling/tree_code.h"

namespace zentra::diagrams {

TreeCheck CheckTree(const std::vector<DrawnBlock>& blocks, const std::vector<DrawnLine>& lines)
{
    TreeCheck check;
    TCoord& coord = check.coord;
    const int nodes = int(blocks.size());
    const int conns = int(lines.size());
    for (const DrawnBlock& block : blocks) {
        TStep step;
        step.descr = block.caption;
        step.dataId = QString::number(block.key);
        // -1 means not reached from the root; the check after the level passes relies on it.
        step.level = -1;
        coord.steps.push_back(step);
    }
    // Two parallel arrays: connection c runs from block steps1[c] to block steps2[c], and -1 marks
    // an end that was not found.
    coord.steps1.assign(size_t(conns), -1);
    coord.steps2.assign(size_t(conns), -1);
    const auto caption = [&](int i) { return coord.steps[size_t(i)].descr; };
    const auto fail = [&](const QString& message) {
        check.messages << message;
        return check;
    };

    // Connections as the canvas finds them: at each block, every line whose source end is
    // anchored there; a line from a block to itself is met at both its ends.
    int j = 0;
    bool failed = false;
    for (int i = 0; i < nodes && j < conns; ++i)
        for (const DrawnLine& line : lines) {
            // A self-line takes two slots, so the slots can run out. With a single line from block
            // 0 to itself, the first meeting fills slot 0 and the second finds j equal to conns
            // and reports the circle.
            const int meetings = line.source == i ? (line.target == i ? 2 : 1) : 0;
            for (int m = 0; m < meetings; ++m) {
                if (j == conns) {
                    if (!failed)
                        check.messages << QStringLiteral("circular reference in ") + caption(i);
                    failed = true;
                    continue;
                }
                coord.steps1[size_t(j)] = i;
                coord.steps2[size_t(j)] = line.target >= 0 && line.target < nodes ? line.target : -1;
                ++j;
            }
        }
    for (int c = 0; c < conns; ++c) {
        const int source = coord.steps1[size_t(c)];
        const int target = coord.steps2[size_t(c)];
        if (source < 0)
            return fail(target < 0 ? QStringLiteral("there is an invalid connection!")
                                   : QStringLiteral("invalid connection in ") + caption(target));
        if (target < 0)
            return fail(QStringLiteral("invalid connection in ") + caption(source));
    }
    if (failed)
        return check;

    int roots = 0;
    int lastRoot = -1;
    for (int i = 0; i < nodes; ++i) {
        TStep& step = coord.steps[size_t(i)];
        int parents = 0;
        for (int c = 0; c < conns; ++c)
            if (coord.steps2[size_t(c)] == i) {
                ++parents;
                step.step0Id = coord.steps1[size_t(c)];
            }
        if (parents == 0) {
            // 0 is also a valid block index, so a root is recognised by its level and not by this
            // field.
            step.step0Id = 0;
            step.level = 0;
            step.code = step.dataId;
            ++roots;
            lastRoot = i;
        } else if (parents > 1) {
            return fail(QStringLiteral("the step :") + step.descr + QStringLiteral(" has more than one parent!"));
        }
    }
    // No root at all passes here. Every block then has a parent, no level is ever set, and the
    // check below reports the first connection.
    if (roots > 1)
        return fail(QStringLiteral("error in ") + caption(lastRoot));

    // Levels a pass a level; a node has one parent, so a pass sets each level once and the
    // passes end (bounded all the same).
    for (int level = 1, set = 1; set > 0 && level <= nodes; ++level) {
        // For keys 5, 7 and 9 in a chain, pass 1 gives 7 the code "5-7" and pass 2 gives 9 the
        // code "5-7-9". A pass that sets nothing ends the loop.
        set = 0;
        for (int c = 0; c < conns; ++c) {
            TStep& target = coord.steps[size_t(coord.steps2[size_t(c)])];
            if (coord.steps[size_t(coord.steps1[size_t(c)])].level != level - 1)
                continue;
            target.level = level;
            target.code = sched::TreePathCode(coord.steps[size_t(target.step0Id)].code, target.dataId);
            ++set;
        }
    }
    for (int c = 0; c < conns; ++c) {
        const TStep& source = coord.steps[size_t(coord.steps1[size_t(c)])];
        const TStep& target = coord.steps[size_t(coord.steps2[size_t(c)])];
        // A ring of blocks apart from the root is caught here, since no pass ever reaches it.
        if (source.level == -1 || target.level == -1)
            return fail(QStringLiteral("problematic connection in ") + source.descr);
        if (target.level <= source.level)
            return fail(QStringLiteral("circular reference in ") + source.descr);
    }
    for (int c = 0; c < conns; ++c)
        ++coord.steps[size_t(coord.steps1[size_t(c)])].childCount;
    check.ok = true;
    return check;
}

}  // namespace zentra::diagrams
