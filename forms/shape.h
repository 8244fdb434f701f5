#pragma once
// TShape1, the shape element of forms: by its type a figure (rectangle, square, their
// rounded forms, ellipse, circle), one of six lines, a picture from a file, a bar code, an
// instrument (compass, meter, LED), a chart (bar, pie, Gantt) or a named document
// placeholder. Panels read and write it as record 10007 (shape_record.cpp); the inspector's
// rows are in shape_inspector.h.
//
// Figures are painted as paths: the outline and the fill are one path, so the fill covers
// exactly the figure whatever the pen colour or what lies under it. Pictures, bar codes,
// instruments and charts are child controls the element makes once, when its record is
// read (a picture and a bar code also when it is drawn); they are not replaced when the
// type changes later.

#include "forms/zcontrols.h"

#include <QLineF>
#include <QPainterPath>
#include <QString>
#include <QStringList>

namespace zentra {

class FormElementKinds;
class TImage;
class TRes;
class TZThread;

namespace shape_type {
constexpr int Rectangle = 0, Square = 1, RoundRect = 2, RoundSquare = 3, Ellipse = 4, Circle = 5;
constexpr int LineUp = 6, LineDown = 7, LineLeft = 8, LineRight = 9, LineDiagonalDown = 10, LineDiagonalUp = 11;
constexpr int Nothing = 12, Picture = 13, BarCode = 14, Compass = 15, Meter = 16;
constexpr int ChartBar = 17, ChartPie = 18, ChartGantt = 19, Led = 20, Document = 21;
constexpr int Count = 22;
}  // namespace shape_type

// The type names, in the inspector's order (the index is the type).
const QStringList& ShapeTypeNames();

// The outline of figure types 0 to 5 on an element of that size, at its top-left corner:
// the whole element or the square of its smaller side; rounded figures have corner
// ellipses of 5 x pen width both ways. Empty for the other types.
QPainterPath ShapeFigurePath(int type, int width, int height, int penWidth);
// The line of types 6 to 11 along the element's edges; a null line for the other types.
// "Line Left-Bottom Right-Top" runs along the top edge, as "Line Up" does.
QLineF ShapeLine(int type, int width, int height);

class TShape1 : public TZPanel {
    ZENTRA_CLASS
public:
    explicit TShape1(TComponent* owner);

    QString ElementName;
    bool Designing = false;
    int ShapeType = shape_type::Rectangle;
    int PenWidth = 1;
    QString PictureFile;  // as stored: "[RESOURCE]..." or a name in the application folder
    TColor PenColor = clBlack;
    TColor FillColor = clBtnFace;
    bool Stretched = false;
    QString TopText;

    // The child image of a picture element; null until made.
    TImage* Picture() const { return m_picture.get(); }
    // The bar code, instrument or chart; null until made.
    TControl* InnerControl() const { return m_inner.get(); }

    // Reads the record after its kind word up to its end tag, then makes the element of
    // its type. Raises EReadError for a bevel width below 1 (the rest of the record is
    // skipped first, so the stream stays in step).
    void LoadFromRes(TRes& res);
    void SaveToRes(TRes& res) const;
    // Makes the picture, bar code, instrument or chart of the type when it is missing.
    void MakeInnerControls();
    void SetDesigning(bool on);

    // Draws the element's figure or line and its top text onto `canvas` at (x, y), as the
    // inspector does after each change; a missing picture or bar code is made first.
    void Draw(TCanvas& canvas, int x, int y);
    // The panel's face, then the figure.
    void Paint(TCanvas& canvas) override;

    // The session whose folders the picture's name is read against: the form's.
    TZThread* Session() const;
    // The picture file's full path; empty when there is none or its macro cannot be expanded.
    QString PicturePath() const;

private:
    void paintFigure(TCanvas& canvas, int x, int y) const;
    void makePicture();
    void makeBarCode(const QString& sample);

    TRef<TImage> m_picture;
    TRef<TControl> m_inner;
};

// Adds record 10007 to the element kinds a form file creates: a shape is owned by the form
// and stands behind its panel's other elements.
void AddShapeElements(FormElementKinds& kinds);

}  // namespace zentra
