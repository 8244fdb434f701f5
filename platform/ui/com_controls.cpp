/*
 * Implements a page control with its sheets, a tree view, a progress bar, a tool bar and a status
 * bar, which paint themselves on a TCanvas. Setters store the new state, then pass the news on
 * through calls such as Changed, Invalidate or Realign. A sheet and its page control point at each
 * other, and TTabSheet::SetParent keeps the links in step through insertPage and removePage. Tree
 * nodes are owned by their parent's child list or the root list; edits go through TTreeNodes,
 * which notifies the view and has the selection cleared before a selected node is freed.
 */
#include "platform/ui/com_controls.h"

#include "platform/ui/paint_helpers.h"
#include "platform/ui/std_controls.h"

#include <algorithm>

namespace zentra {

// --- TTabSheet ---

const TClassInfo* TTabSheet::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TTabSheet, TWinControl>("TTabSheet", [](PropBuilder<TTabSheet>& b) {
        b.Int("ImageIndex", &TTabSheet::ImageIndex, &TTabSheet::SetImageIndex, "TImageIndex")
            .Object("PageControl", "TPageControl", &TTabSheet::PageControl, &TTabSheet::SetPageControl)
            .Int("PageIndex", &TTabSheet::PageIndex, &TTabSheet::SetPageIndex)
            .Bool("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible)
            .Event("OnHide", "TNotifyEvent", &TTabSheet::OnHide)
            .Event("OnShow", "TNotifyEvent", &TTabSheet::OnShow);
    });
    return info;
}

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner)
{
    SetVisible(false);
}

TTabSheet::~TTabSheet()
{
    Destroying();
    // Leaves the list so the control keeps no pointer to a freed sheet. If the control went first,
    // its destructor has already nulled this link.
    if (m_pageControl)
        m_pageControl->removePage(this);
}

// The link to the page control follows the parent. The old control is left before the base class
// moves the sheet, and the new one is joined afterwards, when the sheet is already its child and
// can be shown and laid out. A null parent, or one that is no page control, just detaches the
// sheet.
void TTabSheet::SetParent(TWinControl* parent)
{
    auto* pc = dynamic_cast<TPageControl*>(parent);
    if (m_pageControl && m_pageControl != pc)
        m_pageControl->removePage(this);
    TWinControl::SetParent(parent);
    if (pc && m_pageControl != pc)
        pc->insertPage(this);
}

void TTabSheet::SetPageControl(TPageControl* pc)
{
    SetParent(pc);
}

int TTabSheet::PageIndex() const
{
    if (!m_pageControl)
        return -1;
    auto& pages = m_pageControl->m_pages;
    // A sheet with a page control is in its list, since insertPage and removePage change both
    // together, so the search finds it.
    return int(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetPageIndex(int index)
{
    if (!m_pageControl)
        return;
    auto& pages = m_pageControl->m_pages;
    pages.erase(std::find(pages.begin(), pages.end(), this));
    // The sheet is already out of the list, so the upper bound is the last place: of three pages
    // two remain, index 5 becomes 2 and the sheet goes last. The active page is held by pointer
    // and does not change with the order.
    index = std::clamp(index, 0, int(pages.size()));
    pages.insert(pages.begin() + index, this);
    m_pageControl->Changed(TPeerChange::Items);
    m_pageControl->Invalidate();
}

void TTabSheet::SetTabVisible(bool on)
{
    // Set before the search below, which would otherwise find this sheet again after going round.
    // If no other tab is visible, the search gives null and no page is active.
    m_tabVisible = on;
    if (m_pageControl) {
        if (!on && m_pageControl->m_active == this)
            m_pageControl->SetActivePage(m_pageControl->FindNextPage(this, true, true));
        m_pageControl->Changed(TPeerChange::Items);
        m_pageControl->Invalidate();
    }
}

void TTabSheet::VisibleChanged()
{
    // Without a page control there are no events, so a sheet's construction hides it silently.
    if (!m_pageControl)
        return;
    if (Visible() && OnShow)
        OnShow(this);
    else if (!Visible() && OnHide)
        OnHide(this);
}

void TTabSheet::TextChanged()
{
    if (m_pageControl) {
        m_pageControl->Changed(TPeerChange::Items);
        m_pageControl->Invalidate();
    }
}

void TTabSheet::Paint(TCanvas& canvas)
{
    paint::Fill(canvas, Bounds(0, 0, Width(), Height()), Color());
}

// --- TPageControl ---

const TClassInfo* TPageControl::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TPageControl, TWinControl>("TPageControl", [](PropBuilder<TPageControl>& b) {
            b.Object("ActivePage", "TTabSheet", &TPageControl::ActivePage, &TPageControl::SetActivePage)
                .Int("ActivePageIndex", &TPageControl::ActivePageIndex, &TPageControl::SetActivePageIndex)
                .IntRO("PageCount", &TPageControl::PageCount)
                .Int("TabHeight", &TPageControl::TabHeight, &TPageControl::SetTabHeight, "Smallint")
                .Event("OnChange", "TNotifyEvent", &TPageControl::OnChange)
                .Event("OnChanging", "TTabChangingEvent", &TPageControl::OnChanging);
        });
    return info;
}

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner)
{
    SetTabStop(true);
    SetBounds(0, 0, 289, 193);
}

