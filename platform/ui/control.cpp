/*
 * Implements the visual side of components: the parent and child tree, bounds and layout,
 * inherited font and colour, painting, tab order and focus. Setters store a value and pass the
 * change to the peer, if there is one, through Changed; those that affect layout also ask the
 * parent to Realign. Peers are created from the parent down and exist only under a parent that has
 * one. Each windowed control keeps its children in one list, windowless ones first and windowed
 * ones after them, with m_graphicCount marking the border; every insertion, removal and reordering
 * has to preserve that split. Parenthood is separate from ownership, yet a parent deletes the
 * children it still has when it is destroyed.
 */
#include "platform/ui/control.h"

#include "platform/ui/canvas.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace zentra {

const TEnumInfo& AlignInfo()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const TEnumInfo info{"TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"}};
    return info;
}
const TEnumInfo& AnchorInfo()
{
    static const TEnumInfo info{"TAnchorKind", {"akLeft", "akTop", "akRight", "akBottom"}};
    return info;
}
const TEnumInfo& BevelCutInfo()
{
    static const TEnumInfo info{"TBevelCut", {"bvNone", "bvLowered", "bvRaised", "bvSpace"}};
    return info;
}
const TEnumInfo& BorderStyleInfo()
{
    static const TEnumInfo info{"TFormBorderStyle",
                                {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}};
    return info;
}
const TEnumInfo& AlignmentInfo()
{
    static const TEnumInfo info{"TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}};
    return info;
}

// Only the first single ampersand counts, and key has to be the upper-case character code: "&File"
// matches 70, the code of F. In "Save && E&xit" the pair is skipped and X matches. An ampersand at
// the very end marks nothing.
bool IsAccel(quint16 key, const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] == u'&') {  // "&&" is a plain ampersand
            ++i;
            continue;
        }
        return caption[i + 1].toUpper().unicode() == key;
    }
    return false;
}

// --- TControl ---

const TClassInfo* TControl::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TControl, TComponent>("TControl", [](PropBuilder<TControl>& b) {
        b.Peer(peers::Painted);
        b.Enum("Align", AlignInfo(), &TControl::Align, &TControl::SetAlign)
            .Set("Anchors", AnchorInfo(), "TAnchors", &TControl::Anchors, &TControl::SetAnchors)
            .Str("Caption", &TControl::Caption, &TControl::SetCaption, "TCaption")
            .Int("ClientHeight", &TControl::ClientHeight, &TControl::SetClientHeight)
            .Int("ClientWidth", &TControl::ClientWidth, &TControl::SetClientWidth)
            .Int("Color", &TControl::Color, &TControl::SetColor, ColorType())
            .Int("Cursor", &TControl::Cursor, &TControl::SetCursor, CursorType())
            .Bool("Enabled", &TControl::Enabled, &TControl::SetEnabled)
            .Object("Font", "TFont", &TControl::Font, &TControl::SetFont)
            .Int("Height", &TControl::Height, &TControl::SetHeight)
            .Str("Hint", &TControl::Hint, &TControl::SetHint)
            .Int("Left", &TControl::Left, &TControl::SetLeft)
            .Bool("ParentColor", &TControl::ParentColor, &TControl::SetParentColor)
            .Bool("ParentFont", &TControl::ParentFont, &TControl::SetParentFont)
            .Object("PopupMenu", "TPopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu)
            .Bool("ShowHint", &TControl::ShowHint, &TControl::SetShowHint)
            .Str("Text", &TControl::Text, &TControl::SetText, "TCaption")
            .Int("Top", &TControl::Top, &TControl::SetTop)
            .Bool("Visible", &TControl::Visible, &TControl::SetVisible)
            .Int("Width", &TControl::Width, &TControl::SetWidth)
            .Event("OnClick", "TNotifyEvent", &TControl::OnClick)
            .Event("OnDblClick", "TNotifyEvent", &TControl::OnDblClick)
            .Event("OnMouseDown", "TMouseEvent", &TControl::OnMouseDown)
            .Event("OnMouseMove", "TMouseMoveEvent", &TControl::OnMouseMove)
            .Event("OnMouseUp", "TMouseEvent", &TControl::OnMouseUp)
            .Event("OnMouseWheel", "TMouseWheelEvent", &TControl::OnMouseWheel)
            .Event("OnResize", "TNotifyEvent", &TControl::OnResize);
    });
    return info;
}

