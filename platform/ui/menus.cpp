/*
 * Keeps each menu as a tree of items under a root item that the TMenu creates and frees. A change
 * that matters to the display climbs the parent links to the root, whose m_menu leads to the menu
 * and its OnItemsChanged. Shortcuts go the other way: IsShortCut packs the key, searches down the
 * tree and clicks the item it finds. A parent's list and the item's m_parent must change together,
 * or the destructors would follow stale pointers.
 */
#include "platform/ui/menus.h"

#include <algorithm>

namespace zentra {

void ShowPopupMenuPeer(TPopupMenu* menu, int x, int y);  // qt_peers.cpp

const TClassInfo* TMenuItem::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TMenuItem, TComponent>("TMenuItem", [](PropBuilder<TMenuItem>& b) {
        b.Bool("AutoCheck", &TMenuItem::AutoCheck, &TMenuItem::SetAutoCheck)
            .Str("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption, "TCaption")
            .Bool("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked)
            .Bool("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled)
            .Int("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex, "Byte")
            .Str("Hint", &TMenuItem::Hint, &TMenuItem::SetHint)
            .Int("ImageIndex", &TMenuItem::ImageIndex, &TMenuItem::SetImageIndex, "TImageIndex")
            .Bool("RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem)
            .Int("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut, "TShortCut")
            .Bool("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible)
            .Event("OnClick", "TNotifyEvent", &TMenuItem::OnClick);
    });
    return info;
}

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem()
{
    Destroying();
    // Each sub-item is unlinked before it is deleted, so its own destructor finds no parent and
    // does not call back into this list.
    while (!m_items.empty()) {
        TMenuItem* item = m_items.back();
        m_items.pop_back();
        item->m_parent = nullptr;
        // Items owned elsewhere are freed by their owner; the others go with us.
        if (!item->Owner())
            delete item;
    }
    // Leaves no dangling pointer in the parent's list, and lets a menu still attached hear of the
    // loss.
    if (m_parent)
        m_parent->Remove(this);
}

void TMenuItem::changed()
{
    if (TMenu* menu = GetParentMenu())
        if (menu->OnItemsChanged)
            menu->OnItemsChanged();
}

void TMenuItem::SetCaption(const QString& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    changed();
}

void TMenuItem::SetChecked(bool checked)
{
    if (checked == m_checked)
        return;
    // The siblings below are written directly rather than through SetChecked, so the whole group
    // causes one notification. Unchecking a radio item leaves its siblings alone.
    m_checked = checked;
    // Checking a radio item unchecks the others of its group.
    if (checked && m_radioItem && m_parent)
        for (TMenuItem* sibling : m_parent->m_items)
            if (sibling != this && sibling->m_radioItem && sibling->m_groupIndex == m_groupIndex)
                sibling->m_checked = false;
    changed();
}

void TMenuItem::SetRadioItem(bool on)
{
    m_radioItem = on;
    changed();
}

void TMenuItem::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    changed();
}

void TMenuItem::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    changed();
}

void TMenuItem::SetShortCut(TShortCut shortCut)
{
    m_shortCut = shortCut;
    changed();
}

int TMenuItem::MenuIndex() const
{
    return m_parent ? m_parent->IndexOf(this) : -1;
}

void TMenuItem::Add(TMenuItem* item)
{
    Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem* item)
{
    if (!item || item == this)
        return;
    // An item placed below itself would close the parent chain into a ring, and GetParentMenu
    // would never reach a root.
    for (TMenuItem* p = this; p; p = p->m_parent)
        if (p == item)
            throw EComponentError(QStringLiteral("A menu item cannot contain itself"));
    // Has to come before the clamp, since the item may already be in this list. With A, B, C,
    // inserting A at 3 first leaves two items, so the index becomes 2 and the order B, C, A.
    if (item->m_parent)
        item->m_parent->Remove(item);
    index = std::clamp(index, 0, Count());
    m_items.insert(m_items.begin() + index, item);
    item->m_parent = this;
    changed();
}

// Only unlinks: the item lives on without a parent, and an item without an owner is then the
// caller's to free.
void TMenuItem::Remove(TMenuItem* item)
{
    auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it == m_items.end())
        return;
    m_items.erase(it);
    item->m_parent = nullptr;
    changed();
}

// Despite the name the item is not freed, only unlinked as by Remove. An index out of range is
// ignored.
void TMenuItem::Delete(int index)
{
    if (index >= 0 && index < Count())
        Remove(m_items[size_t(index)]);
}

// Unlike the destructor, this also frees sub-items that have an owner.
void TMenuItem::Clear()
{
    while (!m_items.empty())
        delete m_items.back();  // the destructor removes it from us
}

int TMenuItem::IndexOf(const TMenuItem* item) const
{
    auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

TMenuItem* TMenuItem::Find(const QString& caption) const
{
    // Dropping "&" on both sides lets "file" find "&File".
    QString wanted = QString(caption).remove(u'&');
    for (TMenuItem* item : m_items)
        if (QString(item->m_caption).remove(u'&').compare(wanted, Qt::CaseInsensitive) == 0)
            return item;
    return nullptr;
}

// Null for an item whose topmost ancestor is not the root of a menu; such items change without
// notifying anyone.
TMenu* TMenuItem::GetParentMenu() const
{
    const TMenuItem* root = this;
    while (root->m_parent)
        root = root->m_parent;
    return root->m_menu;
}

void TMenuItem::Click()
{
    if (!m_enabled)
        return;
    // A radio item is always set to checked, so clicking it again cannot clear it; other items
    // toggle. OnClick comes last and sees the new state.
    if (m_autoCheck)
        SetChecked(!m_checked || m_radioItem);
    if (OnClick)
        OnClick(this);
}

// --- TMenu ---

const TClassInfo* TMenu::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TMenu, TComponent>("TMenu", [](PropBuilder<TMenu>& b) {
        b.Object("Items", "TMenuItem", &TMenu::Items, static_cast<void (TMenu::*)(TMenuItem*)>(nullptr));
    });
    return info;
}

TMenu::TMenu(TComponent* owner) : TComponent(owner), m_items(new TMenuItem(nullptr))
{
    m_items->m_menu = this;
}

TMenu::~TMenu()
{
    Destroying();
    // The callback and the link to the menu are cleared before the items go, so deleting them
    // cannot notify the peer of a menu being destroyed.
    OnItemsChanged = nullptr;
    m_items->m_menu = nullptr;
    delete m_items;
}

static TMenuItem* findShortCut(TMenuItem* parent, TShortCut s)
{
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        // Skipping the item also skips everything below it, so a shortcut inside a hidden or
        // disabled submenu does not fire.
        if (!item->Visible() || !item->Enabled())
            continue;
        if (item->ShortCut() == s)
            return item;
        if (TMenuItem* found = findShortCut(item, s))
            return found;
    }
    return nullptr;
}

TMenuItem* TMenu::FindItemByShortCut(TShortCut shortCut) const
{
    // Items without a shortcut hold 0, so a search for 0 would hit the first of them.
    return shortCut ? findShortCut(m_items, shortCut) : nullptr;
}

bool TMenu::IsShortCut(quint16 key, TShiftState shift)
{
    TMenuItem* item = FindItemByShortCut(ShortCut(key, shift));
    if (!item)
        return false;
    item->Click();
    return true;
}

const TClassInfo* TMainMenu::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TMainMenu, TMenu>("TMainMenu", [](auto&) {});
    return info;
}

const TClassInfo* TPopupMenu::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TPopupMenu, TMenu>("TPopupMenu", [](PropBuilder<TPopupMenu>& b) {
        b.Bool("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup)
            .Event("OnPopup", "TNotifyEvent", &TPopupMenu::OnPopup);
    });
    return info;
}

void TPopupMenu::Popup(int x, int y)
{
    // An OnPopup handler may free the menu; the reference tells afterwards whether it still
    // exists.
    TRef<TPopupMenu> self(this);
    if (OnPopup)
        OnPopup(this);
    if (self)
        ShowPopupMenuPeer(this, x, y);
}

}  // namespace zentra
