#pragma once
// The nodes every tree diagram shares (the project, topology and category outlines, the
// organisation chart and the server's storing of a drawn tree), the reading of a tree whose
// rows are ordered by their code, and the outline's geometry. Pure: no database, no widget,
// so the layout is the same on the screen, on paper and in a test without a display.
//
// These are the diagrams' own nodes: the planner and the process coordinator have records
// of the same names in their own namespaces.

#include <QRectF>
#include <QString>

#include <vector>

namespace zentra::diagrams {

// One node. A window fills only the fields its tree uses: the outlines the id, code,
// parent id, level and caption; a drawn tree (the layout file) the data id, descr, counts,
// lcode (in `code`), parent index and the deleted mark.
struct TStep {
    QString rootKey;  // the project key CREATE_PROJECT gave, the category code, or empty
    QString dataId;   // a drawn node's stored key; "0" before it is stored
    bool deleted = false;
    QString id;
    QString stepCode;
    QString caption;
    QString descr;
    int childCount = 0;
    int childCount0 = 0;
    int level = 0;
    QString code;
    QString parentId;
    QString user;
    QString role;
    int step0Id = 0;  // a drawn node's parent, as an index of the list
    QString specialCode;
    // Where a freely drawn chart (the organisation chart) places the node's block.
    int left = 0, top = 0, width = 0, height = 0;
};

// A node list with its connections (parent index, child index) and its removed nodes.
struct TCoord {
    std::vector<TStep> steps;
    std::vector<int> steps1;  // per connection: the parent's index
    std::vector<int> steps2;  // per connection: the child's index
    // Per connection of a freely drawn chart: where its line ends when it has no child.
    std::vector<int> endX, endY;
    std::vector<TStep> deletedSteps;

    void Clear()
    {
        steps.clear();
        steps1.clear();
        steps2.clear();
        endX.clear();
        endY.clear();
        deletedSteps.clear();
    }
};

// The outline's block size.
inline constexpr double kBlockWidth = 150;
inline constexpr double kBlockHeight = 50;

// Where the block of the step at `index` stands: one row per step, 55 apart from 10 down;
// its centre one block width right per level below the first, so the first level's block
// starts at -60.
QRectF OutlineBlockRect(int index, int level, int firstLevel, double width = kBlockWidth, double height = kBlockHeight);

// One row of a code-ordered tree as the database gives it.
struct TreeRow {
    int level = 0;
    QString code, parentId, id, caption;
};

// The steps of a tree read in code order (parents come before their descendants), or,
// when the window has nothing to show, the one root step captioned `placeholder` (none
// when the placeholder is empty: the category window stays blank). `firstLevel` is the
// level of the first step.
std::vector<TStep> CodeOrderedSteps(const std::vector<TreeRow>& rows, bool empty, const QString& placeholder,
                                    const QString& rootKey, int& firstLevel);

// The index of the step whose id is the parent id of the step at `index` and differs from
// its own id (a root that names itself has none); -1 when there is none.
int ParentIndex(const std::vector<TStep>& steps, int index);

// A key as an integer text, or empty when it is none: what a diagram puts into a statement.
QString KeyText(const QString& text);

}  // namespace zentra::diagrams
