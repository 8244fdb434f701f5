/*
 * Paints the cells of a data list's grid and turns keys, wheel and mouse into calls on that list.
 * DrawCell paints titles itself and hands data cells to drawDataCell, which settles the colours,
 * lets the form's script run, then paints the content and last the frames. The script answers
 * through FrameCell, whose colour and width wait in two fields until the same cell is finished.
 * WantsKey and DefaultKeyDown share their key tests, so a new key belongs in the shared test and
 * in its handler.
 */
#include "controls/list_grid.h"

#include "controls/cell_kinds.h"
#include "controls/dlist.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/form_runtime.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/db/dataset.h"
#include "platform/format/number_text.h"
#include "platform/ui/keys.h"
#include "script/colour_names.h"
#include "script/engine.h"
#include "script/object_registry.h"
#include "script/procedure.h"
#include "script/script_error.h"

#include <QPainter>

#include <algorithm>
#include <memory>

namespace zentra {

namespace {

// Function keys have consecutive key codes, so F2 to F4 are counted from VK_F1.
constexpr quint16 kKeyF2 = VK_F1 + 1, kKeyF3 = VK_F1 + 2, kKeyF4 = VK_F1 + 3;

// These are key codes, not characters: the main block's plus key counts with or without Shift.
bool unfoldKey(quint16 key)
{
    return key == VK_ADD || key == VK_OEM_PLUS;
}

bool foldKey(quint16 key)
{
    return key == VK_SUBTRACT || key == VK_OEM_MINUS;
}

// One description serves every grid. It is built at the first call and owned by the static
// pointer, so the raw pointer stays valid while the program runs.
const ScriptClass* gridScriptClass()
{
    static const auto cls = [] {
        auto c = std::make_shared<ScriptClass>();
        c->name = QStringLiteral("TStringGrid1");
        return c;
    }();
    return cls.get();
}

// Both ends belong to the range: from column 2 to column 2 is one column. A range whose start lies
// past its end holds no cell.
bool inRange(int col, int row, int fromCol, int fromRow, int toCol, int toRow)
{
    return col >= fromCol && col <= toCol && row >= fromRow && row <= toRow;
}

// Leaves the brush solid and in this colour, so text drawn afterwards needs bsClear set first.
void fill(TCanvas& canvas, const TRect& r, TColor color)
{
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(color);
    canvas.FillRect(r);
}

// Draws the outline w pixels inside the rectangle and repeats the first corner to close it: for
// 0,0 to 100,20 and w 2 the corners lie at 2 and 98 across, 2 and 18 down. The pen goes back to
// width 1 because later shapes don't all set their own.
void drawFrame(TCanvas& canvas, const TRect& r, TColor color, int w)
{
    canvas.Pen()->SetColor(color);
    canvas.Pen()->SetWidth(w);
    const TPoint points[] = {{r.Left + w, r.Top + w},
                             {r.Left + w, r.Bottom - w},
                             {r.Right - w, r.Bottom - w},
                             {r.Right - w, r.Top + w},
                             {r.Left + w, r.Top + w}};
    canvas.Polyline(points);
    canvas.Pen()->SetWidth(1);
}

// Finds a key in "key=value;key=value" text, ignoring letter case: "BG=clYellow;FS=Bold" asked for
// "fs" gives "Bold". The first match wins; a missing key and an empty value both give an empty
// string.
QString optionValue(const QString& options, const QString& key)
{
    for (const QString& item : options.split(u';')) {
        const int eq = item.indexOf(u'=');
        if (eq > 0 && item.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return item.mid(eq + 1).trimmed();
    }
    return {};
}

}  // namespace

const TClassInfo* TListGrid::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TListGrid, TStringGrid>("TStringGrid1", [](PropBuilder<TListGrid>&) {});
    return info;
}

TListGrid::TListGrid(TComponent* owner, TDList& list) : TStringGrid(owner), m_list(list)
{
    // DrawCell lays down background and text for itself, so the grid's default drawing is switched
    // off.
    SetDefaultDrawing(false);
    SetColor(clWhite);
}

TListGrid::~TListGrid()
{
    // The engine is known only if a handle was once asked for. Scripts may still hold that number,
    // so it is withdrawn before the grid goes; the engine must therefore outlive the grid.
    if (m_engine)
        m_engine->objects().Unregister(this);
    Destroying();
}

// The engine is remembered at the first success. A result of 0 is not remembered, so a grid asked
// before its form has a runtime can still get a handle later.
qint64 TListGrid::ScriptHandle()
{
    if (!m_engine) {
        TDForm* form = m_list.Form();
        if (!form || !form->Runtime())
            return 0;
        m_engine = &form->Runtime()->Engine();
    }
    return m_engine->objects().Register(this, gridScriptClass());
}

// Only stores the request. drawDataCell clears the width before each cell's script and draws after
// it, so a call made outside "Form_DrawCell" leaves no frame, nor does a width below 1.
void TListGrid::FrameCell(TColor color, int width)
{
    m_frameColor = color;
    m_frameWidth = width;
}

// Exactly three comma-separated parts are read as red, green and blue; anything else must be a
// colour name or a script error is thrown. Red goes into the lowest byte, so "255,128,0" becomes
// 0x0080FF.
TColor ScriptCellColor(const QString& text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() == 3) {
        int rgb[3];
        for (int i = 0; i < 3; ++i) {
            rgb[i] = int(StrToInt64Safe(parts[i].trimmed(), 0));
            if (rgb[i] < 0 || rgb[i] > 255)
                throw ERangeError();
        }
        return TColor(rgb[0] | (rgb[1] << 8) | (rgb[2] << 16));
    }
    qint64 colour = clBlack;
    if (!StringToColor(text.trimmed(), colour))
        throw EScriptError(QStringLiteral("\"%1\" is not a colour").arg(text));
    return TColor(colour);
}

