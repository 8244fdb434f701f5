// The run-state file of an agent's procedure: variables, compiled text and the branch
// table with every branch's saved stacks, in resource records (kind word 10000).

#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/folder_index.h"
#include "platform/base/path_resolver.h"
#include "platform/base/real48.h"
#include "script/engine.h"
#include "script/host.h"
#include "script/procedure.h"
#include "script/run_state_file.h"
#include "script/script_error.h"
#include "storage/resources/res_reader.h"
#include "storage/resources/res_stream.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace zentra {

namespace {

constexpr quint16 kRunStateKind = 10000;

// The records of a run-state file. Writer and reader both go by these names; the numbers
// are the file format.
enum RunStateTag : quint16 {
    kStepInto = 5,
    kResume = 6,
    // Variables: a name, then per element its index and its text.
    kVarName = 31,
    kVarElement = 32,
    kVarValue = 33,
    // The compiled text (not while an agent is debugged: the procedure keeps its own).
    kLineCount = 40,
    kLine = 41,
    kSourceLine = 42,
    kLineType = 43,
    // The branch table: the count, then per branch its for stack, its if stack and the
    // fields of kBranchFields, the last of which ends the branch.
    kBranchCount = 50,
    kForDepth = 51,
    kForVar = 52,
    kForStart = 53,
    kForEnd = 54,
    kForStep = 55,
    kForLine = 56,
    kIfDepth = 57,
    kIfFrom = 58,
    kIfTo = 59,
    kNextGroupId = 80,
};

// The plain fields of a branch, in the order they are written after its stacks.
struct BranchField {
    quint16 tag;
    enum Kind : std::uint8_t { Int, Byte, Flag } kind;
    qint32 TBranch::*number = nullptr;
    std::uint8_t TBranch::*byte = nullptr;
    bool TBranch::*flag = nullptr;
};

constexpr BranchField intField(quint16 tag, qint32 TBranch::*m)
{
    return {tag, BranchField::Int, m, nullptr, nullptr};
}
constexpr BranchField byteField(quint16 tag, std::uint8_t TBranch::*m)
{
    return {tag, BranchField::Byte, nullptr, m, nullptr};
}
constexpr BranchField flagField(quint16 tag, bool TBranch::*m)
{
    return {tag, BranchField::Flag, nullptr, nullptr, m};
}

constexpr BranchField kBranchFields[] = {
    intField(60, &TBranch::SavedForSkip), intField(61, &TBranch::SavedLine),      intField(62, &TBranch::GroupId),
    intField(63, &TBranch::Parent),       intField(64, &TBranch::StartLine),      intField(65, &TBranch::JoinLine),
    intField(66, &TBranch::NextSibling),  intField(67, &TBranch::SavedSplitSkip), byteField(68, &TBranch::State),
    intField(69, &TBranch::SplitVar),     intField(70, &TBranch::SplitValue),     flagField(44, &TBranch::Cancelled),
    flagField(71, &TBranch::SavedResume),  // the branch's last record
};
constexpr quint16 kBranchEnd = kBranchFields[std::size(kBranchFields) - 1].tag;

const BranchField* findBranchField(quint16 tag)
{
    for (const BranchField& f : kBranchFields)
        if (f.tag == tag)
            return &f;
    return nullptr;
}

void writeBranchField(TRes& res, const BranchField& f, const TBranch& b)
{
    switch (f.kind) {
    case BranchField::Int: res.WriteInt(f.tag, b.*f.number); break;
    case BranchField::Byte: res.WriteByte(f.tag, b.*f.byte); break;
    case BranchField::Flag: res.WriteByte(f.tag, b.*f.flag ? 1 : 0); break;
    }
}

void readBranchField(TRes& res, const BranchField& f, TBranch& b)
{
    switch (f.kind) {
    case BranchField::Int: b.*f.number = res.ReadInt(); break;
    case BranchField::Byte: b.*f.byte = res.ReadByte(); break;
    case BranchField::Flag: b.*f.flag = res.ReadByte() != 0; break;
    }
}

void writeReal(TRes& res, quint16 tag, double value)
{
    real48::Bytes bytes{};
    if (!real48::encode(value, bytes))
        throw ERangeError(QStringLiteral("Floating point overflow"));
    res.WriteReal(tag, bytes);
}

// The reason a run-state file cannot be restored whole, or empty when it can: the file
// must carry this format's version and kind and every record must be complete up to
// the end mark. A state restored in part would resume a branch without its variables.
QString runStateFault(const QByteArray& bytes)
{
    TRes res(bytes);
    res.Version = 2;
    try {
        const quint8 version = res.ReadVersionByte();
        const quint16 kind = res.ReadKindWord();
        if (version != 1 || kind != kRunStateKind)
            return QStringLiteral("it was written by another version (version %1, kind %2)").arg(version).arg(kind);
        for (;;) {
            const quint16 tag = res.ReadWord();
            if (tag == 0)
                break;
            if (tag >= 10000) {
                SkipResObject(res);
                continue;
            }
            const qint32 size = res.ReadLongint();
            // A long string's size counts one byte more than it holds.
            const bool longString = tag == kVarValue || tag == kLine || tag == kSourceLine;
            const qint64 bytes = longString ? std::max<qint64>(0, qint64(size) - 1) : qint64(size);
            if (bytes < 0 || res.Position() + bytes > res.Size())
                return QStringLiteral("it ends inside a record (truncated)");
            res.SetPosition(res.Position() + bytes);
        }
    } catch (const std::exception&) {
        return QStringLiteral("it ends before its end mark (truncated)");
    }
    if (res.Position() != res.Size())
        return QStringLiteral("it holds bytes after its end mark");
    return {};
}

// After a step back the states numbered from the step counter up are never loaded again:
// a load reads the state before the counter, and the counter passes a number only by
// saving that state anew. The save of `saved` supersedes them; the agent keeps each one
// while its activation may still be undone, as it keeps a state a save replaces.
void removeSupersededRunStates(ScriptAgent& agent, const QString& savedPath, qint64 saved)
{
    const QString folder = QFileInfo(savedPath).path();
    for (qint64 step = saved + 1;; ++step) {
        const QString path = JoinPath(folder, RunStateFileName(agent.AgentName(), agent.InstanceId(), step));
        if (!QFileInfo::exists(path))
            return;
        agent.RunStateReplacing(path);
        if (QFile::remove(path))
            NoteEntryRemoved(path);
    }
}

}  // namespace

