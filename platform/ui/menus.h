#pragma once
// Menus: a tree of items with captions, shortcuts and check marks, shown as a form's main
// menu or popped up over a control.

#include "platform/ui/control.h"

#include <vector>

namespace zentra {

class TMenu;

class TMenuItem : public TComponent {
    ZENTRA_CLASS
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    const QString& Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    bool Checked() const { return m_checked; }
    void SetChecked(bool checked);
    bool AutoCheck() const { return m_autoCheck; }
    void SetAutoCheck(bool on) { m_autoCheck = on; }
    bool RadioItem() const { return m_radioItem; }
    void SetRadioItem(bool on);
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int index) { m_groupIndex = index; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    TShortCut ShortCut() const { return m_shortCut; }
    void SetShortCut(TShortCut shortCut);
    const QString& Hint() const { return m_hint; }
    void SetHint(const QString& hint) { m_hint = hint; }
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index) { m_imageIndex = index; }
    bool IsLine() const { return m_caption == QLatin1String("-"); }

    // Sub-items; an item belongs to at most one parent item and is freed with it unless
    // someone else owns it.
    int Count() const { return int(m_items.size()); }
    TMenuItem* Items(int index) const { return m_items.at(size_t(index)); }
    TMenuItem* Parent() const { return m_parent; }
    int MenuIndex() const;
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    void Remove(TMenuItem* item);
    void Delete(int index);
    void Clear();  // frees the sub-items
    int IndexOf(const TMenuItem* item) const;
    // First sub-item whose caption matches without "&", case-insensitively.
    TMenuItem* Find(const QString& caption) const;
    TMenu* GetParentMenu() const;

    // The user chose the item: auto-check, then OnClick.
    virtual void Click();
    TNotifyEvent OnClick;

private:
    friend class TMenu;
    void changed();
    QString m_caption;
    QString m_hint;
    bool m_checked = false, m_autoCheck = false, m_radioItem = false, m_enabled = true, m_visible = true;
    int m_groupIndex = 0;
    int m_imageIndex = -1;
    TShortCut m_shortCut = 0;
    std::vector<TMenuItem*> m_items;
    TMenuItem* m_parent = nullptr;
    TMenu* m_menu = nullptr;  // set on the root item only
};

class TMenu : public TComponent {
    ZENTRA_CLASS
public:
    explicit TMenu(TComponent* owner);
    ~TMenu() override;
    TMenuItem* Items() const { return m_items; }
    // Runs the enabled, visible item with this shortcut; false when none has it.
    bool IsShortCut(quint16 key, TShiftState shift);
    TMenuItem* FindItemByShortCut(TShortCut shortCut) const;
    // For the peer that shows the menu: called after any change of an item.
    std::function<void()> OnItemsChanged;

private:
    TMenuItem* m_items;
};

class TMainMenu : public TMenu {
    ZENTRA_CLASS
public:
    using TMenu::TMenu;
};

class TPopupMenu : public TMenu {
    ZENTRA_CLASS
public:
    using TMenu::TMenu;
    bool AutoPopup() const { return m_autoPopup; }
    void SetAutoPopup(bool on) { m_autoPopup = on; }
    // The control the menu was last popped up for.
    TComponent* PopupComponent() const { return m_popupComponent.get(); }
    void SetPopupComponent(TComponent* c) { m_popupComponent = c; }
    // Fires OnPopup, then shows the menu at screen position (x, y) when there is a user
    // interface; the chosen item is clicked.
    virtual void Popup(int x, int y);
    TNotifyEvent OnPopup;

private:
    bool m_autoPopup = true;
    TRef<TComponent> m_popupComponent;
};

}  // namespace zentra
