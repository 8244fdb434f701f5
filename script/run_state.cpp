// The run-state file of an agent's procedure: variables, compiled text and the branch
// table with every branch's saved stacks, in resource records (kind word 10000).

#include "platform/base/path_resolver.h"
#include "platform/base/real48.h"
#include "script/engine.h"
#include "script/host.h"
#include "script/procedure.h"
#include "script/script_error.h"
#include "storage/res_reader.h"
#include "storage/res_stream.h"

#include <QFileInfo>

namespace zentra {

namespace {

constexpr quint16 kRunStateKind = 10000;

QString exceptionText(const std::exception& e) {
    if (const auto* ze = dynamic_cast<const Exception*>(&e)) return ze->message();
    return QString::fromUtf8(e.what());
}

void writeReal(TRes& res, quint16 tag, double value) {
    real48::Bytes bytes{};
    if (!real48::encode(value, bytes)) throw ERangeError(QStringLiteral("Floating point overflow"));
    res.WriteReal(tag, bytes);
}

}  // namespace

QString TProcedure::RunStatePath(const QString& fileName, bool loading, bool keepStep, TZThread* session) const {
    const QString agents = JoinPath(m_engine.host().ResourcesFolder(session), QStringLiteral("AGENTS"));
    QString name;
    if (!fileName.isEmpty()) {
        name = fileName;
    } else if (m_engine.host().AgentDebugging() || Agent->AgentKind() == 5) {
        name = Agent->AgentName() + QStringLiteral(".pr");
    } else {
        qint64 step = 0;
        if (!keepStep) {
            QString v;
            Agent->GetVar(QStringLiteral("__ov_curr_step"), v, 0);
            step = StrToInt64Safe(v, 0) - (loading ? 1 : 0);
        }
        name = QStringLiteral("%1.%2.%3.pr").arg(Agent->AgentName(), Agent->InstanceId()).arg(step);
    }
    return ResolvePath(JoinPath(agents, name));
}

void TProcedure::SaveRunState(bool keepStep, const QString& fileName, TZThread* session) {
    if (!Agent) return;
    const QString path = RunStatePath(fileName, false, keepStep, session);
    std::unique_ptr<TRes> res = TRes::CreateFile(path);
    if (!res || res->Handle == -1) return;
    const bool debugging = m_engine.host().AgentDebugging();
    try {
        SaveBranchState();
        res->WriteVersionByte(1);
        res->WriteKindWord(kRunStateKind);
        res->WriteByte(5, StepInto ? 1 : 0);
        res->WriteByte(6, Resume ? 1 : 0);
        for (const auto& v : Vars) {
            res->WriteString(31, v->Name);
            for (int e = 0; e < v->Values.size(); ++e) {
                res->WriteInt(32, e);
                res->WriteAnsiString(33, v->Values[e]);
            }
        }
        if (!debugging) {
            res->WriteInt(40, static_cast<qint32>(Lines.size()));
            for (int i = 0; i < Lines.size(); ++i) {
                res->WriteAnsiString(41, Lines[i]);
                res->WriteAnsiString(42, SourceLine(i));
                res->WriteInt(43, i < static_cast<int>(LineTypes.size()) ? LineTypes[static_cast<std::size_t>(i)] : 0);
            }
        }
        res->WriteInt(50, BranchCount());
        for (const TBranch& b : Branches) {
            res->WriteInt(51, b.ForDepth);
            for (int k = 0; k < b.ForDepth && k < static_cast<int>(b.ForVars.size()); ++k) {
                const auto i = static_cast<std::size_t>(k);
                res->WriteInt(52, b.ForVars[i]);
                writeReal(*res, 53, b.ForStarts[i]);
                writeReal(*res, 54, b.ForEnds[i]);
                writeReal(*res, 55, b.ForSteps[i]);
                res->WriteInt(56, b.ForLines[i]);
            }
            res->WriteInt(57, b.IfDepth);
            for (int k = 0; k < b.IfDepth && k < static_cast<int>(b.IfFromLines.size()); ++k) {
                res->WriteInt(58, b.IfFromLines[static_cast<std::size_t>(k)]);
                res->WriteInt(59, b.IfToLines[static_cast<std::size_t>(k)]);
            }
            res->WriteInt(60, b.SavedForSkip);
            res->WriteInt(61, b.SavedLine);
            res->WriteInt(62, b.GroupId);
            res->WriteInt(63, b.Parent);
            res->WriteInt(64, b.StartLine);
            res->WriteInt(65, b.JoinLine);
            res->WriteInt(66, b.NextSibling);
            res->WriteInt(67, b.SavedSplitSkip);
            res->WriteByte(68, b.State);
            res->WriteInt(69, b.SplitVar);
            res->WriteInt(70, b.SplitValue);
            res->WriteByte(44, b.Cancelled ? 1 : 0);
            res->WriteByte(71, b.SavedResume ? 1 : 0);
        }
        res->WriteInt(80, NextGroupId);
        res->WriteEndTag();
        res->Close();
    } catch (const std::exception& e) {
        m_engine.host().LogException(exceptionText(e));
    }
    res.reset();
    if (!keepStep) {
        QString v;
        Agent->GetVar(QStringLiteral("__ov_curr_step"), v, 0);
        Agent->SetVar(QStringLiteral("__ov_curr_step"), QString::number(StrToInt64Strict(v) + 1), 0);
    }
    Agent->SetVar(QStringLiteral("__in_sleep"), QStringLiteral("1"), 0);
}

void TProcedure::LoadRunState(int branchIndex, const QString& fileName, TZThread* session) {
    if (!Agent) return;
    Branches.clear();
    const QString path = RunStatePath(fileName, true, false, session);
    // A missing file restores nothing: the procedure stays without branches.
    if (!QFileInfo(path).isFile()) return;
    std::unique_ptr<TRes> res;
    try {
        res = TRes::OpenFile(path);
    } catch (const std::exception& e) {
        m_engine.host().LogException(exceptionText(e));
        return;
    }
    res->Handle = -1;  // read only: never written back
    const bool debugging = m_engine.host().AgentDebugging();
    try {
        SubCount = 0;
        RefCount = 0;
        res->Version = 2;
        res->ReadVersionByte();
        res->ReadKindWord();
        QString varName;
        int element = 0;
        int branch = -1;
        int entry = 0;
        int lineTypeIndex = 0;
        auto current = [&]() -> TBranch& {
            if (branch < 0 || branch >= BranchCount()) throw EReadError();
            return Branches[static_cast<std::size_t>(branch)];
        };
        for (;;) {
            const quint16 tag = res->ReadWord();
            if (tag == 0) break;
            if (tag >= 10000) {
                SkipResObject(*res);  // without recursion: nesting in a damaged file costs no stack
                continue;
            }
            const qint32 size = res->ReadLongint();
            switch (tag) {
            case 5: StepInto = res->ReadByte() != 0; break;
            case 6: Resume = res->ReadByte() != 0; break;
            case 31: varName = res->ReadString(size); break;
            case 32: element = res->ReadInt(); break;
            case 33: SetVar(varName, res->ReadAnsiString(size), 0, element); break;
            case 40: {
                const qint32 count = res->ReadInt();
                if (!debugging) {
                    if (count < 0 || count > 10'000'000) throw EReadError();
                    Lines.clear();
                    SourceLines.clear();
                    LineTypes.assign(static_cast<std::size_t>(count), ltUNDEFINED);
                    lineTypeIndex = 0;
                }
                break;
            }
            case 41: { const QString t = res->ReadAnsiString(size); if (!debugging) Lines.append(t); break; }
            case 42: { const QString t = res->ReadAnsiString(size); if (!debugging) SourceLines.append(t); break; }
            case 43: {
                const qint32 t = res->ReadInt();
                if (!debugging) {
                    if (static_cast<std::size_t>(lineTypeIndex) >= LineTypes.size()) LineTypes.resize(static_cast<std::size_t>(lineTypeIndex) + 1);
                    LineTypes[static_cast<std::size_t>(lineTypeIndex++)] = static_cast<TLineType>(t);
                }
                break;
            }
            case 50: {
                const qint32 count = res->ReadInt();
                if (count < 0 || count > 1'000'000) throw EReadError();
                Branches.assign(static_cast<std::size_t>(count), TBranch{});
                branch = 0;
                break;
            }
            case 51: {
                const qint32 depth = res->ReadInt();
                if (depth < 0 || depth > 100000) throw EReadError();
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
            case 52: case 53: case 54: case 55: case 56: {
                TBranch& b = current();
                if (entry < 0 || entry >= b.ForDepth) throw EReadError();
                const auto i = static_cast<std::size_t>(entry);
                if (tag == 52) b.ForVars[i] = res->ReadInt();
                else if (tag == 53) b.ForStarts[i] = res->ReadReal();
                else if (tag == 54) b.ForEnds[i] = res->ReadReal();
                else if (tag == 55) b.ForSteps[i] = res->ReadReal();
                else { b.ForLines[i] = res->ReadInt(); ++entry; }
                break;
            }
            case 57: {
                const qint32 depth = res->ReadInt();
                if (depth < 0 || depth > 100000) throw EReadError();
                TBranch& b = current();
                b.IfDepth = depth;
                b.IfFromLines.assign(static_cast<std::size_t>(depth), 0);
                b.IfToLines.assign(static_cast<std::size_t>(depth), 0);
                entry = 0;
                break;
            }
            case 58: case 59: {
                TBranch& b = current();
                if (entry < 0 || entry >= b.IfDepth) throw EReadError();
                if (tag == 58) b.IfFromLines[static_cast<std::size_t>(entry)] = res->ReadInt();
                else b.IfToLines[static_cast<std::size_t>(entry++)] = res->ReadInt();
                break;
            }
            case 60: current().SavedForSkip = res->ReadInt(); break;
            case 61: current().SavedLine = res->ReadInt(); break;
            case 62: current().GroupId = res->ReadInt(); break;
            case 63: current().Parent = res->ReadInt(); break;
            case 64: current().StartLine = res->ReadInt(); break;
            case 65: current().JoinLine = res->ReadInt(); break;
            case 66: current().NextSibling = res->ReadInt(); break;
            case 67: current().SavedSplitSkip = res->ReadInt(); break;
            case 68: current().State = res->ReadByte(); break;
            case 69: current().SplitVar = res->ReadInt(); break;
            case 70: current().SplitValue = res->ReadInt(); break;
            case 44: current().Cancelled = res->ReadByte() != 0; break;
            case 71: current().SavedResume = res->ReadByte() != 0; ++branch; break;
            case 80: NextGroupId = res->ReadInt(); break;
            default:
                if (size < 0 || res->Position() + size > res->Size()) throw EReadError();
                res->SetPosition(res->Position() + size);
                break;
            }
        }
        LinesChanged();
        if (fileName.isEmpty() && branchIndex >= 0 && branchIndex < BranchCount()) {
            TBranch& b = Branches[static_cast<std::size_t>(branchIndex)];
            CurrentBranch = branchIndex;
            b.State = 2;
            ForDepth = b.ForDepth;
            ForVars = b.ForVars;
            ForStarts = b.ForStarts;
            ForEnds = b.ForEnds;
            ForSteps = b.ForSteps;
            ForLines = b.ForLines;
            IfDepth = b.IfDepth;
            IfFromLines = b.IfFromLines;
            IfToLines = b.IfToLines;
            ForSkip = b.SavedForSkip;
            SplitSkip = b.SavedSplitSkip;
            ActiveLine = b.SavedLine;
            Resume = b.SavedResume;
            if (b.SplitValue >= 1) SetVarByIndex(b.SplitVar, QString::number(b.SplitValue), 3, 0);
        }
    } catch (const std::exception& e) {
        LinesChanged();
        m_engine.host().LogException(exceptionText(e));
    }
    Agent->SetVar(QStringLiteral("__in_sleep"), QStringLiteral("0"), 0);
}

}  // namespace zentra
