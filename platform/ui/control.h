#pragma once
// Controls: a Parent shows and lists its Controls in z-order; each control has its own
// Visible flag (Showing says whether it is really seen), bounds, Align, Font, colours,
// cursor, hint, tab order and the events the application handles.

#include "platform/ui/component.h"
#include "platform/ui/graphics.h"
#include "platform/ui/keys.h"
#include "platform/ui/peer.h"

#include <functional>
#include <memory>
#include <vector>

class QImage;

namespace zentra {

class TCanvas;
class TWinControl;
class TCustomForm;
class TPopupMenu;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = quint32;
constexpr TAnchors AnchorBit(TAnchorKind a)
{
    return 1u << a;
}
constexpr TAnchors DefaultAnchors = (1u << akLeft) | (1u << akTop);
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
// Border of a form; plain controls use only bsNone and bsSingle.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

const TEnumInfo& AlignInfo();
const TEnumInfo& AnchorInfo();
const TEnumInfo& BevelCutInfo();
const TEnumInfo& BorderStyleInfo();
const TEnumInfo& AlignmentInfo();

// Whether `caption` marks `key` (a letter or digit key code) as its accelerator ("&Save").
bool IsAccel(quint16 key, const QString& caption);

using TNotifyEvent = std::function<void(TObject* sender)>;
using TKeyEvent = std::function<void(TObject* sender, quint16& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, QChar& key)>;
using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TMouseWheelEvent =
    std::function<void(TObject* sender, TShiftState shift, int wheelDelta, TPoint mousePos, bool& handled)>;

class TControl : public TComponent {
    ZENTRA_CLASS
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    TWinControl* Parent() const { return m_parent; }
    virtual void SetParent(TWinControl* parent);
    virtual bool IsWinControl() const { return false; }
    // The form the control sits on (walking up the parents), or null.
    TCustomForm* GetParentForm() const;

    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void SetLeft(int v) { SetBounds(v, m_top, m_width, m_height); }
    void SetTop(int v) { SetBounds(m_left, v, m_width, m_height); }
    void SetWidth(int v) { SetBounds(m_left, m_top, v, m_height); }
    void SetHeight(int v) { SetBounds(m_left, m_top, m_width, v); }
    // Every change of position or size goes through here; subclasses override it to
    // constrain or react (the framework's SetBounds).
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return Bounds(m_left, m_top, m_width, m_height); }
    void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    // Frame outside the client area (a form's caption and border), as insets.
    virtual TRect NonClientInsets() const { return {}; }
    TRect ClientRect() const;
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }
    void SetClientWidth(int w);
    void SetClientHeight(int h);
    // A point in this control's client coordinates seen from an ancestor's client area
    // (null: the top-most parent).
    TPoint ClientToParent(TPoint p, const TWinControl* ancestor = nullptr) const;

    TAlign Align() const { return m_align; }
    void SetAlign(TAlign align);
    TAnchors Anchors() const { return m_anchors; }
    void SetAnchors(TAnchors anchors) { m_anchors = anchors; }

    bool Visible() const { return m_visible; }
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible, and every parent up to a shown form visible too.
    virtual bool Showing() const;
    bool Enabled() const { return m_enabled; }
    virtual void SetEnabled(bool enabled);

    TFont* Font() const { return m_font.get(); }
    void SetFont(TFont* font) { m_font->Assign(font); }
    bool ParentFont() const { return m_parentFont; }
    void SetParentFont(bool on);
    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    bool ParentColor() const { return m_parentColor; }
    void SetParentColor(bool on);
    TCursor Cursor() const { return m_cursor; }
    void SetCursor(TCursor cursor);
    const QString& Hint() const { return m_hint; }
    void SetHint(const QString& hint);
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool on)
    {
        m_showHint = on;
        Changed(TPeerChange::Hint);
    }
    // Caption and Text are the same text, as in the framework.
    const QString& Text() const { return m_text; }
    virtual void SetText(const QString& text);
    const QString& Caption() const { return m_text; }
    void SetCaption(const QString& text) { SetText(text); }
    TPopupMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(TPopupMenu* menu);

    void BringToFront();
    void SendToBack();

    // Draws the control's own face in its own coordinates (0,0 is its top-left).
    virtual void Paint(TCanvas& canvas);
    // Draws the control and its visible children onto `image` with its top-left at (x, y).
    void PaintTo(QImage& image, int x = 0, int y = 0);
    QImage RenderImage();
    // Asks the peer (if any) to redraw.
    void Invalidate();

    // Model-side input: fire the events, as when the user acts on the peer.
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual bool MouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos);
    // Alt plus the letter marked with "&" in the caption: true when the control acted.
    virtual bool DialogChar(quint16 key) { return false; }

    TNotifyEvent OnClick, OnDblClick, OnResize;
    TMouseEvent OnMouseDown, OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TMouseWheelEvent OnMouseWheel;

    TControlPeer* Peer() const { return m_peer.get(); }
    bool HandleAllocated() const { return m_peer != nullptr; }
    void Changed(TPeerChange what);
    // Peers for this control and its children (when the parent has one or this is a shown
    // top-level form); destroyed before the control or on leaving the parent.
    virtual void CreatePeerTree();
    virtual void DestroyPeerTree();

    void Notification(TComponent* component, TOperation operation) override;

    // Paints the control's own face with its font and colour set up (what a peer shows).
    virtual void PaintFace(TCanvas& canvas);