QString TProcedure::RunStatePath(const QString& fileName, bool loading, bool keepStep, TZThread* session) const
{
    const QString agents = JoinPath(m_engine.host().ResourcesFolder(session), QStringLiteral("AGENTS"));
    QString name;
    if (!fileName.isEmpty()) {
        name = fileName;
    } else if (m_engine.AgentDebugging() || m_agent->AgentKind() == 5) {
        name = m_agent->AgentName() + QStringLiteral(".pr");
    } else {
        qint64 step = 0;
        if (!keepStep) {
            QString v;
            m_agent->GetVar(QStringLiteral("__ov_curr_step"), v, 0);
            step = StrToInt64Safe(v, 0) - (loading ? 1 : 0);
        }
        name = RunStateFileName(m_agent->AgentName(), m_agent->InstanceId(), step);
    }
    return ResolvePath(JoinPath(agents, name));
}

void TProcedure::SaveRunState(bool keepStep, const QString& fileName, TZThread* session)
{
    if (!m_agent)
        return;
    const QString path = RunStatePath(fileName, false, keepStep, session);
    // The agent may keep the state it replaces, to put it back when its run is undone.
    m_agent->RunStateReplacing(path);
    // A state named by its step (not a named file, a debug run's or a planner's single
    // state): written fresh each step, and the superseded ones removed.
    const bool debugging = m_engine.AgentDebugging();
    const bool namedByStep = fileName.isEmpty() && !debugging && m_agent->AgentKind() != 5;
    auto res = std::make_unique<TRes>();
    res->Version = 2;
    try {
        SaveBranchState();
        res->WriteVersionByte(1);
        res->WriteKindWord(kRunStateKind);
        res->WriteByte(kStepInto, m_frame.StepInto ? 1 : 0);
        res->WriteByte(kResume, m_frame.Resume ? 1 : 0);
        for (const auto& v : m_vars) {
            res->WriteString(kVarName, v->Name);
            for (int e = 0; e < v->Values.size(); ++e) {
                res->WriteInt(kVarElement, e);
                res->WriteAnsiString(kVarValue, v->Values[e]);
            }
        }
        if (!debugging) {
            const ProcedureCode& c = code();
            res->WriteInt(kLineCount, static_cast<qint32>(c.Lines.size()));
            for (int i = 0; i < c.Lines.size(); ++i) {
                res->WriteAnsiString(kLine, c.Lines[i]);
                res->WriteAnsiString(kSourceLine, SourceLine(i));
                res->WriteInt(kLineType,
                              i < static_cast<int>(c.LineTypes.size()) ? c.LineTypes[static_cast<std::size_t>(i)] : 0);
            }
        }
        res->WriteInt(kBranchCount, BranchCount());
        for (const TBranch& b : m_frame.Branches) {
            res->WriteInt(kForDepth, b.ForDepth);
            for (int k = 0; k < b.ForDepth && k < static_cast<int>(b.ForVars.size()); ++k) {
                const auto i = static_cast<std::size_t>(k);
                res->WriteInt(kForVar, b.ForVars[i]);
                writeReal(*res, kForStart, b.ForStarts[i]);
                writeReal(*res, kForEnd, b.ForEnds[i]);
                writeReal(*res, kForStep, b.ForSteps[i]);
                res->WriteInt(kForLine, b.ForLines[i]);
            }
            res->WriteInt(kIfDepth, b.IfDepth);
            for (int k = 0; k < b.IfDepth && k < static_cast<int>(b.IfFromLines.size()); ++k) {
                res->WriteInt(kIfFrom, b.IfFromLines[static_cast<std::size_t>(k)]);
                res->WriteInt(kIfTo, b.IfToLines[static_cast<std::size_t>(k)]);
            }
            for (const BranchField& f : kBranchFields)
                writeBranchField(*res, f, b);
        }
        res->WriteInt(kNextGroupId, m_frame.NextGroupId);
        res->WriteEndTag();
        const QString failure = namedByStep && !keepStep ? WriteStepRunStateFile(path, res->Memory())
                                                         : ReplaceRunStateFile(path, res->Memory());
        if (!failure.isEmpty())
            m_engine.host().LogException(failure);
    } catch (const std::exception& e) {
        m_engine.host().LogException(ExceptionMessage(e));
    }
    if (!keepStep) {
        QString v;
        m_agent->GetVar(QStringLiteral("__ov_curr_step"), v, 0);
        const qint64 saved = StrToInt64Strict(v);
        if (namedByStep)
            removeSupersededRunStates(*m_agent, path, saved);
        m_agent->SetVar(QStringLiteral("__ov_curr_step"), QString::number(saved + 1), 0);
    }
    m_agent->SetVar(QStringLiteral("__in_sleep"), QStringLiteral("1"), 0);
}