TControl::TControl(TComponent* owner) : TComponent(owner), m_font(new TFont)
{
    m_font->OnChange = [this](TObject*) {
        // A change made directly to the font ends ParentFont. One that comes from
        // ParentFontChanged, which raises m_fontFromParent around its Assign, must leave it on.
        if (!m_fontFromParent)
            m_parentFont = false;
        FontChanged();
    };
}

TControl::~TControl()
{
    Destroying();
    // Virtual calls made in a destructor stop at this class, so only this control's own peer goes
    // here. TWinControl's destructor has already dealt with the peers of its children.
    DestroyPeerTree();
    if (m_parent)
        m_parent->removeControl(this);
    // The handler captures this, so it is detached before the control's members go away.
    m_font->OnChange = nullptr;
}

void TControl::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // SetPopupMenu asked for the free notification that leads here; without this the control would
    // keep a pointer to a deleted menu.
    if (operation == opRemove && component == m_popupMenu)
        m_popupMenu = nullptr;
}

// Climbs to the topmost control and returns it only if it is a form. A form without a parent gets
// itself, and a tree not yet placed on a form gets null.
TCustomForm* TControl::GetParentForm() const
{
    const TControl* c = this;
    while (c->m_parent)
        c = c->m_parent;
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(c));
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == m_parent)
        return;
    // ContainsControl counts the control itself and all levels below it, so no loop can form in
    // the parent chain. The upward walks, such as GetParentForm, rely on that to end.
    if (parent == this || (parent && IsWinControl() && static_cast<TWinControl*>(this)->ContainsControl(parent)))
        throw EComponentError(QStringLiteral("A control cannot have itself as its parent"));
    // The peer belongs to the old place in the tree, so it goes before the move. A new one is made
    // below only if the new parent already has its own; otherwise it waits for the parent's
    // CreatePeerTree. A null parent just detaches the control.
    DestroyPeerTree();
    if (m_parent)
        m_parent->removeControl(this);
    if (parent) {
        parent->insertControl(this);
        // Takes over the new parent's font and colour where ParentFont and ParentColor are on,
        // before a peer is created.
        ParentFontChanged();
        ParentColorChanged();
        if (parent->HandleAllocated())
            CreatePeerTree();
        if (m_visible && m_align != alNone)
            parent->Realign();
    }
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (left == m_left && top == m_top && width == m_width && height == m_height)
        return;
    bool resized = width != m_width || height != m_height;
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    Changed(TPeerChange::Bounds);
    // A windowed control aligns its children first, then reports the new size.
    if (resized && !IsWinControl())
        Resize();
    // An aligned control does not keep bounds set from outside, as the parent lays it out again.
    // When the parent itself makes this call from AlignControls, its m_aligning flag turns the
    // request away, which stops endless recursion.
    if (m_align != alNone)
        RequestAlign();
}

// The insets are border thicknesses, not coordinates: a width of 200 with 2 on the left and 2 on
// the right gives a client width of 196. The result starts at 0, 0 and never has a negative size.
TRect TControl::ClientRect() const
{
    TRect nc = NonClientInsets();
    return {0, 0, std::max(m_width - nc.Left - nc.Right, 0), std::max(m_height - nc.Top - nc.Bottom, 0)};
}

void TControl::SetClientWidth(int w)
{
    TRect nc = NonClientInsets();
    SetWidth(w + nc.Left + nc.Right);
}

void TControl::SetClientHeight(int h)
{
    TRect nc = NonClientInsets();
    SetHeight(h + nc.Top + nc.Bottom);
}

// The point counts from this control's outer corner and the result from the outer corner of the
// ancestor, or of the topmost control if ancestor is null or not in the chain. Each step adds the
// control's position and its parent's insets. With Left 10 in a panel whose left inset is 2,
// itself at Left 30 in a form without insets, X 5 becomes 17 and then 47.
TPoint TControl::ClientToParent(TPoint p, const TWinControl* ancestor) const
{
    const TControl* c = this;
    while (c->m_parent && c != ancestor) {
        TRect nc = c->m_parent->NonClientInsets();
        p.X += c->m_left + nc.Left;
        p.Y += c->m_top + nc.Top;
        c = c->m_parent;
        if (c == ancestor)
            break;
    }
    return p;
}

