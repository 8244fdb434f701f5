#pragma once
// The navigation bar on the left of the main window: one panel per top-level item of the
// main menu, each holding a tree "__NAVBAR" of the item's sub-items. A click on a node
// runs the command of the menu item the node stands for; the bar collapses to a narrow
// strip and expands again.

#include "platform/ui/ext_controls.h"

#include <functional>

namespace zentra {

class TMenu;
class TMenuItem;
class TTreeNode;
class TTreeView;

class TZNavBar;

// One panel of the bar: its caption is the menu item's caption.
class TNavBarPanel : public TPanel {
public:
    TNavBarPanel(TZNavBar* bar, TMenuItem* item);
    TMenuItem* Item() const { return m_item.get(); }
    TTreeView* Tree() const { return m_tree; }
    int ImageIndex = -1;

private:
    TRef<TMenuItem> m_item;
    TTreeView* m_tree;
};

class TZNavBar : public TPanel {
public:
    explicit TZNavBar(TComponent* owner);
    static constexpr int ExpandedWidth = 225, CollapsedWidth = 30, CaptionHeight = 26, ButtonHeight = 28;

    int PanelCount() const { return int(m_panels.size()); }
    TNavBarPanel* Panels(int index) const { return m_panels.at(size_t(index)); }
    TNavBarPanel* ActivePanel() const { return m_active; }
    void SetActivePanel(TNavBarPanel* panel);
    // The tree of the active panel, or null.
    TTreeView* ActiveTree() const;

    // Frees every panel, then one panel per top-level item with a caption (separators
    // left out) and one node per sub-item, recursively; the first panel is active.
    void Build(TMenu* menu);
    // Adds the item's node under `parent` (null: top level) with its sub-items; null for a
    // separator or an item without caption.
    TTreeNode* AddNode(TTreeView* tree, TMenuItem* item, TTreeNode* parent);
    // Told of every node made for an item (the window remembers the named ones).
    std::function<void(TMenuItem* item, TTreeNode* node)> OnNodeAdded;
    // The menu item a node stands for (its data), or null.
    static TMenuItem* ItemOf(const TTreeNode* node);

    // Collapsed, the bar is a strip showing CollapsedCaption.
    bool Collapsed() const { return m_collapsed; }
    void SetCollapsed(bool collapsed);
    QString CollapsedCaption = QStringLiteral("Collapsed");
    TNotifyEvent OnCollapsChange;
    // The collapse button in the caption row: 20 to 4 pixels left of the right edge.
    TRect CollapseButtonRect() const;

    TRect AdjustClientRect() const override;
    void AlignControls() override;
    void Paint(TCanvas& canvas) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void treeClick(TTreeView* tree);
    std::vector<TNavBarPanel*> m_panels;
    TNavBarPanel* m_active = nullptr;
    bool m_collapsed = false;
    int m_lastPressX = -1, m_lastPressY = -1;
    friend class TNavBarPanel;
};

}  // namespace zentra
