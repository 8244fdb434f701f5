#pragma once
// The instruments a shape element shows, painted by us: a compass whose needle points at
// a bearing, a meter with a 120-degree scale, and a LED that is lit or dark. The shown
// value is the control's text read as a number (a text that is not one reads 0), so a
// script sets it as it sets any caption.

#include "platform/ui/control.h"

namespace zentra {

enum class TInstrumentKind { Compass, Meter, Led };

class TInstrument1 : public TGraphicControl {
    ZENTRA_CLASS
public:
    TInstrument1(TComponent* owner, TInstrumentKind kind);
    explicit TInstrument1(TComponent* owner) : TInstrument1(owner, TInstrumentKind::Meter) {}

    TInstrumentKind Kind() const { return m_kind; }
    double Value() const;
    // The meter's scale; the compass always spans 0 to 360 degrees.
    int Minimum() const { return m_minimum; }
    void SetMinimum(int value);
    int Maximum() const { return m_maximum; }
    void SetMaximum(int value);

    // The needle's angle in degrees, counter-clockwise from three o'clock: the meter's
    // scale runs from 150 (minimum) down to 30 (maximum), values outside it are held at
    // its ends; the compass's 0 (north) is 90 and its bearings run clockwise.
    double NeedleAngle() const;

    void Paint(TCanvas& canvas) override;

private:
    TInstrumentKind m_kind;
    int m_minimum = 0, m_maximum = 100;
};

}  // namespace zentra