void TControl::Resize()
{
    if (OnResize)
        OnResize(this);
}

void TControl::RequestAlign()
{
    if (m_parent)
        m_parent->Realign();
}

void TControl::SetAlign(TAlign align)
{
    if (align == m_align)
        return;
    TAlign old = m_align;
    m_align = align;
    // Anchors go back to the default when the control leaves alNone or alClient or becomes
    // alClient. A move such as alTop to alLeft, or alTop to alNone, keeps them.
    if (old == alClient || old == alNone || align == alClient)
        m_anchors = DefaultAnchors;
    // Asked for even when the new value is alNone, so that the siblings can take the room this
    // control gives up.
    RequestAlign();
}

void TControl::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    Changed(TPeerChange::Visible);
    VisibleChanged();
    if (m_align != alNone)
        RequestAlign();
}

bool TControl::Showing() const
{
    // Every parent up the chain has to be showing too; a control without a parent is not.
    return m_visible && m_parent && m_parent->Showing();
}

void TControl::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Changed(TPeerChange::Enabled);
}

void TControl::SetParentFont(bool on)
{
    if (on == m_parentFont)
        return;
    m_parentFont = on;
    // Switching it off keeps the font as it is. Switching it on without a parent copies nothing
    // until SetParent supplies one.
    if (on)
        ParentFontChanged();
}

void TControl::ParentFontChanged()
{
    if (m_parentFont && m_parent) {
        m_fontFromParent = true;
        m_font->Assign(m_parent->Font());
        m_fontFromParent = false;
    }
}

void TControl::FontChanged()
{
    Changed(TPeerChange::Font);
}

void TControl::SetColor(TColor color)
{
    // Setting a colour ends ParentColor even if the colour is the same, so this comes before the
    // comparison.
    m_parentColor = false;
    if (color == m_color)
        return;
    m_color = color;
    Changed(TPeerChange::Color);
    // Children that follow their parent's colour take it over, and through their own SetColor pass
    // it further down. The walk stops at children with ParentColor off and at those that already
    // have the colour.
    if (auto* w = dynamic_cast<TWinControl*>(this))
        for (int i = 0; i < w->ControlCount(); ++i)
            w->Controls(i)->ParentColorChanged();
}

void TControl::SetParentColor(bool on)
{
    m_parentColor = on;
    if (on)
        ParentColorChanged();
}

void TControl::ParentColorChanged()
{
    if (m_parentColor && m_parent) {
        SetColor(m_parent->Color());
        // SetColor has just cleared the flag, as it does for any caller, so it is raised again
        // here.
        m_parentColor = true;
    }
}

void TControl::SetCursor(TCursor cursor)
{
    if (cursor == m_cursor)
        return;
    m_cursor = cursor;
    Changed(TPeerChange::Cursor);
}

void TControl::SetHint(const QString& hint)
{
    if (hint == m_hint)
        return;
    m_hint = hint;
    Changed(TPeerChange::Hint);
}

void TControl::SetText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    Changed(TPeerChange::Text);
    TextChanged();
}

void TControl::SetPopupMenu(TPopupMenu* menu)
{
    if (menu == m_popupMenu)
        return;
    if (m_popupMenu)
        RemoveFreeNotification(m_popupMenu);
    m_popupMenu = menu;
    if (menu)
        FreeNotification(menu);
}

void TControl::BringToFront()
{
    if (!m_parent)
        return;
    auto& list = m_parent->m_controls;
    // Relies on the rule that a control with a parent is in that parent's list; the erase needs a
    // valid position.
    list.erase(std::find(list.begin(), list.end(), this));
    // The top of this control's layer: windowed controls stay above the others.
    auto pos = IsWinControl() ? list.end() : list.begin() + (m_parent->m_graphicCount - 1);
    list.insert(pos, this);
    Changed(TPeerChange::ZOrder);
    if (m_align != alNone)
        RequestAlign();
}

void TControl::SendToBack()
{
    if (!m_parent)
        return;
    auto& list = m_parent->m_controls;
    list.erase(std::find(list.begin(), list.end(), this));
    // The bottom of the control's layer. Taking out a windowed control does not shift the
    // windowless ones, so here m_graphicCount needs no correction.
    auto pos = IsWinControl() ? list.begin() + m_parent->m_graphicCount : list.begin();
    list.insert(pos, this);
    Changed(TPeerChange::ZOrder);
    if (m_align != alNone)
        RequestAlign();
}

