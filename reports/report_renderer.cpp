#include "reports/report_renderer.h"

#include "platform/base/log_sink.h"
#include "printing/painter_sink.h"
#include "reports/cell_format.h"

#include <QTextLayout>

namespace zentra::reports {

namespace {

constexpr int kMaxTextColumns = 256;
// A text page is held whole while it renders; no draft printer's page comes near this.
constexpr int kMaxTextLines = 5000;

const QImage& screen()
{
    static const QImage image(1, 1, QImage::Format_ARGB32);
    return image;
}

QRectF screenMeasure(const printing::TextItem& item)
{
    return printing::MeasureText(item, screen());
}

QString screenBreakLines(const printing::TextItem& item)
{
    QStringList lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (QString paragraph : item.text.split(u'\n')) {
        paragraph.remove(u'\r');
        QTextLayout layout(paragraph, item.font, &screen());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(item.box.width());
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (paragraph.isEmpty())
            lines << QString();
    }
    return lines.join(u'\n');
}

}  // namespace

ReportRenderer::ReportRenderer(ReportDefinition& definition, ReportData* data, ReportScript& script,
                               RenderOptions options)
    : m_def(definition), m_data(data), m_script(script), m_options(std::move(options))
{
    if (!m_options.breakLines && !m_options.measure)
        m_options.breakLines = screenBreakLines;
    if (!m_options.measure)
        m_options.measure = screenMeasure;
    if (m_def.pageWidth <= 0 || m_def.pageHeight <= 0)
        throw ReportError(QStringLiteral("The report's page is %1 × %2 pixels: a page needs a width and a height")
                              .arg(m_def.pageWidth)
                              .arg(m_def.pageHeight));
    if (m_def.columnsPerPage > kMaxTextColumns)
        throw ReportError(QStringLiteral("The report's text page has %1 columns; at most %2 fit a line")
                              .arg(m_def.columnsPerPage)
                              .arg(kMaxTextColumns));
    if (m_def.linesPerPage > kMaxTextLines)
        throw ReportError(QStringLiteral("The report's text page has %1 lines; at most %2 are printed on a page")
                              .arg(m_def.linesPerPage)
                              .arg(kMaxTextLines));
    m_lines = m_def.linesPerPage > 0 ? m_def.linesPerPage : 66;
    m_columns = m_def.columnsPerPage > 0 ? m_def.columnsPerPage : 80;
    if (m_def.columnCount <= 0) {
        warn(QStringLiteral("The report's number of columns is %1; the bands keep the page's width")
                 .arg(m_def.columnCount));
        m_def.columnCount = 1;
    }

    // The bands: the last band of each fixed kind, and those of the report's data in order.
    for (ReportBand& band : m_def.bands) {
        if (band.height < 0) {
            warn(QStringLiteral("The band %1 is %2 pixels high; it is drawn with no height")
                     .arg(band.name)
                     .arg(band.height));
            band.height = 0;
        }
        if (band.recordCount < 1)
            band.recordCount = 1;
        if (int(band.kind) <= int(BandKind::PageFooter))
            m_fixed[int(band.kind)] = &band;
        if ((band.IsGroup() || band.kind == BandKind::Detail) && band.dataName.isEmpty())
            band.dataName = m_def.dataName;
        band.left = m_def.leftMargin;
        band.width = m_def.pageWidth / m_def.columnCount;
    }
    for (ReportBand& band : m_def.bands)
        if (band.dataName == m_def.dataName)
            m_list.push_back(&band);
    if (!DetailBand()) {
        // Every record passes through a detail band, drawn or not.
        ReportBand detail;
        detail.kind = BandKind::Detail;
        detail.name = BandNameFor(detail.kind, 0);
        detail.dataName = m_def.dataName;
        m_implicitDetail = std::make_unique<ReportBand>(std::move(detail));
        m_list.push_back(m_implicitDetail.get());
    }

    // A detail band that no page can hold would leave every page without records.
    const auto height = [&](BandKind kind) { return m_fixed[int(kind)] ? double(m_fixed[int(kind)]->height) : 0.0; };
    const double free = double(m_def.pageHeight) - m_def.bottomMargin - height(BandKind::PageFooter)
                        - height(BandKind::ReportFooter) - (m_def.continuous ? 0 : height(BandKind::PageHeader));
    for (const ReportBand* band : m_list)
        if (band->kind == BandKind::Detail && band->height > free)
            throw ReportError(QStringLiteral("The band %1 is %2 pixels high, taller than the %3 pixels a page "
                                             "holds between its header and footers")
                                  .arg(band->name)
                                  .arg(band->height)
                                  .arg(free));

    if (m_data) {
        const QStringList fields = m_data->FieldNames();
        for (const ReportBand* band : m_list)
            if (band->IsGroup() && !band->groupField.isEmpty()
                && !fields.contains(band->groupField, Qt::CaseInsensitive))
                warn(QStringLiteral("The band %1 groups by the field %2, which the report's data does not have")
                         .arg(band->name, band->groupField));
    }
}

QSizeF ReportRenderer::PageSize() const
{
    return QSizeF(double(m_def.leftMargin) + m_def.pageWidth + m_def.rightMargin,
                  double(m_def.topMargin) + m_def.pageHeight + m_def.bottomMargin);
}

void ReportRenderer::warn(const QString& text)
{
    if (m_warned.contains(text))
        return;
    m_warned.insert(text);
    m_warnings << text;
    LogNotice(text);
}

// --- The data ---

void ReportRenderer::first()
{
    m_data->First();
    m_position = 0;
}

void ReportRenderer::next()
{
    m_data->Next();
    ++m_position;
}

bool ReportRenderer::eof() const
{
    return !m_data || m_data->Eof();
}

void ReportRenderer::skipRejected()
{
    static const QString rejects = QStringLiteral("IsNotValidRecord");
    if (!m_data || m_options.sample || !m_script.Has(rejects))
        return;
    while (!m_data->Eof()) {
        int type = value_type::Text;
        QString result;
        try {
            result = m_script.Evaluate(QStringLiteral("=IsNotValidRecord()"), type);
        } catch (const std::exception&) {
            return;
        }
        if (result.trimmed() != u"1")
            return;
        next();
    }
}

// --- The bands ---

ReportBand* ReportRenderer::findBand(BandKind kind, int level) const
{
    if (int(kind) <= int(BandKind::PageFooter))
        return m_fixed[int(kind)];
    for (ReportBand* band : m_list)
        if (band->kind == kind && (kind == BandKind::Detail || band->level == level))
            return band;
    return nullptr;
}

// A header's key is its own and its outer groups' fields; a footer's its own and every
// footer field after it, so footer levels count from the innermost group outward.
QString ReportRenderer::groupKey(const ReportBand& band) const
{
    if (!m_data || m_options.sample)
        return {};
    QString key;
    const bool header = band.kind == BandKind::GroupHeader;
    const int from = header ? 1 : band.level;
    const int to = header ? band.level : 20;
    for (int level = from; level <= to; ++level)
        if (const ReportBand* b = findBand(band.kind, level); b && !b->groupField.isEmpty())
            key += m_data->FieldText(b->groupField);
    return key;
}

void ReportRenderer::clearCells(ReportBand* band)
{
    if (!band)
        return;
    for (BandElement& element : band->elements)
        if (auto* cell = std::get_if<ReportCell>(&element)) {
            cell->value.clear();
            cell->text.clear();
        }
}

void ReportRenderer::evaluate(ReportBand& band)
{
    m_script.Fire(QStringLiteral("Rep_Before_") + band.name);
    for (BandElement& element : band.elements)
        if (auto* cell = std::get_if<ReportCell>(&element))
            cell->value.clear();
    for (int offset = 0; offset < band.recordCount; ++offset) {
        if (offset > 0 && m_data)
            m_position += m_data->MoveBy(1);
        for (BandElement& element : band.elements) {
            auto* cell = std::get_if<ReportCell>(&element);
            if (!cell || cell->recordOffset != offset)
                continue;
            if (m_options.sample) {
                cell->value = cell->expression.startsWith(u'=') ? QString() : cell->expression;
                FormatValue(*cell, true);
                continue;
            }
            cell->valueType = value_type::Text;
            if (!cell->expression.startsWith(u'=')) {
                cell->value = cell->expression;
            } else if (eof()) {
                cell->value.clear();  // a band that shows more records than remain
            } else {
                try {
                    cell->value = m_script.Evaluate(cell->expression, cell->valueType);
                } catch (const std::exception& e) {
                    cell->value.clear();
                    warn(QStringLiteral("The cell %1 of the band %2 (%3) fails: %4")
                             .arg(cell->name.isEmpty() ? QStringLiteral("without a name") : cell->name, band.name,
                                  cell->expression, QString::fromStdString(e.what())));
                }
            }
            FormatValue(*cell);
        }
    }
    m_script.Fire(QStringLiteral("Rep_After_") + band.name);
}

double ReportRenderer::draw(ReportBand& band, RenderedPage& out)
{
    m_script.Fire(QStringLiteral("Rep_BeforeDisp_") + band.name);
    const bool bold = m_script.Variable(QStringLiteral("FontBold")) == u"1";
    double height = band.height;
    if (band.xOffset > 0)
        m_x = band.xOffset;
    if (band.yOffset > 0)
        m_y = band.yOffset;
    const double x0 = m_x + m_def.leftMargin;
    const double y0 = m_y + m_def.topMargin;
    for (BandElement& element : band.elements) {
        if (auto* cell = std::get_if<ReportCell>(&element)) {
            drawCell(*cell, x0, y0, bold, height, out);
            writeText(*cell, out);
        } else {
            drawShape(std::get<ReportShape>(element), x0, y0, out);
        }
    }
    m_textRow += band.textLines;
    m_y += height;
    m_script.Fire(QStringLiteral("Rep_AfterDisp_") + band.name);
    return height;
}

// --- The page ---

// What the steps of one page share: the page being built, the height left above the
// footers, and whether the page takes more records.
struct ReportRenderer::PageFill {
    RenderedPage& out;
    double remaining = 0;
    bool carryOn = true;       // false once a band asked for a new page after it
    bool firstRecord = false;  // the report's first record: every group header is drawn

