/*
 * Turns a menu into panels that share one area, each with a tree, and draws the caption row,
 * chevron and panel buttons itself. Build makes the panels and AddNode fills the trees, storing
 * each menu item's address as its node's data. A press in a tree leaves its position in the bar,
 * and the click after it uses that position to find the node and run its item. Notification keeps
 * the panel list and the stored addresses valid as components are freed. Painting, alignment and
 * hit testing use the same constants, so they must change together.
 */
#include "shell/nav_bar.h"

#include "platform/ui/canvas.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/menus.h"

#include <QPainter>

namespace zentra {

TNavBarPanel::TNavBarPanel(TZNavBar* bar, TMenuItem* item) : TPanel(bar), m_item(item)
{
    SetCaption(item ? item->Caption() : QString());
    SetShowCaption(false);
    SetBevelOuter(bvNone);
    m_tree = new TTreeView(this);
    m_tree->SetName(QStringLiteral("__NAVBAR"));
    m_tree->SetReadOnly(true);
    m_tree->SetParent(this);
    m_tree->SetAlign(alClient);
    TTreeView* tree = m_tree;
    // OnClick brings no position, so the press records it in the bar first and treeClick looks up
    // the node there.
    m_tree->OnMouseDown = [bar](TObject*, TMouseButton, TShiftState, int x, int y) {
        bar->m_lastPressX = x;
        bar->m_lastPressY = y;
    };
    m_tree->OnClick = [bar, tree](TObject*) { bar->treeClick(tree); };
}

TZNavBar::TZNavBar(TComponent* owner) : TPanel(owner)
{
    SetCaption(QString());
    SetShowCaption(false);
    SetBevelOuter(bvNone);
    SetColor(0xF6EEE8);
    SetWidth(ExpandedWidth);
}

void TZNavBar::Notification(TComponent* component, TOperation operation)
{
    TPanel::Notification(component, operation);
    if (operation != opRemove)
        return;
    // A freed panel leaves the list, and m_active is cleared with it, so ActiveTree and Paint do
    // not follow a dead pointer.
    auto it = std::find(m_panels.begin(), m_panels.end(), component);
    if (it != m_panels.end()) {
        m_panels.erase(it);
        if (m_active == component)
            m_active = nullptr;
        return;
    }
    // Otherwise the component may be a menu item: nodes holding its address are set to 0, which
    // ItemOf turns into null, so clicking them does nothing.
    const auto data = reinterpret_cast<qint64>(component);
    for (TNavBarPanel* panel : m_panels) {
        TTreeNodes* nodes = panel->Tree()->Items();
        for (int i = 0; i < nodes->Count(); ++i)
            if (nodes->Item(i)->Data() == data)
                nodes->Item(i)->SetData(0);
    }
}

TMenuItem* TZNavBar::ItemOf(const TTreeNode* node)
{
    return node ? reinterpret_cast<TMenuItem*>(node->Data()) : nullptr;
}

TTreeView* TZNavBar::ActiveTree() const
{
    return m_active ? m_active->Tree() : nullptr;
}

void TZNavBar::SetActivePanel(TNavBarPanel* panel)
{
    m_active = panel;
    // Collapsed, no panel shows, yet m_active is kept so that expanding brings the same one back.
    for (TNavBarPanel* p : m_panels)
        p->SetVisible(p == panel && !m_collapsed);
    Realign();
    Invalidate();
}

void TZNavBar::Build(TMenu* menu)
{
    while (!m_panels.empty())
        delete m_panels.back();  // the notification drops it from the list
    m_active = nullptr;
    if (menu) {
        TMenuItem* root = menu->Items();
        for (int i = 0; i < root->Count(); ++i) {
            TMenuItem* item = root->Items(i);
            if (item->IsLine() || item->Caption().isEmpty())
                continue;
            auto* panel = new TNavBarPanel(this, item);
            panel->ImageIndex = item->ImageIndex();
            // The bar must hear of the panel's end: if Notification did not drop it from m_panels,
            // the deleting loop above would free the same pointer again.
            FreeNotification(panel);
            m_panels.push_back(panel);
            panel->SetVisible(false);
            panel->SetParent(this);
            TTreeView* tree = panel->Tree();
            tree->Items()->BeginUpdate();
            for (int j = 0; j < item->Count(); ++j)
                AddNode(tree, item->Items(j), nullptr);
            tree->Items()->EndUpdate();
        }
    }
    SetActivePanel(m_panels.empty() ? nullptr : m_panels.front());
}

TTreeNode* TZNavBar::AddNode(TTreeView* tree, TMenuItem* item, TTreeNode* parent)
{
    // A skipped item takes its sub-items with it, since the recursion below is not reached.
    if (item->IsLine() || item->Caption().isEmpty())
        return nullptr;
    TTreeNode* node =
        parent ? tree->Items()->AddChild(parent, item->Caption()) : tree->Items()->Add(nullptr, item->Caption());
    node->SetImageIndex(item->ImageIndex());
    node->SetData(reinterpret_cast<qint64>(item));
    FreeNotification(item);  // a freed item leaves its nodes without a command
    if (OnNodeAdded)
        OnNodeAdded(item, node);
    for (int i = 0; i < item->Count(); ++i)
        AddNode(tree, item->Items(i), node);
    // Set after OnNodeAdded has run, so an image the callback chose is kept and only a node still
    // without one gets 10.
    if (node->ImageIndex() < 0)
        node->SetImageIndex(10);
    node->Collapse();
    return node;
}

void TZNavBar::treeClick(TTreeView* tree)
{
    // Only a press that lands on a node runs anything.
    TTreeNode* node = tree->GetNodeAt(m_lastPressX, m_lastPressY);
    // A press on empty space finds no node, and a press on a node that is not the selected one is
    // ignored too.
    if (!node || node != tree->Selected())
        return;
    if (TMenuItem* item = ItemOf(node))
        item->Click();
}

void TZNavBar::SetCollapsed(bool collapsed)
{
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    SetWidth(collapsed ? CollapsedWidth : ExpandedWidth);
    // SetActivePanel reads m_collapsed, so the new state must be stored before this call for the
    // active panel to hide or show.
    SetActivePanel(m_active);
    if (OnCollapsChange)
        OnCollapsChange(this);
}

TRect TZNavBar::CollapseButtonRect() const
{
    return Rect(Width() - 20, 0, Width() - 4, CaptionHeight);
}

TRect TZNavBar::AdjustClientRect() const
{
    TRect r = ClientRect();
    r.Top += CaptionHeight;
    // Takes one button row per panel off the bottom: a client area 600 high with 4 panels leaves
    // 26 to 488. At 100 high the bottom would be -12, so it is raised to the top and the area is
    // empty.
    r.Bottom -= ButtonHeight * int(m_panels.size());
    if (r.Bottom < r.Top)
        r.Bottom = r.Top;
    return r;
}

void TZNavBar::AlignControls()
{
    const TRect r = AdjustClientRect();
    for (TNavBarPanel* p : m_panels)
        p->SetBoundsRect(r);
    TPanel::AlignControls();
}

void TZNavBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft) {
        if (CollapseButtonRect().Contains({x, y})) {
            TPanel::MouseDown(button, shift, x, y);  // the window opens its bracket first
            SetCollapsed(!m_collapsed);
            return;
        }
        // The panel buttons at the bottom.
        const int first = Height() - ButtonHeight * int(m_panels.size());
        // Buttons are drawn only while expanded, so presses count only then. With height 600 and 4
        // panels the first button starts at 488, and y = 520 gives 32 / 28 = 1, the second panel.
        if (y >= first && !m_collapsed) {
            const size_t i = size_t((y - first) / ButtonHeight);
            if (i < m_panels.size())
                SetActivePanel(m_panels[i]);
        }
    }
    TPanel::MouseDown(button, shift, x, y);
}

