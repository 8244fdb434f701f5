// How a band's cells and shapes are drawn onto a page and written into its text lines.

#include "reports/report_renderer.h"

#include "forms/shape.h"
#include "forms/shape_barcode.h"

#include <QFileInfo>

namespace zentra::reports {

namespace {

QColor fromTColor(qint32 color)
{
    if (color < 0)  // a system colour: the platform's text colour
        return Qt::black;
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// A report page is laid out in pixels of a 96-dpi screen. A font sized in device pixels would
// shrink on a printer or PDF page of 1200 dots per inch, so pixel sizes become points.
void setPagePixelSize(QFont& font, double pixels)
{
    font.setPointSizeF(pixels * 72.0 / 96.0);
}

QFont cellFont(const ReportCell& cell, bool bold)
{
    QFont font;
    if (!cell.fontName.isEmpty() && cell.fontName != u"System")
        font.setFamily(cell.fontName);
    if (cell.fontSize > 0)
        font.setPointSize(cell.fontSize);
    else if (cell.fontHeight < 0)
        setPagePixelSize(font, -cell.fontHeight);
    font.setBold(cell.bold || bold);
    font.setItalic(cell.italic);
    font.setUnderline(cell.underline);
    font.setStrikeOut(cell.strikeOut);
    return font;
}

Qt::Alignment cellAlignment(const ReportCell& cell)
{
    switch (cell.alignment) {
    case 1: return Qt::AlignRight | Qt::AlignTop;
    case 2: return Qt::AlignHCenter | Qt::AlignTop;
    default: return Qt::AlignLeft | Qt::AlignTop;
    }
}

}  // namespace

void ReportRenderer::drawCell(ReportCell& cell, double x0, double y0, bool bold, double& height, RenderedPage& out)
{
    if (cell.variableHeight != 0 && cell.variableHeight != 1)
        return;
    printing::TextItem item;
    item.text = cell.text;
    item.font = cellFont(cell, bold);
    item.color = fromTColor(cell.fontColor);
    item.alignment = cellAlignment(cell);
    item.name = cell.name;
    item.clip = false;
    item.box = QRectF(x0 + cell.left, y0 + cell.top, cell.width, cell.height);
    if (cell.variableHeight == 1) {
        if (m_options.breakLines)
            item.text = m_options.breakLines(item);
        else
            item.wrap = true;
        const QRectF measured = m_options.measure(item);
        item.box.setHeight(std::max(measured.height(), double(cell.height)));
        if (item.box.bottom() > y0 + height)
            height = item.box.bottom() - y0;
    }
    if (!item.text.isEmpty())
        out.page.add(std::move(item));
}

void ReportRenderer::drawShape(const ReportShape& shape, double x0, double y0, RenderedPage& out)
{
    const QRectF area(x0 + shape.left, y0 + shape.top, shape.width, shape.height);
    const QColor pen = fromTColor(shape.penColor);
    const double width = std::max(shape.penWidth, 1);
    const auto line = [&](QPointF a, QPointF b) { out.page.add(printing::LineItem{QLineF(a, b), pen, width}); };
    switch (shape.type) {
    case shape_type::Rectangle:
    case shape_type::RoundRect:
        out.page.add(printing::RectItem{area, fromTColor(shape.fillColor), pen, width,
                                        shape.type == shape_type::RoundRect ? 4.0 : 0.0});
        break;
    case shape_type::LineUp: line(area.topLeft(), area.topRight()); break;
    case shape_type::LineDown: line(area.bottomLeft(), area.bottomRight()); break;
    case shape_type::LineLeft: line(area.topLeft(), area.bottomLeft()); break;
    case shape_type::LineRight: line(area.topRight(), area.bottomRight()); break;
    case shape_type::LineDiagonalDown: line(area.topLeft(), area.bottomRight()); break;
    case shape_type::LineDiagonalUp: line(area.bottomLeft(), area.topRight()); break;
    case shape_type::Picture:
    case shape_type::Document: {
        const QString path = QFileInfo(shape.picture).isAbsolute() || m_options.pictureFolder.isEmpty()
                                 ? shape.picture
                                 : m_options.pictureFolder + u'/' + shape.picture;
        QImage image;
        if (shape.picture.contains(u'.') && image.load(path))
            out.page.add(printing::PictureItem{area, image, shape.name, 0});
        else if (shape.picture.contains(u'.'))
            warn(QStringLiteral("The picture %1 of the shape %2 cannot be read").arg(shape.picture, shape.name));
        break;
    }
    case shape_type::BarCode: {
        QString value = m_script.Variable(QStringLiteral("barcodevalue"));
        if (value.isEmpty())
            value = shape.text;
        QString problem;
        const QString modules = BarCodeModules(value, barcode::Interleaved2of5, &problem);
        if (modules.isEmpty()) {
            warn(QStringLiteral("The bar code %1 cannot show \"%2\": %3").arg(shape.name, value, problem));
            break;
        }
        // The digits under the bars take a fifth of the bar code's height, as on printed
        // labels, narrowed when the value would be wider than the bars.
        printing::TextItem caption;
        caption.text = value;
        double digits = std::max(area.height() / 5, 6.0);
        setPagePixelSize(caption.font, digits);
        const double wide = m_options.measure(caption).width();
        if (wide > area.width()) {
            digits = std::max(digits * area.width() / wide, 4.0);
            setPagePixelSize(caption.font, digits);
        }
        caption.alignment = Qt::AlignHCenter | Qt::AlignBottom;
        caption.box = area;
        const double barHeight = area.height() - digits * 1.25 - 2;
        const double module = area.width() / modules.size();
        for (qsizetype i = 0; i < modules.size(); ++i) {
            if (modules[i] != u'1')
                continue;
            qsizetype end = i;
            while (end + 1 < modules.size() && modules[end + 1] == u'1')
                ++end;
            out.page.add(printing::RectItem{
                QRectF(area.left() + i * module, area.top(), (end - i + 1) * module, std::max(barHeight, 1.0)),
                Qt::black, QColor(), 0, 0});
            i = end;
        }
        out.page.add(std::move(caption));
        break;
    }
    default: break;
    }
}

void ReportRenderer::writeText(const ReportCell& cell, RenderedPage& out)
{
    // A cell without a text column is left out of the text output.
    if (cell.text.isEmpty() || cell.column < 1)
        return;
    const int line = cell.rowAbsolute ? cell.row - 1 : m_textRow + cell.row - 1;
    const int column = cell.column - 1;
    if (line < 0 || line >= m_lines)
        return;
    // A text longer than the rest of its line runs on into the next one; the page cuts it.
    qsizetype at = qsizetype(line) * m_columns + column;
    for (QChar c : cell.text) {
        if (at >= qsizetype(m_lines) * m_columns)
            break;
        out.textLines[at / m_columns][at % m_columns] = c == u'\n' || c == u'\r' ? u' ' : c;
        ++at;
    }
}

}  // namespace zentra::reports
