// The page control's row of tabs: where each tab sits, what its caption shows when the row
// is crowded, and the arrows that scroll a row too long for the control.

#include "platform/ui/com_controls.h"

#include "platform/ui/paint_helpers.h"

#include <QFontMetrics>

#include <algorithm>
#include <climits>

namespace zentra {

namespace {

QString plainCaption(const TTabSheet& page)
{
    return QString(page.Caption()).remove(u'&');
}

// The caption cut short with "…" to fit `width` pixels of the font.
QString elided(const TFont& font, const QString& text, int width)
{
    if (FontsAvailable())
        return QFontMetrics(font.ToQFont()).elidedText(text, Qt::ElideRight, std::max(width, 0));
    QString shown = text;
    while (!shown.isEmpty() && MeasureText(font, shown + u'…').X > width)
        shown.chop(1);
    return shown + u'…';
}

}  // namespace

TPageControl::TabRow TPageControl::layoutTabs() const
{
    TabRow row;
    const size_t n = m_pages.size();
    row.rects.resize(n);
    row.shown.resize(n);
    const int closeRoom = m_closeButton ? 14 : 0;
    std::vector<int> natural(n, 0);
    std::vector<size_t> visible;
    int total = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!m_pages[i]->TabVisible())
            continue;
        natural[i] = m_tabWidth > 0 ? m_tabWidth : MeasureText(*Font(), plainCaption(*m_pages[i])).X + 16 + closeRoom;
        total += natural[i];
        visible.push_back(i);
    }
    if (visible.empty())
        return row;
    const int room = Width() - 4;
    // Too many for the row: every tab gives up what it has above its share, no tab less
    // than the narrowest that still says something.
    int widest = INT_MAX;
    if (total > room && m_tabWidth == 0) {
        widest = std::max(MinTabWidth, room / int(visible.size()));
        total = 0;
        for (size_t i : visible)
            total += std::min(natural[i], widest);
    }
    row.scrolls = total > room;
    const int right = row.scrolls ? Width() - 2 - 2 * ScrollButtonWidth : Width() - 2;
    int x = 2;
    for (size_t i : visible) {
        if (row.scrolls && int(i) < m_firstTab)
            continue;
        const int w = std::min(natural[i], widest);
        if (row.scrolls && x + w > right && x > 2)
            break;  // beyond the arrows: reached by scrolling
        row.rects[i] = Bounds(x, 2, w, m_tabHeight);
        const QString caption = plainCaption(*m_pages[i]);
        row.shown[i] = w < natural[i] ? elided(*Font(), caption, w - 16 - closeRoom) : m_pages[i]->Caption();
        x += w;
    }
    // Tabs of one kind ("Customers: Alpha", "Customers: Beta") cut short at their end
    // would all read "Customers …": those lose the beginning they share instead, so that
    // what tells them apart shows ("…Alpha", "…Beta").
    for (size_t i = 0; i < n; ++i) {
        if (row.rects[i].IsEmpty() || !row.shown[i].endsWith(u'…'))
            continue;
        std::vector<size_t> alike{i};
        QString common = plainCaption(*m_pages[i]);
        for (size_t j = i + 1; j < n; ++j) {
            if (row.rects[j].IsEmpty() || row.shown[j] != row.shown[i])
                continue;
            alike.push_back(j);
            const QString other = plainCaption(*m_pages[j]);
            qsizetype k = 0;
            while (k < common.size() && k < other.size() && common[k] == other[k])
                ++k;
            common.truncate(k);
        }
        // Cut at a word's start: "Customers: " rather than "Customers: B" of Beta and Bravo.
        while (!common.isEmpty() && !common.back().isSpace() && !common.back().isPunct())
            common.chop(1);
        if (alike.size() < 2 || common.isEmpty())
            continue;
        for (size_t j : alike) {
            const QString rest = plainCaption(*m_pages[j]).mid(common.size());
            const int room = row.rects[j].Width() - 16 - closeRoom - MeasureText(*Font(), QStringLiteral("…")).X;
            const QString tail = MeasureText(*Font(), rest).X <= room ? rest : elided(*Font(), rest, room);
            row.shown[j] = u'…' + tail;
        }
    }
    return row;
}

