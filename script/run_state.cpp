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
#include "script/script_error.h"
#include "storage/res_reader.h"
#include "storage/res_stream.h"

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
        const QString path =
            JoinPath(folder, QStringLiteral("%1.%2.%3.pr").arg(agent.AgentName(), agent.InstanceId()).arg(step));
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
    } else if (m_engine.host().AgentDebugging() || m_agent->AgentKind() == 5) {
        name = m_agent->AgentName() + QStringLiteral(".pr");
    } else {
        qint64 step = 0;
        if (!keepStep) {
            QString v;
            m_agent->GetVar(QStringLiteral("__ov_curr_step"), v, 0);
            step = StrToInt64Safe(v, 0) - (loading ? 1 : 0);
        }
        name = QStringLiteral("%1.%2.%3.pr").arg(m_agent->AgentName(), m_agent->InstanceId()).arg(step);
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
    std::unique_ptr<TRes> res = TRes::CreateFile(path);
    if (!res || res->Handle == -1)
        return;
    const bool debugging = m_engine.host().AgentDebugging();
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
        res->Close();
    } catch (const std::exception& e) {
        m_engine.host().LogException(ExceptionMessage(e));
    }
    res.reset();
    if (!keepStep) {
        QString v;
        m_agent->GetVar(QStringLiteral("__ov_curr_step"), v, 0);
        const qint64 saved = StrToInt64Strict(v);
        if (fileName.isEmpty() && !debugging && m_agent->AgentKind() != 5)
            removeSupersededRunStates(*m_agent, path, saved);
        m_agent->SetVar(QStringLiteral("__ov_curr_step"), QString::number(saved + 1), 0);
    }
    m_agent->SetVar(QStringLiteral("__in_sleep"), QStringLiteral("1"), 0);
}