TPageControl::~TPageControl()
{
    Destroying();
    // Sheets destroyed after this would otherwise call removePage on a control that is already
    // half gone.
    for (TTabSheet* p : m_pages)
        p->m_pageControl = nullptr;
    m_pages.clear();
    m_active = nullptr;
}

// Called from SetParent once the sheet is a child. It goes last and starts hidden; if no page is
// active it becomes the active one, and SetActivePage shows it.
void TPageControl::insertPage(TTabSheet* page)
{
    m_pages.push_back(page);
    page->m_pageControl = this;
    page->SetVisible(false);
    if (!m_active)
        SetActivePage(page);
    Changed(TPeerChange::Items);
    Realign();
}

void TPageControl::removePage(TTabSheet* page)
{
    auto it = std::find(m_pages.begin(), m_pages.end(), page);
    if (it == m_pages.end())
        return;
    // Chosen before the erase, because FindNextPage starts from the page's place in the list.
    TTabSheet* next = m_active == page ? FindNextPage(page, true, true) : m_active;
    m_pages.erase(it);
    page->m_pageControl = nullptr;
    // The search goes full circle, so it returns the page itself when no other tab is visible.
    if (next == page)
        next = nullptr;
    // Cleared even when another page was active, so that SetActivePage does not take its early
    // return for that page and showActive lays the pages out anew.
    m_active = nullptr;
    if (!IsDestroying())
        SetActivePage(next);
    Changed(TPeerChange::Items);
}

int TPageControl::ActivePageIndex() const
{
    auto it = std::find(m_pages.begin(), m_pages.end(), m_active);
    return it == m_pages.end() ? -1 : int(it - m_pages.begin());
}

void TPageControl::SetActivePageIndex(int index)
{
    SetActivePage(index >= 0 && index < PageCount() ? m_pages[size_t(index)] : nullptr);
}

// Switches without OnChanging or OnChange; ChangeActivePage is the way that asks and reports. A
// sheet of another control is ignored, and null hides the active page.
void TPageControl::SetActivePage(TTabSheet* page)
{
    if (page && page->m_pageControl != this)
        return;
    if (page == m_active)
        return;
    m_active = page;
    showActive();
}

void TPageControl::showActive()
{
    // The others are hidden first, so the old page's OnHide runs before the new page's OnShow.
    for (TTabSheet* p : m_pages)
        if (p != m_active)
            p->SetVisible(false);
    if (m_active) {
        m_active->SetVisible(true);
        m_active->BringToFront();
        ensureTabShown(ActivePageIndex());
    }
    Realign();
    Changed(TPeerChange::State);
    Invalidate();
}

// The switch a user makes: OnChanging may refuse it, and OnChange follows once the new page is
// shown. Asking for the active page counts as success and raises no event.
bool TPageControl::ChangeActivePage(TTabSheet* page)
{
    if (page == m_active)
        return true;
    bool allow = true;
    if (OnChanging)
        OnChanging(this, allow);
    if (!allow)
        return false;
    SetActivePage(page);
    if (OnChange)
        OnChange(this);
    return true;
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) const
{
    int n = PageCount();
    if (n == 0)
        return nullptr;
    auto it = std::find(m_pages.begin(), m_pages.end(), current);
    // A page not in the list, null included, starts just outside the end: forward from n - 1 the
    // first step lands on 0, backward from 0 it lands on n - 1.
    int start = it == m_pages.end() ? (goForward ? n - 1 : 0) : int(it - m_pages.begin());
    int i = start;
    // With three pages and the last one current, forward tries 0, 1 and then 2, the current page
    // itself. Adding n before the remainder keeps the backward index from going negative.
    for (int step = 0; step < n; ++step) {
        i = goForward ? (i + 1) % n : (i - 1 + n) % n;
        TTabSheet* p = m_pages[size_t(i)];
        if (!checkTabVisible || p->TabVisible())
            return p;
    }
    return nullptr;
}

void TPageControl::SelectNextPage(bool goForward, bool checkTabVisible)
{
    TTabSheet* next = FindNextPage(m_active, goForward, checkTabVisible);
    if (next && next != m_active)
        ChangeActivePage(next);
}

TRect TPageControl::AdjustClientRect() const
{
    TRect r = ClientRect();
    if (std::any_of(m_pages.begin(), m_pages.end(), [](TTabSheet* p) { return p->TabVisible(); }))
        r.Top += m_tabHeight + 2;
    return r.Inflated(-4, -4).Offset(0, 0);
}

void TPageControl::AlignControls()
{
    TRect r = AdjustClientRect();
    // Hidden pages get the bounds too, so they have the right size when shown.
    for (TTabSheet* p : m_pages)
        p->SetBoundsRect(r);
    TWinControl::AlignControls();
}