// --- Painting ---

void TListGrid::DrawCell(TCanvas& canvas, int col, int row, const TRect& rect, TGridDrawState state)
{
    // In the form designer data cells are painted like titles too, so no script runs and no record
    // is looked up there.
    const bool fixed = col < FixedCols() || row < FixedRows();
    TDForm* form = m_list.Form();
    if (!fixed && !(form && form->Designing())) {
        drawDataCell(canvas, col, row, rect);
        return;
    }
    fill(canvas, rect, clBtnFace);
    // The frame works on a copy; the text area below is still measured from the whole cell.
    TRect edge = rect;
    canvas.Frame3D(edge, clBtnHighlight, clBtnShadow, 1);
    canvas.Font()->Assign(Font());
    canvas.Font()->SetColor(clWindowText);
    canvas.Brush()->SetStyle(bsClear);
    TRect text = rect.Inflated(-3, 0);
    canvas.DrawText(Cells(col, row), text, dtLeft | dtSingleLine | dtVCenter | dtNoPrefix | dtEndEllipsis);
    // The sort mark of a title: a small triangle at the right end.
    const int c = col - 1;
    // Grid column 0 is not a list column, so list column c stands at grid column c + 1.
    if (row == 0 && c >= 0 && c < m_list.ColCount() && m_list.Desc.SearchFields) {
        const int state = m_list.Desc.Columns[size_t(c)].SortState;
        if (state != 0) {
            const int x = rect.Right - 12, y = (rect.Top + rect.Bottom) / 2;
            // Y grows downwards, so the upward triangle has its base at y + 3 and its tip at y -
            // 3. With a right edge of 100 it spans 88 to 96. State 1 points up, any other non-zero
            // state down.
            const TPoint up[] = {{x, y + 3}, {x + 8, y + 3}, {x + 4, y - 3}};
            const TPoint down[] = {{x, y - 3}, {x + 8, y - 3}, {x + 4, y + 3}};
            canvas.Brush()->SetStyle(bsSolid);
            canvas.Brush()->SetColor(clGray);
            canvas.Pen()->SetColor(clGray);
            canvas.Polygon(state == 1 ? std::span<const TPoint>(up) : std::span<const TPoint>(down));
        }
    }
    // The text needed a clear brush; the next drawing gets a solid one again.
    canvas.Brush()->SetStyle(bsSolid);
    (void)state;
}

