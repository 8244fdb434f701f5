/*
 * Encodes a value with libzint into a string of modules and paints that string as bars.
 * BarCodeModules does the encoding and holds no state; Paint and Problem each call it afresh with
 * the control's text and symbology, so there is no cached result to keep in step. An empty result
 * means failure, and its error text is what Paint shows instead of the bars.
 */
#include "forms/shape_barcode.h"

#include "platform/ui/canvas.h"

#include <QPainter>

#include <zint.h>

#include <memory>

namespace zentra {

namespace {

// Lets unique_ptr free the symbol through the library on each return path of BarCodeModules.
struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

// libzint keeps each row's modules packed eight to a byte, lowest bit first.
bool moduleSet(const zint_symbol& symbol, int row, int column)
{
    // Column 10, for example, is bit 2 of byte 1.
    return (symbol.encoded_data[row][column >> 3] >> (column & 7)) & 1;
}

}  // namespace

QString BarCodeModules(const QString& value, int symbology, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return QString();
    };
    if (value.isEmpty())
        return fail(QStringLiteral("no value to encode"));
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return fail(QStringLiteral("the bar-code library is out of memory"));
    symbol->symbology = symbology;
    const QByteArray bytes = value.toUtf8();
    const int result =
        ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
    // Codes below ZINT_ERROR are warnings, for which the library still makes a symbol, so they
    // pass. The message is copied into a QString before the symbol that holds it is freed.
    if (result >= ZINT_ERROR)
        return fail(QString::fromUtf8(symbol->errtxt));
    if (symbol->rows < 1)
        return fail(QStringLiteral("the symbology gave no bars"));
    QString modules;
    // Only row 0 is read, so a symbology with several rows would give just its first.
    modules.reserve(symbol->width);
    for (int x = 0; x < symbol->width; ++x)
        modules += moduleSet(*symbol, 0, x) ? u'1' : u'0';
    // Clears a message left from an earlier call, since callers read an empty error as success.
    if (error)
        error->clear();
    return modules;
}

const TClassInfo* TBarCode1::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TBarCode1, TGraphicControl>("TBarCode1", [](PropBuilder<TBarCode1>& b) {
        b.Int("Symbology", &TBarCode1::Symbology, &TBarCode1::SetSymbology)
            .Bool("ShowText", &TBarCode1::ShowText, &TBarCode1::SetShowText);
    });
    return info;
}

TBarCode1::TBarCode1(TComponent* owner) : TGraphicControl(owner)
{
    SetColor(clWhite);
}

void TBarCode1::SetSymbology(int symbology)
{
    m_symbology = symbology;
    Invalidate();
}

void TBarCode1::SetShowText(bool on)
{
    m_showText = on;
    Invalidate();
}

QString TBarCode1::Problem() const
{
    QString error;
    BarCodeModules(Text(), m_symbology, &error);
    return error;
}

void TBarCode1::Paint(TCanvas& canvas)
{
    const TRect r = Bounds(0, 0, Width(), Height());
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(r);
    QString error;
    const QString modules = BarCodeModules(Text(), m_symbology, &error);
    canvas.Font()->Assign(Font());
    canvas.Brush()->SetStyle(bsClear);
    if (modules.isEmpty()) {
        TRect box = r;
        canvas.Font()->SetColor(clRed);
        canvas.DrawText(error, box, dtCenter | dtWordBreak | dtNoPrefix);
        canvas.Brush()->SetStyle(bsSolid);
        return;
    }
    // A quiet zone of ten modules on each side, as scanners want.
    const int quiet = 10;
    // The width is shared among the modules and both quiet zones: 95 modules in a control 230 wide
    // give 230 / 115, or 2 pixels each. The result may be fractional.
    const double module = double(Width()) / double(modules.size() + 2 * quiet);
    // With the text off this is 0 and the bars take the full height.
    const int textHeight = m_showText ? QFontMetrics(canvas.Painter()->font()).height() + 2 : 0;
    const int barHeight = std::max(Height() - textHeight, 1);
    QPainter& p = *canvas.Painter();
    p.save();
    for (int x = 0; x < modules.size();) {
        int end = x;
        // Gathers a run of equal modules so that a wide bar is filled as one rectangle, with no
        // seams at fractional widths. In "11011" the bars cover modules 0 to 1 and 3 to 4.
        while (end < modules.size() && modules[end] == modules[x])
            ++end;
        if (modules[x] == u'1')
            p.fillRect(QRectF((quiet + x) * module, 0, (end - x) * module, barHeight), Qt::black);
        x = end;
    }
    p.restore();
    if (m_showText) {
        TRect text{0, barHeight, Width(), Height()};
        canvas.Font()->SetColor(clBlack);
        canvas.DrawText(Text(), text, dtCenter | dtSingleLine | dtNoPrefix);
    }
    canvas.Brush()->SetStyle(bsSolid);
}

}  // namespace zentra
