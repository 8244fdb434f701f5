#pragma once
// An agent's code as the code editor shows it: the agent-info block, one section per
// workflow activity and the action block, rebuilt from the variables the compiler leaves
// on the agent and joined back into the one text the agent keeps ("__code"); and the
// templates a double click on an activity call inserts.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace zentra {

class ScriptEngine;

// An agent variable's element (activities are counted from 1; element 0 otherwise).
using AgentVarReader = std::function<QString(const QString& name, int element)>;

struct AgentSection {
    QString name;
    QStringList lines;
};

struct AgentCodeParts {
    QStringList infoLines;
    std::vector<AgentSection> sections;
    QString actionText;  // the action block, shown in the main editor

    // The agent's whole code: the info block and every section, each followed by an empty
    // line, then the action block.
    QString Join() const;
    // The section of that name, exactly; -1 when there is none.
    int FindSection(const QString& name) const;
};

// The texts of an agent from its compiled variables; an agent without an info or action
// block gets the default one, filled with its name, description, process form and table.
AgentCodeParts SplitAgentCode(const AgentVarReader& var);

// What a double click on a line of the action code asks for: the activity an
// assign/info/service/event call names (its first argument), and whether it is an event.
struct ActivityCall {
    QString name;
    bool event = false;
    explicit operator bool() const { return !name.isEmpty(); }
};
ActivityCall ActivityCallOf(ScriptEngine& engine, const QString& line);

// A new section for that activity: its header, the template for an event, for an agent
// without a process form or for one with it (processForm, processTable and its key field
// fill the template), and its end line.
AgentSection NewActivitySection(const ActivityCall& call, const QString& processForm, const QString& processTable,
                                const QString& keyField);

// The lines of a text, line breaks of either kind.
QStringList TextLines(const QString& text);

}  // namespace zentra
