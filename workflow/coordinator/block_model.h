#pragma once
// The process coordinator's model of an agent's action code: one block per structural
// statement (start and end of the action, if / elseif / else / endif, for / next, the
// parallel branches and the parallel loop), one per job (bpm_assign_job) and per wait
// event (bpm_event), one per run of other statements between them; then the lanes, the
// agent's own script lane followed by one lane per performer a job names. The planner and
// the project diagrams have blocks of their own under the same names, hence the namespace.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace zentra {
class ScriptEngine;
}

namespace coordinator {

enum BlockClass : std::uint8_t { Plain = 0, Opener = 1, Middle = 2, Closer = 3, LaneMarker = 4 };

struct TStep {
    std::uint8_t blockClass = Plain;
    std::uint8_t lineType = 0;  // the script engine's line type of the block's statement
    QString kind;               // "start", "if", ..., "code", "job", "event"; "up"/"down" for lanes
    QString caption;
    int level = 0;
    QString user;  // a job's performer; in running mode the user who holds its step
    QString role;
    int firstLine = 0;
    int lastLine = 0;

    bool IsLane() const { return blockClass == LaneMarker; }
};

// The blocks in source order, then the lane markers in pairs ("up", "down").
struct TCoord {
    std::vector<TStep> blocks;
    int Count() const { return static_cast<int>(blocks.size()); }
    // The index of the first lane marker (the number of blocks of the code).
    int CodeBlockCount() const;
};

// Code the coordinator cannot draw: its message names the line (counted from 1) and what
// is wrong there, so the window shows it instead of a diagram that would save over it.
class ParseError : public std::runtime_error {
public:
    ParseError(int line, const QString& message);
    int line() const { return m_line; }
    QString text() const { return m_text; }

private:
    int m_line;
    QString m_text;
};

// Reads the action code (its first line "start_action", the last "end_action") into
// blocks and lanes. Throws ParseError for code that does not begin with "start_action"
// and for blocks that do not close or close what was not opened: a diagram of such code
// would put the next edit on the wrong lines.
TCoord ParseActionCode(zentra::ScriptEngine& engine, const QStringList& lines);

// The same for a text, split at LF or CRLF.
TCoord ParseActionCode(zentra::ScriptEngine& engine, const QString& text);

// Running mode: the job whose caption is a reached step's code shows the user who holds
// that step. Lanes stay as the code made them.
struct ReachedStep {
    QString stepCode;
    QString user;
};
void MarkReachedSteps(TCoord& coord, const std::vector<ReachedStep>& steps);

// The caption a block's statement line shows: the words of the statement removed.
QString StripCaption(QString caption);

}  // namespace coordinator
