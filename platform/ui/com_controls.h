#pragma once
// Common controls: page control with tab sheets, tree view, progress bar, tool bar and
// status bar.

#include "platform/ui/control.h"

#include <memory>
#include <vector>

namespace zentra {

class TPageControl;

class TTabSheet : public TWinControl {
    ZENTRA_CLASS
public:
    explicit TTabSheet(TComponent* owner);
    ~TTabSheet() override;
    TPageControl* PageControl() const { return m_pageControl; }
    void SetPageControl(TPageControl* pc);
    int PageIndex() const;
    void SetPageIndex(int index);
    bool TabVisible() const { return m_tabVisible; }
    void SetTabVisible(bool on);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int i) { m_imageIndex = i; }
    void Paint(TCanvas& canvas) override;
    void SetParent(TWinControl* parent) override;
    // Fired when the sheet becomes (OnShow) or stops being (OnHide) the visible page.
    TNotifyEvent OnShow, OnHide;

protected:
    void TextChanged() override;
    void VisibleChanged() override;

private:
    friend class TPageControl;
    TPageControl* m_pageControl = nullptr;
    bool m_tabVisible = true;
    int m_imageIndex = -1;
};

using TTabChangingEvent = std::function<void(TObject* sender, bool& allowChange)>;
using TClosePageEvent = std::function<void(TObject* sender, int pageIndex, bool& allow)>;
using TClosedPageEvent = std::function<void(TObject* sender, int pageIndex)>;

// Tab outlines: straight sides, or ramped on the left, the right or both sides.
enum TTabShape { tsRectangle, tsLeftRamp, tsRightRamp, tsLeftRightRamp };

class TPageControl : public TWinControl {
    ZENTRA_CLASS
public:
    explicit TPageControl(TComponent* owner);
    ~TPageControl() override;
    int PageCount() const { return int(m_pages.size()); }
    TTabSheet* Pages(int index) const { return m_pages.at(size_t(index)); }
    TTabSheet* ActivePage() const { return m_active; }
    // Shows the page; OnChanging may refuse, OnChange follows a change made by the user.
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const;
    void SetActivePageIndex(int index);
    // The next (or previous) page with a visible tab after `current`, wrapping around.
    TTabSheet* FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) const;
    void SelectNextPage(bool goForward, bool checkTabVisible = true);
    int TabHeight() const { return m_tabHeight; }
    void SetTabHeight(int h)
    {
        m_tabHeight = std::max(h, 0);
        Realign();
    }
    // Fixed tab width; 0 fits each tab to its caption.
    int TabWidth() const { return m_tabWidth; }
    void SetTabWidth(int w)
    {
        m_tabWidth = std::max(w, 0);
        Invalidate();
    }
    TTabShape TabShape() const { return m_tabShape; }
    void SetTabShape(TTabShape shape)
    {
        m_tabShape = shape;
        Invalidate();
    }
    // A close box on every tab; a click on it closes that page (ClosePage).
    bool CloseButton() const { return m_closeButton; }
    void SetCloseButton(bool on)
    {
        m_closeButton = on;
        Invalidate();
    }
    // Closing frees the page (else it is hidden with its tab).
    bool FreeOnClose() const { return m_freeOnClose; }
    void SetFreeOnClose(bool on) { m_freeOnClose = on; }
    // OnClosePage may refuse; then the page is freed or hidden and OnClosedPage follows.
    // True when the page closed.
    bool ClosePage(int pageIndex);
    TRect CloseButtonRect(int pageIndex) const;
    static constexpr int Ramp = 6;  // run of a ramped tab side
    // Tabs show their whole captions while they fit the row; past that they narrow (their
    // captions cut short with "…", the whole one a tooltip) down to MinTabWidth, and
    // when even that does not fit, two arrows at the row's right end scroll it.
    static constexpr int MinTabWidth = 90, ScrollButtonWidth = 17;
    // Tab rectangles of the pages whose tab is shown (empty for a hidden tab or one
    // scrolled out of the row), -1 at a point on no tab.
    TRect TabRect(int pageIndex) const;
    int IndexOfTabAt(int x, int y) const;
    // The caption as the tab shows it: whole, or cut short with "…".
    QString TabCaption(int pageIndex) const;
    // Whether the row scrolls; the arrow that shows earlier (forward: later) tabs.
    bool HasScrollButtons() const;
    TRect ScrollButtonRect(bool forward) const;
    bool CanScroll(bool forward) const;
    // Shows the next tab hidden on that side, as a click on its arrow does.
    void ScrollTabs(bool forward);

    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;
    TClosePageEvent OnClosePage;
    TClosedPageEvent OnClosedPage;

    TRect AdjustClientRect() const override;
    void AlignControls() override;
    void Paint(TCanvas& canvas) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void DefaultKeyDown(quint16 key, TShiftState shift) override;
    // The user picked a tab (peer or mouse): asks OnChanging, changes, fires OnChange.
    bool ChangeActivePage(TTabSheet* page);