// Colours are settled in layers, each replacing the one before: row, then mark, then format range.
// The script runs before anything is painted, and frames come last so that the content cannot
// cover them.
void TListGrid::drawDataCell(TCanvas& canvas, int col, int row, const TRect& rect)
{
    const int c = col - 1;
    // Null for grid column 0 and for columns beyond the list's own; such a cell gets no script, no
    // kind picture and no column alignment.
    const TListColumn* column = c >= 0 && c < m_list.ColCount() ? &m_list.Desc.Columns[size_t(c)] : nullptr;
    const bool holdsRecord = m_list.RowHoldsRecord(row);
    // A copy for painting: a repeated group value is cleared from it below, while the script is
    // still given the full value from Cells.
    QString text = Cells(col, row);
    const bool current = row == m_list.CursorRow();

    TColor background = clWhite;
    if (current)
        background = kCurrentColor;
    else if (row % 2 == 0)
        background = kAlternateColor;
    TColor textColor = clWindowText;
    bool bold = false;

    // Marked records of the group (its multi-selection), by the row's key.
    if (TDataPanel* group = m_list.Group(); group && holdsRecord && group->MarkCount() > 0) {
        const QString key = m_list.KeyOfRow(row);
        // Only the first MarkCount entries count as marked, so the search stops there and not at
        // the container's end. An empty key never matches.
        const auto& marks = group->MarkedKeys();
        if (!key.isEmpty()
            && std::find(marks.begin(), marks.begin() + group->MarkCount(), key)
                   != marks.begin() + group->MarkCount()) {
            background = current ? kMarkedCurrentColor : kMarkedColor;
            textColor = current ? clBlack : clWhite;
        }
    }
    // A group column hides a value equal to the one above it.
    if (column && column->Group == 1 && row > m_list.TopDataRow() && text == Cells(col, row - 1))
        text.clear();

    // Formats of the cell's range, the first that holds it.
    for (const TCellFormat& f : Formats) {
        if (!inRange(col, row, f.FromCol, f.FromRow, f.ToCol, f.ToRow))
            continue;
        // A colour changes only when StringToColor succeeds; otherwise the row's or mark's colour
        // stays.
        qint64 colour = 0;
        if (StringToColor(optionValue(f.Options, QStringLiteral("BG")), colour))
            background = TColor(colour);
        if (StringToColor(optionValue(f.Options, QStringLiteral("FC")), colour))
            textColor = TColor(colour);
        bold = optionValue(f.Options, QStringLiteral("FS")).compare(QLatin1String("Bold"), Qt::CaseInsensitive) == 0;
        break;
    }

    m_frameWidth = 0;
    // The script runs only for a list column in a row that holds a record. If it fails, a frame it
    // had already asked for is dropped.
    if (holdsRecord && column && !runDrawCell(col, row, Cells(col, row)))
        m_frameWidth = 0;

    TRect cell = rect;
    cell.Right -= 2;
    const bool progress = column && IsProgressKind(column->Format);
    if (!progress)
        fill(canvas, rect, background);

    // Rows without a record take the text branch even in a picture column.
    if (holdsRecord && column && IsCellKind(column->Format)) {
        drawKind(canvas, column->Format, text, cell);
    } else {
        canvas.Font()->Assign(Font());
        canvas.Font()->SetColor(textColor);
        if (bold)
            canvas.Font()->SetStyle(FontStyle(fsBold));
        canvas.Brush()->SetStyle(bsClear);
        quint32 align = dtLeft;
        const quint8 alignment = col == 0 || !column ? 0 : column->Alignment;
        if (alignment == 1)
            align = dtRight;
        else if (alignment == 2)
            align = dtCenter;
        TRect r = cell.Inflated(-2, 0);
        // Tree parts go into the first data column before the text, which is then drawn in r as
        // DrawTreeCell leaves it.
        if (col == FixedCols() && m_list.IsTree())
            m_list.DrawTreeCell(canvas, row, r);
        canvas.DrawText(text, r, align | dtSingleLine | dtVCenter | dtNoPrefix | dtEndEllipsis);
        canvas.Brush()->SetStyle(bsSolid);
    }

    // Unlike formats, every matching frame is drawn, later ones over earlier ones, and the
    // script's own frame on top.
    for (const TCellFrame& f : Frames)
        if (inRange(col, row, f.FromCol, f.FromRow, f.ToCol, f.ToRow) && f.Width > 0)
            drawFrame(canvas, rect, f.Color, f.Width);
    if (m_frameWidth >= 1)
        drawFrame(canvas, rect, m_frameColor, m_frameWidth);
    m_frameWidth = 0;
}