void TControl::Paint(TCanvas& canvas) {}

void TControl::PaintFace(TCanvas& canvas)
{
    // One canvas serves the whole tree, so font, brush and pen are set afresh for each control;
    // otherwise Paint would start with what the previous control left behind.
    canvas.Font()->Assign(m_font.get());
    canvas.Brush()->SetColor(m_color);
    canvas.Pen()->SetColor(clBlack);
    canvas.Pen()->SetWidth(1);
    Paint(canvas);
}

void TControl::PaintTree(TCanvas& canvas)
{
    PaintFace(canvas);
}

void TControl::PaintTo(QImage& image, int x, int y)
{
    TCanvas canvas;
    canvas.Begin(&image);
    canvas.Painter()->translate(x, y);
    // The clip is set after the translation and so is in the control's own coordinates.
    canvas.Painter()->setClipRect(QRect(0, 0, m_width, m_height));
    PaintTree(canvas);
    canvas.End();
}

QImage TControl::RenderImage()
{
    // At least 1 by 1, since a QImage with a zero side is null and cannot be painted on. White
    // remains wherever the control draws nothing.
    QImage image(std::max(m_width, 1), std::max(m_height, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    PaintTo(image);
    return image;
}

void TControl::Invalidate()
{
    Changed(TPeerChange::Repaint);
}

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

bool TControl::MouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
    bool handled = false;
    if (OnMouseWheel)
        OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
    // False when there is no handler or the handler leaves the flag alone.
    return handled;
}

void TControl::Changed(TPeerChange what)
{
    // Without a peer a change is only stored in the control.
    if (m_peer)
        m_peer->Changed(what);
}

void TControl::CreatePeerTree()
{
    // An existing peer is kept, so a repeated call does no harm. The parent must have its peer
    // first.
    if (!m_peer && m_parent && m_parent->HandleAllocated() && ui::CanCreatePeers())
        m_peer = CreatePeer(this);
}

void TControl::DestroyPeerTree()
{
    m_peer.reset();
}

// --- TWinControl ---

const TClassInfo* TWinControl::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TWinControl, TControl>("TWinControl", [](PropBuilder<TWinControl>& b) {
        b.Int("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder, "TTabOrder")
            .Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
            .Event("OnEnter", "TNotifyEvent", &TWinControl::OnEnter)
            .Event("OnExit", "TNotifyEvent", &TWinControl::OnExit)
            .Event("OnKeyDown", "TKeyEvent", &TWinControl::OnKeyDown)
            .Event("OnKeyPress", "TKeyPressEvent", &TWinControl::OnKeyPress)
            .Event("OnKeyUp", "TKeyEvent", &TWinControl::OnKeyUp);
    });
    return info;
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl()
{
    // Runs while this is still a TWinControl, so reference holders are told before the children
    // and peers go.
    Destroying();
    DestroyPeerTree();
    // Children go with their parent, whoever owns them.
    while (!m_controls.empty()) {
        TControl* c = m_controls.back();
        // Detached before the delete, so the child's destructor finds no parent to call back. The
        // list is read afresh each round because a deletion may take other children with it.
        removeControl(c);
        delete c;
    }
    // Leave the parent while this is still a windowed control: past this destructor the
    // parent would take it for a windowless one and keep it in its tab order.
    if (TWinControl* parent = Parent())
        parent->removeControl(this);
}

int TWinControl::IndexOfControl(const TControl* c) const
{
    auto it = std::find(m_controls.begin(), m_controls.end(), c);
    return it == m_controls.end() ? -1 : int(it - m_controls.begin());
}

// A control contains itself, and null is contained in nothing.
bool TWinControl::ContainsControl(const TControl* c) const
{
    for (; c; c = c->Parent())
        if (c == this)
            return true;
    return false;
}

void TWinControl::insertControl(TControl* c)
{
    if (c->IsWinControl()) {
        m_controls.push_back(c);
        m_tabList.push_back(static_cast<TWinControl*>(c));
    } else {
        // Goes in at the border between the layers, on top of the other windowless controls, and
        // moves the border up by one. A windowed control goes to the end of the list and also to
        // the end of the tab order.
        m_controls.insert(m_controls.begin() + m_graphicCount, c);
        ++m_graphicCount;
    }
    c->m_parent = this;
}

void TWinControl::removeControl(TControl* c)
{
    auto it = std::find(m_controls.begin(), m_controls.end(), c);
    // A control that is not in the list is left alone, so m_graphicCount drops only for a child
    // that was really here.
    if (it == m_controls.end())
        return;
    m_controls.erase(it);
    if (c->IsWinControl()) {
        auto t = std::find(m_tabList.begin(), m_tabList.end(), c);
        if (t != m_tabList.end())
            m_tabList.erase(t);
        // The form must not keep focus on a control that leaves it.
        if (TCustomForm* form = GetParentForm())
            form->ControlRemoved(static_cast<TWinControl*>(c));
    } else {
        --m_graphicCount;
    }
    c->m_parent = nullptr;
    // The remaining children take up the room of an aligned one. While this control is being
    // destroyed, a layout would be wasted on children about to be deleted.
    if (c->Align() != alNone && !IsDestroying())
        Realign();
}

void TWinControl::SetBounds(int left, int top, int width, int height)
{
    int oldW = Width(), oldH = Height();
    TControl::SetBounds(left, top, width, height);
    bool resized = Width() != oldW || Height() != oldH;
    int cw = ClientWidth(), ch = ClientHeight();
    // Compares the client size with the last one seen rather than the outer size, so a change in
    // the insets alone also moves the children. On the first pass, while m_lastClientW is
    // negative, there is nothing to compare with and the size is only recorded.
    if (cw != m_lastClientW || ch != m_lastClientH) {
        if (m_lastClientW >= 0)
            adjustAnchors(cw - m_lastClientW, ch - m_lastClientH);
        m_lastClientW = cw;
        m_lastClientH = ch;
        Realign();
    }
    // Reported last, after anchors and alignment have been applied, so OnResize normally finds the
    // children in their new places.
    if (resized)
        Resize();
}

void TWinControl::adjustAnchors(int dw, int dh)
{
    if (dw == 0 && dh == 0)
        return;
    for (TControl* c : m_controls) {
        // The default anchors need no work, and aligned controls get their place from Realign.
        if (c->Align() != alNone || c->Anchors() == DefaultAnchors)
            continue;
        TAnchors a = c->Anchors();
        int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
        // Held on both sides, the control stretches; held on the right only, it moves; held on
        // neither, it moves by half. With dw 60, a control at Left 100 and 80 wide becomes 140
        // wide, moves to 160 or moves to 130. The half is integer division, so dw 5 moves it by 2.
        // Height works the same way below.
        if (a & AnchorBit(akRight)) {
            if (a & AnchorBit(akLeft))
                w += dw;
            else
                l += dw;
        } else if (!(a & AnchorBit(akLeft))) {
            l += dw / 2;
        }
        if (a & AnchorBit(akBottom)) {
            if (a & AnchorBit(akTop))
                h += dh;
            else
                t += dh;
        } else if (!(a & AnchorBit(akTop))) {
            t += dh / 2;
        }
        c->SetBounds(l, t, w, h);
    }
}

TRect TWinControl::AdjustClientRect() const
{
    // The room AlignControls shares out among the aligned children; here it is the whole client
    // area.
    return ClientRect();
}

void TWinControl::DisableRedraw()
{
    // Calls nest, and the peer hears only of the first one.
    if (m_redrawDisabled++ == 0)
        Changed(TPeerChange::Redraw);
}

void TWinControl::EnableRedraw()
{
    // Only the call that brings the count back to 0 tells the peer and repaints; calls beyond that
    // are ignored.
    if (m_redrawDisabled > 0 && --m_redrawDisabled == 0) {
        Changed(TPeerChange::Redraw);
        Invalidate();
    }
}

void TWinControl::EnableAlign()
{
    // Lays out once, however many requests came in while alignment was off, and not at all if
    // there were none.
    if (m_alignDisabled > 0 && --m_alignDisabled == 0 && m_alignPending)
        Realign();
}

void TWinControl::Loaded()
{
    TControl::Loaded();
    // Catches up on layouts put off while loading. SetLoading clears the flag before it calls
    // Loaded, so Realign does not put this one off again.
    if (m_alignPending)
        Realign();
}

void TWinControl::Realign()
{
    // The request is remembered, not lost: EnableAlign or Loaded carries it out.
    if (m_alignDisabled > 0 || IsLoading()) {
        m_alignPending = true;
        return;
    }
    // Placing a child makes it ask for a layout again. Such requests are dropped, as the running
    // pass is already doing the work.
    if (m_aligning)
        return;
    m_alignPending = false;
    m_aligning = true;
    try {
        AlignControls();
    } catch (...) {
        // Without this reset one exception from a child would leave alignment off for good.
        m_aligning = false;
        throw;
    }
    m_aligning = false;
}

void TWinControl::AlignControls()
{
    // Each placed control cuts its strip off r, and the next gets what is left. In a 200 by 100
    // area, an alTop control 20 high takes the full width, an alLeft one 50 wide then gets height
    // 80 at Top 20, and alClient gets 150 by 80 at 50, 20. alNone and alCustom are not in the
    // order and stay where they are.
    TRect r = AdjustClientRect();
    static constexpr TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient};
    std::vector<TControl*> group;
    for (TAlign align : order) {
        group.clear();
        for (TControl* c : m_controls)
            if (c->Align() == align && (c->Visible() || IsDesigning()))
                group.push_back(c);
        // Within one side, controls keep their places: nearest the edge first.
        auto key = [align](const TControl* c) {
            switch (align) {
            case alTop: return c->Top();
            // Negated so that the largest bottom edge sorts first: edges at 100 and 80 give -100
            // and -80. alClient controls all get 0, so the stable sort keeps their list order.
            case alBottom: return -(c->Top() + c->Height());
            case alLeft: return c->Left();
            case alRight: return -(c->Left() + c->Width());
            default: return 0;
            }
        };
        std::stable_sort(group.begin(), group.end(), [&](auto* a, auto* b) { return key(a) < key(b); });
        for (TControl* c : group) {
            int w = c->Width(), h = c->Height();
            switch (align) {
            case alTop:
                // r can run out and turn negative when the strips need more than there is, hence
                // the lower limit of 0 on the size.
                c->SetBounds(r.Left, r.Top, std::max(r.Width(), 0), h);
                r.Top += h;
                break;
            case alBottom:
                c->SetBounds(r.Left, r.Bottom - h, std::max(r.Width(), 0), h);
                r.Bottom -= h;
                break;
            case alLeft:
                c->SetBounds(r.Left, r.Top, w, std::max(r.Height(), 0));
                r.Left += w;
                break;
            case alRight:
                c->SetBounds(r.Right - w, r.Top, w, std::max(r.Height(), 0));
                r.Right -= w;
                break;
            default: c->SetBounds(r.Left, r.Top, std::max(r.Width(), 0), std::max(r.Height(), 0)); break;
            }
        }
    }
}

int TWinControl::TabOrder() const
{
    if (!Parent())
        return -1;
    auto& list = Parent()->m_tabList;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : int(it - list.begin());
}

void TWinControl::SetTabOrder(int order)
{
    if (!Parent())
        return;
    auto& list = Parent()->m_tabList;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end())
        return;
    list.erase(it);
    // Limited after the erase, when the size is one less, so the largest value means the end.
    // Among 4 siblings, 9 becomes 3.
    order = std::clamp(order, 0, int(list.size()));
    list.insert(list.begin() + order, this);
}