private:
    friend class TTabSheet;
    void insertPage(TTabSheet* page);
    void removePage(TTabSheet* page);
    void showActive();
    // Where each tab sits in the row and what it shows, for the row as it is now.
    struct TabRow {
        std::vector<TRect> rects;
        std::vector<QString> shown;
        bool scrolls = false;
    };
    TabRow layoutTabs() const;
    void ensureTabShown(int pageIndex);
    void paintScrollButtons(TCanvas& canvas) const;
    std::vector<TTabSheet*> m_pages;
    TTabSheet* m_active = nullptr;
    int m_firstTab = 0;  // the page whose tab starts a scrolled row
    int m_tabHeight = 20;
    int m_tabWidth = 0;
    TTabShape m_tabShape = tsRectangle;
    bool m_closeButton = false, m_freeOnClose = false;
};

class TTreeNodes;
class TTreeView;

class TTreeNode {
public:
    const QString& Text() const { return m_text; }
    void SetText(const QString& text);
    qint64 Data() const { return m_data; }
    void SetData(qint64 data) { m_data = data; }
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int i) { m_imageIndex = i; }
    // Drawn in the bold face of the tree's font (a node with unread items).
    bool Bold() const { return m_bold; }
    void SetBold(bool on);
    bool Expanded() const { return m_expanded; }
    void SetExpanded(bool on);
    void Expand(bool recurse = false);
    void Collapse(bool recurse = false);
    TTreeNode* Parent() const { return m_parent; }
    int Count() const { return int(m_children.size()); }
    TTreeNode* Item(int index) const { return m_children.at(size_t(index)).get(); }
    bool HasChildren() const { return !m_children.empty(); }
    int Index() const;
    int Level() const;
    TTreeNode* GetNextSibling() const;
    TTreeNode* GetPrevSibling() const;
    bool Selected() const;
    TTreeView* TreeView() const;
    bool IsVisible() const;  // every parent expanded

private:
    friend class TTreeNodes;
    TTreeNodes* m_owner = nullptr;
    TTreeNode* m_parent = nullptr;
    std::vector<std::unique_ptr<TTreeNode>> m_children;
    QString m_text;
    qint64 m_data = 0;
    int m_imageIndex = -1;
    bool m_expanded = false;
    bool m_bold = false;
};

