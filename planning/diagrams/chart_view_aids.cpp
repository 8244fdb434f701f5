/*
 * Draws the rulers beside a diagram view and a preview of the view's printed page. A ruler stores
 * no positions: each paint maps the viewport's edges to scene units again, and scrolling merely
 * asks for a repaint. The preview is a snapshot: its constructor renders the scene to a picture,
 * places that on a page and paints the page into an image. Both classes work on a view they do not
 * own, which must outlive them.
 */
#include "planning/diagrams/chart_view_aids.h"

#include "controls/diagram_canvas.h"
#include "printing/painter_sink.h"
#include "printing/print_page.h"

#include <QDialogButtonBox>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace zentra::diagrams {

namespace {

constexpr int kRulerThickness = 20;

// The drawing as a picture at its own size (scene units as pixels), on white.
QImage drawingPicture(DiagramView& view)
{
    QGraphicsScene* scene = view.scene();
    const QRectF drawn = scene ? scene->itemsBoundingRect().adjusted(-10, -10, 10, 10) : QRectF();
    // A view without a scene gives an empty rectangle, and an image of size 0 by 0 would be null,
    // so the size is raised to at least one pixel.
    QImage picture(drawn.size().toSize().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    picture.fill(Qt::white);
    if (scene && !drawn.isEmpty()) {
        // The page shows the drawing, not the user's selection of it.
        const QList<QGraphicsItem*> selected = scene->selectedItems();
        // Clearing and restoring the selection makes the scene emit selectionChanged when
        // something was selected, so code listening to it runs during the preview.
        scene->clearSelection();
        {
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            // Source and target have the same size, so nothing is scaled. Mapping the corner of
            // `drawn` to (0, 0) also brings items at negative coordinates into the picture.
            scene->render(&painter, QRectF(QPointF(0, 0), drawn.size()), drawn);
        }
        for (QGraphicsItem* item : selected)
            item->setSelected(true);
    }
    return picture;
}

// One A4 page in millimetres with the picture at the top left, at its own size (0.25 mm a
// unit, as the canvas prints) or narrowed to the page's width.
printing::Page previewPage(const QImage& picture)
{
    printing::Page page;
    page.size = QSizeF(210, 297);
    page.margins = QMarginsF(10, 10, 10, 10);
    const QRectF content = page.contentRect();
    QSizeF size(picture.width() * 0.25, picture.height() * 0.25);
    // A picture 1000 pixels wide is 250 mm at first; between margins of 10 mm the page has 190 mm,
    // so both sides are multiplied by 0.76. Only the width decides the factor, and the height
    // follows in proportion.
    if (size.width() > content.width())
        size *= content.width() / size.width();
    page.add(printing::PictureItem{QRectF(content.topLeft(), size), picture, QStringLiteral("Diagram"), 0});
    return page;
}

}  // namespace

DiagramRuler::DiagramRuler(Qt::Orientation orientation, DiagramView& view, QWidget* parent)
    : QWidget(parent), m_orientation(orientation), m_view(view)
{
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("TopRuler") : QStringLiteral("LeftRuler"));
    if (orientation == Qt::Horizontal)
        setFixedHeight(kRulerThickness);
    else
        setFixedWidth(kRulerThickness);
    // Scrolling moves the numbers with the drawing.
    const auto follow = [this] { update(); };
    connect(view.horizontalScrollBar(), &QScrollBar::valueChanged, this, follow);
    connect(view.verticalScrollBar(), &QScrollBar::valueChanged, this, follow);
}

QSize DiagramRuler::sizeHint() const
{
    return m_orientation == Qt::Horizontal ? QSize(200, kRulerThickness) : QSize(kRulerThickness, 200);
}

void DiagramRuler::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xF0, 0xF0, 0xF0));
    painter.setPen(Qt::gray);
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    const bool across = m_orientation == Qt::Horizontal;
    // The scene's span the view shows along this ruler, mapped from the viewport's edges.
    const QWidget* port = m_view.viewport();
    const QPointF first = m_view.mapToScene(QPoint(0, 0));
    const QPointF last = m_view.mapToScene(QPoint(port->width(), port->height()));
    const qreal from = across ? first.x() : first.y(), to = across ? last.x() : last.y();
    // A zoom of 0 would keep the loop that widens the step from ever reaching its end, so 1 stands
    // in for it.
    const qreal zoom = m_view.Zoom() > 0 ? m_view.Zoom() : 1;
    // Ruler and viewport are separate widgets, so the viewport's corner is brought over through
    // global coordinates. The offset lines the ticks up with the drawing even when the ruler
    // starts further left or higher up.
    const QPoint origin = mapFromGlobal(port->mapToGlobal(QPoint(0, 0)));
    const int offset = across ? origin.x() : origin.y();
    // Ticks every 10 units, thinned out when they would crowd.
    int step = 10;
    // At zoom 0.5 ticks are 5 pixels apart and the step stays 10. At 0.3 they would be 3 apart, so
    // the step becomes 100, or 30 pixels, and numbers then appear every 1000 units.
    while (step * zoom < 5)
        step *= 10;
    // Starts at the last multiple of the step at or before the edge. Rounding down matters left of
    // zero: from -37 the first tick is -40, while cutting off the fraction would give -30.
    for (qint64 unit = qint64(std::floor(from / step)) * step; unit <= to; unit += step) {
        // With zoom 2 and the edge at 35, unit 40 lies 10 pixels after the offset.
        const int at = offset + int((unit - from) * zoom);
        const bool major = unit % (step * 10) == 0;
        const int length = major ? kRulerThickness : kRulerThickness / 3;
        if (across)
            painter.drawLine(at, kRulerThickness - length, at, kRulerThickness);
        else
            painter.drawLine(kRulerThickness - length, at, kRulerThickness, at);
        if (major) {
            painter.setPen(Qt::black);
            if (across)
                painter.drawText(at + 2, 10, QString::number(unit));
            else
                painter.drawText(1, at + 10, QString::number(unit));
            painter.setPen(Qt::gray);
        }
    }
}

DiagramPrintPreview::DiagramPrintPreview(DiagramView& view, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    const printing::Page page = previewPage(drawingPicture(view));
    // The page at 3 pixels a millimetre.
    m_page = QImage(QSize(630, 891), QImage::Format_RGB32);
    m_page.fill(Qt::white);
    {
        // The inner block ends the painter before the image is turned into a pixmap below.
        QPainter painter(&m_page);
        printing::PaintPage(page, painter, QRectF(QPointF(0, 0), QSizeF(m_page.size())));
    }
    auto* layout = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    auto* sheet = new QLabel(scroll);
    sheet->setObjectName(QStringLiteral("PreviewPage"));
    sheet->setPixmap(QPixmap::fromImage(m_page));
    scroll->setWidget(sheet);
    scroll->setBackgroundRole(QPalette::Dark);
    layout->addWidget(scroll);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* print = buttons->addButton(QStringLiteral("Print"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    // The printer gets the drawing from the view as it is at that moment, not from m_page. Only
    // the rejected signal is connected to the dialog, so it stays open after printing.
    connect(print, &QPushButton::clicked, this, [this, &view] {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted)
            view.PrintScene(printer);
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(700, 800);
}

}  // namespace zentra::diagrams
