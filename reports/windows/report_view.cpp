/*
 * Paints a report as single pages or as a list of rows, and turns keys, mouse and wheel into moves
 * through it. Input ends in ShowPage, SetZoom, scrollBy or GoToRecord; these set the view's state
 * and finish in changed(), which clamps the offsets, asks for a repaint and tells the owner.
 * Painting later reads that state and fetches the page picture or the rows from the document. The
 * state of both views is kept side by side, with m_listView choosing which one input and painting
 * use. The document is not owned and may be null, so its owner must take it away with
 * SetDocument(nullptr) before freeing it.
 */
#include "reports/windows/report_view.h"

#include "core/users/user_interaction.h"
#include "platform/ui/canvas.h"
#include "platform/ui/keys.h"
#include "reports/report_document.h"

#include <QPainter>

#include <algorithm>
#include <array>

namespace zentra {

namespace {

constexpr int kPageGap = 10;     // grey border around the page
constexpr int kScrollStep = 40;  // an arrow key or a wheel notch
constexpr int kListHeader = 24;  // the column captions above the rows
constexpr int kMinRowHeight = 18;
// Kept in ascending order: ZoomIn and ZoomOut search it by halves, and its two ends are the limits
// SetZoom clamps to.
constexpr std::array<double, 9> kZoomSteps{0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
const QColor kDesk(128, 128, 128);
const QColor kCurrentRow(0, 0, 255);

// A leading "=" is left out of the caption, so a column named "=Total" is headed "Total".
QString ColumnCaption(const reports::ReportListColumn& column)
{
    return column.name.startsWith(u'=') ? column.name.mid(1) : column.name;
}

}  // namespace

const TClassInfo* TReportView::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TReportView, TCustomControl>("TReportView", [](auto&) {});
    return info;
}

TReportView::TReportView(TComponent* owner) : TCustomControl(owner)
{
    SetTabStop(true);
    SetColor(clWhite);
}

TReportView::~TReportView() = default;

void TReportView::SetDocument(reports::ReportDocument* document)
{
    // Setting both page numbers to -1 makes the next paint fetch a new picture, even when the new
    // document shows the same page number at the same zoom. ShowPage calls changed() itself when
    // it succeeds; the call here covers a null document or one without pages.
    m_document = document;
    m_page = -1;
    m_picturePage = -1;
    m_record = m_firstRow = 0;
    if (!ShowPage(0))
        changed();
}

// A false result leaves the page and the offsets as they were. With three pages in the data,
// ShowPage(9) fails to render page 9, finds PagesKnown() at 3 and shows page 2, the last counted
// from 0.
bool TReportView::ShowPage(int page)
{
    if (!m_document)
        return false;
    page = std::max(page, 0);
    if (!m_document->RenderPage(page)) {
        // Past the end of the data: the last page there is.
        const int last = m_document->PagesKnown() - 1;
        if (last < 0 || !m_document->RenderPage(last))
            return false;
        page = last;
    }
    // A different page starts at its top, while showing the same page again keeps the scroll
    // position and just repaints.
    if (page != m_page) {
        m_page = page;
        m_vOffset = 0;
    }
    changed();
    return true;
}

void TReportView::LastPage()
{
    if (!m_document)
        return;
    // The number of pages is final once the end has been reached. Until then pages are rendered
    // one after another from the current one, without being shown, until one fails.
    if (!m_document->EndReached()) {
        BusyCursorScope busy;
        int page = std::max(m_page, 0);
        while (m_document->RenderPage(page + 1))
            ++page;
    }
    ShowPage(m_document->PagesKnown() - 1);
}

void TReportView::SetZoom(double zoom)
{
    // Clamping comes before the comparison, so zooming in at 400% ends here with nothing changed.
    zoom = std::clamp(zoom, kZoomSteps.front(), kZoomSteps.back());
    if (zoom == m_zoom)
        return;
    // The point at the middle of the view stays where it is.
    const double ratio = zoom / m_zoom;
    // The offset of the middle is scaled, then half the view is taken off again. In a view 800
    // wide at offset 100, going from 1.0 to 2.0 gives (100 + 400) * 2 - 400 = 600. A result out of
    // range, such as -150 when going to 0.5 instead, is put right by changed().
    m_hOffset = int((m_hOffset + Width() / 2) * ratio) - Width() / 2;
    m_vOffset = int((m_vOffset + Height() / 2) * ratio) - Height() / 2;
    m_zoom = zoom;
    changed();
}

void TReportView::ZoomIn()
{
    // The small addition makes a zoom that equals a step count as already reached: 1.0 goes on to
    // 1.25, and so does 1.1, which lies between steps.
    const auto next = std::upper_bound(kZoomSteps.begin(), kZoomSteps.end(), m_zoom + 1e-9);
    SetZoom(next == kZoomSteps.end() ? kZoomSteps.back() : *next);
}

void TReportView::ZoomOut()
{
    // Finds the first step not below the zoom and takes the one before it: 1.0 goes to 0.75, and
    // 1.1 goes to 1.0. At the lowest step there is none before, so the zoom stays there.
    const auto below = std::lower_bound(kZoomSteps.begin(), kZoomSteps.end(), m_zoom - 1e-9);
    SetZoom(below == kZoomSteps.begin() ? kZoomSteps.front() : *std::prev(below));
}

void TReportView::SetListView(bool on)
{
    if (on == m_listView)
        return;
    m_listView = on;
    m_hOffset = m_vOffset = m_listOffset = 0;
    if (on) {
        BusyCursorScope busy;
        if (m_document)
            m_document->ListRowCount();  // the rows are gathered once, here
        m_firstRow = m_record = 0;
    } else {
        // Back in page view the report starts again at its first page.
        ShowPage(0);
    }
    // ShowPage has already called changed() if it found a page, so the owner may be told twice on
    // the way back to page view. The call is needed for the list and for a report without pages.
    changed();
}

// The lowest column edge, rounded, sets one height for the whole list: a bottom of 21.6 gives rows
// of 22 pixels. Painting, RecordAt and RowRect must share this value, or clicks would land on
// other rows than those drawn.
int TReportView::rowHeight() const
{
    int height = kMinRowHeight;
    if (m_document)
        for (const reports::ReportListColumn& column : m_document->ListColumns())
            height = std::max(height, int(column.box.bottom() + 0.5));
    return height;
}

int TReportView::recordCount() const
{
    return m_document ? m_document->ListRowCount() : 0;
}

int TReportView::VisibleRows() const
{
    // Counts whole rows: a height of 300 with rows of 18 gives 276 / 18 = 15. At least 1 is
    // returned even for a tiny view, so that Page Up and Page Down still move.
    return std::max(1, (Height() - kListHeader) / rowHeight());
}

void TReportView::GoToRecord(int record)
{
    const int count = recordCount();
    if (count <= 0)
        return;
    record = std::clamp(record, 0, count - 1);
    m_record = record;
    // Scrolls just far enough to show the record. With rows 0 to 9 in view, record 12 makes 12 -
    // 10 + 1 = 3 the first row, so rows 3 to 12 show.
    const int visible = VisibleRows();
    if (record < m_firstRow)
        m_firstRow = record;
    else if (record >= m_firstRow + visible)
        m_firstRow = record - visible + 1;
    changed();
}

int TReportView::RecordAt(int x, int y) const
{
    if (!m_listView || x < 0 || x >= Width() || y < kListHeader)
        return -1;
    // With first row 5 and rows of 18 pixels, y = 64 gives 5 + (64 - 24) / 18 = record 7. The test
    // against the count turns the space below the last record into -1.
    const int record = m_firstRow + (y - kListHeader) / rowHeight();
    return record < recordCount() ? record : -1;
}

TRect TReportView::RowRect(int record) const
{
    // Worked out from the position alone: whether the record exists is not checked. A row outside
    // the window gives a default rectangle.
    const int row = record - m_firstRow;
    if (!m_listView || row < 0 || row >= VisibleRows())
        return {};
    const int top = kListHeader + row * rowHeight();
    return TRect{0, top, Width(), top + rowHeight()};
}

// Computed from the page size and the zoom, so the offsets can be clamped before a picture of the
// page has been made.
QSize TReportView::pictureSize() const
{
    if (!m_document)
        return {};
    const QSizeF size = m_document->PageSize() * m_zoom;
    return {int(size.width() + 0.5), int(size.height() + 0.5)};
}

void TReportView::clampOffsets()
{
    // The list has no right-hand limit for its sideways scroll, just the left one.
    if (m_listView) {
        m_listOffset = std::max(0, m_listOffset);
        return;
    }
    const QSize size = pictureSize();
    // The range is the part of the page and its two borders that does not fit: a page 1100 high in
    // a view of 800 scrolls up to 1100 + 20 - 800 = 320. The inner max keeps the upper bound from
    // falling below 0, which std::clamp does not allow.
    m_hOffset = std::clamp(m_hOffset, 0, std::max(0, size.width() + 2 * kPageGap - Width()));
    m_vOffset = std::clamp(m_vOffset, 0, std::max(0, size.height() + 2 * kPageGap - Height()));
}

void TReportView::scrollBy(int dx, int dy)
{
    if (m_listView) {
        m_listOffset += dx;
    } else {
        m_hOffset += dx;
        m_vOffset += dy;
    }
    changed();
}

void TReportView::changed()
{
    // Clamping comes first so that the repaint and the owner's callback see offsets that are in
    // range.
    clampOffsets();
    Invalidate();
    if (OnViewChanged)
        OnViewChanged();
}

void TReportView::Resize()
{
    TCustomControl::Resize();
    // A larger view leaves less to scroll, so old offsets may now be too big. The owner is not
    // told of this.
    clampOffsets();
}

void TReportView::Paint(TCanvas& canvas)
{
    if (m_listView)
        paintList(canvas);
    else
        paintPage(canvas);
}

void TReportView::paintPage(TCanvas& canvas)
{
    QPainter* painter = canvas.Painter();
    if (!painter)
        return;
    painter->fillRect(QRect(0, 0, Width(), Height()), kDesk);
    if (!m_document || m_page < 0) {
        painter->setPen(Qt::white);
        const QString why = m_document ? m_document->Error() : QString();
        painter->drawText(QRect(kPageGap, kPageGap, Width() - 2 * kPageGap, Height() - 2 * kPageGap),
                          Qt::AlignCenter | Qt::TextWordWrap, why.isEmpty() ? QStringLiteral("No page") : why);
        return;
    }
    // The picture is kept between paints and made anew when the page or the zoom differs, so
    // scrolling redraws the same image.
    if (m_picturePage != m_page || m_pictureZoom != m_zoom) {
        m_picture = m_document->Picture(m_page, m_zoom);
        m_picturePage = m_page;
        m_pictureZoom = m_zoom;
    }
    // A page narrower than the view stands in its middle.
    const int x = std::max(kPageGap, (Width() - m_picture.width()) / 2) - m_hOffset;
    const int y = kPageGap - m_vOffset;
    // The shadow is drawn first, 3 pixels down and right, so the page covers all but its edges.
    painter->fillRect(QRect(x + 3, y + 3, m_picture.width(), m_picture.height()), QColor(64, 64, 64));
    painter->drawImage(x, y, m_picture);
}

void TReportView::paintList(TCanvas& canvas)
{
    QPainter* painter = canvas.Painter();
    if (!painter)
        return;
    painter->fillRect(QRect(0, 0, Width(), Height()), Qt::white);
    if (!m_document)
        return;
    const std::vector<reports::ReportListColumn> columns = m_document->ListColumns();
    // Captions and cells are both shifted by this value, which keeps them aligned while the list
    // scrolls sideways.
    const int left = kPageGap - m_listOffset;
    QFont bold = painter->font();
    bold.setBold(true);
    painter->setFont(bold);
    painter->fillRect(QRect(0, 0, Width(), kListHeader), QColor(224, 224, 224));
    painter->setPen(Qt::black);
    for (const reports::ReportListColumn& column : columns) {
        const QRectF box(left + column.box.left(), 0, column.box.width(), kListHeader);
        painter->drawText(box.adjusted(2, 0, -2, 0), int(column.alignment | Qt::AlignVCenter), ColumnCaption(column));
    }
    bold.setBold(false);
    painter->setFont(bold);
    const int height = rowHeight();
    const std::vector<reports::ReportListRow> rows = m_document->ListRows(m_firstRow, VisibleRows());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const reports::ReportListRow& row = rows[i];
        const int top = kListHeader + int(i) * height;
        const bool current = row.record == m_record;
        if (current)
            painter->fillRect(QRect(0, top, Width(), height), kCurrentRow);
        painter->setPen(current ? Qt::white : Qt::black);
        // A row may hold fewer values than there are columns; the cells without a value stay
        // blank.
        for (std::size_t c = 0; c < columns.size() && int(c) < row.values.size(); ++c) {
            QRectF box = columns[c].box.translated(left, top);
            // The cell keeps its own distance from the top of the row, so its height is cut by
            // that much: in a row of 22, a cell starting at 4 gets 18 and ends at the row's lower
            // edge.
            box.setHeight(height - columns[c].box.top());
            painter->drawText(box, int(columns[c].alignment | Qt::AlignTop), row.values[int(c)]);
        }
        painter->setPen(QColor(224, 224, 224));
        painter->drawLine(0, top + height - 1, Width(), top + height - 1);
    }
}

