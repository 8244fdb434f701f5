#pragma once
// Word input forms: an input form type (a row of OV_FORMINPUTTYPE) names a Word template
// whose form fields name the data, the table that receives it and the form that edits
// that table. "ConfigInputFormTable" writes the table's definition rows (OV_ZEN21,
// OV_ZEN22, OV_ZEN23) from the template's form fields and opens the definition form;
// "ConfigInputFormForm" opens the input form to add a row by hand; "LoadInputDocForm"
// reads the form fields of a filled document into a new row of the input form.
//
// Documents are read from their local copies (RESOURCES/<server address>/<file name>,
// the document built-ins fetch them there); a name with a folder part is refused. Form
// fields are read from the `.docx` itself: text fields give their result, check boxes
// "1" or "0"; a field whose value holds "?" is left out, as templates mark unfilled ones.

#include <QString>

#include <utility>
#include <vector>

namespace zentra {

class ScriptEngine;

// The form fields of a `.docx` in document order, (name, value); raises a script error
// naming the file when it cannot be read.
std::vector<std::pair<QString, QString>> DocxFormFields(const QString& path);

void RegisterWordInputForms(ScriptEngine& engine);

}  // namespace zentra
