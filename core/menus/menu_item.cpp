/*
 * Converts between plain menu nodes and live menu items in both directions. AddMenuNodes builds
 * the items depth first, with Apply filling each from its node, and MenuTreeOf and MenuNodeOf read
 * them back into nodes. The stored fields exist only on TMenuItem1, so another kind of item gives
 * just its caption, visibility and sub-items.
 */
#include "core/menus/menu_item.h"

#include "platform/ui/keys.h"

namespace zentra {

TMenuItem1::TMenuItem1(TComponent* owner) : TMenuItem(owner)
{
    // The object's own address is the number, so two items alive at the same time cannot share a
    // name.
    SetName(QStringLiteral("m") + QString::number(quintptr(this)));
}

void TMenuItem1::SetShortcutText(const QString& text)
{
    ShortcutText = text.left(kMaxShortcutText);
    SetShortCut(TextToShortCut(ShortcutText));
}

void TMenuItem1::Apply(const MenuNode& node)
{
    SetCaption(node.Caption);
    Command = node.Command;
    SetShortcutText(node.ShortcutText);
    Bitmap = node.Bitmap;
    ToolbarFlag = node.Toolbar;
    // The flag keeps the stored value apart from the live one: MenuNodeOf reads the flag, so a
    // later SetVisible alone does not change what is saved.
    VisibleFlag = node.Visible;
    SetVisible(node.Visible);
    SmallImage = node.SmallImage;
    LargeImage = node.LargeImage;
    FilesFlag = node.Files;
    ReportsFlag = node.Reports;
    Notes = node.Notes.mid(0, kMaxMenuNotes);
}

MenuNode MenuNodeOf(const TMenuItem* item)
{
    MenuNode node;
    node.Caption = item->Caption();
    if (const auto* own = dynamic_cast<const TMenuItem1*>(item)) {
        node.Command = own->Command;
        node.ShortcutText = own->ShortcutText;
        node.Bitmap = own->Bitmap;
        node.Toolbar = own->ToolbarFlag;
        node.Visible = own->VisibleFlag;
        node.SmallImage = own->SmallImage;
        node.LargeImage = own->LargeImage;
        node.Files = own->FilesFlag;
        node.Reports = own->ReportsFlag;
        node.Notes = own->Notes;
    } else {
        node.Visible = item->Visible();
    }
    for (int i = 0; i < item->Count(); ++i)
        node.Children.push_back(MenuNodeOf(item->Items(i)));
    return node;
}

MenuTree MenuTreeOf(const TMenu* menu, qint32 toolbar)
{
    MenuTree tree;
    tree.Toolbar = toolbar;
    const TMenuItem* root = menu->Items();
    // The tag is tested on top-level items only; whatever lies below a kept item goes into the
    // tree.
    for (int i = 0; i < root->Count(); ++i)
        if (root->Items(i)->Tag() != kSystemMenuTag)
            tree.Items.push_back(MenuNodeOf(root->Items(i)));
    return tree;
}

void AddMenuNodes(TComponent* owner, TMenuItem* parent, const std::vector<MenuNode>& nodes, const TNotifyEvent& click,
                  const std::function<void(TMenuItem1*)>& made)
{
    for (const MenuNode& node : nodes) {
        auto* item = new TMenuItem1(owner);
        item->Apply(node);
        item->OnClick = click;
        parent->Add(item);
        // Told once the item is filled and attached to its parent, but before its sub-items exist.
        if (made)
            made(item);
        AddMenuNodes(owner, item, node.Children, click, made);
    }
}

}  // namespace zentra
