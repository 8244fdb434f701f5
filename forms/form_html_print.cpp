#include "forms/form_html_print.h"

#include "core/appl.h"
#include "core/zserver.h"
#include "core/zthread.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_runtime.h"
#include "forms/shape.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/grids.h"
#include "platform/ui/std_controls.h"
#include "script/engine.h"
#include "script/script_error.h"

#include <QBuffer>
#include <QImage>
#include <QSaveFile>

#include <algorithm>
#include <set>

namespace zentra {

namespace {

QString text(const QString& value)
{
    QString escaped = value.toHtmlEscaped();
    escaped.replace(u'\'', QLatin1String("&#39;"));
    return escaped;
}

QString position(int left, int top, int height, int width)
{
    return QStringLiteral("position:absolute;Left:%1;Top:%2;Height:%3;Width:%4;").arg(left).arg(top).arg(height).arg(width);
}

QString alignment(TAlignment align)
{
    switch (align) {
    case taRightJustify:
        return QStringLiteral("text-align=right;");
    case taCenter:
        return QStringLiteral("text-align=center;");
    default:
        return QStringLiteral("text-align=left;");
    }
}

const QString q = QStringLiteral("\"");

void exportField(const TEdit1& field, int i, int left, int top, int fieldNumber, QStringList& lines)
{
    const QString shown = field.ShownValue();
    const QString value = field.Typ == TEdType::etCheck ? (shown == u"1" ? QStringLiteral("X") : QString()) : shown;
    // Every editor kind prints as a text input; the one-line edit adds its alignment,
    // read-only state and length.
    if (const TWinControl* editor = field.Editor()) {
        const TEdit* edit = field.LineEdit();
        QString line = QStringLiteral("<INPUT TYPE=\"TEXT\" style=\"") +
                       position(left, top, editor->Height(), editor->Width()) +
                       alignment(edit ? edit->Alignment() : taLeftJustify) +
                       HtmlFontStyle(editor->Font()) + q + QStringLiteral(" TITLE=\"") + text(editor->Hint()) + q +
                       QStringLiteral(" TABORDER=%1").arg(editor->TabOrder()) +
                       QStringLiteral(" NAME=ED%1").arg(fieldNumber) + QStringLiteral(" ID=%1").arg(i);
        if ((edit && edit->ReadOnly()) || field.ReadOnly())
            line += QStringLiteral(" ReadOnly");
        if (edit && edit->MaxLength() != 0)
            line += QStringLiteral(" MAXLENGTH=%1").arg(edit->MaxLength());
        if (!editor->Enabled())
            line += QStringLiteral(" DISABLED");
        lines << line + QStringLiteral(" Value=\"") + text(value) + q + u'>';
    }
    if (const TLabel* prompt = field.PromptLabel()) {
        lines << QStringLiteral("<LABEL style=\"") + position(prompt->Left(), top, prompt->Height(), prompt->Width()) +
                     alignment(prompt->Alignment()) + HtmlFontStyle(prompt->Font()) + q + QStringLiteral(" TITLE=\"") +
                     text(prompt->Hint()) + q + QStringLiteral(" NAME=") + text(prompt->Name()) +
                     QStringLiteral(" FOR=%1>").arg(i) + text(prompt->Caption()) + QStringLiteral("</LABEL>");
    }
}

// A shape is written as its picture: an inline PNG of the element as the form paints it
// (figure, picture, bar code, instrument or chart). Shapes that draw nothing are left out.
// The page lists elements by place, so the panel's stacking is kept by z-index: shapes
// stand behind the fields and labels, and behind one another as on the panel.
void exportShape(TShape1& shape, int left, int top, QStringList& lines)
{
    const TWinControl* panel = shape.Parent();
    const int depth = panel ? panel->IndexOfControl(&shape) - panel->ControlCount() : -1;
    if (shape.ShapeType == shape_type::Nothing || shape.ShapeType == shape_type::Document)
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    shape.RenderImage().save(&buffer, "PNG");
    lines << QStringLiteral("<IMG style=\"") + position(left, top, shape.Height(), shape.Width()) +
                 QStringLiteral("z-index:%1;").arg(depth) + q +
                 QStringLiteral(" ALT=\"") + text(shape.ElementName) + q + QStringLiteral(" SRC=\"data:image/png;base64,") +
                 QString::fromLatin1(png.toBase64()) + q + u'>';
}

}  // namespace

QString HtmlFontStyle(const TFont* font)
{
    const int size = font ? font->Size() : 8;
    const bool bold = font && (font->Style() & FontStyle(fsBold));
    return QStringLiteral(";font-Size:%1;color:#%2;font-weight:").arg(size + 4).arg(0) +
           (bold ? QStringLiteral("bold;") : QStringLiteral("normal;")) + QStringLiteral("font-family:") +
           (font ? text(font->Name()) : QString());
}

void ExportPanelHtml(const TDPanel& panel, QStringList& lines, int x, int y, int& extra, int& fieldNumber)
{
    std::set<const TControl*> prompts;
    std::vector<TControl*> elements;
    for (int c = 0; c < panel.ControlCount(); ++c) {
        TControl* control = panel.Controls(c);
        if (auto* field = dynamic_cast<TEdit1*>(control)) {
            if (field->PromptLabel())
                prompts.insert(field->PromptLabel());
            elements.push_back(control);
        } else if (dynamic_cast<TLabel*>(control) || dynamic_cast<TDPanel*>(control) ||
                   dynamic_cast<TShape1*>(control)) {
            elements.push_back(control);
        }
    }
    std::erase_if(elements, [&](const TControl* c) { return prompts.count(c) > 0; });
    std::stable_sort(elements.begin(), elements.end(), [](const TControl* a, const TControl* b) {
        return std::pair(a->Top(), a->Left()) < std::pair(b->Top(), b->Left());
    });
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const TControl* element = elements[i];
        const int left = element->Left() + x;
        const int top = element->Top() + y + extra;
        if (const auto* field = dynamic_cast<const TEdit1*>(element)) {
            exportField(*field, int(i), left, top, ++fieldNumber, lines);
        } else if (const auto* label = dynamic_cast<const TLabel*>(element)) {
            lines << QStringLiteral("<LABEL style=\"") + position(left, top, label->Height(), label->Width()) +
                         alignment(label->Alignment()) + HtmlFontStyle(label->Font()) + q + QStringLiteral(" TITLE=\"") +
                         text(label->Hint()) + q + QStringLiteral(" NAME=") + text(label->Name()) +
                         QStringLiteral(" ALIGN=\"middle\">") + text(label->Caption()) + QStringLiteral("</LABEL>");
        } else if (auto* shape = dynamic_cast<TShape1*>(elements[i])) {
            exportShape(*shape, left, top, lines);
        } else if (const auto* nested = dynamic_cast<const TDPanel*>(element)) {
            ExportPanelHtml(*nested, lines, x + nested->Left(), y + nested->Top(), extra, fieldNumber);
            extra += nested->LineExtraHeight;
        }
    }
}