// The records of one checked run-state file read into a procedure, one function per kind
// of record. The compiled text read back replaces the code as a whole, even when the file
// ends early (what was read of it): RestoreLines, on every way out.
class RunStateReader {
public:
    RunStateReader(TProcedure& procedure, TRes& res, bool debugging)
        : m_procedure(procedure), m_frame(procedure.m_frame), m_res(res), m_debugging(debugging)
    {}
    // Throws on a record that does not fit (a count out of range, an entry of no stack).
    void ReadAll();
    void RestoreLines();

private:
    void ReadRecord(quint16 tag, qint32 size);
    void ReadLineCount();
    void ReadLineType();
    void ReadBranchCount();
    void ReadForDepth();
    void ReadForEntry(quint16 tag);
    void ReadIfDepth();
    void ReadIfEntry(quint16 tag);
    void SkipRecord(qint32 size);
    // The branch the stack and field records belong to.
    TBranch& Current();

    TProcedure& m_procedure;
    ProcedureFrame& m_frame;
    TRes& m_res;
    // While an agent is debugged the procedure keeps its own compiled text.
    const bool m_debugging;
    bool m_readLines = false;
    QStringList m_lines, m_sourceLines;
    std::vector<TLineType> m_lineTypes;
    int m_lineTypeIndex = 0;
    QString m_varName;
    int m_element = 0;
    int m_branch = -1;
    // The next entry of the for or if stack being read.
    int m_entry = 0;
};