TRect TPageControl::TabRect(int pageIndex) const
{
    if (pageIndex < 0 || pageIndex >= PageCount())
        return {};
    return layoutTabs().rects[size_t(pageIndex)];
}

int TPageControl::IndexOfTabAt(int x, int y) const
{
    const TabRow row = layoutTabs();
    for (size_t i = 0; i < row.rects.size(); ++i)
        if (row.rects[i].Contains({x, y}))
            return int(i);
    return -1;
}

QString TPageControl::TabCaption(int pageIndex) const
{
    if (pageIndex < 0 || pageIndex >= PageCount())
        return {};
    return layoutTabs().shown[size_t(pageIndex)];
}

TRect TPageControl::CloseButtonRect(int pageIndex) const
{
    TRect t = TabRect(pageIndex);
    if (!m_closeButton || t.IsEmpty())
        return {};
    return Bounds(t.Right - 14, t.Top + (t.Height() - 9) / 2, 9, 9);
}

bool TPageControl::HasScrollButtons() const
{
    return layoutTabs().scrolls;
}

TRect TPageControl::ScrollButtonRect(bool forward) const
{
    if (!HasScrollButtons())
        return {};
    const int left = Width() - 2 - 2 * ScrollButtonWidth + (forward ? ScrollButtonWidth : 0);
    return Bounds(left, 2, ScrollButtonWidth, m_tabHeight);
}

bool TPageControl::CanScroll(bool forward) const
{
    const TabRow row = layoutTabs();
    if (!row.scrolls)
        return false;
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (!m_pages[i]->TabVisible())
            continue;
        const bool before = int(i) < m_firstTab;
        if (forward ? !before && row.rects[i].IsEmpty() : before)
            return true;
    }
    return false;
}

void TPageControl::ScrollTabs(bool forward)
{
    if (!CanScroll(forward))
        return;
    int i = m_firstTab;
    do
        i += forward ? 1 : -1;
    while (i > 0 && i < PageCount() - 1 && !m_pages[size_t(i)]->TabVisible());
    m_firstTab = std::clamp(i, 0, PageCount() - 1);
    Invalidate();
}

void TPageControl::ensureTabShown(int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= PageCount())
        return;
    if (pageIndex < m_firstTab)
        m_firstTab = pageIndex;
    while (m_firstTab < pageIndex) {
        const TabRow row = layoutTabs();
        if (!row.scrolls || !row.rects[size_t(pageIndex)].IsEmpty())
            break;
        ++m_firstTab;
    }
}

void TPageControl::MouseMove(TShiftState shift, int x, int y)
{
    // A tab whose caption is cut short tells it whole as its tooltip.
    const int i = IndexOfTabAt(x, y);
    const QString whole = i >= 0 ? plainCaption(*m_pages[size_t(i)]) : QString();
    const QString tip = i >= 0 && TabCaption(i) != m_pages[size_t(i)]->Caption() ? whole : QString();
    if (tip != Hint()) {
        SetHint(tip);
        SetShowHint(!tip.isEmpty());
    }
    TWinControl::MouseMove(shift, x, y);
}

void TPageControl::paintScrollButtons(TCanvas& canvas) const
{
    for (bool forward : {false, true}) {
        const TRect r = ScrollButtonRect(forward);
        paint::Fill(canvas, r, clBtnFace);
        TRect edge = r;
        canvas.Frame3D(edge, clBtnHighlight, clBtnShadow, 1);
        // A small triangle pointing the way the row scrolls, grey where it cannot.
        const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
        const int tip = forward ? cx + 3 : cx - 3, back = forward ? cx - 2 : cx + 2;
        const TPoint arrow[] = {{back, cy - 5}, {tip, cy}, {back, cy + 5}};
        const TColor color = CanScroll(forward) ? clBtnText : clBtnShadow;
        canvas.Brush()->SetColor(color);
        canvas.Pen()->SetColor(color);
        canvas.Polygon(arrow);
    }
}

}  // namespace zentra