// Returns true when there is nothing to run. The caller must have checked that the row holds a
// record and that col is a list column, because Columns is indexed here without a test.
bool TListGrid::runDrawCell(int col, int row, const QString& text)
{
    TDForm* form = m_list.Form();
    if (!form)
        return true;
    // The answer is kept for the grid's life, sparing a lookup per cell. Without a form the
    // question stays open for a later paint.
    if (m_drawCellFirst) {
        m_drawCellFirst = false;
        ++m_drawCellLookups;
        m_hasDrawCell = form->HasFormEvent(QStringLiteral("Form_DrawCell"));
    }
    if (!m_hasDrawCell)
        return true;
    // The script reads the cell's record through the group's rows: they stand on it
    // while the script runs and go back afterwards.
    db::Dataset* rows = m_list.Rows();
    const int record = m_list.RecordOfRow(row);
    const int remembered = rows ? rows->recNo() : 0;
    const TListColumn& column = m_list.Desc.Columns[size_t(col - 1)];
    Arguments arguments;
    // Arguments travel as text: grid handle, field name, full cell value, the address of the rows
    // in decimal, and the list column counted from 0, so grid column 3 is passed as "2".
    arguments[0] = QString::number(ScriptHandle());
    arguments[1] = column.DataField;
    arguments[2] = text;
    arguments[3] = QString::number(reinterpret_cast<quintptr>(rows));
    arguments[4] = QString::number(col - 1);
    ScriptRunState& state = RunState();
    // A script can fail without an exception reaching this point, so the error count is compared
    // as well: 4 before and 5 after means failure.
    const int errorsBefore = state.ErrorCount;
    bool ok = true;
    try {
        // The move stands inside the try block, so a record that cannot be reached counts as a
        // failure of the script.
        if (rows && record > 0 && record != remembered)
            rows->setRecNo(record);
        ok = form->FireFormEvent(QStringLiteral("Form_DrawCell"), 5, arguments) != nullptr
             && state.ErrorCount == errorsBefore;
    } catch (const std::exception&) {
        ok = false;
    }
    // Painting repeats for every cell, so only the first failure is logged.
    if (!ok && !m_drawCellFailureLogged) {
        m_drawCellFailureLogged = true;
        LogError(Exception(QStringLiteral("%1: \"Form_DrawCell\" failed for the list %2 (%3); its cells show their "
                                          "plain values")
                               .arg(form->ResourceName(), m_list.Name(), state.LastError)));
    }
    try {
        // Compares with where the rows stand now, not with the painted record, since the script
        // may have moved them itself.
        if (rows && remembered > 0 && rows->recNo() != remembered)
            rows->setRecNo(remembered);
    } catch (const std::exception&) {
        // Painting must not fail: rows the script moved and that cannot go back stay
        // where it left them.
    }
    return ok;
}