class TTreeNodes : public TPersistent {
    ZENTRA_CLASS
public:
    explicit TTreeNodes(TTreeView* owner);
    ~TTreeNodes() override;
    TTreeView* Owner() const { return m_view; }
    // A new node as last sibling of `sibling` (a root node when null).
    TTreeNode* Add(TTreeNode* sibling, const QString& text);
    TTreeNode* AddFirst(TTreeNode* sibling, const QString& text);
    TTreeNode* AddChild(TTreeNode* parent, const QString& text);
    TTreeNode* AddChildFirst(TTreeNode* parent, const QString& text);
    TTreeNode* Insert(TTreeNode* sibling, const QString& text);  // before `sibling`
    void Delete(TTreeNode* node);
    void Clear();
    int Count() const;  // all nodes
    // Nodes in display order (depth first), expanded or not.
    TTreeNode* Item(int absoluteIndex) const;
    TTreeNode* GetFirstNode() const { return m_roots.empty() ? nullptr : m_roots.front().get(); }
    int RootCount() const { return int(m_roots.size()); }
    TTreeNode* Root(int index) const { return m_roots.at(size_t(index)).get(); }
    bool Contains(const TTreeNode* node) const;
    void BeginUpdate() { ++m_updating; }
    void EndUpdate();

private:
    friend class TTreeNode;
    TTreeNode* insertAt(TTreeNode* parent, int index, const QString& text);
    std::vector<std::unique_ptr<TTreeNode>>& siblingsOf(TTreeNode* parent);
    void changed();
    TTreeView* m_view;
    std::vector<std::unique_ptr<TTreeNode>> m_roots;
    int m_updating = 0;
};

using TTVChangedEvent = std::function<void(TObject* sender, TTreeNode* node)>;
using TTVChangingEvent = std::function<void(TObject* sender, TTreeNode* node, bool& allowChange)>;
using TTVExpandingEvent = std::function<void(TObject* sender, TTreeNode* node, bool& allowExpansion)>;

class TTreeView : public TWinControl {
    ZENTRA_CLASS
public:
    explicit TTreeView(TComponent* owner);
    ~TTreeView() override;
    TTreeNodes* Items() const { return m_items.get(); }
    TTreeNode* Selected() const { return m_selected; }
    // Selects a node of this tree (null: none); OnChanging may refuse, OnChange follows.
    void SetSelected(TTreeNode* node);
    bool ShowLines() const { return m_showLines; }
    void SetShowLines(bool on)
    {
        m_showLines = on;
        Invalidate();
    }
    bool ShowRoot() const { return m_showRoot; }
    void SetShowRoot(bool on)
    {
        m_showRoot = on;
        Invalidate();
    }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    int Indent() const { return m_indent; }
    void SetIndent(int i)
    {
        m_indent = std::max(i, 0);
        Invalidate();
    }
    int ItemHeight() const { return m_itemHeight; }
    // Nodes on screen in display order (expanded branches only).
    std::vector<TTreeNode*> VisibleNodes() const;
    TTreeNode* GetNodeAt(int x, int y) const;

    TTVChangedEvent OnChange, OnExpanded, OnCollapsed;
    TTVChangingEvent OnChanging;
    TTVExpandingEvent OnExpanding, OnCollapsing;

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void DblClick() override;
    bool WantsKey(quint16 key, TShiftState shift) const override;
    void DefaultKeyDown(quint16 key, TShiftState shift) override;
    void Paint(TCanvas& canvas) override;

private:
    friend class TTreeNodes;
    friend class TTreeNode;
    void nodeDeleting(TTreeNode* node);
    bool nodeExpanding(TTreeNode* node, bool expand);
    std::unique_ptr<TTreeNodes> m_items;
    TTreeNode* m_selected = nullptr;
    bool m_showLines = true, m_showRoot = true, m_readOnly = false;
    int m_indent = 19, m_itemHeight = 17;
};

enum TProgressBarOrientation { pbHorizontal, pbVertical };

