/*
 * Turns a form into a page of items and that page into HTML lines. FormPrintPage chooses between
 * the grids of a general form and the panels of the data groups, which AddPanelItems walks
 * recursively, adding fields, labels and pictures in reading order. HtmlPageLines then visits the
 * items with HtmlLines, which appends one line for each kind it prints. WriteFormHtmlPrint saves
 * the result, and the script command "Print" ties the steps together. The running field number and
 * extra height are passed by reference through the recursion, so the order of the walk decides
 * both names and positions.
 */
#include "forms/form_html_print.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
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
#include "printing/print_page.h"
#include "script/engine.h"
#include "script/script_error.h"

#include <QBuffer>
#include <QImage>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <set>

namespace zentra {

namespace {

// Qt's escaping leaves the apostrophe alone, so it is replaced here. That must come second: done
// first, the ampersand of "&#39;" would itself be escaped and the browser would show the code
// instead of the character.
QString text(const QString& value)
{
    QString escaped = value.toHtmlEscaped();
    escaped.replace(u'\'', QLatin1String("&#39;"));
    return escaped;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int whole(double value)
{
    return int(std::lround(value));
}

// Ends in a semicolon so that callers can append further declarations directly, as the picture
// writer does with its z-index.
QString position(const QRectF& box)
{
    return QStringLiteral("position:absolute;Left:%1;Top:%2;Height:%3;Width:%4;")
        .arg(whole(box.left()))
        .arg(whole(box.top()))
        .arg(whole(box.height()))
        .arg(whole(box.width()));
}

// The vertical flag is the same in every case and plays no part in the HTML, where only the
// horizontal flags are tested.
Qt::Alignment pageAlignment(TAlignment align)
{
    switch (align) {
    case taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QString alignment(Qt::Alignment align)
{
    if (align & Qt::AlignRight)
        return QStringLiteral("text-align=right;");
    if (align & Qt::AlignHCenter)
        return QStringLiteral("text-align=center;");
    return QStringLiteral("text-align=left;");
}

// The font as a page draws it, sized in points; without a font, 8 points of no family.
QFont pageFont(const TFont* font)
{
    if (!font) {
        QFont none{QString()};
        none.setPointSize(8);
        return none;
    }
    QFont drawn = font->ToQFont();
    // A positive Size is already in points. Otherwise the pixel size is converted: 16 pixels at 96
    // to the inch become 16 * 72 / 96 = 12 points. This relies on ToQFont having set a pixel size,
    // since QFont answers -1 for a font sized in points.
    if (font->Size() > 0)
        drawn.setPointSize(font->Size());
    else  // a height that counts the leading: the size it is drawn at
        drawn.setPointSizeF(drawn.pixelSize() * 72.0 / PixelsPerInch);
    return drawn;
}

// A labelling text of the page: the panel's own label or a field's prompt.
printing::TextItem labelItem(const TLabel& label, const QRectF& box, int labelFor)
{
    printing::TextItem item;
    item.box = box;
    item.text = label.Caption();
    item.font = pageFont(label.Font());
    item.alignment = pageAlignment(label.Alignment());
    item.name = label.Name();
    item.hint = label.Hint();
    item.labelFor = labelFor;
    return item;
}

// The index i becomes both the id of the input and the labelFor of the prompt, which is what ties
// the two together in the HTML. The name comes from fieldNumber instead, so the third field is
// "ED3" whatever labels or shapes were sorted between the fields. A field without an editor adds
// no input, though its prompt is still printed.
void addField(const TEdit1& field, int i, int left, int top, int fieldNumber, printing::Page& page)
{
    const QString shown = field.ShownValue();
    // Only the exact text "1" counts as checked; any other value of a check box, empty included,
    // prints blank.
    const QString value = field.Typ == TEdType::etCheck ? (shown == u"1" ? QStringLiteral("X") : QString()) : shown;
    // Every editor kind prints as a text input; the one-line edit adds its alignment,
    // read-only state and length.
    if (const TWinControl* editor = field.Editor()) {
        // Null for editors that are not a one-line edit. They print left-aligned, with a maximum
        // length of 0, and are read-only only when the field itself is.
        const TEdit* edit = field.LineEdit();
        printing::FieldItem item;
        item.face.box = QRectF(left, top, editor->Width(), editor->Height());
        item.face.text = value;
        item.face.font = pageFont(editor->Font());
        item.face.alignment = pageAlignment(edit ? edit->Alignment() : taLeftJustify);
        item.face.name = QStringLiteral("ED%1").arg(fieldNumber);
        item.face.hint = editor->Hint();
        item.id = i;
        item.tabOrder = editor->TabOrder();
        item.maxLength = edit ? edit->MaxLength() : 0;
        item.readOnly = (edit && edit->ReadOnly()) || field.ReadOnly();
        item.disabled = !editor->Enabled();
        page.add(std::move(item));
    }
    if (const TLabel* prompt = field.PromptLabel())
        page.add(labelItem(*prompt, QRectF(prompt->Left(), top, prompt->Width(), prompt->Height()), i));
}

// A shape is put on the page as its picture: the element as the form paints it (figure,
// picture, bar code, instrument or chart). Shapes that draw nothing are left out. The
// page lists elements by place, so the panel's stacking is kept as the picture's layer:
// shapes stand behind the fields and labels, and behind one another as on the panel.
void addShape(TShape1& shape, int left, int top, printing::Page& page)
{
    const TWinControl* panel = shape.Parent();
    // The layer runs from minus the number of controls up to -1: among five controls the one at
    // index 2 gets 2 - 5 = -3, and the last gets -1. Every shape of a panel thus stays below 0,
    // while later controls still cover earlier ones.
    const int depth = panel ? panel->IndexOfControl(&shape) - panel->ControlCount() : -1;
    if (shape.ShapeType == shape_type::Nothing || shape.ShapeType == shape_type::Document)
        return;
    page.add(printing::PictureItem{QRectF(left, top, shape.Width(), shape.Height()), shape.RenderImage(),
                                   shape.ElementName, depth});
}

// A general form prints its string grids as tables.
void addGridTables(const TDForm& form, printing::Page& page)
{
    for (int i = 0; i < form.ComponentCount(); ++i) {
        const auto* grid = dynamic_cast<const TStringGrid*>(form.Components(i));
        if (!grid)
            continue;
        printing::TableItem table;
        // Only the size of this box reaches the HTML: the table writer sets no position, so
        // several grids follow one another down the page.
        table.box = QRectF(0, 0, grid->Width(), grid->Height());
        table.font = pageFont(grid->Font());
        // One width for each column, and below one height for each row and one cell for each
        // column. The table writer indexes widths and heights by cell, so the three must keep
        // matching lengths.
        for (int col = 0; col < grid->ColCount(); ++col)
            table.columnWidths.push_back(grid->ColWidths(col));
        for (int row = 0; row < grid->RowCount(); ++row) {
            table.rowHeights.push_back(grid->RowHeights(row));
            QStringList cells;
            for (int col = 0; col < grid->ColCount(); ++col)
                cells << grid->Cells(col, row);
            table.rows.push_back(cells);
        }
        page.add(std::move(table));
    }
}

const QString q = QStringLiteral("\"");

// The page's items as HTML, one line each, in the page's order.
class HtmlLines {
public:
    explicit HtmlLines(QStringList& lines) : m_lines(lines) {}

    void operator()(const printing::FieldItem& field) const
    {
        const printing::TextItem& face = field.face;
        QString line = QStringLiteral("<INPUT TYPE=\"TEXT\" style=\"") + position(face.box) + alignment(face.alignment)
                       + HtmlFontStyle(face.font) + q + QStringLiteral(" TITLE=\"") + text(face.hint) + q
                       + QStringLiteral(" TABORDER=%1").arg(field.tabOrder) + QStringLiteral(" NAME=") + text(face.name)
                       + QStringLiteral(" ID=%1").arg(field.id);
        if (field.readOnly)
            line += QStringLiteral(" ReadOnly");
        // Zero stands for no limit and must be left out: a written MAXLENGTH of 0 would let
        // nothing be typed.
        if (field.maxLength != 0)
            line += QStringLiteral(" MAXLENGTH=%1").arg(field.maxLength);
        if (field.disabled)
            line += QStringLiteral(" DISABLED");
        m_lines << line + QStringLiteral(" Value=\"") + text(face.text) + q + u'>';
    }

    // A prompt is a label for its field; a panel's own label stands by itself.
    void operator()(const printing::TextItem& label) const
    {
        // Tests for 0 or more because 0 is a real id, that of the first element in a panel; a
        // label of its own carries -1.
        const QString end =
            label.labelFor >= 0 ? QStringLiteral(" FOR=%1>").arg(label.labelFor) : QStringLiteral(" ALIGN=\"middle\">");
        m_lines << QStringLiteral("<LABEL style=\"") + position(label.box) + alignment(label.alignment)
                       + HtmlFontStyle(label.font) + q + QStringLiteral(" TITLE=\"") + text(label.hint) + q
                       + QStringLiteral(" NAME=") + text(label.name) + end + text(label.text)
                       + QStringLiteral("</LABEL>");
    }

    // The picture is encoded as PNG in memory and embedded in the line itself, so the page stays a
    // single file. Base64 text holds no quotes or angle brackets and needs no escaping, unlike the
    // name. The negative layer becomes the z-index that puts the picture behind the fields.
    void operator()(const printing::PictureItem& picture) const
    {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.image.save(&buffer, "PNG");
        m_lines << QStringLiteral("<IMG style=\"") + position(picture.box)
                       + QStringLiteral("z-index:%1;").arg(picture.layer) + q + QStringLiteral(" ALT=\"")
                       + text(picture.name) + q + QStringLiteral(" SRC=\"data:image/png;base64,")
                       + QString::fromLatin1(png.toBase64()) + q + u'>';
    }

    // Cell by cell; an empty cell holds a non-breaking space so that the browser still
    // draws its frame.
    void operator()(const printing::TableItem& table) const
    {
        QString line = QStringLiteral("<TABLE CELLPADDING=\"1\" CELLSPACING=\"1\" WIDTH=%1 HEIGHT=%2 BORDER=\"1\">")
                           .arg(whole(table.box.width()))
                           .arg(whole(table.box.height()));
        for (std::size_t row = 0; row < table.rows.size(); ++row) {
            line += QStringLiteral("<TR>");
            for (qsizetype col = 0; col < table.rows[row].size(); ++col) {
                const QString& cell = table.rows[row][col];
                // The cell's text is filled in last on purpose. Each arg call replaces the lowest
                // marker still present, so a cell that contains "%1" would be altered by any arg
                // call made after it.
                line += QStringLiteral("<TD WIDTH=\"%1\"HEIGHT=\"%2\" ALIGN=\"LEFT\">%3</TD>")
                            .arg(whole(table.columnWidths[std::size_t(col)]))
                            .arg(whole(table.rowHeights[row]))
                            .arg(cell.isEmpty() ? QStringLiteral("&nbsp;") : text(cell));
            }
            line += QStringLiteral("</TR>");
        }
        m_lines << line + QStringLiteral("</TABLE>");
    }

    // A form page draws no lines or rectangles of its own.
    void operator()(const printing::LineItem&) const {}
    // These empty overloads have to stay: std::visit compiles only when the writer accepts every
    // kind of item a page can hold.
    void operator()(const printing::RectItem&) const {}

private:
    // Being a reference, it can be appended to from the const call operators; the caller's list
    // must outlive the writer.
    QStringList& m_lines;
};

}  // namespace

QString HtmlFontStyle(const QFont& font)
{
    // The leading semicolon closes whatever declaration came before. Fonts must be sized in
    // points, as pageFont leaves them, because pointSize is -1 for a font sized in pixels; the
    // default of 8 points is written as 12.
    return QStringLiteral(";font-Size:%1;color:#%2;font-weight:").arg(font.pointSize() + 4).arg(0)
           + (font.bold() ? QStringLiteral("bold;") : QStringLiteral("normal;")) + QStringLiteral("font-family:")
           + text(font.family());
}

QString HtmlFontStyle(const TFont* font)
{
    return HtmlFontStyle(pageFont(font));
}

// Collects the printable children, sorts them and adds each at its shifted place. When a nested
// panel is done, its LineExtraHeight is added to extra, which moves only what is sorted after it:
// with a nested panel of extra height 30, a later element at Top 100 lands at 130. Since extra is
// shared with the nested calls, growth deeper down also moves the elements that follow in the
// outer panel.
void AddPanelItems(const TDPanel& panel, printing::Page& page, int x, int y, int& extra, int& fieldNumber)
{
    std::set<const TControl*> prompts;
    std::vector<TControl*> elements;
    for (int c = 0; c < panel.ControlCount(); ++c) {
        TControl* control = panel.Controls(c);
        if (auto* field = dynamic_cast<TEdit1*>(control)) {
            if (field->PromptLabel())
                prompts.insert(field->PromptLabel());
            elements.push_back(control);
        } else if (dynamic_cast<TLabel*>(control) || dynamic_cast<TDPanel*>(control)
                   || dynamic_cast<TShape1*>(control)) {
            elements.push_back(control);
        }
    }
    // Prompts are removed only after the whole walk, because a label may come before the field
    // that owns it. Left in, each would print twice, once by addField and once as a plain label.
    std::erase_if(elements, [&](const TControl* c) { return prompts.count(c) > 0; });
    // Top decides before Left, so an element at Top 10, Left 200 precedes one at Top 20, Left 5.
    // The sort is stable, so elements at the same place keep the panel's own order.
    std::stable_sort(elements.begin(), elements.end(), [](const TControl* a, const TControl* b) {
        return std::pair(a->Top(), a->Left()) < std::pair(b->Top(), b->Left());
    });
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const TControl* element = elements[i];
        const int left = element->Left() + x;
        const int top = element->Top() + y + extra;
        if (const auto* field = dynamic_cast<const TEdit1*>(element)) {
            // The index counts elements of all kinds while the number counts fields only, and it
            // is raised before use: a field sorted after one label has id 1 and the name "ED1".
            addField(*field, int(i), left, top, ++fieldNumber, page);
        } else if (const auto* label = dynamic_cast<const TLabel*>(element)) {
            page.add(labelItem(*label, QRectF(left, top, label->Width(), label->Height()), -1));
        } else if (auto* shape = dynamic_cast<TShape1*>(elements[i])) {
            addShape(*shape, left, top, page);
        } else if (const auto* nested = dynamic_cast<const TDPanel*>(element)) {
            AddPanelItems(*nested, page, x + nested->Left(), y + nested->Top(), extra, fieldNumber);
            extra += nested->LineExtraHeight;
        }
    }
}

// The field number is kept across the data groups so that names do not repeat on the page, whereas
// the extra height starts again at 0 for each group. A group whose view is not a TDPanel adds
// nothing.
printing::Page FormPrintPage(const TDForm& form)
{
    printing::Page page{QSizeF(form.Width(), form.Height()), {}, {}};
    if (form.Mode() == TTask::ptGeneral) {
        addGridTables(form, page);
        return page;
    }
    int fieldNumber = 0;
    for (const TDataPanel* group : form.DataGroups()) {
        if (const auto* panel = dynamic_cast<const TDPanel*>(group->View())) {
            int extra = 0;
            AddPanelItems(*panel, page, 0, 0, extra, fieldNumber);
        }
    }
    return page;
}

QStringList HtmlPageLines(const printing::Page& page)
{
    QStringList lines{QStringLiteral("<HTML><BODY>")};
    const HtmlLines write(lines);
    for (const printing::PageItem& item : page.items)
        std::visit(write, item);
    lines << QStringLiteral("</BODY></HTML>");
    return lines;
}

QStringList FormHtmlPage(const TDForm& form)
{
    return HtmlPageLines(FormPrintPage(form));
}

QString WriteFormHtmlPrint(const TDForm& form, const QString& folder)
{
    const QString path = JoinPath(folder, QStringLiteral("htmlprint.html"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(path, file.errorString());
    // The result of the write needs no test here: QSaveFile remembers a failed write and commit
    // then answers false. Until commit succeeds, an earlier file at this path stays as it was.
    file.write(FormHtmlPage(form).join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    if (!file.commit())
        throw EFCreateError(path, file.errorString());
    return path;
}

// The command keeps a reference to the runtime and its own copy of open, so the runtime must
// outlive the registered command.
void RegisterFormPrintBuiltin(FormRuntime& runtime, std::function<void(const QString& path)> open)
{
    using namespace builtin_kinds;
    runtime.Engine().commands().add(
        QStringLiteral("Print"), Takes().Optional({Text}), [&runtime, open](CommandCall& call) {
            TDForm* form = LiveForm(call.form);
            if (!form)
                form = runtime.FindTopForm();
            if (!form) {
                UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                                           QStringLiteral("Open a form first: the form in front is printed"));
                return;
            }
            // A report form with a report page is printed by the report windows before this
            // handler is reached; one whose file holds no report page prints as the form it is.
            TZThread* session = form->Session();
            // Without a session, an application or a My Edits folder there is nowhere to write,
            // and the command ends without a message.
            if (!session || !session->Application || session->Application->MyEditsFolder.isEmpty())
                return;
            const QString path = WriteFormHtmlPrint(*form, ResolvePath(session->Application->MyEditsFolder));
            // The file is written even when no opener was given. A failed write raises before this
            // point, so open never receives the path of a page that was not saved.
            if (open)
                open(path);
        });
}

}  // namespace zentra
