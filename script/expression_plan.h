#pragma once
// The compiled form of one expression of a token line.
//
// The evaluator reads an expression by walking its tokens down the grammar levels; a loop
// runs the same line thousands of times and would walk the same tokens each time. A plan
// is that walk done once: a small tree of the expression's operands and operators, built
// the first time the expression is evaluated and kept with its line. Running a plan does
// what the walk does, operand by operand and in the same order (the expression type is
// passed along the same way), so its result is the same text. A call of a function or
// procedure by a plain name is a node too: its arguments are operands of the plan, and
// what the name calls (a built-in function, a nested procedure of the caller's library)
// is found once and kept while the built-in functions stay as they were. Whatever the
// tree does not model itself (an identifier that may not name a plain variable, a member
// call) is left to the walk, which runs for that operand alone.

#include "script/lexer.h"
#include "script/script_value.h"

#include <memory>
#include <vector>

namespace zentra {

// What one call node calls, and how (see expression_plan.cpp).
struct CallSite;

struct ExprPlanNode {
    enum Kind : std::uint8_t {
        Literal,   // a number or string literal
        Variable,  // a plain variable, element 0
        Indexed,   // a plain variable at the element the operand `left` gives
        Empty,     // a token that is no operand: the empty text
        Negate,    // a leading minus before the operand `left`
        Chain,     // `left`, then each step's operator applied with its operand, in order
        Walked,    // any other identifier: walked at run time from its token `pos` to `end`
        Call,      // a call by name: `args` are its arguments' operands (-1: an empty argument)
    };
    struct Step {
        std::uint8_t op;
        int operand;
    };
    Kind kind = Empty;
    std::uint8_t op = 0;  // Literal: expression type (1 number, 2 text)
    qint32 var = 0;       // Variable, Indexed: the variable's index
    int left = -1;
    // Chain: as a grammar level's loop reads them, so that a long chain of operators is
    // run in a loop too and not by nested calls.
    std::vector<Step> steps;
    std::size_t pos = 0;             // Walked
    std::size_t end = 0;             // Walked: where the walk's token range ends (an argument's end)
    ScriptValue literal;             // Literal
    std::vector<int> args;           // Call
    std::shared_ptr<CallSite> call;  // Call
};

struct ExprPlan {
    std::vector<ExprPlanNode> nodes;
    int root = -1;
    // The token that is current once the expression has been read (the range's end when
    // it ran to the end, as a function call always does).
    std::size_t endPos = 0;
    // Some operand is walked at run time (it needs the lexer on the line).
    bool walks = false;
    // Some operand is a call: running the plan runs code of its own, so it is never given
    // up halfway for the general way (EvaluatePlanned).
    bool calls = false;
    // The end of the token range the plan was read from.
    std::size_t rangeEnd = 0;
    // Nested too deeply to plan on the stack it was built on: the walk runs instead.
    bool unplanned = false;
};

// The plan of the expression that starts at token start of the range [start, end).
ExprPlan BuildExprPlan(const TokenLine& line, std::size_t start, std::size_t end);
// The plan of the call statement whose called name is token start: a Call node (with
// what it calls looked for among the commands) as its root, or a plan that walks when
// the statement is no plain call by name.
ExprPlan BuildCallStatementPlan(const TokenLine& line, std::size_t start, std::size_t end);

// The plan of the expression in tokens [start, end) of the line, kept with the line (as
// the plans the evaluator asks for).
const ExprPlan& PlanOfRange(const TokenLine& line, std::size_t start, std::size_t end);

}  // namespace zentra