bool TPageControl::ClosePage(int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= PageCount())
        return false;
    // A reference that turns null if the OnClosePage handler deletes the page, which is tested
    // before it is used again.
    TRef<TTabSheet> page = m_pages[size_t(pageIndex)];
    bool allow = true;
    if (OnClosePage)
        OnClosePage(this, pageIndex, allow);
    if (!allow || !page)
        return false;
    if (m_freeOnClose) {
        // The sheet's destructor takes it out of the list and picks the next active page.
        delete page.get();
    } else {
        // Hiding the tab first moves the active page on, if it was this one; the sheet stays in
        // the list and keeps its index.
        page->SetTabVisible(false);
        page->SetVisible(false);
    }
    if (OnClosedPage)
        OnClosedPage(this, pageIndex);
    return true;
}

void TPageControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // The scroll buttons come before the tabs and end the press there, without the base class's
    // handling.
    if (button == mbLeft && HasScrollButtons()) {
        for (bool forward : {false, true})
            if (ScrollButtonRect(forward).Contains({x, y})) {
                ScrollTabs(forward);
                return;
            }
    }
    int i = IndexOfTabAt(x, y);
    if (button == mbLeft && i >= 0) {
        if (CloseButtonRect(i).Inflated(2, 2).Contains({x, y})) {
            // The close events may delete the whole control, and then no member may be touched,
            // the base call included.
            TRef<TPageControl> self(this);
            ClosePage(i);
            if (!self)
                return;
        } else {
            ChangeActivePage(m_pages[size_t(i)]);
        }
    }
    TWinControl::MouseDown(button, shift, x, y);
}

void TPageControl::DefaultKeyDown(quint16 key, TShiftState shift)
{
    if (key == VK_TAB && (shift & ShiftBit(ssCtrl)))
        SelectNextPage(!(shift & ShiftBit(ssShift)));
    else if (shift & ShiftBit(ssAlt))
        return;  // Alt with an arrow is a page's history (back, forward), not the tabs
    else if (key == VK_RIGHT)
        SelectNextPage(true);
    else if (key == VK_LEFT)
        SelectNextPage(false);
}

void TPageControl::Paint(TCanvas& canvas)
{
    paint::Fill(canvas, Bounds(0, 0, Width(), Height()), Color());
    // Undoes the 4 pixels AdjustClientRect takes off, giving the frame around the page.
    TRect body = AdjustClientRect().Inflated(4, 4);
    TRect frame = body;
    canvas.Frame3D(frame, clBtnHighlight, cl3DDkShadow, 1);
    // The first call shrank `frame` by a pixel, so this ring lies inside it.
    canvas.Frame3D(frame, cl3DLight, clBtnShadow, 1);
    canvas.Font()->Assign(Font());
    // The active tab last, raised over its neighbours and open towards its page.
    int active = ActivePageIndex();
    const TabRow row = layoutTabs();
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < PageCount(); ++i) {
            if ((i == active) != (pass == 1))
                continue;
            TRect t = row.rects[size_t(i)];
            if (t.IsEmpty())
                continue;
            if (i == active)
                t = Rect(t.Left - 2, t.Top - 2, t.Right + 2, t.Bottom + 1);
            if (m_tabShape == tsRectangle) {
                paint::Fill(canvas, t, clBtnFace);
                TRect edge = t;
                // Puts the bevel's bottom line at t.Bottom + 1, below the tab, where the active
                // tab's fill further down covers it.
                edge.Bottom += 2;
                canvas.Frame3D(edge, clBtnHighlight, clBtnShadow, 1);
            } else {
                // Sides slanting out towards the page, on the left, the right or both.
                const int left = m_tabShape != tsRightRamp ? Ramp : 0;
                const int right = m_tabShape != tsLeftRamp ? Ramp : 0;
                const TPoint outline[] = {{t.Left, t.Bottom + 1},
                                          {t.Left + left, t.Top},
                                          {t.Right - 1 - right, t.Top},
                                          {t.Right - 1, t.Bottom + 1}};
                canvas.Brush()->SetColor(clBtnFace);
                canvas.Pen()->SetColor(clBtnShadow);
                canvas.Polygon(outline);
            }
            if (i == active)
                paint::Fill(canvas, Rect(t.Left + 1, t.Bottom - 1, t.Right - 1, t.Bottom + 2), clBtnFace);
            TRect text = t;
            if (m_closeButton) {
                // A small cross at the tab's right end.
                TRect box = CloseButtonRect(i);
                if (i == active)
                    box = box.Offset(0, -1);
                canvas.Pen()->SetColor(clBtnShadow);
                // LineTo leaves out its end pixel, so the two strokes mirror each other: in a box
                // from 0 to 8, one runs from (1, 1) to (6, 6) and the other from (6, 1) to (1, 6).
                canvas.MoveTo(box.Left + 1, box.Top + 1);
                canvas.LineTo(box.Right - 1, box.Bottom - 1);
                canvas.MoveTo(box.Right - 2, box.Top + 1);
                canvas.LineTo(box.Left, box.Bottom - 1);
                text.Right = box.Left - 1;
            }
            paint::Caption(canvas, row.shown[size_t(i)], text, dtCenter, Font()->Color());
        }
    }
    if (row.scrolls)
        paintScrollButtons(canvas);
}