// Depth first: each control comes directly before its own descendants, and siblings follow their
// tab order.
std::vector<TWinControl*> TWinControl::GetTabOrderList() const
{
    std::vector<TWinControl*> result;
    for (TWinControl* c : m_tabList) {
        result.push_back(c);
        auto sub = c->GetTabOrderList();
        result.insert(result.end(), sub.begin(), sub.end());
    }
    return result;
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) const
{
    auto list = GetTabOrderList();
    if (list.empty())
        return nullptr;
    int n = int(list.size());
    auto it = std::find(list.begin(), list.end(), current);
    // If current is not in the list, the start is chosen so that the first step lands on the first
    // control going forward, or on the last going back. With 5 controls, 4 steps forward to 0 and
    // 0 steps back to 4.
    int start = it == list.end() ? (goForward ? n - 1 : 0) : int(it - list.begin());
    int i = start;
    for (int step = 0; step < n; ++step) {
        i = goForward ? (i + 1) % n : (i - 1 + n) % n;
        TWinControl* c = list[size_t(i)];
        // Back at the start without a match, so the result is null rather than current itself.
        if (c == current)
            break;
        // The list covers all levels below this control; checkParent narrows the search to direct
        // children.
        if ((!checkTabStop || c->TabStop()) && (!checkParent || c->Parent() == this) && c->CanFocus())
            return c;
    }
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop)
{
    if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, false))
        next->SetFocus();
}

