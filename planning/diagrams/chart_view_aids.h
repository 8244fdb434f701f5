#pragma once
// What the organisation chart's "View" and "File" menus add around its canvas: rulers along
// the top and the left that follow the canvas's scroll and zoom, and the print preview, a
// page of the printing layer's model holding the drawing as it would print.

#include <QDialog>
#include <QImage>
#include <QWidget>

class QLabel;

namespace zentra {
class DiagramView;
}

namespace zentra::diagrams {

// A ruler of scene units along one edge of a diagram view: a tick every 10 units, a longer
// one with its number every 100.
class DiagramRuler : public QWidget {
public:
    DiagramRuler(Qt::Orientation orientation, DiagramView& view, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
    DiagramView& m_view;
};

// The drawing on one A4 page as the printer would get it (fitted to the page's width when
// wider), shown in a window with "Print" and "Close".
class DiagramPrintPreview : public QDialog {
public:
    DiagramPrintPreview(DiagramView& view, QWidget* parent = nullptr);
    // The page as shown.
    const QImage& PageImage() const { return m_page; }

private:
    QImage m_page;
};

}  // namespace zentra::diagrams