// --- tree ---

void TTreeNode::SetText(const QString& text)
{
    m_text = text;
    if (m_owner)
        m_owner->changed();
}

void TTreeNode::SetBold(bool on)
{
    if (on == m_bold)
        return;
    m_bold = on;
    if (m_owner)
        m_owner->changed();
}

void TTreeNode::SetExpanded(bool on)
{
    // Setting the same state raises no events, and a refusal by OnExpanding or OnCollapsing leaves
    // the node as it was.
    if (on == m_expanded)
        return;
    TTreeView* view = TreeView();
    if (view && !view->nodeExpanding(this, on))
        return;
    m_expanded = on;
    if (view) {
        if (on && view->OnExpanded)
            view->OnExpanded(view, this);
        if (!on && view->OnCollapsed)
            view->OnCollapsed(view, this);
        // A collapsed branch cannot keep the selection.
        if (!on) {
            // Climbs from the selection; meeting a node whose parent is this one means the
            // selection lies inside. SetSelected asks OnChanging, so the move can be refused.
            for (TTreeNode* s = view->Selected(); s; s = s->m_parent)
                if (s->m_parent == this) {
                    view->SetSelected(this);
                    break;
                }
        }
        view->Invalidate();
    }
}

void TTreeNode::Expand(bool recurse)
{
    // Opened first, so children that an OnExpanding handler adds are opened in the loop as well.
    SetExpanded(true);
    if (recurse)
        for (auto& c : m_children)
            c->Expand(true);
}

void TTreeNode::Collapse(bool recurse)
{
    // Inner branches close first, so a selection deep inside is handed up from one closing branch
    // to the next.
    if (recurse)
        for (auto& c : m_children)
            c->Collapse(true);
    SetExpanded(false);
}

// Searches the sibling list, so the cost grows with its length. The node must belong to a tree.
int TTreeNode::Index() const
{
    auto& list = m_owner->siblingsOf(m_parent);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this)
            return int(i);
    return -1;
}

int TTreeNode::Level() const
{
    int level = 0;
    for (TTreeNode* p = m_parent; p; p = p->m_parent)
        ++level;
    return level;
}

TTreeNode* TTreeNode::GetNextSibling() const
{
    auto& list = m_owner->siblingsOf(m_parent);
    int i = Index();
    return i + 1 < int(list.size()) ? list[size_t(i + 1)].get() : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const
{
    auto& list = m_owner->siblingsOf(m_parent);
    int i = Index();
    return i > 0 ? list[size_t(i - 1)].get() : nullptr;
}

TTreeView* TTreeNode::TreeView() const
{
    return m_owner ? m_owner->Owner() : nullptr;
}

bool TTreeNode::Selected() const
{
    TTreeView* v = TreeView();
    return v && v->Selected() == this;
}

// Looks at the ancestors' open state alone; whether the node is scrolled into view plays no part.
bool TTreeNode::IsVisible() const
{
    for (TTreeNode* p = m_parent; p; p = p->m_parent)
        if (!p->m_expanded)
            return false;
    return true;
}

const TClassInfo* TTreeNodes::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TTreeNodes, TPersistent>(
        "TTreeNodes", [](PropBuilder<TTreeNodes>& b) { b.IntRO("Count", &TTreeNodes::Count); });
    return info;
}

TTreeNodes::TTreeNodes(TTreeView* owner) : m_view(owner) {}
TTreeNodes::~TTreeNodes() = default;

// Gives the list that owns the nodes under `parent`, or the roots for null. Erasing an entry frees
// that node and, through its own list, the branch below it.
std::vector<std::unique_ptr<TTreeNode>>& TTreeNodes::siblingsOf(TTreeNode* parent)
{
    return parent ? parent->m_children : m_roots;
}

// Silent while an update is open; EndUpdate then sends one notice for all the edits.
void TTreeNodes::changed()
{
    if (!m_updating && m_view) {
        m_view->Changed(TPeerChange::Items);
        m_view->Invalidate();
    }
}

void TTreeNodes::EndUpdate()
{
    // Nested updates count down and the last one notifies; a call with none open does nothing.
    if (m_updating > 0 && --m_updating == 0)
        changed();
}

// Reads the node, so it tells trees apart but cannot be asked about a node already freed.
bool TTreeNodes::Contains(const TTreeNode* node) const
{
    return node && node->m_owner == this;
}

TTreeNode* TTreeNodes::insertAt(TTreeNode* parent, int index, const QString& text)
{
    if (parent && parent->m_owner != this)
        throw EComponentError(QStringLiteral("Node belongs to another tree"));
    auto node = std::make_unique<TTreeNode>();
    node->m_owner = this;
    node->m_parent = parent;
    node->m_text = text;
    // The address stays good while siblings come and go, because the list moves the owning
    // pointers and not the nodes.
    TTreeNode* raw = node.get();
    auto& list = siblingsOf(parent);
    index = std::clamp(index, 0, int(list.size()));
    list.insert(list.begin() + index, std::move(node));
    changed();
    return raw;
}

