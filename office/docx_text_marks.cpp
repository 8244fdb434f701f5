#include "office/docx_text_marks.h"

#include "office/xml_part.h"

#include <cstring>

namespace zentra::office {

namespace {

bool Is(const pugi::xml_node& node, const char* qualified)
{
    return std::strcmp(node.name(), qualified) == 0;
}

// Texts of a paragraph whose nearest paragraph is this one (a text box inside a run
// holds paragraphs of its own, visited on their own).
void CollectTexts(const pugi::xml_node& node, std::vector<pugi::xml_node>& texts)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (Is(child, "w:t"))
            texts.push_back(child);
        else if (!Is(child, "w:p") && !Is(child, "w:instrText") && !Is(child, "w:delText"))
            CollectTexts(child, texts);
    }
}

template <typename Visit>
void ForEachParagraph(const pugi::xml_node& node, Visit& visit)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (Is(child, "w:p"))
            visit(child);
        if (child.first_child())
            ForEachParagraph(child, visit);
    }
}

bool ContinuesName(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

void Walk(const pugi::xml_node& node, std::vector<pugi::xml_node>& out)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (Is(child, "w:fldChar") || Is(child, "w:instrText") || Is(child, "w:t"))
            out.push_back(child);
        else
            Walk(child, out);
    }
}

}  // namespace

void SetRunText(pugi::xml_node t, const QString& text)
{
    t.text().set(text.toUtf8().constData());
    if (!t.attribute("xml:space"))
        t.append_attribute("xml:space") = "preserve";
}

int ReplaceMarkText(pugi::xml_node root, const QString& mark, const QString& value, int limit)
{
    if (mark.isEmpty() || limit == 0)
        return 0;
    int replaced = 0;
    auto paragraph = [&](const pugi::xml_node& p) {
        if (limit >= 0 && replaced >= limit)
            return;
        std::vector<pugi::xml_node> texts;
        CollectTexts(p, texts);
        if (texts.empty())
            return;
        std::vector<QString> parts;
        std::vector<int> starts;
        QString whole;
        for (const pugi::xml_node& t : texts) {
            starts.push_back(int(whole.size()));
            parts.push_back(Text(t.text().get()));
            whole += parts.back();
        }
        std::vector<int> found;
        for (int at = int(whole.indexOf(mark)); at >= 0; at = int(whole.indexOf(mark, at + mark.size()))) {
            const int after = at + int(mark.size());
            if (after < whole.size() && ContinuesName(whole[after]))
                continue;
            if (limit >= 0 && replaced + int(found.size()) >= limit)
                break;
            found.push_back(at);
        }
        // Last occurrence first: each change lies at or after its own start, so the
        // positions of the earlier ones stay true.
        for (auto it = found.rbegin(); it != found.rend(); ++it) {
            const int begin = *it, end = begin + int(mark.size());
            size_t first = 0;
            while (first + 1 < texts.size() && starts[first + 1] <= begin)
                ++first;
            for (size_t i = first; i < texts.size() && starts[i] < end; ++i) {
                const int from = std::max(begin, starts[i]) - starts[i];
                const int to = std::min(end, starts[i] + int(parts[i].size())) - starts[i];
                QString text = parts[i];
                text.replace(from, to - from, i == first ? value : QString());
                parts[i] = text;
                SetRunText(texts[i], text);
            }
        }
        replaced += int(found.size());
    };
    ForEachParagraph(root, paragraph);
    return replaced;
}

QString PlainText(const pugi::xml_node& root)
{
    QString out;
    auto paragraph = [&](const pugi::xml_node& p) {
        std::vector<pugi::xml_node> texts;
        CollectTexts(p, texts);
        for (const pugi::xml_node& t : texts)
            out += Text(t.text().get());
        out += u'\n';
    };
    ForEachParagraph(root, paragraph);
    return out;
}

std::vector<DocxField> FindFields(pugi::xml_node root)
{
    std::vector<pugi::xml_node> nodes;
    Walk(root, nodes);
    struct Open {
        DocxField field;
        bool inResult = false;
    };
    std::vector<Open> open;
    std::vector<DocxField> fields;
    for (const pugi::xml_node& node : nodes) {
        if (Is(node, "w:fldChar")) {
            const char* type = node.attribute("w:fldCharType").value();
            if (std::strcmp(type, "begin") == 0) {
                Open f;
                f.field.formFieldName = Text(node.child("w:ffData").child("w:name").attribute("w:val").value());
                open.push_back(std::move(f));
            } else if (std::strcmp(type, "separate") == 0 && !open.empty()) {
                open.back().inResult = true;
            } else if (std::strcmp(type, "end") == 0 && !open.empty()) {
                open.back().field.endRun = node.parent();
                fields.push_back(std::move(open.back().field));
                open.pop_back();
            }
        } else if (!open.empty()) {
            if (Is(node, "w:instrText") && !open.back().inResult)
                open.back().field.instruction += Text(node.text().get());
            else if (Is(node, "w:t") && open.back().inResult)
                open.back().field.resultTexts.push_back(node);
        }
    }
    return fields;
}

void SetFieldResult(DocxField& field, const QString& value)
{
    if (field.resultTexts.empty()) {
        if (!field.endRun || !field.endRun.parent())
            return;
        pugi::xml_node run = field.endRun.parent().insert_child_before("w:r", field.endRun);
        field.resultTexts.push_back(run.append_child("w:t"));
    }
    SetRunText(field.resultTexts.front(), value);
    for (size_t i = 1; i < field.resultTexts.size(); ++i)
        SetRunText(field.resultTexts[i], QString());
}

}  // namespace zentra::office