void RunStateReader::ReadAll()
{
    m_res.Version = 2;
    m_res.ReadVersionByte();
    m_res.ReadKindWord();
    for (;;) {
        const quint16 tag = m_res.ReadWord();
        if (tag == 0)
            return;
        if (tag >= 10000) {
            SkipResObject(m_res);  // without recursion: nesting in a damaged file costs no stack
            continue;
        }
        ReadRecord(tag, m_res.ReadLongint());
    }
}

void RunStateReader::RestoreLines()
{
    if (m_readLines)
        m_procedure.setLines(std::move(m_lines), std::move(m_sourceLines), std::move(m_lineTypes));
    m_readLines = false;
}

void RunStateReader::ReadRecord(quint16 tag, qint32 size)
{
    if (const BranchField* f = findBranchField(tag)) {
        readBranchField(m_res, *f, Current());
        if (tag == kBranchEnd)
            ++m_branch;
        return;
    }
    switch (tag) {
    case kStepInto: m_frame.StepInto = m_res.ReadByte() != 0; break;
    case kResume: m_frame.Resume = m_res.ReadByte() != 0; break;
    case kVarName: m_varName = m_res.ReadString(size); break;
    case kVarElement: m_element = m_res.ReadInt(); break;
    case kVarValue: m_procedure.SetVar(m_varName, m_res.ReadAnsiString(size), 0, m_element); break;
    case kLineCount: ReadLineCount(); break;
    case kLine:
        if (const QString t = m_res.ReadAnsiString(size); !m_debugging)
            m_lines.append(t);
        break;
    case kSourceLine:
        if (const QString t = m_res.ReadAnsiString(size); !m_debugging)
            m_sourceLines.append(t);
        break;
    case kLineType: ReadLineType(); break;
    case kBranchCount: ReadBranchCount(); break;
    case kForDepth: ReadForDepth(); break;
    case kForVar:
    case kForStart:
    case kForEnd:
    case kForStep:
    case kForLine: ReadForEntry(tag); break;
    case kIfDepth: ReadIfDepth(); break;
    case kIfFrom:
    case kIfTo: ReadIfEntry(tag); break;
    case kNextGroupId: m_frame.NextGroupId = m_res.ReadInt(); break;
    default: SkipRecord(size); break;
    }
}

TBranch& RunStateReader::Current()
{
    if (m_branch < 0 || m_branch >= static_cast<int>(m_frame.Branches.size()))
        throw EReadError();
    return m_frame.Branches[static_cast<std::size_t>(m_branch)];
}

void RunStateReader::ReadLineCount()
{
    const qint32 count = m_res.ReadInt();
    if (m_debugging)
        return;
    if (count < 0 || count > 10'000'000)
        throw EReadError();
    m_readLines = true;
    m_lines.clear();
    m_sourceLines.clear();
    m_lineTypes.assign(static_cast<std::size_t>(count), ltUNDEFINED);
    m_lineTypeIndex = 0;
}

void RunStateReader::ReadLineType()
{
    const qint32 t = m_res.ReadInt();
    if (m_debugging)
        return;
    if (static_cast<std::size_t>(m_lineTypeIndex) >= m_lineTypes.size())
        m_lineTypes.resize(static_cast<std::size_t>(m_lineTypeIndex) + 1);
    m_lineTypes[static_cast<std::size_t>(m_lineTypeIndex++)] = static_cast<TLineType>(t);
}

void RunStateReader::ReadBranchCount()
{
    const qint32 count = m_res.ReadInt();
    if (count < 0 || count > 1'000'000)
        throw EReadError();
    m_frame.Branches.assign(static_cast<std::size_t>(count), TBranch{});
    m_branch = 0;
}

