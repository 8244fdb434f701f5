/*
 * Draws a push button as two stacked gradients with a border, icon, caption, arrow and focus
 * frame, and decides which presses click it and which open its menu. The mouse handlers record the
 * state in m_down and m_arrowPressed and ask for a repaint; Paint then picks the colours from that
 * state. A press on the arrow part opens the menu at once, and the Click that follows uses up
 * m_arrowPressed instead of reaching TButton::Click. DoDropDown is the common way to the menu for
 * both MouseDown and Click.
 */
#include "platform/ui/glow_button.h"

#include "platform/ui/canvas.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "platform/ui/paint_helpers.h"

#include <QLinearGradient>
#include <QPainter>

namespace zentra {

const TClassInfo* TGlowButton::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TGlowButton, TButton>("TGlowButton", [](PropBuilder<TGlowButton>& b) {
        // Glow buttons are painted, not native push buttons.
        b.Peer(peers::Painted);
        b.Bool("DropDownButton", &TGlowButton::DropDownButton, &TGlowButton::SetDropDownButton)
            .Bool("DropDownSplit", &TGlowButton::DropDownSplit, &TGlowButton::SetDropDownSplit)
            .Bool("Opaque", &TGlowButton::Opaque, &TGlowButton::SetOpaque);
    });
    return info;
}

TGlowButton::TGlowButton(TComponent* owner) : TButton(owner)
{
    SetBounds(Left(), Top(), 100, 25);
}

void TGlowButton::DoDropDown()
{
    TPopupMenu* menu = m_dropDownMenu.get();
    if (!menu)
        return;
    // Set before Popup, so that whatever runs while the menu opens can already tell which button
    // it belongs to.
    menu->SetPopupComponent(this);
    // Screen position of the corner the menu opens from.
    TPoint p = ClientToParent(m_dropDownDirection == ddRight ? TPoint{Width(), 0} : TPoint{0, Height()});
    const TControl* top = this;
    while (top->Parent())
        top = top->Parent();
    menu->Popup(top->Left() + p.X, top->Top() + p.Y);
}

void TGlowButton::Click()
{
    // The flag works once: clearing it here lets the next click count as a normal one.
    if (m_arrowPressed) {
        m_arrowPressed = false;
        return;
    }
    TButton::Click();
    // Tested after TButton::Click because click handlers run there and may change the menu or
    // start destroying the button. With a split set, only MouseDown opens the menu, and that also
    // needs DropDownButton to be on.
    if (m_dropDownMenu && !m_dropDownSplit && !IsDestroying())
        DoDropDown();
}

void TGlowButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // The split arrow part opens the menu without clicking the button.
    const bool onArrow = m_dropDownMenu && m_dropDownSplit && m_dropDownButton && x >= Width() - 14;
    // Both flags are set before the base call, so handlers it runs see the new state. On a button
    // 100 wide, x from 86 on is the arrow part and leaves the face unpressed.
    m_down = !onArrow;
    m_arrowPressed = onArrow;
    Invalidate();
    TButton::MouseDown(button, shift, x, y);
    if (onArrow)
        DoDropDown();
}

void TGlowButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // m_arrowPressed is left alone here, because Click is what reads and clears it.
    m_down = false;
    Invalidate();
    TButton::MouseUp(button, shift, x, y);
}

namespace {
void gradient(TCanvas& canvas, const TRect& r, TColor from, TColor to)
{
    if (r.IsEmpty())
        return;
    // clNone must be caught before the conversion below, since ToQColor would turn it into white
    // and fade the face to white instead of filling it evenly.
    if (to == clNone || to == from) {
        paint::Fill(canvas, r, from);
        return;
    }
    // The gradient runs in the painter's coordinates, not relative to the rectangle, so it has to
    // start at r.Top for the lower half to get its full range.
    QLinearGradient g(0, r.Top, 0, r.Bottom);
    g.setColorAt(0, ToQColor(from));
    g.setColorAt(1, ToQColor(to));
    canvas.Painter()->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), g);
}
}  // namespace