// These are the keys that move through the report. KeyDown also answers the zoom keys, which are
// not claimed here.
bool TReportView::WantsKey(quint16 key, TShiftState) const
{
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT: return true;
    default: return false;
    }
}

void TReportView::KeyDown(quint16& key, TShiftState shift)
{
    // The inherited handler goes first and may use up the key, which it shows by setting it to 0.
    TCustomControl::KeyDown(key, shift);
    if (!key)
        return;
    const quint16 pressed = key;
    key = 0;  // the view answers every key it knows
    if (pressed == VK_ADD || pressed == VK_OEM_PLUS) {
        ZoomIn();
        return;
    }
    if (pressed == VK_SUBTRACT || pressed == VK_OEM_MINUS) {
        ZoomOut();
        return;
    }
    if (m_listView) {
        const int visible = VisibleRows();
        switch (pressed) {
        case VK_PRIOR: GoToRecord(m_record - visible); return;
        case VK_NEXT: GoToRecord(m_record + visible); return;
        case VK_UP: GoToRecord(m_record - 1); return;
        case VK_DOWN: GoToRecord(m_record + 1); return;
        case VK_HOME: GoToRecord(0); return;
        case VK_END: GoToRecord(recordCount() - 1); return;
        case VK_LEFT: scrollBy(-100, 0); return;
        case VK_RIGHT: scrollBy(100, 0); return;
        // An unknown key is given back to the caller, undoing the clearing above.
        default: key = pressed; return;
        }
    }
    switch (pressed) {
    case VK_PRIOR: PriorPage(); return;
    case VK_NEXT: NextPage(); return;
    case VK_HOME: FirstPage(); return;
    case VK_END: LastPage(); return;
    case VK_UP: scrollBy(0, -kScrollStep); return;
    case VK_DOWN: scrollBy(0, kScrollStep); return;
    case VK_LEFT: scrollBy(-kScrollStep, 0); return;
    case VK_RIGHT: scrollBy(kScrollStep, 0); return;
    default: key = pressed; return;
    }
}