// Adds at the end of the sibling's list, not next to the sibling; null means the roots.
TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const QString& text)
{
    TTreeNode* parent = sibling ? sibling->m_parent : nullptr;
    return insertAt(parent, int(siblingsOf(parent).size()), text);
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* sibling, const QString& text)
{
    return insertAt(sibling ? sibling->m_parent : nullptr, 0, text);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const QString& text)
{
    return insertAt(parent, parent ? parent->Count() : RootCount(), text);
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* parent, const QString& text)
{
    return insertAt(parent, 0, text);
}

TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, const QString& text)
{
    if (!sibling)
        return Add(nullptr, text);
    // Takes the sibling's index, which pushes the sibling one place down.
    return insertAt(sibling->m_parent, sibling->Index(), text);
}

void TTreeNodes::Delete(TTreeNode* node)
{
    if (!Contains(node))
        return;
    // Told before the erase: the view climbs from the selection through parents that must still
    // exist.
    if (m_view)
        m_view->nodeDeleting(node);
    auto& list = siblingsOf(node->m_parent);
    auto it = std::find_if(list.begin(), list.end(), [node](auto& p) { return p.get() == node; });
    if (it != list.end())
        list.erase(it);
    changed();
}

void TTreeNodes::Clear()
{
    // Dropped directly, since its node is about to be freed; OnChange is not raised, unlike in
    // Delete.
    if (m_view)
        m_view->m_selected = nullptr;
    m_roots.clear();
    changed();
}

int TTreeNodes::Count() const
{
    int n = 0;
    std::function<void(const TTreeNode*)> walk = [&](const TTreeNode* node) {
        ++n;
        for (int i = 0; i < node->Count(); ++i)
            walk(node->Item(i));
    };
    for (auto& r : m_roots)
        walk(r.get());
    return n;
}

// Counts nodes parent first, then children, open or not: with a root that has two children and a
// second root after it, index 3 is the second root. Each call walks from the start, and an index
// out of range gives null.
TTreeNode* TTreeNodes::Item(int absoluteIndex) const
{
    int i = 0;
    TTreeNode* found = nullptr;
    std::function<bool(TTreeNode*)> walk = [&](TTreeNode* node) {
        if (i++ == absoluteIndex) {
            found = node;
            return true;
        }
        for (int c = 0; c < node->Count(); ++c)
            if (walk(node->Item(c)))
                return true;
        return false;
    };
    for (auto& r : m_roots)
        if (walk(r.get()))
            break;
    return found;
}

const TClassInfo* TTreeView::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TTreeView, TWinControl>("TTreeView", [](PropBuilder<TTreeView>& b) {
        b.Int("Indent", &TTreeView::Indent, &TTreeView::SetIndent)
            .Object("Items", "TTreeNodes", &TTreeView::Items, static_cast<void (TTreeView::*)(TTreeNodes*)>(nullptr))
            .Bool("ReadOnly", &TTreeView::ReadOnly, &TTreeView::SetReadOnly)
            .Bool("ShowLines", &TTreeView::ShowLines, &TTreeView::SetShowLines)
            .Bool("ShowRoot", &TTreeView::ShowRoot, &TTreeView::SetShowRoot)
            .Event("OnChange", "TTVChangedEvent", &TTreeView::OnChange)
            .Event("OnChanging", "TTVChangingEvent", &TTreeView::OnChanging)
            .Event("OnCollapsed", "TTVExpandedEvent", &TTreeView::OnCollapsed)
            .Event("OnExpanded", "TTVExpandedEvent", &TTreeView::OnExpanded)
            .Event("OnExpanding", "TTVExpandingEvent", &TTreeView::OnExpanding);
    });
    return info;
}

TTreeView::TTreeView(TComponent* owner) : TWinControl(owner), m_items(new TTreeNodes(this))
{
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 121, 97);
}

TTreeView::~TTreeView()
{
    Destroying();
    m_selected = nullptr;
    m_items.reset();
}

void TTreeView::nodeDeleting(TTreeNode* node)
{
    for (TTreeNode* s = m_selected; s; s = s->Parent())
        if (s == node) {
            // Cleared before the event, so a handler does not find the doomed node still selected.
            m_selected = nullptr;
            if (OnChange)
                OnChange(this, nullptr);
            break;
        }
}

bool TTreeView::nodeExpanding(TTreeNode* node, bool expand)
{
    bool allow = true;
    if (expand && OnExpanding)
        OnExpanding(this, node, allow);
    if (!expand && OnCollapsing)
        OnCollapsing(this, node, allow);
    return allow;
}