void TGlowButton::Paint(TCanvas& canvas)
{
    const TGlowButtonAppearance& a = m_appearance;
    const TRect r = Bounds(0, 0, Width(), Height());
    TColor top = a.Color, topTo = a.ColorTo, mirror = a.ColorMirror, mirrorTo = a.ColorMirrorTo, border = a.BorderColor;
    // The order sets the priority: disabled wins over pressed, and pressed over checked.
    if (!Enabled()) {
        top = a.ColorDisabled, topTo = a.ColorDisabledTo, mirror = a.ColorMirrorDisabled;
        mirrorTo = a.ColorMirrorDisabledTo, border = a.BorderColorDisabled;
    } else if (m_down) {
        top = a.ColorDown, topTo = a.ColorDownTo, mirror = a.ColorMirrorDown;
        mirrorTo = a.ColorMirrorDownTo, border = a.BorderColorDown;
    } else if (m_checked) {
        top = a.ColorChecked, topTo = a.ColorCheckedTo, mirror = a.ColorMirrorChecked;
        mirrorTo = a.ColorMirrorCheckedTo, border = a.BorderColorChecked;
    }
    if (m_opaque && canvas.Painter()) {
        // The upper half and its mirror below, as the office look draws them.
        const int half = r.Height() / 2;
        // An odd row goes to the lower half: a height of 25 gives 12 rows above and 13 below.
        gradient(canvas, Rect(r.Left, r.Top, r.Right, r.Top + half), top, topTo);
        gradient(canvas, Rect(r.Left, r.Top + half, r.Right, r.Bottom), mirror, mirrorTo);
    }
    canvas.Brush()->SetColor(border);
    canvas.FrameRect(r);
    TRect text = r.Inflated(-2, 0);
    if (m_dropDownMenu && m_dropDownButton) {
        // The arrow at the right edge.
        const int x = r.Right - 11, y = r.Height() / 2 - 1;
        canvas.Brush()->SetColor(Enabled() ? clBlack : clGrayText);
        // Three rows of 5, 3 and 1 pixels, each one pixel further in on both sides, make a
        // triangle pointing down.
        for (int i = 0; i < 3; ++i)
            canvas.FillRect(Rect(x + i, y + i, x + 5 - i, y + i + 1));
        // Keeps the caption and a lone icon centred in the space left of the arrow.
        text.Right -= 12;
    }
    if (!m_icon.isNull() && canvas.Painter()) {
        // The icon at the height of the button less a margin, centred, or at the left of
        // the caption.
        const int side = qMax(0, qMin(r.Height() - 8, 16));
        // At height 25 the icon side is 16; at height 20 it is 12, and from 8 down it is 0.
        // Without a caption or arrow, a button 100 wide has text from 2 to 98, so the icon starts
        // at 2 + (96 - 16) / 2 = 42.
        const int left = Caption().isEmpty() ? text.Left + (text.Width() - side) / 2 : text.Left + 4;
        const QRect where(left, r.Top + (r.Height() - side) / 2, side, side);
        m_icon.paint(canvas.Painter(), where, Qt::AlignCenter, Enabled() ? QIcon::Normal : QIcon::Disabled);
        if (!Caption().isEmpty())
            text.Left = where.right() + 4;
    }
    paint::Caption(canvas, Caption(), text, dtCenter, Enabled() ? Font()->Color() : clGrayText);
    // Whoever works by keyboard sees which button Enter or Space would press.
    if (Focused() && canvas.Painter() && r.Width() > 8 && r.Height() > 8) {
        QPainter* painter = canvas.Painter();
        // The dotted pen and empty brush must not stay on the painter for whatever is drawn next.
        painter->save();
        painter->setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel past the given width, so subtracting 7 leaves 3
        // pixels free on each side: at width 100 the lines are at x = 3 and x = 96.
        painter->drawRect(QRect(r.Left + 3, r.Top + 3, r.Width() - 7, r.Height() - 7));
        painter->restore();
    }
}

void TGlowButton::DoEnter()
{
    TButton::DoEnter();
    Invalidate();
}

void TGlowButton::DoExit()
{
    TButton::DoExit();
    Invalidate();
}

}  // namespace zentra
