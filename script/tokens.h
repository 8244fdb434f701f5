#pragma once
// Token codes of OrvoScript and the kinds of compiled lines. The numbers are part of the
// compiled form of a script line (token lines) and of the agent run-state file, so they
// never change.

#include <QString>

#include <cstdint>

namespace zentra {

enum TokenCode : std::uint8_t {
    tkSemicolon = 2, tkColon = 3, tkPlus = 4, tkMinus = 5, tkLess = 6, tkGreater = 7,
    tkLessEq = 8, tkGreaterEq = 9, tkNotEq = 10, tkSlash = 11, tkStar = 12, tkPercent = 13,
    tkCaret = 14, tkEq = 15, tkLParen = 16, tkRParen = 17, tkLBracket = 18, tkRBracket = 19,
    tkEol = 20, tkEnd = 21, tkAnd = 22, tkOr = 23, tkIdent = 24, tkString = 25, tkNumber = 26,
    tkCall = 27, tkCallWait = 28, tkCallNoWait = 29, tkProc = 30, tkFun = 31, tkEndProc = 32,
    tkReturn = 33, tkGoto = 34, tkIf = 36, tkElseIf = 37, tkElse = 38, tkThen = 39,
    tkEndIf = 41, tkFor = 42, tkTo = 43, tkStep = 44, tkNext = 45, tkStartSql = 46,
    tkEndSql = 47, tkLBrace = 48, tkRBrace = 49, tkCancel = 50, tkLib = 51, tkLocals = 52,
    tkGlobals = 53, tkPublic = 54, tkDebugProc = 55, tkDebugFun = 56, tkDebug = 57,
    tkBreak = 58, tkStartPopupMenu = 59, tkEndPopupMenu = 60, tkStartMainMenu = 61,
    tkEndMainMenu = 62, tkBar = 63, tkComma = 64, tkPoint = 65,
    tkStartBpmActivity = 70, tkStartBpmSubactivity = 71, tkEndBpmActivity = 72,
    tkEndBpmSubactivity = 73, tkSplitInBranch = 74, tkAndBranch = 75, tkJoinBranches = 76,
    tkJoinContition = 77, tkStartDispMeters = 78, tkEndDispMeters = 79,
    tkStartDispValues = 80, tkEndDispValues = 81, tkStartDispCommands = 82,
    tkEndDispCommands = 83, tkStartAgentInfo = 84, tkEndAgentInfo = 85, tkStartAction = 86,
    tkEndAction = 87, tkStartEvents = 88, tkEndEvents = 89, tkWhen = 90, tkDo = 91,
    tkEndWhen = 92, tkStartBpmValidation = 93, tkEndBpmValidation = 94, tkSplitFor = 95,
    tkNextBranch = 96, tkHelpFile = 97, tkStartTrace = 98, tkEndTrace = 99,
    tkStartBpmBeforeAssign = 100, tkEndBpmBeforeAssign = 101, tkStartBpmInstructions = 102,
    tkEndBpmInstructions = 103, tkStartOrvoScript = 104, tkEndOrvoScript = 105,
};

// The code of a keyword (compared without regard to case), or tkIdent for any other text.
std::uint8_t LookupKeyword(const QString& text);

// Kind of a compiled line; the run loop and block matching read it.
enum TLineType : std::uint8_t {
    ltUNDEFINED, ltEOE, ltASSIGNMENT, ltCALL, ltCALLWAIT, ltCALLNOWAIT, ltPROC, ltFUN, ltEND,
    ltRET, ltCANCEL, ltGOTO, ltLABEL, ltIF, ltELSEIF, ltELSE, ltTHEN, ltIF_ONELINE, ltENDIF,
    ltFOR, ltNEXT, ltSTART_SQL, ltEND_SQL, ltSQL, ltSTART_MULTI_COMM, ltEND_MULTI_COMM, ltLIB,
    ltDEBUG_PROC, ltDEBUG_FUN, ltDEBUG, ltSTART_POPUPMENU, ltEND_POPUPMENU, ltPOPUPMENU,
    ltSTART_MAINMENU, ltEND_MAINMENU, ltMAINMENU, ltSTART_BPM_ACTIVITY,
    ltSTART_BPM_SUBACTIVITY, ltEND_BPM_ACTIVITY, ltEND_BPM_SUBACTIVITY, ltSPLIT_IN_BRANCH,
    ltAND_BRANCH, ltJOIN_BRANCHES, ltJOIN_CONTITION, ltSTART_AGENT_INFO, ltEND_AGENT_INFO,
    ltSTART_ACTION, ltEND_ACTION, ltSTART_EVENTS, ltEND_EVENTS, ltWHEN, ltDO, ltENDWHEN,
    ltSTART_BPM_VALIDATION, ltEND_BPM_VALIDATION, ltSPLIT_FOR, ltNEXT_BRANCH, ltHELPFILE,
    ltSTART_TRACE, ltEND_TRACE, ltSTART_BPM_BEFOREASSIGN, ltEND_BPM_BEFOREASSIGN,
    ltSTART_BPM_INSTRUCTIONS, ltEND_BPM_INSTRUCTIONS, ltSTART_ORVOSCRIPT, ltEND_ORVOSCRIPT,
};

// The line type given to a line whose first token has this code.
TLineType LineTypeOfFirstToken(std::uint8_t code);

}  // namespace zentra
