#pragma once
// Commands other programs send to the main window (the copy-data messages, which arrive
// here through the instance's owner-only local socket): "getinfo" traces a window's
// description, "createelement" and a bare file path open a new document record for a
// file, "getelementcontent" opens the record of a document. The texts come from outside:
// they are length-capped, and what they put into script lines and SQL is quoted.

#include <QString>

namespace zentra {

class TDAppl;

// The longest copy-data text taken, in characters; a longer one is refused.
constexpr int kMaxCopyDataLength = 1024;

// `text` as an OrvoScript string literal: between double quotes, each inner double quote
// doubled (the lexer keeps a doubled quote inside the literal, so the text cannot end it).
// Raises for a line feed or another control character: a line feed ends a literal.
QString ScriptStringLiteral(const QString& text);

// TZMainForm.WMCopyData: traces "CopyData = <text>" and acts on the command. Errors are
// logged and traced; nothing is raised and nothing is answered.
void HandleCopyData(TDAppl& appl, const QString& text);

}  // namespace zentra
