/*
 * Supplies the inspector's rows for each class of control the designer knows, and writes an edited
 * row back into the control. Reading picks the class by dynamic cast and builds rows that each
 * carry an index, a caption, a kind and a value as text. Writing gets that index back and changes
 * the matching property, so the indexes in a class's reader and writer must agree, while the order
 * of display is free. Buttons, panels and drawings pass an edit on to the selected controls of the
 * same class; a form, a data group and a list's grid change alone. Index -1 stands for "Accept",
 * which the form and the grid act on.
 */
#include "designer/class_rows.h"

#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "forms/command_button.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/field_inspector.h"
#include "forms/shape.h"
#include "forms/shape_inspector.h"
#include "platform/format/number_text.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/ext_controls.h"
#include "storage/schema/schema_model.h"

#include <algorithm>
#include <functional>

namespace zentra::design {

namespace {

const QStringList kYesNo{QStringLiteral("No"), QStringLiteral("Yes")};
// The position of a text in these lists is the number stored in the control: it is cast to TAlign,
// TBevelCut or TTask, or kept as a plain number. Reordering a list or inserting into it would
// change the meaning of existing values.
const QStringList kAligns{QStringLiteral("Free"), QStringLiteral("Up"),    QStringLiteral("Down"),
                          QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Client")};
const QStringList kPanelAligns{QStringLiteral("Free"), QStringLiteral("Top"),   QStringLiteral("Down"),
                               QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Client")};
const QStringList kBevels{QStringLiteral("None"), QStringLiteral("Lowered"), QStringLiteral("Raised"),
                          QStringLiteral("Space")};
const QStringList kTasks{QStringLiteral("Browse Records"), QStringLiteral("Modify Record"),
                         QStringLiteral("Append Record"),  QStringLiteral("Delete Record"),
                         QStringLiteral("Select Record"),  QStringLiteral("Browse Records and edit"),
                         QStringLiteral("Report"),         QStringLiteral("Display Record")};
const QStringList kAlignments{QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Center")};

// A number typed into a row; a text that is none keeps `old`.
int numberOr(const QString& text, int old)
{
    // Spaces around the number are allowed, anything else is not: " 12 " gives 12, while "12.5",
    // "12px" and an empty text give the old value. A half-typed number therefore leaves the
    // control where it is.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : old;
}

// Changes one side of a control's place and keeps the other three. The numbers for `which` are 0
// top, 1 left, 2 width and 3 height.
void setPlace(TControl& c, int which, int value)
{
    // The chain of conditions yields the variable itself, not a copy, so the assignment lands in
    // one of the four locals. With `which` 2 and value 300 only `w` changes before all four are
    // set at once.
    int l = c.Left(), t = c.Top(), w = c.Width(), h = c.Height();
    (which == 0 ? t : which == 1 ? l : which == 2 ? w : h) = value;
    c.SetBounds(l, t, w, h);
}

// The selected controls that are a T, in selection order. The inspected control is put in front
// when the selection lacks it, so an edit reaches it even if nothing is selected, and it is not
// listed twice when it is selected as well.
template <class T>
std::vector<T*> ofClass(TControl& inspected, const std::vector<TControl*>& selected)
{
    std::vector<T*> out;
    for (TControl* c : selected)
        if (auto* t = dynamic_cast<T*>(c))
            out.push_back(t);
    if (auto* t = dynamic_cast<T*>(&inspected); t && std::find(out.begin(), out.end(), t) == out.end())
        out.insert(out.begin(), t);
    return out;
}

// --- The form ---

ClassRows formRows(TDForm& form)
{
    const TPageControl* pager = form.TabPager();
    auto n = [](int v) { return QString::number(v); };
    using K = InspectorKind;
    // The index ties a row to its case in setFormRow and acceptFormRows, and the numbers have
    // gaps. A choice row holds its position as text, not its caption. The tab rows stay empty on a
    // form that has no pager.
    const std::vector<ShownRow> all{
        {0, QStringLiteral("Top"), K::Number, n(form.Top()), {}},
        {1, QStringLiteral("Left"), K::Number, n(form.Left()), {}},
        {2, QStringLiteral("Width"), K::Number, n(form.Width()), {}},
        {3, QStringLiteral("Height"), K::Number, n(form.Height()), {}},
        {4, QStringLiteral("File"), K::Text, form.ResourceName(), {}},
        {5, QStringLiteral("Task"), K::Choice, n(int(form.Mode())), kTasks},
        {6, QStringLiteral("Color"), K::Dialog, QString(), {}},
        {7, QStringLiteral("Tab Top"), K::Number, pager ? n(pager->Top()) : QString(), {}},
        {8, QStringLiteral("Tab Left"), K::Number, pager ? n(pager->Left()) : QString(), {}},
        {9, QStringLiteral("Tab Width"), K::Number, pager ? n(pager->Width()) : QString(), {}},
        {10, QStringLiteral("Tab Height"), K::Number, pager ? n(pager->Height()) : QString(), {}},
        {11, QStringLiteral("Tab Position"), K::Choice, pager ? n(int(pager->Align())) : QString(), kAligns},
        {13, QStringLiteral("Title"), K::Text, form.Desc.FormTitle, {}},
        {18, QStringLiteral("ActiveModal"), K::YesNo, n(form.Desc.ActiveModal), kYesNo},
        {20, QStringLiteral("Help to the user"), K::Dialog, QString(), {}},
        {21, QStringLiteral("Help to the developer"), K::Dialog, QString(), {}},
        {22, QStringLiteral("Center(1/0)"), K::Number, n(form.Desc.Center), {}},
    };
    ClassRows out;
    out.accept = true;
    // The order on screen. Rows are looked up by their index rather than by position, because
    // after the gap at 12 the two no longer match. A row whose index is not listed here is not
    // shown.
    for (int index : {0, 1, 2, 3, 7, 8, 9, 10, 11, 6, 13, 4, 5, 18, 22, 20, 21})
        for (const ShownRow& r : all)
            if (r.index == index)
                out.rows.push_back(r);
    return out;
}

void setFormRow(TDForm& form, int index, const QString& text)
{
    TPageControl* pager = form.TabPager();
    // Applies one row as it is edited. The file and the task have no case here, so they wait for
    // "Accept"; the color and the two help texts are dialog rows and are not set from text either.
    switch (index) {
    case 0:
    case 1:
    case 2:
    case 3: {
        const int old = index == 0 ? form.Top() : index == 1 ? form.Left() : index == 2 ? form.Width() : form.Height();
        setPlace(form, index, numberOr(text, old));
        break;
    }
    case 7:
    case 8:
    case 9:
    case 10:
        if (pager) {
            // The four tab rows run in the same order as the sides in setPlace: index 9 gives 2,
            // the width.
            const int which = index - 7;
            const int old = which == 0   ? pager->Top()
                            : which == 1 ? pager->Left()
                            : which == 2 ? pager->Width()
                                         : pager->Height();
            setPlace(*pager, which, numberOr(text, old));
        }
        break;
    case 11:
        // A text that matches no choice gives a negative position and leaves the alignment alone,
        // as in the other choice rows of this form.
        if (const int i = InspectorChoiceIndex(kAligns, text); pager && i >= 0)
            pager->SetAlign(TAlign(i));
        break;
    case 13: form.Desc.FormTitle = text; break;
    case 18:
        if (const int i = InspectorChoiceIndex(kYesNo, text); i >= 0)
            form.Desc.ActiveModal = i;
        break;
    case 22: form.Desc.Center = numberOr(text, form.Desc.Center); break;
    default: break;
    }
}

// "Accept": the rows typed so far, the file and the task among them, which a keystroke
// alone does not change.
void acceptFormRows(TDForm& form, const std::vector<ShownRow>& rows)
{
    for (const ShownRow& r : rows) {
        switch (r.index) {
        case 4:
            // A blank file name is ignored, so accepting the form cannot leave it without its old
            // one.
            if (!r.value.trimmed().isEmpty())
                form.SetResourceName(r.value.trimmed());
            break;
        case 5:
            if (const int i = InspectorChoiceIndex(kTasks, r.value); i >= 0)
                form.SetMode(TTask(i));
            break;
        // These rows go through the same writer as single edits, so a text that is no number keeps
        // the present value here too. The tab rows, the tab position and ActiveModal are not
        // repeated, as their own edits have already set them.
        case 0:
        case 1:
        case 2:
        case 3:
        case 13:
        case 22: setFormRow(form, r.index, r.value); break;
        default: break;
        }
    }
}

// --- A form panel ---

ClassRows panelRows(TDPanel& p)
{
    auto n = [](int v) { return QString::number(v); };
    using K = InspectorKind;
    const std::vector<ShownRow> all{
        {0, QStringLiteral("Position"), K::Choice, n(int(p.Align())), kPanelAligns},
        {1, QStringLiteral("Font"), K::Dialog, p.Font()->Name(), {}},
        {2, QStringLiteral("Color"), K::Dialog, QString(), {}},
        {3, QStringLiteral("Titile"), K::Text, p.Title, {}},
        {4, QStringLiteral("Vertical Scroll"), K::YesNo, n(p.VertScrolling), kYesNo},
        {5, QStringLiteral("Horizontal Scroll"), K::YesNo, n(p.HorzScrolling), kYesNo},
        {6, QStringLiteral("Picture"), K::Text, p.PictureFile, {}},
        {7, QStringLiteral("BevelInner"), K::Choice, n(int(p.BevelInner())), kBevels},
        {8, QStringLiteral("BevelOuter"), K::Choice, n(int(p.BevelOuter())), kBevels},
        {9, QStringLiteral("BevelWidth"), K::Number, n(p.BevelWidth()), {}},
        {10, QStringLiteral("BorderWidth"), K::Number, n(p.BorderWidth()), {}},
        {11, QStringLiteral("Print %"), K::Number, n(p.PrintPercent), {}},
        {12, QStringLiteral("Left"), K::Number, n(p.Left()), {}},
        {13, QStringLiteral("Top"), K::Number, n(p.Top()), {}},
        {14, QStringLiteral("Width"), K::Number, n(p.Width()), {}},
        {15, QStringLiteral("Height"), K::Number, n(p.Height()), {}},
        {16, QStringLiteral("Display Title"), K::YesNo, n(p.ShowTitle), kYesNo},
        {17, QStringLiteral("Name"), K::Text, p.Name(), {}},
        {18, QStringLiteral("Max V"), K::Number, n(p.ContentHeight), {}},
        {19, QStringLiteral("Max H"), K::Number, n(p.ContentWidth), {}},
        {20, QStringLiteral("Excl Zone"), K::YesNo, n(p.DetailZone), kYesNo},
    };
    ClassRows out;
    // Here the index is used directly as the position in the list above, which works only while
    // its rows run from 0 to 20 without a gap and in order. A new row has to go at the end with
    // the next index, and be added here to be seen.
    for (int index : {17, 0, 12, 13, 14, 15, 3, 16, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 18, 19, 20})
        out.rows.push_back(all[size_t(index)]);
    return out;
}

void setPanelRow(TDPanel& p, int index, const QString& text)
{
    // A number is read with 1 for a text that is none; a choice takes the picked position.
    const int number = int(StrToInt64Safe(text, 1));
    // The position of the text among the given choices, negative when it is none of them. The
    // cases below act only on 0 or more, so an unknown text changes nothing.
    auto pick = [&](const QStringList& choices) { return InspectorChoiceIndex(choices, text); };
    switch (index) {
    case 0:
        if (const int i = pick(kPanelAligns); i >= 0)
            p.SetAlign(TAlign(i));
        break;
    case 3:
        p.Title = text;
        // The caption is stored in the panel and also passed to the title bar, when there is one,
        // so the change shows at once.
        if (p.TitleBar)
            p.TitleBar->SetCaption(text);
        break;
    case 4:
        if (const int i = pick(kYesNo); i >= 0)
            p.VertScrolling = i;
        break;
    case 5:
        if (const int i = pick(kYesNo); i >= 0)
            p.HorzScrolling = i;
        break;
    case 6: p.PictureFile = text; break;
    case 7:
        if (const int i = pick(kBevels); i >= 0)
            p.SetBevelInner(TBevelCut(i));
        break;
    case 8:
        if (const int i = pick(kBevels); i >= 0)
            p.SetBevelOuter(TBevelCut(i));
        break;
    // A bevel is at least 1 wide and a border at least 0: "0" typed for the bevel becomes 1, "-3"
    // typed for the border becomes 0.
    case 9: p.SetBevelWidth(std::max(number, 1)); break;
    case 10: p.SetBorderWidth(std::max(number, 0)); break;
    case 11: p.PrintPercent = number; break;
    // The panel's rows have left before top, while setPlace counts top as 0 and left as 1, so the
    // two numbers are crossed here. Width and height keep their order.
    case 12: setPlace(p, 1, number); break;
    case 13: setPlace(p, 0, number); break;
    case 14: setPlace(p, 2, number); break;
    case 15: setPlace(p, 3, number); break;
    case 16:
        if (const int i = pick(kYesNo); i >= 0) {
            // The setting is kept even for a panel without a title bar; an existing bar is shown
            // or hidden along with it.
            p.ShowTitle = quint8(i);
            if (p.TitleBar)
                p.TitleBar->SetVisible(i == 1);
        }
        break;
    case 17: p.SetName(text.trimmed()); break;
    case 18: p.ContentHeight = number; break;
    case 19: p.ContentWidth = number; break;
    case 20:
        if (const int i = pick(kYesNo); i >= 0)
            p.DetailZone = quint8(i);
        break;
    default: break;
    }
}

// --- A data group ---

ClassRows groupRows(TDataPanel& g)
{
    // The data group describes itself: its captions, values and pick lists share one numbering,
    // and the indexes to display select from it. A row with a pick list becomes a choice, any
    // other a text. An index beyond the captions or values gives an empty text, not an error.
    const QStringList& captions = TDataPanel::PropertyCaptions();
    const QStringList values = g.FillPropertyList();
    ClassRows out;
    for (int index : TDataPanel::DisplayedRows()) {
        const QStringList choices = g.GetPickList(index);
        out.rows.push_back({index, captions.value(index),
                            choices.isEmpty() ? InspectorKind::Text : InspectorKind::Choice, values.value(index),
                            choices});
    }
    return out;
}

// --- A command button ---

ClassRows buttonRows(TCommandBtn& b)
{
    auto n = [](int v) { return QString::number(v); };
    using K = InspectorKind;
    ClassRows out;
    // These rows are shown in the order written, so index and position agree. The font row is a
    // dialog and has no case in setButtonRow.
    out.rows = {
        {0, QStringLiteral("Text"), K::Text, b.DesignCaption(), {}},
        {1, QStringLiteral("Command"), K::Text, b.ComStr, {}},
        {2, QStringLiteral("Top"), K::Number, n(b.Top()), {}},
        {3, QStringLiteral("Left"), K::Number, n(b.Left()), {}},
        {4, QStringLiteral("Width"), K::Number, n(b.Width()), {}},
        {5, QStringLiteral("Height"), K::Number, n(b.Height()), {}},
        {6, QStringLiteral("Key"), K::Text, b.ShortcutText, {}},
        {7, QStringLiteral("Font"), K::Dialog, b.Font()->Name(), {}},
        {8, QStringLiteral("Bitmap"), K::Text, b.BitmapName, {}},
        {9, QStringLiteral("Name"), K::Text, b.Name(), {}},
    };
    return out;
}

void setButtonRow(TCommandBtn& b, int index, const QString& text)
{
    switch (index) {
    case 0: b.SetDesignCaption(text); break;
    case 1: b.ComStr = text; break;
    // Top, left, width and height lie at 2 to 5, which setPlace knows as 0 to 3. Each passes the
    // button's present value along, so a text that is no number changes nothing.
    case 2: setPlace(b, 0, numberOr(text, b.Top())); break;
    case 3: setPlace(b, 1, numberOr(text, b.Left())); break;
    case 4: setPlace(b, 2, numberOr(text, b.Width())); break;
    case 5: setPlace(b, 3, numberOr(text, b.Height())); break;
    // The shortcut is cut to its first 20 characters.
    case 6: b.ShortcutText = text.left(20); break;
    case 8: b.SetBitmapName(text); break;
    case 9: b.SetName(text.trimmed()); break;
    default: break;
    }
}

// --- A list's grid: the list's rows, the per-column ones for the grid's current column ---

TListColumn* currentColumn(TListGrid& grid)
{
    auto& columns = grid.List().Desc.Columns;
    // The grid counts its fixed columns too, the list's description does not. With one fixed
    // column, grid column 3 is description column 2. A cursor in the fixed part or past the last
    // column gives null. The pointer leads into the list's own columns, so it must not be kept
    // while columns are added or removed.
    const int c = grid.Col() - grid.FixedCols();
    return c >= 0 && c < int(columns.size()) ? &columns[size_t(c)] : nullptr;
}

// "<Empty>", then every field of the group's tables: the first table's as table.field,
// the others' as table.link field.field. With the table of each entry.
QStringList dataChoices(TDList& list, std::vector<int>* tables = nullptr)
{
    QStringList out{QStringLiteral("<Empty>")};
    // The table numbers run parallel to the texts, entry for entry, with -1 for "<Empty>". Each
    // text added below needs its number too, as callers use one position for both lists.
    if (tables)
        tables->assign(1, -1);
    TDataPanel* group = list.Group();
    // A list without a group offers only "<Empty>".
    for (int i = 0; group && i < group->TableCount(); ++i) {
        const TSTable* table = group->TableAt(i);
        const TSField* link = group->EntryField(i);
        for (int j = 0; table && j < table->fldcount; ++j)
            if (const TSField* f = table->FieldAt(j)) {
                out << (i == 0 || !link ? table->name + u'.' + f->name
                                        : table->name + u'.' + link->name + u'.' + f->name);
                if (tables)
                    tables->push_back(i);
            }
    }
    return out;
}

ClassRows listRows(TListGrid& grid)
{
    TDList& list = grid.List();
    const TListDescription& d = list.Desc;
    const TListColumn none;
    // Without a current column the per-column rows show the values of a default column, so the
    // inspector keeps the same rows wherever the cursor stands.
    const TListColumn& c = currentColumn(grid) ? *currentColumn(grid) : none;
    auto n = [](int v) { return QString::number(v); };
    // The data choice the column's field is, counted from 1.
    std::vector<int> tables;
    const QStringList data = dataChoices(list, &tables);
    QString dataValue = QStringLiteral("0");
    // The field is the part behind the last dot, which fits both forms of entry, and the table
    // number tells apart fields of the same name in different tables. With "<Empty>", "ORDERS.ID"
    // and "ORDERS.DATE", a column on table 0 and field DATE gets "2". No match leaves "0", which
    // is "<Empty>".
    for (int i = 1; i < data.size(); ++i)
        if (tables[size_t(i)] == c.TableIndex && data[i].section(u'.', -1) == c.DataField)
            dataValue = n(i);
    using K = InspectorKind;
    const std::vector<ShownRow> all{
        {0, QStringLiteral("Search Fields"), K::YesNo, n(d.SearchFields), kYesNo},
        {1, QStringLiteral("Captions"), K::YesNo, n(d.ShowCaptions), kYesNo},
        {2, QStringLiteral("Vertical Scroll"), K::YesNo, n(d.VerticalScroll), kYesNo},
        {3, QStringLiteral("Horizontal Scroll"), K::YesNo, n(d.HorizontalScroll), kYesNo},
        {4, QStringLiteral("Use Lines"), K::YesNo, n(d.UseLines), kYesNo},
        {5, QStringLiteral("Wrap Text"), K::YesNo, n(d.WrapText), kYesNo},
        {6, QStringLiteral("Name"), K::Text, list.Name(), {}},
        {12, QStringLiteral("Color"), K::Dialog, QString(), {}},
        {13, QStringLiteral("Edit Form"), K::Text, c.EditForm, {}},
        {14, QStringLiteral("Function"), K::Text, c.Function, {}},
        {15, QStringLiteral("Decimals"), K::Number, n(c.Decimals), {}},
        {16, QStringLiteral("LookupList"), K::Text, c.LookupList, {}},
        {17, QStringLiteral("Row Height"), K::Number, n(d.RowHeight), {}},
        {18, QStringLiteral("Position"), K::Choice, n(int(grid.Align())), kAligns},
        {19, QStringLiteral("Caption"), K::Text, c.Caption, {}},
        {20, QStringLiteral("Data"), K::Choice, dataValue, data},
        {21, QStringLiteral("Table"), K::Text, c.Table, {}},
        {22, QStringLiteral("Format"), K::Text, c.Format, {}},
        {23, QStringLiteral("Title Height"), K::Number, n(d.TitleHeight), {}},
        {24, QStringLiteral("Grid"), K::Text, QString(), {}, true},
        {25, QStringLiteral("Column"), K::Text, QString(), {}, true},
        {26, QStringLiteral("Group Lines"), K::YesNo, n(d.GroupLines), kYesNo},
        {29, QStringLiteral("Group"), K::YesNo, n(c.Group), kYesNo},
        {30, QStringLiteral("Cell Select"), K::YesNo, n(d.CellSelect), kYesNo},
        {31, QStringLiteral("Stretch PC"), K::Number, n(d.StretchPercent), {}},
        {32, QStringLiteral("Col Width"), K::Number, n(d.UniformColWidth), {}},
        {33, QStringLiteral("Col Color"), K::Dialog, QString(), {}},
        {34, QStringLiteral("Rows"), K::Number, n(d.FixedRowCount), {}},
        {35, QStringLiteral("Alignment"), K::Choice, n(c.Alignment), kAlignments},
        {36, QStringLiteral("Group Box"), K::YesNo, n(d.GroupBox), kYesNo},
    };
    ClassRows out;
    out.accept = true;
    // The display order, here given by caption: "Column" comes before the rows of the current
    // column, "Grid" before those of the whole list. The comparison is exact, so a caption changed
    // in only one of the two places makes its row disappear without an error.
    for (const char* caption : {"Column",
                                "Caption",
                                "Data",
                                "Table",
                                "Format",
                                "Edit Form",
                                "Function",
                                "Decimals",
                                "LookupList",
                                "Alignment",
                                "Group",
                                "Grid",
                                "Name",
                                "Rows",
                                "Row Height",
                                "Col Width",
                                "Col Color",
                                "Position",
                                "Title Height",
                                "Wrap Text",
                                "Group Lines",
                                "Cell Select",
                                "Stretch PC",
                                "Captions",
                                "Vertical Scroll",
                                "Horizontal Scroll",
                                "Use Lines",
                                "Color",
                                "Search Fields",
                                "Group Box"})
        for (const ShownRow& r : all)
            if (r.caption == QLatin1String(caption))
                out.rows.push_back(r);
    return out;
}

void setListRow(TListGrid& grid, int index, const QString& text)
{
    TDList& list = grid.List();
    TListDescription& d = list.Desc;
    TListColumn* c = currentColumn(grid);
    const int pick = InspectorChoiceIndex(kYesNo, text);
    // Anything but "Yes" counts as off for the list's switches, including a text that is neither
    // choice.
    const quint8 flag = pick == 1 ? 1 : 0;
    // Unlike the rows of a form, a text that is no number is taken as 0 here instead of keeping
    // the old value.
    const int number = int(StrToInt64Safe(text, 0));
    // The rows of the whole list come first, since they can be set without a current column. Most
    // of them only store into the description; the grid is built again from it on "Accept".
    switch (index) {
    case 0: d.SearchFields = flag; break;
    case 1: d.ShowCaptions = flag; break;
    case 2: d.VerticalScroll = flag; break;
    case 3: d.HorizontalScroll = flag; break;
    case 4: d.UseLines = flag; break;
    case 5: d.WrapText = flag; break;
    case 26: d.GroupLines = flag; break;
    case 30: d.CellSelect = flag; break;
    case 36: d.GroupBox = flag; break;
    case 6: list.SetName(text.trimmed()); break;
    case 17: d.RowHeight = number; break;
    case 23: d.TitleHeight = number; break;
    case 31: d.StretchPercent = number; break;
    case 32: d.UniformColWidth = number; break;
    case 34: d.FixedRowCount = number; break;
    case 18:
        if (const int i = InspectorChoiceIndex(kAligns, text); i >= 0)
            grid.SetAlign(TAlign(i));
        break;
    default: break;
    }
    // What follows belongs to the current column. With none, the edit ends here.
    if (!c)
        return;
    switch (index) {
    case 13: c->EditForm = text; break;
    case 14: c->Function = text; break;
    case 15: c->Decimals = number; break;
    case 16: c->LookupList = text; break;
    case 19: c->Caption = text; break;
    case 21: c->Table = text; break;
    case 22: c->Format = text; break;
    case 29:
        // Group tells an unknown text from "No" and then keeps its value, which the switches of
        // the list above do not.
        if (pick >= 0)
            c->Group = pick;
        break;
    case 35:
        if (const int i = InspectorChoiceIndex(kAlignments, text); i >= 0)
            c->Alignment = quint8(i);
        break;
    case 20: {
        std::vector<int> tables;
        // The choices are built again in the same way as for the row, so a position found here
        // means the same entry the user saw.
        const QStringList data = dataChoices(list, &tables);
        const int b = InspectorChoiceIndex(data, text);
        if (b == 0) {
            // Choosing "<Empty>" clears the field alone; the column's table number and table name
            // stay as they were.
            c->DataField.clear();
        } else if (b > 0) {
            // Field, table number and table name are set together from one entry. Picking
            // "CUSTOMERS.CUSTID.NAME" as an entry of table 1 gives field NAME and table number 1,
            // and the name of the group's table 1 is copied into the column.
            c->DataField = data[b].section(u'.', -1);
            c->TableIndex = tables[size_t(b)];
            if (TDataPanel* group = list.Group())
                if (const TSTable* table = group->TableAt(c->TableIndex))
                    c->Table = table->name;
        }
        break;
    }
    default: break;
    }
}

// --- A drawing ---

ClassRows shapeRows(TShape1& shape)
{
    const std::vector<ShapeInspectorRow>& rows = ShapeInspectorRows();
    const QStringList values = FillShapeInspector(shape);
    ClassRows out;
    // The order holds positions in the row descriptions, and those same positions are kept as the
    // rows' indexes, so SetShapeInspectorValue gets back the number the row was built from.
    for (int index : ShapeInspectorOrder()) {
        const ShapeInspectorRow& r = rows[size_t(index)];
        out.rows.push_back({index, r.caption, r.kind, values.value(index), r.choices});
    }
    return out;
}

}  // namespace

// Nothing is returned for a control of another class, which differs from a known class with an
// empty set of rows. The classes are tested in the same order as in SetClassRow, so that a control
// is written as the class it was read as; a new class belongs in both, at the same place.
std::optional<ClassRows> ClassRowsOf(TControl& control)
{
    if (auto* b = dynamic_cast<TCommandBtn*>(&control))
        return buttonRows(*b);
    if (auto* f = dynamic_cast<TDForm*>(&control))
        return formRows(*f);
    if (auto* p = dynamic_cast<TDPanel*>(&control))
        return panelRows(*p);
    if (auto* g = dynamic_cast<TDataPanel*>(&control))
        return groupRows(*g);
    if (auto* grid = dynamic_cast<TListGrid*>(&control))
        return listRows(*grid);
    if (auto* s = dynamic_cast<TShape1*>(&control))
        return shapeRows(*s);
    return std::nullopt;
}

// True means that the control's class is known here, not that a value changed: an index without a
// case and a text that fits no choice also return true. The rows passed in are read only when a
// form is accepted.
bool SetClassRow(TControl& inspected, const std::vector<TControl*>& selected, int index, const QString& text,
                 const std::vector<ShownRow>& rows)
{
    if (dynamic_cast<TCommandBtn*>(&inspected)) {
        // The row is applied to each selected button, with the fallback for a bad number taken
        // from that button itself. Selected controls of other classes are left out.
        for (TCommandBtn* b : ofClass<TCommandBtn>(inspected, selected))
            setButtonRow(*b, index, text);
    } else if (auto* form = dynamic_cast<TDForm*>(&inspected)) {
        if (index == -1)
            acceptFormRows(*form, rows);
        else
            setFormRow(*form, index, text);
    } else if (dynamic_cast<TDPanel*>(&inspected)) {
        for (TDPanel* p : ofClass<TDPanel>(inspected, selected))
            setPanelRow(*p, index, text);
    } else if (auto* group = dynamic_cast<TDataPanel*>(&inspected)) {
        // The data group has nothing to accept, so a negative index is not passed on as a property
        // number.
        if (index >= 0)
            group->SetProperty(index, text);
    } else if (auto* grid = dynamic_cast<TListGrid*>(&inspected)) {
        if (index == -1) {
            // "Accept" lays the list out again with its rows as they now stand.
            grid->List().BuildGrid();
            grid->List().LayoutRows();
        } else {
            setListRow(*grid, index, text);
        }
    } else if (auto* shape = dynamic_cast<TShape1*>(&inspected)) {
        if (index >= 0)
            SetShapeInspectorValue(ofClass<TShape1>(inspected, selected), *shape, index, text);
    } else {
        return false;
    }
    return true;
}

}  // namespace zentra::design