// Null clears the selection and a node of another tree is ignored. OnChanging may refuse before
// anything changes, and OnChange comes last, after the closed ancestors have been asked to open.
void TTreeView::SetSelected(TTreeNode* node)
{
    if (node && !m_items->Contains(node))
        return;
    if (node == m_selected)
        return;
    bool allow = true;
    if (OnChanging)
        OnChanging(this, node, allow);
    if (!allow)
        return;
    m_selected = node;
    for (TTreeNode* p = node ? node->Parent() : nullptr; p; p = p->Parent())
        if (!p->Expanded())
            p->SetExpanded(true);
    Changed(TPeerChange::State);
    Invalidate();
    if (OnChange)
        OnChange(this, node);
}

// Lists the nodes from top to bottom as rows: a node's position here is its row, which hit
// testing, the keys and Paint rely on.
std::vector<TTreeNode*> TTreeView::VisibleNodes() const
{
    std::vector<TTreeNode*> result;
    std::function<void(TTreeNode*)> walk = [&](TTreeNode* node) {
        result.push_back(node);
        if (node->Expanded())
            for (int i = 0; i < node->Count(); ++i)
                walk(node->Item(i));
    };
    for (int i = 0; i < m_items->RootCount(); ++i)
        walk(m_items->Root(i));
    return result;
}

TTreeNode* TTreeView::GetNodeAt(int x, int y) const
{
    auto nodes = VisibleNodes();
    int i = (y - 2) / m_itemHeight;
    // The test on y is needed because (1 - 2) / m_itemHeight rounds to 0 and would hit the first
    // row. With rows of 16, y = 35 gives 33 / 16 = 2, the third row.
    return y >= 2 && i < int(nodes.size()) ? nodes[size_t(i)] : nullptr;
}

void TTreeView::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft)
        if (TTreeNode* node = GetNodeAt(x, y)) {
            // A press on the node's plus or minus box opens or closes it.
            int boxLeft = 2 + (m_showRoot ? m_indent : 0) + node->Level() * m_indent - m_indent + 5;
            // Follows the sum Paint uses for the box, with two more pixels on either side, so
            // change both together. With roots shown, an indent of 19 and level 1, boxLeft is 26
            // and x from 24 to 36 hits.
            if (node->HasChildren() && x >= boxLeft - 2 && x < boxLeft + 11 && (m_showRoot || node->Level() > 0))
                node->SetExpanded(!node->Expanded());
            else
                SetSelected(node);
        }
    TWinControl::MouseDown(button, shift, x, y);
}

void TTreeView::DblClick()
{
    TWinControl::DblClick();
    if (m_selected && m_selected->HasChildren())
        m_selected->SetExpanded(!m_selected->Expanded());
}

bool TTreeView::WantsKey(quint16 key, TShiftState) const
{
    return key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT;
}

void TTreeView::DefaultKeyDown(quint16 key, TShiftState)
{
    auto nodes = VisibleNodes();
    if (nodes.empty())
        return;
    auto it = std::find(nodes.begin(), nodes.end(), m_selected);
    // With nothing selected, or a selection that is not visible, i is -1, and both Down and Up go
    // to the first node.
    int i = it == nodes.end() ? -1 : int(it - nodes.begin());
    switch (key) {
    case VK_DOWN: SetSelected(nodes[size_t(std::min(i + 1, int(nodes.size()) - 1))]); break;
    case VK_UP: SetSelected(nodes[size_t(std::max(i - 1, 0))]); break;
    case VK_RIGHT:
        if (m_selected)
            m_selected->Expand();
        break;
    case VK_LEFT:
        // Left closes an open node and, on one already closed, goes to its parent.
        if (m_selected && m_selected->Expanded())
            m_selected->Collapse();
        else if (m_selected && m_selected->Parent())
            SetSelected(m_selected->Parent());
        break;
    default: break;
    }
}

void TTreeView::Paint(TCanvas& canvas)
{
    TRect r = Bounds(0, 0, Width(), Height());
    paint::Fill(canvas, r, Color());
    paint::Sunken(canvas, r);
    int y = r.Top;
    int base = m_showRoot ? m_indent : 0;
    std::unique_ptr<TFont> boldFont;  // made for the first bold node
    for (TTreeNode* node : VisibleNodes()) {
        if (y >= r.Bottom)
            break;
        int x = r.Left + base + node->Level() * m_indent;
        if (node->HasChildren() && (m_showRoot || node->Level() > 0)) {
            TRect box = Bounds(x - m_indent + 5, y + (m_itemHeight - 9) / 2, 9, 9);
            canvas.Brush()->SetColor(clBtnShadow);
            canvas.FrameRect(box);
            canvas.Brush()->SetColor(clWindowText);
            // The bar across alone reads as a minus; a closed node gets the upright bar as well
            // and shows a plus.
            canvas.FillRect(Rect(box.Left + 2, box.Top + 4, box.Right - 2, box.Top + 5));
            if (!node->Expanded())
                canvas.FillRect(Rect(box.Left + 4, box.Top + 2, box.Left + 5, box.Bottom - 2));
        }
        const TFont* font = Font();
        if (node->Bold()) {
            if (!boldFont) {
                boldFont = std::make_unique<TFont>();
                boldFont->Assign(Font());
                boldFont->SetStyle(Font()->Style() | FontStyle(fsBold));
            }
            font = boldFont.get();
        }
        // Four pixels wider than the text, because the caption is drawn two pixels in from either
        // side.
        TRect textRect = Rect(x, y, x + MeasureText(*font, node->Text()).X + 4, y + m_itemHeight);
        bool sel = node == m_selected;
        if (sel)
            paint::Fill(canvas, textRect, clHighlight);
        canvas.Font()->Assign(font);
        paint::Caption(canvas, node->Text(), textRect.Inflated(-2, 0), dtLeft | dtNoPrefix,
                       sel ? clHighlightText : font->Color());
        y += m_itemHeight;
    }
}

