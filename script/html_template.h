#pragma once
// HTML templates: page lines copied to the output, "<?zcode" ... "?>" blocks run as
// script in between, and "$" tokens replaced by the values of their expressions.

#include "script/lexer.h"

#include <QStringList>

namespace zentra {

class ScriptEngine;

// Runs the template for the calling procedure (may be none) with the parameter texts.
// The page goes to output when one is given, else to the file "_" + name in the
// resources folder's "HTML" folder. The template name is a plain file name; a missing
// template raises EInOutError.
void ProcessHtmlTemplate(ScriptEngine& engine, TProcedure* caller, const QString& templateName,
                         const QStringList& parameters, TZThread* session, QStringList* output, ControlRef control);

// The same over a template's lines read by the caller (the web pages choose their own
// folders).
void RunHtmlTemplate(ScriptEngine& engine, TProcedure* caller, const QString& templateName, const QStringList& lines,
                     const QStringList& parameters, TZThread* session, QStringList* output, ControlRef control);

}  // namespace zentra