// Draws a shape chosen by the exact, case-sensitive kind name; a kind without a branch shows only
// the background. A repeated group value arrives here as empty text.
void TListGrid::drawKind(TCanvas& canvas, const QString& kind, const QString& text, const TRect& r)
{
    const int midY = (r.Top + r.Bottom) / 2;
    canvas.Pen()->SetColor(clBlack);
    if (kind == u"BOOL") {
        if (StrToInt64Safe(text.trimmed(), 0) > 0) {
            // A tick.
            const int x = r.Left + 25;
            const TPoint tick[] = {{x, midY}, {x + 4, midY + 4}, {x + 12, midY - 5}};
            canvas.Pen()->SetColor(clGreen);
            canvas.Pen()->SetWidth(2);
            canvas.Polyline(tick);
            canvas.Pen()->SetWidth(1);
        }
    } else if (IsProgressKind(kind)) {
        // Values outside 0 to 100 are held to the nearest end, so the bar cannot leave its cell.
        const double value = std::clamp(StrToFloatApp(text, 0), 0.0, 100.0);
        fill(canvas, r, clWhite);
        TRect bar = r.Inflated(-2, -4);
        // An 84 pixel wide cell leaves 80 for the bar; a value of 25 fills 20 of them.
        bar.Right = bar.Left + int(bar.Width() * value / 100.0);
        fill(canvas, bar, kind == u"PROGR_GREEN" ? clGreen : clRed);
    } else if (kind == u"TREND") {
        const int x = r.Left + 25;
        const QString t = text.trimmed();
        const TPoint up[] = {{x, midY + 4}, {x + 10, midY + 4}, {x + 5, midY - 4}};
        const TPoint down[] = {{x, midY - 4}, {x + 10, midY - 4}, {x + 5, midY + 4}};
        const TPoint flat[] = {{x, midY - 4}, {x + 10, midY}, {x, midY + 4}};
        // "1" is a green triangle up, "3" a red one down, "2" a navy one pointing right; other
        // values draw nothing.
        canvas.Brush()->SetColor(t == u"1" ? clGreen : t == u"3" ? clRed : clNavy);
        if (t == u"1")
            canvas.Polygon(up);
        else if (t == u"3")
            canvas.Polygon(down);
        else if (t == u"2")
            canvas.Polygon(flat);
    } else if (kind == u"BUTTON") {
        // Centred and 20 pixels wide, with a height of at least 4 so that a very low row still
        // shows a button.
        TRect b = Bounds(r.Left + r.Width() / 2 - 10, r.Top + 2, 20, std::max(r.Height() - 4, 4));
        fill(canvas, b, clBtnFace);
        canvas.Frame3D(b, clBtnHighlight, clBtnShadow, 1);
    } else if (kind == u"MAIL_READED" || kind == u"MAIL_IMPORTANCE" || kind == u"MAIL_ATTACHMENT"
               || kind == u"STEP_PRIORITY") {
        // The test differs by kind: read mail needs exactly "1", an attachment a 1 anywhere in the
        // text, the other two any text that is not blank.
        const bool on = kind == u"MAIL_READED"       ? text.trimmed() == u"1"
                        : kind == u"MAIL_ATTACHMENT" ? text.contains(u'1')
                                                     : !text.trimmed().isEmpty();
        // Read state shows a silver dot when off; the other kinds show nothing.
        if (on || kind == u"MAIL_READED") {
            TRect dot = Bounds(r.Left + 5, midY - 4, 8, 8);
            canvas.Brush()->SetColor(on ? clNavy : clSilver);
            canvas.Ellipse(dot.Left, dot.Top, dot.Right, dot.Bottom);
        }
    }
    // DOCUMENT and DVIEWER pictures come from the document store, which lists do not
    // reach yet: those cells stay empty.
    canvas.Brush()->SetStyle(bsSolid);
}

// --- Input: the page moves with the keys, the wheel and the mouse ---

bool TListGrid::WantsKey(quint16 key, TShiftState shift) const
{
    // Up and down are not named here; the base grid answers for them.
    return key == VK_PRIOR || key == VK_NEXT || key == VK_HOME || key == VK_END || listEditKey(key)
           || recordCommandKey(key, shift) || TStringGrid::WantsKey(key, shift);
}

// The record keys of a browse list: Enter opens the current record, Insert and Ctrl+N add
// one, Delete and Ctrl+Delete delete it.
bool TListGrid::recordCommandKey(quint16 key, TShiftState shift) const
{
    if (!m_list.BrowsesRecords() || (shift & (ShiftBit(ssShift) | ShiftBit(ssAlt))))
        return false;
    const bool ctrl = shift & ShiftBit(ssCtrl);
    // Ctrl+Enter and a plain N are not record commands and go on to the later key handling.
    return (key == VK_RETURN && !ctrl) || key == VK_INSERT || key == VK_DELETE || (key == 'N' && ctrl);
}

