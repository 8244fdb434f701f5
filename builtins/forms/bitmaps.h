#pragma once
// Picture routines of the documentation tools and the report engine: a snapshot of a
// control (optionally scaled), a picture printed at the fixed place of a page, and a
// picture turned by an angle about a point.

#include <QColor>
#include <QImage>
#include <QPoint>

class QPainter;

namespace zentra {

class TControl;

// The control's picture as it is drawn, scaled to percentage x width / 100 by
// percentage x height / 100 (whole-number division) when the percentage is not 100. A
// failed scaling keeps the unscaled picture.
QImage CaptureControlBitmap(TControl& control, int percentage);
// Draws the picture in its own size with its upper left corner at (5, 30) of the page.
void PrintBitmapAt(QPainter& page, const QImage& picture);
// The picture turned by the angle (radians; 2 pi and more are reduced) about the centre,
// on a new picture as large as the turned corners need, the rest filled with the
// background. Each turned point is rounded halves to even; a result outside 32 bits raises.
QImage RotateBitmap(const QImage& picture, QPoint centre, QColor background, double angle);

}  // namespace zentra