    void EndPageAfter(const ReportBand& band)
    {
        if (band.newPageAfter)
            carryOn = false;
    }
};

RenderedPage ReportRenderer::Render(int page)
{
    const ReportPageScope current(this);
    RenderedPage out;
    out.page.size = PageSize();
    out.textLines = QStringList(m_lines, QString(m_columns, u' '));
    m_page = page;
    m_x = m_y = 0;
    m_textRow = 0;
    m_script.PageStarted(page);
    if (page == 0)
        startReport();

    const bool withData = m_data && !m_noData;
    if (m_def.continuous == 0)
        drawPageHeaders(page, withData, out);

    const auto heightOf = [&](BandKind kind) { return m_fixed[int(kind)] ? m_fixed[int(kind)]->height : 0; };
    PageFill fill{out, m_def.pageHeight - m_def.bottomMargin - heightOf(BandKind::PageFooter)
                           - heightOf(BandKind::ReportFooter) - m_y};
    if (page == 0 && withData) {
        openGroups();
        fill.firstRecord = true;
    }
    if (withData)
        drawRecords(fill);

    if (withData && out.detailRecords == 0 && !eof())
        throw ReportError(QStringLiteral("Page %1 holds no record: the band %2 does not fit below its headers")
                              .arg(page + 1)
                              .arg(DetailBand() ? DetailBand()->name : QStringLiteral("Detail")));

    drawPageFooters(out);
    out.dataEnd = !m_data || eof();
    // The last page is known once a page ends with the data; a report without data has none.
    if (!withData)
        m_lastPage = -1;
    else if (eof())
        m_lastPage = page;
    return out;
}

// The first page: every cell empty and the data on its first accepted record.
void ReportRenderer::startReport()
{
    for (ReportBand* band : m_list)
        clearCells(band);
    if (m_data) {
        first();
        skipRejected();
        m_recordCounter = 1;
        m_noData = m_data->Eof();
    }
}

// The report header (first page only) and the page header, evaluated on the current record.
void ReportRenderer::drawPageHeaders(int page, bool withData, RenderedPage& out)
{
    for (BandKind kind : {BandKind::ReportHeader, BandKind::PageHeader}) {
        ReportBand* band = m_fixed[int(kind)];
        if (!band || (kind == BandKind::ReportHeader && page != 0))
            continue;
        if (withData)
            evaluate(*band);
        draw(*band, out);
        clearCells(band);
    }
}

// The groups start on the first record: their keys are its keys, none has a line yet.
void ReportRenderer::openGroups()
{
    for (ReportBand* band : m_list)
        if (band->IsGroup()) {
            try {
                band->lastKey = groupKey(*band);
            } catch (const std::exception&) {
            }
            band->lineCount = 0;
            clearCells(band);
        }
}

// The records while the page holds them: passes over the detail bands until the data ends,
// a band ends the page or the next record does not fit.
void ReportRenderer::drawRecords(PageFill& fill)
{
    while (fill.carryOn && !eof()) {
        const int recordsBefore = fill.out.detailRecords;
        for (ReportBand* detail : m_list) {
            if (detail->kind != BandKind::Detail)
                continue;
            while (detail->height <= fill.remaining && !eof()) {
                evaluateRecord(*detail);
                drawNewGroupHeaders(fill);
                drawDetail(*detail, fill);
                drawChangedGroupFooters(fill);
                if (!fill.carryOn)
                    break;
            }
            if (detail->height > fill.remaining)
                fill.carryOn = false;
            if (!fill.carryOn)
                break;
        }
        // At the end of a pass: a page that ends by a break closes every group, unless
        // groups close only at the data's end.
        const bool close = m_options.groupsCloseAtDataEndOnly ? eof() : eof() || !fill.carryOn;
        if (close && m_def.continuous == 0)
            closeGroups(fill);
        if (fill.out.detailRecords == recordsBefore)
            break;  // nothing fitted: the caller says why
    }
}

// Every band's cells on the current record, before any is drawn: a header whose group
// changes starts its line count again.
void ReportRenderer::evaluateRecord(ReportBand& detail)
{
    for (ReportBand* h : m_list)
        if (h->kind == BandKind::GroupHeader) {
            try {
                if (groupKey(*h) != h->lastKey)
                    h->lineCount = 0;
            } catch (const std::exception&) {
            }
        }
    for (ReportBand* h : m_list)
        if (h->kind == BandKind::GroupHeader)
            evaluate(*h);
    evaluate(detail);
    for (ReportBand* f : m_list)
        if (f->kind == BandKind::GroupFooter)
            evaluate(*f);
    for (BandKind kind : {BandKind::ReportFooter, BandKind::PageFooter})
        if (ReportBand* band = m_fixed[int(kind)])
            evaluate(*band);
}

// The headers of the groups the record starts, outer to inner (all of them on the first
// record). A key that cannot be read leaves the group's last key as it was.
void ReportRenderer::drawNewGroupHeaders(PageFill& fill)
{
    for (int level = 1; level <= int(m_list.size()); ++level) {
        ReportBand* h = findBand(BandKind::GroupHeader, level);
        if (!h)
            continue;
        QString key = h->lastKey;
        bool keyRead = true;
        try {
            key = groupKey(*h);
        } catch (const std::exception&) {
            keyRead = false;
        }
        if (!fill.firstRecord && key == h->lastKey)
            continue;
        fill.remaining -= draw(*h, fill.out);
        h->lineCount = 0;
        clearCells(h);
        fill.EndPageAfter(*h);
        if (keyRead)
            h->lastKey = key;
    }
    fill.firstRecord = false;
}

// The detail band of the record, then the data on the next accepted record.
void ReportRenderer::drawDetail(ReportBand& detail, PageFill& fill)
{
    fill.remaining -= draw(detail, fill.out);
    ++fill.out.detailRecords;
    fill.EndPageAfter(detail);
    next();
    skipRejected();
    ++m_recordCounter;
    for (ReportBand* h : m_list)
        if (h->kind == BandKind::GroupHeader)
            ++h->lineCount;
}

// The footers of the groups the next record leaves, inner to outer. The walk stops at the
// first footer drawn once the page ends. That footer has closed its group and takes the
// new key: were it to keep the old one, groups that close only at the data's end would
// draw it again after the first record of every later page.
void ReportRenderer::drawChangedGroupFooters(PageFill& fill)
{
    for (int level = 1; level <= int(m_list.size()); ++level) {
        ReportBand* f = findBand(BandKind::GroupFooter, level);
        if (!f)
            continue;
        // At the end the data stays on its last record, whose key is the last key: the
        // groups are closed by closeGroups, once.
        if (eof())
            continue;
        QString key;
        try {
            key = groupKey(*f);
        } catch (const std::exception&) {
            continue;
        }
        if (key == f->lastKey)
            continue;
        fill.remaining -= draw(*f, fill.out);
        clearCells(f);
        fill.EndPageAfter(*f);
        f->lastKey = key;
        if (!fill.carryOn)
            return;
    }
}

// Every group footer, inner to outer, each taking the key of the record the data stands on.
void ReportRenderer::closeGroups(PageFill& fill)
{
    for (int level = 1; level <= int(m_list.size()); ++level)
        if (ReportBand* f = findBand(BandKind::GroupFooter, level)) {
            fill.remaining -= draw(*f, fill.out);
            clearCells(f);
            if (!eof()) {
                try {
                    f->lastKey = groupKey(*f);
                } catch (const std::exception&) {
                }
            }
        }
}

// The page footer, and after the last record the report footer.
void ReportRenderer::drawPageFooters(RenderedPage& out)
{
    if (ReportBand* footer = m_fixed[int(BandKind::PageFooter)]) {
        draw(*footer, out);
        clearCells(footer);
    }
    if (m_data && eof()) {
        if (ReportBand* footer = m_fixed[int(BandKind::ReportFooter)]) {
            draw(*footer, out);
            clearCells(footer);
        }
    }
}

// --- Where a page starts ---

RenderState ReportRenderer::Save() const
{
    RenderState state;
    state.position = m_position;
    state.recordCounter = m_recordCounter;
    for (const ReportBand& band : m_def.bands) {
        RenderState::Band b{band.lastKey, band.lineCount, {}};
        for (const BandElement& element : band.elements)
            if (const auto* cell = std::get_if<ReportCell>(&element))
                b.cells.push_back({cell->value, cell->text, cell->valueType});
        state.bands.push_back(std::move(b));
    }
    return state;
}

void ReportRenderer::Restore(const RenderState& state)
{
    if (m_data) {
        first();
        m_position = m_data->MoveBy(state.position);
    }
    m_recordCounter = state.recordCounter;
    for (size_t i = 0; i < m_def.bands.size() && i < state.bands.size(); ++i) {
        ReportBand& band = m_def.bands[i];
        band.lastKey = state.bands[i].lastKey;
        band.lineCount = state.bands[i].lineCount;
        size_t c = 0;
        for (BandElement& element : band.elements)
            if (auto* cell = std::get_if<ReportCell>(&element); cell && c < state.bands[i].cells.size()) {
                cell->value = state.bands[i].cells[c].value;
                cell->text = state.bands[i].cells[c].text;
                cell->valueType = state.bands[i].cells[c].valueType;
                ++c;
            }
    }
}

// --- The list view ---

const ReportBand* ReportRenderer::DetailBand() const
{
    return findBand(BandKind::Detail, 0);
}

int ReportRenderer::GroupLine(int level) const
{
    const ReportBand* header = findBand(BandKind::GroupHeader, level);
    return header ? header->lineCount : 0;
}

void ReportRenderer::ListFirst()
{
    const ReportPageScope current(this);
    // The list view has no pages: no last page is known there.
    m_lastPage = -1;
    if (!m_data)
        return;
    first();
    skipRejected();
}

bool ReportRenderer::ListAtEnd() const
{
    return eof();
}

QStringList ReportRenderer::ListRow()
{
    const ReportPageScope current(this);
    QStringList texts;
    ReportBand* detail = findBand(BandKind::Detail, 0);
    if (eof())
        return texts;
    evaluate(*detail);
    for (const BandElement& element : detail->elements)
        if (const auto* cell = std::get_if<ReportCell>(&element))
            texts << cell->text;
    return texts;
}

void ReportRenderer::ListNext()
{
    const ReportPageScope current(this);
    if (eof())
        return;
    next();
    skipRejected();
}

bool ReportRenderer::Cell(const QString& name, QString& value, int& typeCode) const
{
    for (const ReportBand& band : m_def.bands)
        for (const BandElement& element : band.elements)
            if (const auto* cell = std::get_if<ReportCell>(&element); cell && cell->name == name) {
                value = cell->value;
                typeCode = cell->valueType;
                return true;
            }
    return false;
}

bool ReportRenderer::Field(const QString& name, QString& value, int& typeCode) const
{
    if (!m_data || name.isEmpty() || eof())
        return false;
    for (const QString& field : m_data->FieldNames())
        if (field.compare(name, Qt::CaseInsensitive) == 0) {
            value = m_data->FieldText(field);
            typeCode = m_data->FieldType(field);
            return true;
        }
    return false;
}

}  // namespace zentra::reports
