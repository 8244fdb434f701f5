#pragma once
// A drawing surface with the framework's calls (pen, brush, font, text out, rectangles
// with exclusive right and bottom edges) over QPainter. Without a painter it still
// measures text, so layout code runs before anything is drawn.

#include "platform/ui/graphics.h"

#include <memory>
#include <span>

class QImage;
class QPainter;
class QPaintDevice;

namespace zentra {

// Flags of DrawText, as the framework passes them.
enum TTextFlag : quint32 {
    dtLeft = 0x0,
    dtCenter = 0x1,
    dtRight = 0x2,
    dtVCenter = 0x4,
    dtBottom = 0x8,
    dtWordBreak = 0x10,
    dtSingleLine = 0x20,
    dtNoClip = 0x100,
    dtCalcRect = 0x400,
    dtNoPrefix = 0x800,
    dtEndEllipsis = 0x8000,
};

// Size a text needs in a font (wrapped at `wrapWidth` when above 0). Measures with the
// font when a GUI application exists, else estimates from the font height, so a model
// built by a process without one (a server) still lays out.
TPoint MeasureText(const TFont& font, const QString& text, int wrapWidth = 0);
// Whether fonts can be used: text needs a QGuiApplication.
bool FontsAvailable();

class TCanvas : public TPersistent {
    ZENTRA_CLASS
public:
    TCanvas();
    ~TCanvas() override;

    // Draws on `device` until End (or destruction); a canvas can be reused. Throws when
    // the process has no QGuiApplication (text could not be drawn).
    void Begin(QPaintDevice* device);
    // Draws through a painter someone else owns (a widget's paint event).
    void Attach(QPainter* painter);
    void End();
    bool IsDrawing() const { return m_painter != nullptr; }
    QPainter* Painter() const { return m_painter; }

    TPen* Pen() const { return m_pen.get(); }
    TBrush* Brush() const { return m_brush.get(); }
    TFont* Font() const { return m_font.get(); }
    void SetFont(TFont* font) { m_font->Assign(font); }

    TPoint PenPos() const { return m_penPos; }
    void MoveTo(int x, int y) { m_penPos = {x, y}; }
    void LineTo(int x, int y);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
    void Ellipse(int x1, int y1, int x2, int y2);
    void Polygon(std::span<const TPoint> points);
    void Polyline(std::span<const TPoint> points);
    void FillRect(const TRect& r);   // brush only
    void FrameRect(const TRect& r);  // one-pixel frame in the brush colour
    // Raised or sunken 3D edge: top-left in `topLeft`, bottom-right in `bottomRight`.
    void Frame3D(TRect& r, TColor topLeft, TColor bottomRight, int width);

    // Text with its top-left at (x, y); the brush fills behind it unless bsClear.
    void TextOut(int x, int y, const QString& text);
    // Text at (x, y), clipped to `r`, which the brush fills first.
    void TextRect(const TRect& r, int x, int y, const QString& text);
    // Text laid out in `r` with dt* flags; with dtCalcRect `r` gets the size the text needs
    // and nothing is drawn. Returns the height of the text.
    int DrawText(const QString& text, TRect& r, quint32 flags);
    int TextWidth(const QString& text) const;
    int TextHeight(const QString& text) const;
    TPoint TextExtent(const QString& text) const;

    void Draw(int x, int y, const QImage& image);
    void StretchDraw(const TRect& r, const QImage& image);

    // Drawing is limited to `r` (in the canvas's coordinates) until cleared.
    void SetClipRect(const TRect& r);
    void ClearClip();
    TRect ClipRect() const;

    TColor Pixel(int x, int y) const;  // only on a canvas drawing on a QImage
    void SetPixel(int x, int y, TColor color);

private:
    void applyPen(bool fill);
    void applyFont() const;
    QPainter* m_painter = nullptr;
    std::unique_ptr<QPainter> m_own;
    QPaintDevice* m_device = nullptr;
    std::unique_ptr<TPen> m_pen;
    std::unique_ptr<TBrush> m_brush;
    std::unique_ptr<TFont> m_font;
    TPoint m_penPos;
};

}  // namespace zentra
