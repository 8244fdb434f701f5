#pragma once
// The compact instructions of a procedure's code: one per line, at the line's own index,
// made when the code is sealed and never saved. Running a line's instruction does what
// the walk of its tokens (TProcedure::ExecuteStatement) does, with what the walk finds at
// every run found once: the plans of its expressions, the variable it writes, the line an
// "if" or "when" jumps to and the line its block ends on, the "next" of a "for". A line
// the instructions do not model is the Walk instruction: the walk stays the reference.
//
// Because the index of an instruction is its line, ActiveLine, the if and for stacks, the
// branch table, the run-state files and every "line N" message mean what they meant.

#include <QString>

#include <cstdint>
#include <vector>

namespace zentra {

struct ExprPlan;
struct ProcedureCode;
struct TokenLine;

enum class Op : std::uint8_t {
    Walk,    // the line's tokens are walked (ExecuteStatement): everything not modelled below
    Nop,     // nothing to run: no tokens, or "else", "endif", "endwhen" alone
    Header,  // "proc"/"fun": the parameters were set by the call
    End,     // "end"/"return" alone: ActiveLine = the line count
    Assign,  // var = value (plan value); var[index] = value when index is a plan
    Call,    // call/callwait/callnowait statement: the call plan value, callKind the wait flag
    If,      // "if"/"elseif" value "then": false jumps to target, true stacks (target, end)
    When,    // "when" value "do": as If, counting the whens and setting the fired_ variables
    For,     // "for" var = value "to" limit ["step" step]: not entered jumps to target
    Next,    // "next": steps the innermost loop, back to the line after its "for"
};

// Why a line is the Walk instruction, for script-run --explain (the token it names, if any,
// is Instruction::whyToken).
enum class WalkReason : std::uint8_t {
    None,
    Statement,       // a statement kind the instructions do not model (its keyword named)
    BlockLine,       // a line of a start_sql, popup or main menu block: collected, not run
    MoreOnLine,      // "else", "endif", "endwhen", "end", "return" or "next" with more after it
    ManyParameters,  // a header with more parameters than a call may pass
    AfterCondition,  // statements follow "then" or "do" on the line
    NoClosing,       // the condition is not followed by its "then" or "do"
    NoExpression,    // an expression is missing where the line needs one
    WalkedOperand,   // an operand the plans leave to the walk (named): a member, property,
                     // object, field or a call through one
    TooDeep,         // an expression nested too deeply to plan
    LoopShape,       // a "for" not of the form: for var = start to limit [step step]
    LoopOrder,       // a bound without calls follows one with calls (it could not give up)
    AssignShape,     // a line starting with a name that is no "var = value" or "var[i] = value"
    IndexCalls,      // an element index that calls code (the walk runs it first)
    CallShape,       // a call statement that is no plain call by name
    Refused,         // a line the compiler refused: running it fails with the compiler's reason
};

// The arithmetic of a plan over whole numbers, flattened into steps over a small stack
// of numbers (operands pushed in the plan's order, an operator applied to the top two):
// the loops' counters, indexes and sums run without walking the plan's tree. It does what
// TComp::WholeNumberOf does with the plan, giving up where it gives up. Made only for
// plans without calls whose literals are plain whole numbers.
struct WholeStep {
    enum Kind : std::uint8_t {
        Literal,   // push number (op: the literal's expression type)
        Variable,  // push the first element of variable var
        Indexed,   // pop an index, push that element of variable var
        Negate,    // negate the top
        Operator,  // pop the right operand, apply op to the top with it
        Call,      // run the call node var of the plan, push its result (WholeCalling only)
    };
    Kind kind = Literal;
    std::uint8_t op = 0;
    qint32 var = 0;
    double number = 0;
};
using WholeCode = std::vector<WholeStep>;
// The most numbers a whole code holds at once (a deeper plan gets none).
inline constexpr int kWholeStackDepth = 8;

struct Instruction {
    Op op = Op::Walk;
    // Call: the wait flag of the statement (kCallLine, kCallWaitLine, kCallNoWaitLine).
    std::uint8_t callKind = 0;
    // Some plan of the line runs code of its own: the line is held while it runs.
    bool calls = false;
    // target and end were found (an "if", "elseif" or "when" line).
    bool matched = false;
    // Runs no code of its own and never leaves the walk a line half done: the run loop
    // runs such lines back to back (Nop, Header, End, Next, and Assign, If, For without
    // calls).
    bool plain = false;
    qint32 var = 0;  // Assign, For: the variable's index
    // If, When: where a false condition goes, and the line the block ends on (set for every
    // "if", "elseif" and "when" line, walked or not); For: the line after its "next";
    // Next: the line of its "for" when every line between is a plain Assign of whole
    // numbers (WholeAssign), whose turns the run loop may then run on its own.
    // -1: none.
    qint32 target = -1;
    qint32 end = -1;
    // The plans belong to the line's tokens, kept by the same code.
    const ExprPlan* value = nullptr;  // Assign: value; Call: the call; If, When: condition; For: start
    const ExprPlan* index = nullptr;  // Assign: element index; For: limit
    const ExprPlan* step = nullptr;   // For: step (none: 1)
    // The whole-number code of value and index (Assign, If): empty when none was made.
    WholeCode wholeValue, wholeIndex;
    // Assign whose value calls: the value's whole code with its one call as a step, after
    // which only "+", "-" and "*" steps follow (WholeCalling); empty when none was made.
    WholeCode wholeCalling;
    // Walk: why, and the token of the line it names (-1: none).
    WalkReason why = WalkReason::None;
    qint32 whyToken = -1;
};

// The code of an expression that adds up whole numbers around one call, the call the last
// operand read ("total + Twice(i)", "n * F(x) - 1"): the operands before the call run on
// numbers alone and may give up before it; once the call ran, the steps after it combine
// its result the way the plan's operators would, whatever it is (TComp::RunWholeCalling).
// Empty for any other expression.
WholeCode WholeCallingCode(const ExprPlan& plan);

// A plain Assign whose value and index (if any) have whole codes: it runs on numbers
// alone or gives up before it changed anything.
inline bool WholeAssign(const Instruction& ins)
{
    return ins.op == Op::Assign && ins.plain && !ins.wholeValue.empty() && (!ins.index || !ins.wholeIndex.empty());
}

// The instructions of sealed code: one per line (the code's decoded lines, line types and
// block matching are read).
std::vector<Instruction> BuildInstructions(const ProcedureCode& code);

// One line of text for an instruction ("if 3 -> 7 end 9").
QString ExplainInstruction(const Instruction& instruction);

// What script-run --explain prints for a line of sealed code: whether it runs as its
// instruction ("fast: ...", with "plain" when the run loop runs it back to back with its
// neighbours and "whole numbers" when its arithmetic runs on numbers alone) or is walked,
// and then why ("walk: ..."). A fast line may still give up for the walk at run time, when
// an operand's value is not what its plan models; a traced run walks every line.
QString ExplainLine(const ProcedureCode& code, int line);

}  // namespace zentra