// --- TProgressBar ---

const TClassInfo* TProgressBar::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TProgressBar, TWinControl>("TProgressBar", [](PropBuilder<TProgressBar>& b) {
            b.Peer(peers::ProgressBar);
            b.Int("Max", &TProgressBar::Max, &TProgressBar::SetMax)
                .Int("Min", &TProgressBar::Min, &TProgressBar::SetMin)
                .Int("Position", &TProgressBar::Position, &TProgressBar::SetPosition)
                .Int("Step", &TProgressBar::Step, &TProgressBar::SetStep);
        });
    return info;
}

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner)
{
    SetBounds(0, 0, 150, 17);
}

void TProgressBar::SetPosition(int v)
{
    // std::clamp needs its bounds in order, so a Max below Min counts as Min.
    v = std::clamp(v, m_min, std::max(m_max, m_min));
    if (v == m_position)
        return;
    m_position = v;
    Changed(TPeerChange::State);
    Invalidate();
}

void TProgressBar::Paint(TCanvas& canvas)
{
    TRect r = Bounds(0, 0, Width(), Height());
    paint::Fill(canvas, r, clBtnFace);
    paint::Sunken(canvas, r);
    // Keeps the division valid when Max equals Min.
    int range = std::max(m_max - m_min, 1);
    if (m_orientation == pbHorizontal) {
        // Multiplied before dividing: 100 pixels, a range of 200 and a position 50 above Min give
        // 25.
        int w = r.Width() * (m_position - m_min) / range;
        paint::Fill(canvas, Rect(r.Left, r.Top, r.Left + w, r.Bottom), clHighlight);
    } else {
        int h = r.Height() * (m_position - m_min) / range;
        paint::Fill(canvas, Rect(r.Left, r.Bottom - h, r.Right, r.Bottom), clHighlight);
    }
}

// --- tool bar ---

static const TEnumInfo& toolButtonStyleInfo()
{
    static const TEnumInfo info{"TToolButtonStyle",
                                {"tbsButton", "tbsCheck", "tbsDropDown", "tbsSeparator", "tbsDivider"}};
    return info;
}

const TClassInfo* TToolButton::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TToolButton, TGraphicControl>("TToolButton", [](PropBuilder<TToolButton>& b) {
            b.Bool("Down", &TToolButton::Down, &TToolButton::SetDown)
                .Bool("Grouped", &TToolButton::Grouped, &TToolButton::SetGrouped)
                .Int("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex, "TImageIndex")
                .Enum("Style", toolButtonStyleInfo(), &TToolButton::Style, &TToolButton::SetStyle);
        });
    return info;
}

TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner)
{
    SetBounds(0, 0, 23, 22);
}

void TToolButton::SetStyle(TToolButtonStyle s)
{
    m_style = s;
    if (Parent())
        Parent()->Realign();
    Invalidate();
}

void TToolButton::SetDown(bool on)
{
    if (on == m_down)
        return;
    m_down = on;
    // Grouped check buttons behave like radio buttons.
    if (on && m_grouped && m_style == tbsCheck && Parent())
        for (int i = 0; i < Parent()->ControlCount(); ++i)
            if (auto* b = dynamic_cast<TToolButton*>(Parent()->Controls(i));
                b && b != this && b->m_grouped && b->m_style == tbsCheck)
                b->m_down = false;
    Invalidate();
}

void TToolButton::Click()
{
    if (m_style == tbsSeparator || m_style == tbsDivider)
        return;
    // Changed before the click is passed on, so its handler sees the new state. A grouped button
    // cannot be released by clicking it.
    if (m_style == tbsCheck)
        SetDown(m_grouped ? true : !m_down);
    TGraphicControl::Click();
}

void TToolButton::TextChanged()
{
    if (Parent())
        Parent()->Realign();
}

void TToolButton::Paint(TCanvas& canvas)
{
    TRect r = Bounds(0, 0, Width(), Height());
    if (m_style == tbsSeparator || m_style == tbsDivider) {
        if (m_style == tbsDivider) {
            int x = Width() / 2;
            // A dark and a light column side by side: at width 8 they are columns 3 and 4.
            paint::Fill(canvas, Rect(x - 1, 2, x, Height() - 2), clBtnShadow);
            paint::Fill(canvas, Rect(x, 2, x + 1, Height() - 2), clBtnHighlight);
        }
        return;
    }
    if (m_down)
        paint::Sunken(canvas, r);
    paint::Caption(canvas, Caption(), r, dtCenter, Enabled() ? Font()->Color() : clGrayText);
}