bool TListGrid::handleRecordCommandKey(quint16 key)
{
    // The default case stands for Insert and Ctrl+N, so this may be called only for a key that
    // recordCommandKey has accepted.
    switch (key) {
    case VK_RETURN: m_list.OpenCurrentRecord(); return true;
    case VK_DELETE: m_list.DeleteCurrentRecord(); return true;
    default: m_list.NewRecord(); return true;
    }
}

// The keys of editing, filtering and tree rows: F2 edits the current cell, F3 opens the
// column's filter dialog, F4 applies the typed column filters, "+" and "-" (of either the
// keypad or the main block) expand and collapse a tree record.
bool TListGrid::listEditKey(quint16 key) const
{
    return key == kKeyF2 || key == kKeyF3 || key == kKeyF4 || (m_list.IsTree() && (unfoldKey(key) || foldKey(key)));
}

bool TListGrid::handleListEditKey(quint16 key)
{
    switch (key) {
    // A cell that cannot be edited returns false, and DefaultKeyDown then carries on with F2 as
    // with any other key.
    case kKeyF2: return m_list.BeginCellEdit(Col(), Row());
    case kKeyF3: m_list.OpenColumnFilter(Col() - 1); return true;
    // Passes the present extra filter back in, so F4 keeps it, and asks for the first page.
    case kKeyF4: m_list.ApplyColumnFilters(m_list.Filters.Extra, list_move::First); return true;
    default: break;
    }
    // One toggle serves both directions, so it runs only where the key changes something: plus on
    // a collapsed row, minus on an open parent. In a tree the key is used up either way.
    if (m_list.IsTree() && (unfoldKey(key) || foldKey(key))) {
        // Only a record with children folds; "+" opens what "-" folded.
        if (m_list.RowCollapsed(Row()) ? unfoldKey(key) : (foldKey(key) && m_list.RowIsParent(Row())))
            m_list.ToggleTreeNode(Row());
        return true;
    }
    return false;
}

// List keys are tried first, then record commands, then page movement; the base grid gets what is
// left.
void TListGrid::DefaultKeyDown(quint16 key, TShiftState shift)
{
    if (listEditKey(key) && handleListEditKey(key))
        return;
    if (recordCommandKey(key, shift) && handleRecordCommandKey(key))
        return;
    switch (key) {
    case VK_UP: m_list.Navigate(list_move::LineUp); return;
    case VK_DOWN: m_list.Navigate(list_move::LineDown); return;
    case VK_PRIOR: m_list.Navigate(list_move::PageUp); return;
    case VK_NEXT: m_list.Navigate(list_move::PageDown); return;
    case VK_HOME: m_list.Navigate(list_move::First); return;
    case VK_END: m_list.Navigate(list_move::Last); return;
    default: TStringGrid::DefaultKeyDown(key, shift);
    }
}

bool TListGrid::MouseWheel(TShiftState, int wheelDelta, TPoint)
{
    // A zero delta is reported as not handled. Any other moves one line whatever its size, so 120
    // and 360 both go up one.
    if (wheelDelta == 0)
        return false;
    m_list.Navigate(wheelDelta < 0 ? list_move::LineDown : list_move::LineUp);
    return true;
}

void TListGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // The position is stored before ClickCell, so the list already has it while it handles the
    // click.
    m_list.m_mouseX = x;
    m_list.m_mouseY = y;
    m_list.ClickCell(button, shift, x, y);
    // Calls TCustomControl directly, passing over TStringGrid's handler, so the click's effect on
    // cells is left to the list. MouseUp and MouseMove do the same.
    TCustomControl::MouseDown(button, shift, x, y);
}

void TListGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    m_list.MouseReleased(x, y);
    TCustomControl::MouseUp(button, shift, x, y);
}

void TListGrid::MouseMove(TShiftState shift, int x, int y)
{
    m_list.MouseMoved(x, y);
    TCustomControl::MouseMove(shift, x, y);
}

// A double click on a cell the list lets the user edit opens its in-place field; on any
// other cell it fires the list's double-click events.
void TListGrid::DblClick()
{
    if (m_list.BeginCellEdit(Col(), Row()))
        return;
    m_list.DoubleClick();
    // Reached only when no edit field opened, after the list's own double-click handling.
    TCustomControl::DblClick();
}

}  // namespace zentra
