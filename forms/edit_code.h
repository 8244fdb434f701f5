#pragma once
// TCodeEditor: the script editor of a data-entry field. A memo whose window numbers its
// lines in a gutter, marks the line the caret is on and colours OrvoScript as the script
// editor does (keywords, strings, numbers, comments). The text is the memo's; tabs are
// typed into it and lines do not wrap.

#include "platform/ui/std_controls.h"

namespace zentra {

class TCodeEditor : public TMemo {
    ZENTRA_CLASS
public:
    explicit TCodeEditor(TComponent* owner);
};

// The colouring of one line of OrvoScript: ranges of keyword, string, number and comment.
struct CodeSpan {
    enum Kind { Keyword, String, Number, Comment };
    int start = 0, length = 0;
    Kind kind = Keyword;
    bool operator==(const CodeSpan&) const = default;
};
std::vector<CodeSpan> ScriptLineSpans(const QString& line);

}  // namespace zentra
