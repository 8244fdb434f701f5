#pragma once
// Drawing shared by the controls' Paint routines (internal to platform/ui).

#include "platform/ui/canvas.h"

namespace zentra::paint {

inline void Sunken(TCanvas& c, TRect& r)
{
    c.Frame3D(r, clBtnShadow, clBtnHighlight, 1);
    c.Frame3D(r, cl3DDkShadow, cl3DLight, 1);
}

inline void Raised(TCanvas& c, TRect& r)
{
    c.Frame3D(r, clBtnHighlight, cl3DDkShadow, 1);
    c.Frame3D(r, cl3DLight, clBtnShadow, 1);
}

inline void Fill(TCanvas& c, const TRect& r, TColor color)
{
    c.Brush()->SetColor(color);
    c.FillRect(r);
}

// Text in a rectangle, one line, vertically centred, clipped.
inline void Caption(TCanvas& c, const QString& text, TRect r, quint32 align, TColor color)
{
    c.Font()->SetColor(color);
    c.Brush()->SetStyle(bsClear);
    c.DrawText(text, r, align | dtSingleLine | dtVCenter);
    c.Brush()->SetStyle(bsSolid);
}

}  // namespace zentra::paint
