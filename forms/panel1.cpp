#include "forms/panel1.h"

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

void TPanel1::ScrollVertTo(int offset)
{
    if (VertScrolling == 0)
        return;
    Invalidate();
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* child = Controls(i);
        child->SetTop(child->Top() + m_vOffset - offset);
    }
    m_vOffset = offset;
    PlaceScrollBars();
}

void TPanel1::ScrollHorzTo(int offset)
{
    if (HorzScrolling == 0)
        return;
    Invalidate();
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* child = Controls(i);
        child->SetLeft(child->Left() + m_hOffset - offset);
    }
    m_hOffset = offset;
    PlaceScrollBars();
}

}  // namespace zentra
