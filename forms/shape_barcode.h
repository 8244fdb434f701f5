#pragma once
// The bar code a shape element shows: a value encoded in one symbology (Interleaved 2 of
// 5 unless set otherwise) and drawn as bars scaled to the control, with the value as
// human-readable text below. The bars come from libzint; a value the symbology cannot
// carry draws the reason in place of the bars.

#include "platform/ui/control.h"

#include <QString>

namespace zentra {

// Symbologies by libzint's numbers.
namespace barcode {
constexpr int Interleaved2of5 = 3;
constexpr int Code39 = 8;
constexpr int Ean13 = 13;
constexpr int Code128 = 20;
}  // namespace barcode

// The modules of a one-row bar code from left to right, "1" a bar and "0" a space; empty
// with `error` saying why when the value cannot be encoded.
QString BarCodeModules(const QString& value, int symbology, QString* error = nullptr);

class TBarCode1 : public TGraphicControl {
    ZENTRA_CLASS
public:
    explicit TBarCode1(TComponent* owner);

    // The encoded value is the control's text.
    int Symbology() const { return m_symbology; }
    void SetSymbology(int symbology);
    bool ShowText() const { return m_showText; }
    void SetShowText(bool on);
    // Why the current value cannot be drawn; empty when it can.
    QString Problem() const;

    void Paint(TCanvas& canvas) override;

private:
    int m_symbology = barcode::Interleaved2of5;
    bool m_showText = true;
};

}  // namespace zentra
