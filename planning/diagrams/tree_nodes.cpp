/*
 * Turns a tree's rows into steps, places each step's block and finds its parent, working on plain
 * values with no state kept between calls. The first level that CodeOrderedSteps hands out is what
 * OutlineBlockRect measures indents from, and the list order gives both a block's row and the
 * index ParentIndex returns.
 */
#include "planning/diagrams/tree_nodes.h"

namespace zentra::diagrams {

QRectF OutlineBlockRect(int index, int level, int firstLevel, double width, double height)
{
    // With the default width, a block one level below the first starts at 150 * 0 + 15 + 150 - 75
    // = 90.
    const double left = width * (level - firstLevel - 1) + 15 + width - width / 2;
    const double top = index * (height + 5) + 10;
    return {left, top, width, height};
}

std::vector<TStep> CodeOrderedSteps(const std::vector<TreeRow>& rows, bool empty, const QString& placeholder,
                                    const QString& rootKey, int& firstLevel)
{
    std::vector<TStep> steps;
    firstLevel = 0;
    if (empty) {
        if (!placeholder.isEmpty()) {
            TStep root;
            root.caption = placeholder;
            steps.push_back(root);
        }
        return steps;
    }
    for (const TreeRow& row : rows) {
        TStep step;
        step.rootKey = rootKey;
        step.level = row.level;
        step.code = row.code;
        step.parentId = row.parentId;
        step.id = row.id;
        step.caption = row.caption;
        steps.push_back(step);
    }
    if (!steps.empty())
        firstLevel = steps.front().level;
    return steps;
}

int ParentIndex(const std::vector<TStep>& steps, int index)
{
    if (index < 0 || index >= int(steps.size()))
        return -1;
    const TStep& child = steps[size_t(index)];
    if (child.parentId.isEmpty())
        return -1;
    for (int i = 0; i < int(steps.size()); ++i) {
        const TStep& step = steps[size_t(i)];
        if (step.id == child.parentId && step.id != child.id)
            return i;
    }
    return -1;
}

QString KeyText(const QString& text)
{
    // " 007 " becomes "7", while "12a" or a blank text gives an empty result.
    bool ok = false;
    const qlonglong key = text.trimmed().toLongLong(&ok);
    return ok ? QString::number(key) : QString();
}

}  // namespace zentra::diagrams