bool TWinControl::CanFocus() const
{
    // Up to the form, whose own visibility does not matter: a hidden form keeps the
    // control it will focus when shown.
    for (const TControl* c = this; c; c = c->Parent()) {
        // Reached only after every control below the form has proved visible and enabled. A
        // control that is on no form falls out of the loop and cannot take focus.
        if (dynamic_cast<const TCustomForm*>(c) && c != this)
            return true;
        if (!c->Visible() || !c->Enabled())
            return false;
    }
    return false;
}

bool TWinControl::Focused() const
{
    TCustomForm* form = GetParentForm();
    return form && form->ActiveControl() == this;
}

void TWinControl::SetFocus()
{
    if (TCustomForm* form = GetParentForm())
        form->FocusControl(this);
}

// The key is taken by reference, so a change made to it here is seen by the caller.
void TWinControl::KeyDown(quint16& key, TShiftState shift)
{
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(quint16& key, TShiftState shift)
{
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(QChar& key)
{
    if (OnKeyPress)
        OnKeyPress(this, key);
}

void TWinControl::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit)
        OnExit(this);
}

void TWinControl::FontChanged()
{
    TControl::FontChanged();
    // Children with ParentFont on copy the new font, and windowed ones among them pass it on in
    // the same way.
    for (TControl* c : m_controls)
        c->ParentFontChanged();
}