class TProgressBar : public TWinControl {
    ZENTRA_CLASS
public:
    explicit TProgressBar(TComponent* owner);
    int Min() const { return m_min; }
    void SetMin(int v)
    {
        m_min = v;
        SetPosition(m_position);
    }
    int Max() const { return m_max; }
    void SetMax(int v)
    {
        m_max = v;
        SetPosition(m_position);
    }
    int Position() const { return m_position; }
    void SetPosition(int v);
    int Step() const { return m_step; }
    void SetStep(int v) { m_step = v; }
    void StepIt() { SetPosition(m_position + m_step); }
    void StepBy(int delta) { SetPosition(m_position + delta); }
    TProgressBarOrientation Orientation() const { return m_orientation; }
    void SetOrientation(TProgressBarOrientation o)
    {
        m_orientation = o;
        Changed(TPeerChange::State);
    }
    void Paint(TCanvas& canvas) override;

private:
    int m_min = 0, m_max = 100, m_position = 0, m_step = 10;
    TProgressBarOrientation m_orientation = pbHorizontal;
};

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

class TToolButton : public TGraphicControl {
    ZENTRA_CLASS
public:
    explicit TToolButton(TComponent* owner);
    TToolButtonStyle Style() const { return m_style; }
    void SetStyle(TToolButtonStyle s);
    bool Down() const { return m_down; }
    void SetDown(bool on);
    bool Grouped() const { return m_grouped; }
    void SetGrouped(bool on) { m_grouped = on; }
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int i)
    {
        m_imageIndex = i;
        Invalidate();
    }
    void Click() override;
    void Paint(TCanvas& canvas) override;

protected:
    void TextChanged() override;

private:
    TToolButtonStyle m_style = tbsButton;
    bool m_down = false, m_grouped = false;
    int m_imageIndex = -1;
};

class TToolBar : public TWinControl {
    ZENTRA_CLASS
public:
    explicit TToolBar(TComponent* owner);
    int ButtonWidth() const { return m_buttonWidth; }
    void SetButtonWidth(int w)
    {
        m_buttonWidth = std::max(w, 0);
        Realign();
    }
    int ButtonHeight() const { return m_buttonHeight; }
    void SetButtonHeight(int h)
    {
        m_buttonHeight = std::max(h, 0);
        Realign();
    }
    bool ShowCaptions() const { return m_showCaptions; }
    void SetShowCaptions(bool on)
    {
        m_showCaptions = on;
        Realign();
    }
    bool Flat() const { return m_flat; }
    void SetFlat(bool on)
    {
        m_flat = on;
        Invalidate();
    }
    int ButtonCount() const;
    TToolButton* Buttons(int index) const;
    void AlignControls() override;
    void Paint(TCanvas& canvas) override;

private:
    int m_buttonWidth = 23, m_buttonHeight = 22;
    bool m_showCaptions = false, m_flat = true;
};

enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };

struct TStatusPanel {
    QString Text;
    int Width = 50;
    TAlignment Alignment = taLeftJustify;
    TStatusPanelBevel Bevel = pbLowered;
};

class TStatusBar : public TWinControl {
    ZENTRA_CLASS
public:
    explicit TStatusBar(TComponent* owner);
    int PanelCount() const { return int(m_panels.size()); }
    TStatusPanel& Panels(int index) { return m_panels.at(size_t(index)); }
    const TStatusPanel& Panels(int index) const { return m_panels.at(size_t(index)); }
    TStatusPanel& AddPanel();
    void ClearPanels();
    // Sets a panel's text; an index past the last panel is ignored.
    void SetPanelText(int index, const QString& text);
    bool SimplePanel() const { return m_simplePanel; }
    void SetSimplePanel(bool on)
    {
        m_simplePanel = on;
        Invalidate();
    }
    const QString& SimpleText() const { return m_simpleText; }
    void SetSimpleText(const QString& t)
    {
        m_simpleText = t;
        Changed(TPeerChange::Text);
        Invalidate();
    }
    bool SizeGrip() const { return m_sizeGrip; }
    void SetSizeGrip(bool on)
    {
        m_sizeGrip = on;
        Invalidate();
    }
    void Paint(TCanvas& canvas) override;

private:
    std::vector<TStatusPanel> m_panels;
    bool m_simplePanel = false, m_sizeGrip = true;
    QString m_simpleText;
};

}  // namespace zentra
