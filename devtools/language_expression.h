#pragma once
// The translation of a label's text or of a field's prompt, edited where the user sees it:
// the designer's translation mode hands the pressed element here. The row of OV_UMESSAGE
// is written by the server for developers and administrators only
// ("set_language_expression"); the session then translates with a table read anew.

#include <QString>

namespace zentra {

class TControl;
class TZThread;

struct LanguageExpression {
    QString standard;     // MSG1: the text as the forms store it
    QString translation;  // MSG3 in the session's language
    QString systemFlag;   // SYSTEM_FLAG
};

// What the messages table holds for `standard` in the session's language.
LanguageExpression ReadLanguageExpression(TZThread& session, const QString& standard);

// Sends the expression to the server, then reloads the session's translations. The
// server's reason when it refused, else empty.
QString WriteLanguageExpression(TZThread& session, const LanguageExpression& expression);

// The dialog "Language Expressions for <language>" for a label's caption or a field's
// prompt (any other element: nothing); on OK the element shows the new translation at once
// and the row is stored.
void EditLanguageExpression(TControl& element);

// The server's side of "set_language_expression".
void RegisterLanguageExpressionAction();

}  // namespace zentra