const TClassInfo* TToolBar::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TToolBar, TWinControl>("TToolBar", [](PropBuilder<TToolBar>& b) {
        b.Int("ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight)
            .Int("ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth)
            .Bool("Flat", &TToolBar::Flat, &TToolBar::SetFlat)
            .Bool("ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions);
    });
    return info;
}

TToolBar::TToolBar(TComponent* owner) : TWinControl(owner)
{
    SetBounds(0, 0, 150, 29);
    SetAlign(alTop);
}

int TToolBar::ButtonCount() const
{
    int n = 0;
    for (int i = 0; i < ControlCount(); ++i)
        if (dynamic_cast<TToolButton*>(Controls(i)))
            ++n;
    return n;
}

// Here `index` counts tool buttons alone, passing over other controls; past the last one the
// result is null.
TToolButton* TToolBar::Buttons(int index) const
{
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* b = dynamic_cast<TToolButton*>(Controls(i)))
            if (index-- == 0)
                return b;
    return nullptr;
}

void TToolBar::AlignControls()
{
    // Controls side by side in their order, the buttons at the bar's button size.
    int x = 2;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (!c->Visible())
            continue;
        int w = c->Width();
        // Separators take 8 pixels. With captions shown a button widens to its text plus 12: a 40
        // pixel caption with a button width of 23 gives 52.
        if (auto* b = dynamic_cast<TToolButton*>(c)) {
            if (b->Style() == tbsSeparator || b->Style() == tbsDivider)
                w = 8;
            else if (m_showCaptions)
                w = std::max(m_buttonWidth, MeasureText(*Font(), b->Caption()).X + 12);
            else
                w = m_buttonWidth;
            c->SetBounds(x, 2, w, m_buttonHeight);
        } else {
            c->SetBounds(x, 2, w, c->Height());
        }
        x += w;
    }
}

void TToolBar::Paint(TCanvas& canvas)
{
    paint::Fill(canvas, Bounds(0, 0, Width(), Height()), Color());
}

// --- status bar ---

const TClassInfo* TStatusBar::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TStatusBar, TWinControl>("TStatusBar", [](PropBuilder<TStatusBar>& b) {
        b.Bool("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel)
            .Str("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText)
            .Bool("SizeGrip", &TStatusBar::SizeGrip, &TStatusBar::SetSizeGrip);
    });
    return info;
}

TStatusBar::TStatusBar(TComponent* owner) : TWinControl(owner)
{
    SetBounds(0, 0, 150, 19);
    SetAlign(alBottom);
}

// The reference must not be used after ClearPanels. Text set through it raises no notice, which
// SetPanelText does.
TStatusPanel& TStatusBar::AddPanel()
{
    m_panels.emplace_back();
    Changed(TPeerChange::Items);
    Invalidate();
    return m_panels.back();
}

void TStatusBar::ClearPanels()
{
    m_panels.clear();
    Changed(TPeerChange::Items);
    Invalidate();
}

void TStatusBar::SetPanelText(int index, const QString& text)
{
    if (index < 0 || index >= PanelCount())
        return;
    m_panels[size_t(index)].Text = text;
    Changed(TPeerChange::Items);
    Invalidate();
}

void TStatusBar::Paint(TCanvas& canvas)
{
    TRect r = Bounds(0, 0, Width(), Height());
    paint::Fill(canvas, r, Color());
    canvas.Font()->Assign(Font());
    // With no panels added, the simple text shows even when SimplePanel is off.
    if (m_simplePanel || m_panels.empty()) {
        paint::Caption(canvas, m_simpleText, r.Inflated(-3, 0), dtLeft | dtNoPrefix, Font()->Color());
        return;
    }
    int x = 0;
    for (size_t i = 0; i < m_panels.size(); ++i) {
        const TStatusPanel& p = m_panels[i];
        // The last panel takes what is left.
        int w = i + 1 == m_panels.size() ? std::max(Width() - x, 0) : p.Width;
        // Two pixels stay free after each panel: in a bar 150 wide, a first panel of 50 covers 0
        // to 48 and the last, given the other 100, 50 to 148.
        TRect pr = Rect(x, 2, x + w - 2, Height());
        if (p.Bevel == pbLowered)
            canvas.Frame3D(pr, clBtnShadow, clBtnHighlight, 1);
        else if (p.Bevel == pbRaised)
            canvas.Frame3D(pr, clBtnHighlight, clBtnShadow, 1);
        quint32 align = p.Alignment == taCenter ? dtCenter : p.Alignment == taRightJustify ? dtRight : dtLeft;
        paint::Caption(canvas, p.Text, pr.Inflated(-2, 0), align | dtNoPrefix | dtEndEllipsis, Font()->Color());
        x += w;
    }
}

}  // namespace zentra