namespace {

// A general form prints its string grids as tables, one line each, cell by cell; an empty
// cell holds a non-breaking space so that the browser still draws its frame.
void addGridTables(const TDForm& form, QStringList& lines)
{
    for (int i = 0; i < form.ComponentCount(); ++i) {
        const auto* grid = dynamic_cast<const TStringGrid*>(form.Components(i));
        if (!grid)
            continue;
        QString line = QStringLiteral("<TABLE CELLPADDING=\"1\" CELLSPACING=\"1\" WIDTH=%1 HEIGHT=%2 BORDER=\"1\">")
                           .arg(grid->Width())
                           .arg(grid->Height());
        for (int row = 0; row < grid->RowCount(); ++row) {
            line += QStringLiteral("<TR>");
            for (int col = 0; col < grid->ColCount(); ++col) {
                const QString cell = grid->Cells(col, row);
                line += QStringLiteral("<TD WIDTH=\"%1\"HEIGHT=\"%2\" ALIGN=\"LEFT\">%3</TD>")
                            .arg(grid->ColWidths(col))
                            .arg(grid->RowHeights(row))
                            .arg(cell.isEmpty() ? QStringLiteral("&nbsp;") : text(cell));
            }
            line += QStringLiteral("</TR>");
        }
        lines << line + QStringLiteral("</TABLE>");
    }
}

}  // namespace

QStringList FormHtmlPage(const TDForm& form)
{
    QStringList lines{QStringLiteral("<HTML><BODY>")};
    if (form.Mode() == TTask::ptGeneral) {
        addGridTables(form, lines);
        lines << QStringLiteral("</BODY></HTML>");
        return lines;
    }
    int fieldNumber = 0;
    for (const TDataPanel* group : form.DataGroups) {
        if (const auto* panel = dynamic_cast<const TDPanel*>(group->View())) {
            int extra = 0;
            ExportPanelHtml(*panel, lines, 0, 0, extra, fieldNumber);
        }
    }
    lines << QStringLiteral("</BODY></HTML>");
    return lines;
}

QString WriteFormHtmlPrint(const TDForm& form, const QString& folder)
{
    const QString path = JoinPath(folder, QStringLiteral("htmlprint.html"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(path, file.errorString());
    file.write(FormHtmlPage(form).join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    if (!file.commit())
        throw EFCreateError(path, file.errorString());
    return path;
}

void RegisterFormPrintBuiltin(FormRuntime& runtime, std::function<void(const QString& path)> open)
{
    runtime.Engine().commands().add(QStringLiteral("Print"), [&runtime, open](CommandCall& call) {
        TDForm* form = LiveForm(call.form);
        if (!form)
            form = runtime.FindTopForm();
        if (!form)
            return;
        // A report form prints its report page, which the report layer draws.
        if (form->Task == TTask::ptReport || form->Task == TTask::ptPrint)
            throw EScriptError(QStringLiteral("Print: the report page of %1 prints with the reports, which are not "
                                              "available until the report layer exists")
                                   .arg(form->ResName));
        TZThread* session = form->Session();
        if (!session || !session->Application || session->Application->MyEditsFolder.isEmpty())
            return;
        const QString path = WriteFormHtmlPrint(*form, ResolvePath(session->Application->MyEditsFolder));
        if (open)
            open(path);
    });
}

}  // namespace zentra