void TReportView::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (CanFocus())
        SetFocus();
    // DblClick receives no coordinates, so the point of the last press is kept for it.
    m_lastMouse = {x, y};
    TCustomControl::MouseDown(button, shift, x, y);
    if (m_listView && button == mbLeft)
        if (const int record = RecordAt(x, y); record >= 0)
            GoToRecord(record);
}

void TReportView::DblClick()
{
    TCustomControl::DblClick();
    if (!m_listView || !m_document)
        return;
    // The record is looked up before GoToRecord, which may scroll the rows and put another one
    // under the same point.
    const int record = RecordAt(m_lastMouse.X, m_lastMouse.Y);
    if (record < 0)
        return;
    GoToRecord(record);
    const std::vector<reports::ReportListRow> rows = m_document->ListRows(record, 1);
    if (!rows.empty() && OnRecordDblClick)
        OnRecordDblClick(rows.front());
}

bool TReportView::MouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
    if (TCustomControl::MouseWheel(shift, wheelDelta, mousePos))
        return true;
    // One notch is 120 units, and a positive delta moves up. A delta of -240 is -2 notches: 6
    // records down in the list, or 80 pixels down on the page.
    const int notches = wheelDelta / 120;
    if (m_listView)
        GoToRecord(m_record - 3 * notches);
    else
        scrollBy(0, -kScrollStep * notches);
    return true;
}

}  // namespace zentra
