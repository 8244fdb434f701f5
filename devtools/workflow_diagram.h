#pragma once
// The workflow of an agent drawn from its code, read-only ("Open Workflow" of the agent's
// editor): a box for the start, one per activity and one for the end, with an arrow for
// each turn from one activity call of the action code to the next, in the order the text
// makes them (conditions and loops are not followed: a call inside one is a turn from the
// call above it). An activity box lists its subactivities; a section the action code never
// calls stands apart without arrows, and a call whose activity has no section says so.
// The diagram is what the code says as it stands in the editor, saved or not.

#include <QGraphicsView>
#include <QStringList>

#include <utility>
#include <vector>

namespace zentra {

class ScriptEngine;
struct AgentCodeParts;

struct WorkflowNode {
    QString name;
    QStringList subactivities;
    bool hasSection = false;
};

struct WorkflowModel {
    std::vector<WorkflowNode> nodes;          // "Start" first, "End" last
    std::vector<std::pair<int, int>> arrows;  // node indexes, each turn once
};

WorkflowModel WorkflowOf(ScriptEngine& engine, const AgentCodeParts& parts);

class WorkflowDiagram : public QGraphicsView {
public:
    WorkflowDiagram(const WorkflowModel& model, const QString& agentName, QWidget* parent = nullptr);
    const WorkflowModel& model() const { return m_model; }
    // The text of the boxes, in node order.
    QStringList boxTexts() const;

private:
    WorkflowModel m_model;
};

}  // namespace zentra
