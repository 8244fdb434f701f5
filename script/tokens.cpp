/*
 * Turns the words of a script into token codes, and the code of a line's first token into the type
 * of that line. LookupKeyword folds a text to lower case and looks it up in a hash that keywordMap
 * builds from kKeywords on first use; a text that is no keyword gets tkIdent. LineTypeOfFirstToken
 * maps such a code to a TLineType, so a line starting with an ordinary name becomes an assignment.
 * The table and the hash do not change once built, and ScriptKeywords gives other code a view of
 * the same table.
 */
#include "script/tokens.h"

#include "script/keywords.h"

#include <QHash>

namespace zentra {

namespace {

// The codes are plain numbers and must equal the TokenCode values in tokens.h, because
// LineTypeOfFirstToken compares against those names. Words must be in lower case, since
// LookupKeyword folds its text before the search. The word "end" has 32, which is tkEndProc and
// not tkEnd.
constexpr KeywordEntry kKeywords[] = {
    {"and", 22},
    {"or", 23},
    {"call", 27},
    {"callwait", 28},
    {"callnowait", 29},
    {"proc", 30},
    {"fun", 31},
    {"end", 32},
    {"return", 33},
    {"goto", 34},
    {"if", 36},
    {"elseif", 37},
    {"else", 38},
    {"then", 39},
    {"endif", 41},
    {"for", 42},
    {"to", 43},
    {"step", 44},
    {"next", 45},
    {"start_sql", 46},
    {"end_sql", 47},
    {"cancel", 50},
    {"lib", 51},
    {"locals", 52},
    {"globals", 53},
    {"public", 54},
    {"debug_proc", 55},
    {"debug_fun", 56},
    {"debug", 57},
    {"_break_", 58},
    {"start_popupmenu", 59},
    {"end_popupmenu", 60},
    {"start_mainmenu", 61},
    {"end_mainmenu", 62},
    {"start_bpm_activity", 70},
    {"start_bpm_subactivity", 71},
    {"end_bpm_activity", 72},
    {"end_bpm_subactivity", 73},
    {"split_in_branch", 74},
    {"and_branch", 75},
    {"join_branches", 76},
    {"join_contition", 77},
    {"start_disp_meters", 78},
    {"end_disp_meters", 79},
    {"start_disp_values", 80},
    {"end_disp_values", 81},
    {"start_disp_commands", 82},
    {"end_disp_commands", 83},
    {"start_agent_info", 84},
    {"end_agent_info", 85},
    {"start_action", 86},
    {"end_action", 87},
    {"start_events", 88},
    {"end_events", 89},
    {"when", 90},
    {"do", 91},
    {"endwhen", 92},
    {"start_bpm_validation", 93},
    {"end_bpm_validation", 94},
    {"split_for", 95},
    {"next_branch", 96},
    {"help_file", 97},
    {"start_trace", 98},
    {"end_trace", 99},
    {"start_bpm_beforeassign", 100},
    {"end_bpm_beforeassign", 101},
    {"start_bpm_instructions", 102},
    {"end_bpm_instructions", 103},
    {"start_orvoscript", 104},
    {"end_orvoscript", 105},
};

const QHash<QString, std::uint8_t>& keywordMap()
{
    // Built once, on the first lookup; C++ guarantees that threads arriving together wait for that
    // one build. A word listed twice would keep only the later code.
    static const QHash<QString, std::uint8_t> map = [] {
        QHash<QString, std::uint8_t> m;
        for (const auto& k : kKeywords)
            m.insert(QString::fromLatin1(k.word), k.code);
        return m;
    }();
    return map;
}

}  // namespace

std::span<const KeywordEntry> ScriptKeywords()
{
    return kKeywords;
}

std::uint8_t LookupKeyword(const QString& text)
{
    // Keywords are ASCII and at most 23 letters long, so longer texts or texts with other
    // characters can never match; skip the case folding for them.
    if (text.size() < 2 || text.size() > 23)
        return tkIdent;
    QString lower;
    lower.reserve(text.size());
    for (QChar c : text) {
        // Capitals move by 32, so 'I' (73) becomes 'i' (105) and "If" finds "if". A digit or a
        // space ends the search at once with tkIdent, so a new keyword containing a digit would
        // never match.
        ushort u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            u += 32;
        else if (!((u >= 'a' && u <= 'z') || u == '_'))
            return tkIdent;
        lower.append(QChar(u));
    }
    return keywordMap().value(lower, tkIdent);
}

TLineType LineTypeOfFirstToken(std::uint8_t code)
{
    // Codes with no case here, such as tkTo, tkStep or tkLBrace, give ltUNDEFINED. Types such as
    // ltLABEL, ltSQL and ltIF_ONELINE are not returned at all: the first token alone does not
    // yield them.
    switch (code) {
    case tkIdent: return ltASSIGNMENT;
    case tkCall: return ltCALL;
    case tkCallWait: return ltCALLWAIT;
    case tkCallNoWait: return ltCALLNOWAIT;
    case tkProc: return ltPROC;
    case tkFun: return ltFUN;
    case tkEndProc: return ltEND;
    case tkReturn: return ltRET;
    case tkCancel: return ltCANCEL;
    case tkGoto: return ltGOTO;
    case tkIf: return ltIF;
    case tkElseIf: return ltELSEIF;
    case tkElse: return ltELSE;
    case tkThen: return ltTHEN;
    case tkEndIf: return ltENDIF;
    case tkFor: return ltFOR;
    case tkNext: return ltNEXT;
    case tkStartSql: return ltSTART_SQL;
    case tkEndSql: return ltEND_SQL;
    case tkRBrace: return ltEND_MULTI_COMM;
    case tkLib: return ltLIB;
    case tkDebugProc: return ltDEBUG_PROC;
    case tkDebugFun: return ltDEBUG_FUN;
    case tkDebug: return ltDEBUG;
    case tkStartPopupMenu: return ltSTART_POPUPMENU;
    case tkEndPopupMenu: return ltEND_POPUPMENU;
    case tkStartMainMenu: return ltSTART_MAINMENU;
    case tkEndMainMenu: return ltEND_MAINMENU;
    case tkStartBpmActivity: return ltSTART_BPM_ACTIVITY;
    case tkStartBpmSubactivity: return ltSTART_BPM_SUBACTIVITY;
    case tkEndBpmActivity: return ltEND_BPM_ACTIVITY;
    case tkEndBpmSubactivity: return ltEND_BPM_SUBACTIVITY;
    case tkSplitInBranch: return ltSPLIT_IN_BRANCH;
    case tkAndBranch: return ltAND_BRANCH;
    case tkJoinBranches: return ltJOIN_BRANCHES;
    case tkJoinContition: return ltJOIN_CONTITION;
    case tkStartAgentInfo: return ltSTART_AGENT_INFO;
    case tkEndAgentInfo: return ltEND_AGENT_INFO;
    case tkStartAction: return ltSTART_ACTION;
    case tkEndAction: return ltEND_ACTION;
    case tkStartEvents: return ltSTART_EVENTS;
    case tkEndEvents: return ltEND_EVENTS;
    case tkWhen: return ltWHEN;
    case tkDo: return ltDO;
    case tkEndWhen: return ltENDWHEN;
    case tkStartBpmValidation: return ltSTART_BPM_VALIDATION;
    case tkEndBpmValidation: return ltEND_BPM_VALIDATION;
    case tkSplitFor: return ltSPLIT_FOR;
    case tkNextBranch: return ltNEXT_BRANCH;
    case tkHelpFile: return ltHELPFILE;
    case tkStartTrace: return ltSTART_TRACE;
    case tkEndTrace: return ltEND_TRACE;
    case tkStartBpmBeforeAssign: return ltSTART_BPM_BEFOREASSIGN;
    case tkEndBpmBeforeAssign: return ltEND_BPM_BEFOREASSIGN;
    case tkStartBpmInstructions: return ltSTART_BPM_INSTRUCTIONS;
    case tkEndBpmInstructions: return ltEND_BPM_INSTRUCTIONS;
    case tkStartOrvoScript: return ltSTART_ORVOSCRIPT;
    case tkEndOrvoScript: return ltEND_ORVOSCRIPT;
    // A line with nothing before its end marker gets ltEOE, which keeps it apart from ltUNDEFINED
    // and from ltEND, the type for the keyword "end".
    case tkEol:
    case tkEnd: return ltEOE;
    default: return ltUNDEFINED;
    }
}

}  // namespace zentra