void TWinControl::CreatePeerTree()
{
    TControl::CreatePeerTree();
    // Children need this control's peer before they can have their own. If it already existed, the
    // walk still goes on and fills in the children that lack one.
    if (!m_peer)
        return;
    for (TControl* c : m_controls)
        c->CreatePeerTree();
}

void TWinControl::DestroyPeerTree()
{
    // No peer here means none below either, so there is nothing to walk. Otherwise the children's
    // peers go before the one they depend on.
    if (!m_peer)
        return;
    for (TControl* c : m_controls)
        c->DestroyPeerTree();
    m_peer.reset();
}

void TWinControl::PaintTree(TCanvas& canvas)
{
    QPainter* p = canvas.Painter();
    TRect nc = NonClientInsets();
    TControl::PaintTree(canvas);  // non-client part of Paint draws in outer coordinates
    p->save();
    p->translate(nc.Left, nc.Top);
    p->setClipRect(QRect(0, 0, ClientWidth(), ClientHeight()), Qt::IntersectClip);
    // List order is painting order: later controls cover earlier ones, and windowed controls cover
    // windowless ones. Clips are intersected, so a child is cut off at the edges of all its
    // ancestors, and save and restore keep its shift and clip from reaching the next sibling.
    for (TControl* c : m_controls) {
        if (!c->Visible() || c->Width() <= 0 || c->Height() <= 0)
            continue;
        p->save();
        p->translate(c->Left(), c->Top());
        p->setClipRect(QRect(0, 0, c->Width(), c->Height()), Qt::IntersectClip);
        c->PaintTree(canvas);
        p->restore();
    }
    p->restore();
}

// --- TGraphicControl, TCustomControl ---

const TClassInfo* TGraphicControl::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TGraphicControl, TControl>("TGraphicControl", [](auto&) {});
    return info;
}

const TClassInfo* TCustomControl::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TCustomControl, TWinControl>("TCustomControl", [](PropBuilder<TCustomControl>& b) {
            b.Event("OnPaint", "TNotifyEvent", &TCustomControl::OnPaint);
        });
    return info;
}

void TCustomControl::PaintFace(TCanvas& canvas)
{
    // The canvas belongs to the caller and is set only while this control's own face is painted;
    // before and after that m_canvas is null.
    m_canvas = &canvas;
    TWinControl::PaintFace(canvas);
    m_canvas = nullptr;
}

}  // namespace zentra
