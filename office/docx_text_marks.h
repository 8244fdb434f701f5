#pragma once
// The text of a `.docx` part as runs store it. Word processors split a paragraph's text
// over runs wherever formatting, spelling marks or editing history change, so a mark
// "__NAME" may lie across several <w:t> elements; these helpers see each paragraph's
// text whole and write changes back into its runs. Fields (form fields, DOCVARIABLE
// fields) are found by their field characters and instruction texts.

#include <QString>

#include <pugixml.hpp>

#include <functional>
#include <vector>

namespace zentra::office {

// Replaces up to `limit` occurrences (all when limit < 0) of `mark` in the paragraphs
// under `root` by `value`; returns how many it replaced. A mark counts only where the
// character after it cannot continue a name (so "__X" leaves "__XY" alone). The value
// lands in the run where the mark begins, with that run's formatting.
int ReplaceMarkText(pugi::xml_node root, const QString& mark, const QString& value, int limit = -1);

// The paragraph text under `root`, paragraphs ended by "\n" (tests and the probe of
// picture marks).
QString PlainText(const pugi::xml_node& root);

// A complex field: its instruction text, the name of its form field data (empty for
// other fields) and the <w:t> elements of its shown result.
struct DocxField {
    QString instruction;
    QString formFieldName;
    std::vector<pugi::xml_node> resultTexts;
    pugi::xml_node endRun;  // the run of the field's end character
};

// Every complex field under `root` in document order (nested fields each on their own).
std::vector<DocxField> FindFields(pugi::xml_node root);
// Shows `value` as the field's result: in its first result text, the others emptied; a
// field without a result text gets a run before its end.
void SetFieldResult(DocxField& field, const QString& value);

// <w:t> with the text, keeping leading and trailing blanks.
void SetRunText(pugi::xml_node t, const QString& text);

}  // namespace zentra::office