protected:
    // Paints children too; coordinates are the control's own.
    virtual void PaintTree(TCanvas& canvas);
    virtual void Resize();
    virtual void FontChanged();
    virtual void ParentFontChanged();
    virtual void ParentColorChanged();
    virtual void VisibleChanged() {}
    virtual void TextChanged() {}
    void RequestAlign();

    std::unique_ptr<TControlPeer> m_peer;

private:
    friend class TWinControl;
    TWinControl* m_parent = nullptr;
    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    TAlign m_align = alNone;
    TAnchors m_anchors = DefaultAnchors;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_parentFont = true;
    bool m_parentColor = false;
    bool m_showHint = false;
    bool m_fontFromParent = false;  // guards ParentFont against a font change we made
    std::unique_ptr<TFont> m_font;
    TColor m_color = clBtnFace;
    TCursor m_cursor = crDefault;
    QString m_hint;
    QString m_text;
    TPopupMenu* m_popupMenu = nullptr;
};

// A control with its own window: it parents controls, takes the focus and the keys.
class TWinControl : public TControl {
    ZENTRA_CLASS
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;
    bool IsWinControl() const override { return true; }

    // Children in z-order, bottom first: controls without a window below windowed ones.
    int ControlCount() const { return int(m_controls.size()); }
    TControl* Controls(int index) const { return m_controls.at(size_t(index)); }
    int IndexOfControl(const TControl* c) const;
    bool ContainsControl(const TControl* c) const;  // a descendant

    void SetBounds(int left, int top, int width, int height) override;
    // The rectangle aligned children share (the client rect less borders).
    virtual TRect AdjustClientRect() const;
    // Nested: while above zero the peer does not redraw (many changes, one repaint).
    void DisableRedraw();
    void EnableRedraw();
    bool RedrawDisabled() const { return m_redrawDisabled > 0; }
    void DisableAlign() { ++m_alignDisabled; }
    void EnableAlign();
    void Realign();
    virtual void AlignControls();

    int TabOrder() const;
    void SetTabOrder(int order);
    bool TabStop() const { return m_tabStop; }
    void SetTabStop(bool on) { m_tabStop = on; }
    // Windowed descendants in tab order, depth first.
    std::vector<TWinControl*> GetTabOrderList() const;
    TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop, bool checkParent) const;
    void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);
    virtual bool CanFocus() const;
    bool Focused() const;
    virtual void SetFocus();

    // Keys the model receives (through the application hook first, see app_hook.h).
    virtual void KeyDown(quint16& key, TShiftState shift);
    virtual void KeyUp(quint16& key, TShiftState shift);
    virtual void KeyPress(QChar& key);
    // Whether the control keeps a key that would otherwise move the focus (Tab, Enter,
    // arrows).
    virtual bool WantsKey(quint16 key, TShiftState shift) const { return false; }
    // What the control does with a key no handler took, when no native widget does it.
    virtual void DefaultKeyDown(quint16 key, TShiftState shift) {}
    virtual void DefaultKeyPress(QChar key) {}
    virtual void DoEnter();
    virtual void DoExit();

    TNotifyEvent OnEnter, OnExit;
    TKeyEvent OnKeyDown, OnKeyUp;
    TKeyPressEvent OnKeyPress;

    void CreatePeerTree() override;
    void DestroyPeerTree() override;

protected:
    void Loaded() override;
    void PaintTree(TCanvas& canvas) override;
    void FontChanged() override;

private:
    friend class TControl;
    void insertControl(TControl* c);
    void removeControl(TControl* c);
    void adjustAnchors(int dw, int dh);
    std::vector<TControl*> m_controls;
    std::vector<TWinControl*> m_tabList;
    int m_graphicCount = 0;  // controls without a window come first in m_controls
    int m_alignDisabled = 0;
    int m_redrawDisabled = 0;
    bool m_aligning = false;
    bool m_alignPending = false;
    bool m_tabStop = false;
    int m_lastClientW = -1, m_lastClientH = -1;
};

// A control without a window (labels, images, shapes): drawn on its parent.
class TGraphicControl : public TControl {
    ZENTRA_CLASS
public:
    using TControl::TControl;
};

// A windowed control that paints itself; OnPaint draws on the canvas it is handed.
class TCustomControl : public TWinControl {
    ZENTRA_CLASS
public:
    using TWinControl::TWinControl;
    // Valid while painting: the canvas the control draws on.
    TCanvas* Canvas() const { return m_canvas; }
    TNotifyEvent OnPaint;
    void PaintFace(TCanvas& canvas) override;

protected:
    TCanvas* m_canvas = nullptr;
};

}  // namespace zentra