void RunStateReader::ReadForDepth()
{
    const qint32 depth = m_res.ReadInt();
    if (depth < 0 || depth > 100000)
        throw EReadError();
    TBranch& b = Current();
    b.ForDepth = depth;
    const auto d = static_cast<std::size_t>(depth);
    b.ForVars.assign(d, 0);
    b.ForStarts.assign(d, 0);
    b.ForEnds.assign(d, 0);
    b.ForSteps.assign(d, 0);
    b.ForLines.assign(d, 0);
    m_entry = 0;
}

void RunStateReader::ReadForEntry(quint16 tag)
{
    TBranch& b = Current();
    if (m_entry < 0 || m_entry >= b.ForDepth)
        throw EReadError();
    const auto i = static_cast<std::size_t>(m_entry);
    switch (tag) {
    case kForVar: b.ForVars[i] = m_res.ReadInt(); break;
    case kForStart: b.ForStarts[i] = m_res.ReadReal(); break;
    case kForEnd: b.ForEnds[i] = m_res.ReadReal(); break;
    case kForStep: b.ForSteps[i] = m_res.ReadReal(); break;
    default:  // kForLine, an entry's last record
        b.ForLines[i] = m_res.ReadInt();
        ++m_entry;
        break;
    }
}

void RunStateReader::ReadIfDepth()
{
    const qint32 depth = m_res.ReadInt();
    if (depth < 0 || depth > 100000)
        throw EReadError();
    TBranch& b = Current();
    b.IfDepth = depth;
    b.IfFromLines.assign(static_cast<std::size_t>(depth), 0);
    b.IfToLines.assign(static_cast<std::size_t>(depth), 0);
    m_entry = 0;
}

void RunStateReader::ReadIfEntry(quint16 tag)
{
    TBranch& b = Current();
    if (m_entry < 0 || m_entry >= b.IfDepth)
        throw EReadError();
    if (tag == kIfFrom)
        b.IfFromLines[static_cast<std::size_t>(m_entry)] = m_res.ReadInt();
    else
        b.IfToLines[static_cast<std::size_t>(m_entry++)] = m_res.ReadInt();
}

void RunStateReader::SkipRecord(qint32 size)
{
    if (size < 0 || m_res.Position() + size > m_res.Size())
        throw EReadError();
    m_res.SetPosition(m_res.Position() + size);
}

namespace {

// The run-state file at path, opened read-only once it was found whole; none (the reason
// logged) when it cannot be opened or is damaged.
std::unique_ptr<TRes> openWholeRunState(ScriptHost& host, ScriptAgent& agent, const QString& path)
{
    std::unique_ptr<TRes> res;
    try {
        res = TRes::OpenFile(path);
    } catch (const std::exception& e) {
        host.LogException(ExceptionMessage(e));
        return nullptr;
    }
    if (const QString fault = runStateFault(res->Memory()); !fault.isEmpty()) {
        host.LogException(QStringLiteral("The run state %1 of agent %2.%3 is refused: %4")
                              .arg(QFileInfo(path).fileName(), agent.AgentName(), agent.InstanceId(), fault));
        return nullptr;
    }
    res->Handle = -1;  // read only: never written back
    return res;
}

}  // namespace

RunStateLoad TProcedure::LoadRunState(int branchIndex, const QString& fileName, TZThread* session)
{
    if (!m_agent)
        return RunStateLoad::Missing;
    m_frame.Branches.clear();
    const QString path = RunStatePath(fileName, true, false, session);
    // A missing file restores nothing: the procedure stays without branches.
    if (!QFileInfo(path).isFile())
        return RunStateLoad::Missing;
    const std::unique_ptr<TRes> res = openWholeRunState(m_engine.host(), *m_agent, path);
    if (!res)
        return RunStateLoad::Refused;
    RunStateReader reader(*this, *res, m_engine.AgentDebugging());
    try {
        m_subCount = 0;
        ClearCallReferences();
        reader.ReadAll();
        reader.RestoreLines();
        if (fileName.isEmpty())
            RestoreBranch(branchIndex);
    } catch (const std::exception& e) {
        reader.RestoreLines();
        m_engine.host().LogException(ExceptionMessage(e));
        return RunStateLoad::Refused;
    }
    m_agent->SetVar(QStringLiteral("__in_sleep"), QStringLiteral("0"), 0);
    return RunStateLoad::Loaded;
}

}  // namespace zentra