void TZNavBar::Paint(TCanvas& canvas)
{
    const TRect r = Bounds(0, 0, Width(), Height());
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(r);
    // The caption row: the active panel's caption, or the collapsed caption turned.
    canvas.Brush()->SetColor(0xA0704A);
    canvas.FillRect(Rect(0, 0, Width(), CaptionHeight));
    canvas.Font()->Assign(Font());
    canvas.Font()->SetColor(clWhite);
    canvas.Font()->SetStyle(FontStyle(fsBold));
    canvas.Brush()->SetStyle(bsClear);
    if (!m_collapsed && m_active) {
        TRect text = Rect(6, 0, Width() - 22, CaptionHeight);
        canvas.DrawText(m_active->Caption(), text, dtLeft | dtVCenter | dtSingleLine | dtNoPrefix);
    }
    // The collapse button: a chevron pointing where the bar goes.
    const TRect b = CollapseButtonRect();
    const int cx = b.Left + b.Width() / 2, cy = CaptionHeight / 2;
    canvas.Pen()->SetColor(clWhite);
    const int dir = m_collapsed ? 1 : -1;
    canvas.MoveTo(cx - dir * 2, cy - 4);
    canvas.LineTo(cx + dir * 2, cy);
    canvas.LineTo(cx - dir * 2, cy + 4);
    if (m_collapsed && canvas.Painter()) {
        // The collapsed caption runs down the narrow bar, turned a quarter clockwise, so
        // the whole word fits however narrow the bar is.
        canvas.Font()->SetColor(clBlack);
        QPainter* painter = canvas.Painter();
        painter->save();
        // The origin moves to the right edge below the caption row. After the turn x runs down the
        // bar and y runs to the left, so the text rectangle is as long as the remaining height and
        // as tall as the bar is wide.
        painter->translate(Width(), CaptionHeight + 8);
        painter->rotate(90);
        TRect text = Rect(0, 0, Height() - CaptionHeight - 8, Width());
        canvas.DrawText(CollapsedCaption, text, dtLeft | dtVCenter | dtSingleLine | dtNoPrefix);
        painter->restore();
    }
    canvas.Brush()->SetStyle(bsSolid);
    if (m_collapsed)
        return;
    // The panel buttons, the active one highlighted.
    int y = Height() - ButtonHeight * int(m_panels.size());
    canvas.Font()->SetStyle(FontStyle(fsBold));
    for (TNavBarPanel* p : m_panels) {
        const TRect button = Rect(0, y, Width(), y + ButtonHeight);
        canvas.Brush()->SetColor(p == m_active ? 0x8FD3FF : 0xF0E0D0);
        canvas.FillRect(button);
        canvas.Brush()->SetColor(0xC0A080);
        canvas.FrameRect(button);
        canvas.Font()->SetColor(clBlack);
        // Clear while the text is drawn, so the button's colour stays behind it; solid again for
        // the next fill.
        canvas.Brush()->SetStyle(bsClear);
        TRect text = button.Inflated(-8, 0);
        canvas.DrawText(p->Caption(), text, dtLeft | dtVCenter | dtSingleLine | dtNoPrefix);
        canvas.Brush()->SetStyle(bsSolid);
        y += ButtonHeight;
    }
}

}  // namespace zentra
