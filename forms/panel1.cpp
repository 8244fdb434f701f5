#include "forms/panel1.h"

#include <utility>
#include <vector>

namespace zentra {

const TClassInfo* TPanel1::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TPanel1, TZPanel>("TPanel1", [](PropBuilder<TPanel1>& b) {
        b.Int("VOffset", &TPanel1::VOffset, &TPanel1::ScrollVertTo)
            .Int("HOffset", &TPanel1::HOffset, &TPanel1::ScrollHorzTo);
    });
    return info;
}

TPanel1::TPanel1(TComponent* owner) : TZPanel(owner)
{
    SetParentColor(false);
    SetBevelInner(bvNone);
    SetBevelOuter(bvNone);
}

void TPanel1::moveChildren(int dx, int dy)
{
    // Every child moves from where it stood before the scroll: a child that places a
    // companion when it moves (a data-entry field its editor and prompt) must not make
    // that companion move a second time.
    std::vector<std::pair<TRef<TControl>, TPoint>> before;
    before.reserve(size_t(ControlCount()));
    for (int i = 0; i < ControlCount(); ++i)
        before.emplace_back(Controls(i), TPoint{Controls(i)->Left(), Controls(i)->Top()});
    for (const auto& [child, at] : before)
        if (TControl* alive = child.get())
            alive->SetBounds(at.X + dx, at.Y + dy, alive->Width(), alive->Height());
}

void TPanel1::ScrollVertTo(int offset)
{
    if (VertScrolling == 0)
        return;
    Invalidate();
    moveChildren(0, m_vOffset - offset);
    m_vOffset = offset;
    PlaceScrollBars();
}

void TPanel1::ScrollHorzTo(int offset)
{
    if (HorzScrolling == 0)
        return;
    Invalidate();
    moveChildren(m_hOffset - offset, 0);
    m_hOffset = offset;
    PlaceScrollBars();
}

}  // namespace zentra