RunStateLoad TProcedure::LoadRunState(int branchIndex, const QString& fileName, TZThread* session)
{
    if (!m_agent)
        return RunStateLoad::Missing;
    m_frame.Branches.clear();
    const QString path = RunStatePath(fileName, true, false, session);
    // A missing file restores nothing: the procedure stays without branches.
    if (!QFileInfo(path).isFile())
        return RunStateLoad::Missing;
    std::unique_ptr<TRes> res;
    try {
        res = TRes::OpenFile(path);
    } catch (const std::exception& e) {
        m_engine.host().LogException(ExceptionMessage(e));
        return RunStateLoad::Refused;
    }
    if (const QString fault = runStateFault(res->Memory()); !fault.isEmpty()) {
        m_engine.host().LogException(
            QStringLiteral("The run state %1 of agent %2.%3 is refused: %4")
                .arg(QFileInfo(path).fileName(), m_agent->AgentName(), m_agent->InstanceId(), fault));
        return RunStateLoad::Refused;
    }
    res->Handle = -1;  // read only: never written back
    const bool debugging = m_engine.host().AgentDebugging();
    // The compiled text read back replaces the code as a whole, even when the file ends
    // early (what was read of it).
    bool readLines = false;
    QStringList lines, sourceLines;
    std::vector<TLineType> lineTypes;
    int lineTypeIndex = 0;
    const auto restoreLines = [&] {
        if (readLines)
            setLines(std::move(lines), std::move(sourceLines), std::move(lineTypes));
        readLines = false;
    };
    try {
        m_subCount = 0;
        ClearCallReferences();
        res->Version = 2;
        res->ReadVersionByte();
        res->ReadKindWord();
        QString varName;
        int element = 0;
        int branch = -1;
        int entry = 0;
        auto current = [&]() -> TBranch& {
            if (branch < 0 || branch >= BranchCount())
                throw EReadError();
            return m_frame.Branches[static_cast<std::size_t>(branch)];
        };
        for (;;) {
            const quint16 tag = res->ReadWord();
            if (tag == 0)
                break;
            if (tag >= 10000) {
                SkipResObject(*res);  // without recursion: nesting in a damaged file costs no stack
                continue;
            }
            const qint32 size = res->ReadLongint();
            if (const BranchField* f = findBranchField(tag)) {
                readBranchField(*res, *f, current());
                if (tag == kBranchEnd)
                    ++branch;
                continue;
            }
            switch (tag) {
            case kStepInto: m_frame.StepInto = res->ReadByte() != 0; break;
            case kResume: m_frame.Resume = res->ReadByte() != 0; break;
            case kVarName: varName = res->ReadString(size); break;
            case kVarElement: element = res->ReadInt(); break;
            case kVarValue: SetVar(varName, res->ReadAnsiString(size), 0, element); break;
            case kLineCount: {
                const qint32 count = res->ReadInt();
                if (!debugging) {
                    if (count < 0 || count > 10'000'000)
                        throw EReadError();
                    readLines = true;
                    lines.clear();
                    sourceLines.clear();
                    lineTypes.assign(static_cast<std::size_t>(count), ltUNDEFINED);
                    lineTypeIndex = 0;
                }
                break;
            }
            case kLine: {
                const QString t = res->ReadAnsiString(size);
                if (!debugging)
                    lines.append(t);
                break;
            }
            case kSourceLine: {
                const QString t = res->ReadAnsiString(size);
                if (!debugging)
                    sourceLines.append(t);
                break;
            }
            case kLineType: {
                const qint32 t = res->ReadInt();
                if (!debugging) {
                    if (static_cast<std::size_t>(lineTypeIndex) >= lineTypes.size())
                        lineTypes.resize(static_cast<std::size_t>(lineTypeIndex) + 1);
                    lineTypes[static_cast<std::size_t>(lineTypeIndex++)] = static_cast<TLineType>(t);
                }
                break;
            }
            case kBranchCount: {
                const qint32 count = res->ReadInt();
                if (count < 0 || count > 1'000'000)
                    throw EReadError();
                m_frame.Branches.assign(static_cast<std::size_t>(count), TBranch{});
                branch = 0;
                break;
            }
            case kForDepth: {
                const qint32 depth = res->ReadInt();
                if (depth < 0 || depth > 100000)
                    throw EReadError();
                TBranch& b = current();
                b.ForDepth = depth;
                const auto d = static_cast<std::size_t>(depth);
                b.ForVars.assign(d, 0);
                b.ForStarts.assign(d, 0);
                b.ForEnds.assign(d, 0);
                b.ForSteps.assign(d, 0);
                b.ForLines.assign(d, 0);
                entry = 0;
                break;
            }
            case kForVar:
            case kForStart:
            case kForEnd:
            case kForStep:
            case kForLine: {
                TBranch& b = current();
                if (entry < 0 || entry >= b.ForDepth)
                    throw EReadError();
                const auto i = static_cast<std::size_t>(entry);
                if (tag == kForVar)
                    b.ForVars[i] = res->ReadInt();
                else if (tag == kForStart)
                    b.ForStarts[i] = res->ReadReal();
                else if (tag == kForEnd)
                    b.ForEnds[i] = res->ReadReal();
                else if (tag == kForStep)
                    b.ForSteps[i] = res->ReadReal();
                else {
                    b.ForLines[i] = res->ReadInt();
                    ++entry;
                }
                break;
            }
            case kIfDepth: {
                const qint32 depth = res->ReadInt();
                if (depth < 0 || depth > 100000)
                    throw EReadError();
                TBranch& b = current();
                b.IfDepth = depth;
                b.IfFromLines.assign(static_cast<std::size_t>(depth), 0);
                b.IfToLines.assign(static_cast<std::size_t>(depth), 0);
                entry = 0;
                break;
            }
            case kIfFrom:
            case kIfTo: {
                TBranch& b = current();
                if (entry < 0 || entry >= b.IfDepth)
                    throw EReadError();
                if (tag == kIfFrom)
                    b.IfFromLines[static_cast<std::size_t>(entry)] = res->ReadInt();
                else
                    b.IfToLines[static_cast<std::size_t>(entry++)] = res->ReadInt();
                break;
            }
            case kNextGroupId: m_frame.NextGroupId = res->ReadInt(); break;
            default:
                if (size < 0 || res->Position() + size > res->Size())
                    throw EReadError();
                res->SetPosition(res->Position() + size);
                break;
            }
        }
        restoreLines();
        if (fileName.isEmpty())
            RestoreBranch(branchIndex);
    } catch (const std::exception& e) {
        restoreLines();
        m_engine.host().LogException(ExceptionMessage(e));
        return RunStateLoad::Refused;
    }
    m_agent->SetVar(QStringLiteral("__in_sleep"), QStringLiteral("0"), 0);
    return RunStateLoad::Loaded;
}

}  // namespace zentra
