/*
 * Renders a report page by page on demand and turns the pages into pictures, printer pages, text
 * or rows of a list view. Page output goes through Impl::ensure, which brings the one renderer to
 * the wanted page and leaves the result in `current` for the caller to read. Page rendering, the
 * list walk and the row export share the same data position, so the last two set livePage to -1
 * and the next render first restores a saved state. A failed render drops the renderer, after
 * which ensure returns false for every page. List rows are written once to a temporary file and
 * read back by offset.
 */
#include "reports/report_document.h"

#include "platform/base/log_sink.h"
#include "printing/painter_sink.h"
#include "reports/report_definition.h"
#include "reports/report_renderer.h"
#include "reports/report_script.h"
#include "reports/text_output.h"

#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QPainter>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTransform>

#include <climits>

namespace zentra::reports {

// The order of the members matters: they are destroyed in reverse, so the renderer goes before the
// script, data and definition it was built on, and the script before the data it may point to.
struct ReportDocument::Impl {
    ReportDefinition definition;
    std::unique_ptr<ReportData> data;
    std::unique_ptr<ReportScript> script;
    TextOutputOptions options;
    std::unique_ptr<ReportRenderer> renderer;  // none when the report cannot render
    QString error;
    QStringList warnings;

    // Entry i is the state at the start of page i, so the size is one more than the pages
    // rendered: after pages 0 to 2 it holds four entries.
    std::vector<RenderState> starts;  // where each page rendered so far, and the next, start
    int lastPage = -1;                // known once a render reaches the end of the data
    int livePage = -1;                // the page the renderer stands at the start of
    // Only the last page asked for is kept; currentIndex says which one it is, or -1 when there is
    // none.
    std::optional<RenderedPage> current;
    int currentIndex = -1;
    QTemporaryDir pictures;  // private to this document, removed with it

    bool listBuilt = false;
    QTemporaryFile listFile;
    std::vector<qint64> listOffsets;

    bool ensure(int index);
    void fail(const QString& message);
    void noteWarnings();
    void buildList();
};

// Ends rendering for good, since nothing makes the renderer again. The page starts stay, so
// PagesKnown still counts the pages rendered before the failure.
void ReportDocument::Impl::fail(const QString& message)
{
    error = message;
    LogNotice(QStringLiteral("Report: %1").arg(message));
    renderer.reset();
    current.reset();
    currentIndex = -1;
}

// Adds the renderer's warnings to the document's own list, which outlives the renderer. It runs
// after each successful request, so texts already noted are skipped.
void ReportDocument::Impl::noteWarnings()
{
    if (!renderer)
        return;
    for (const QString& w : renderer->Warnings())
        if (!warnings.contains(w))
            warnings << w;
}

// Makes `index` the current page; false when it lies past the end of the data or the report has
// failed. With pages 0 and 1 rendered, `starts` holds three entries, so a request for page 4
// begins at min(4, 2) = 2 and renders 2, 3 and 4. On true, both `current` and the renderer are
// there to use.
bool ReportDocument::Impl::ensure(int index)
{
    if (index < 0 || !renderer || (lastPage >= 0 && index > lastPage))
        return false;
    if (currentIndex == index)
        return true;
    // Start from the latest page start known at or before the page: a page seen once costs
    // one move of the data, an unseen one the pages before it once.
    // The first page's start is taken when the renderer is made; every later one as the
    // page before it ends, so the list is never empty and never has a gap.
    Q_ASSERT(!starts.empty());
    int page = std::min(index, int(starts.size()) - 1);
    try {
        // Going on to the next page needs no restore, because the renderer already stands at its
        // start.
        if (livePage != page) {
            renderer->Restore(starts[size_t(page)]);
            livePage = page;
        }
        for (;; ++page) {
            RenderedPage rendered = renderer->Render(page);
            livePage = page + 1;
            // Saved only the first time a page is passed; rendering an earlier page again keeps
            // the start already known.
            if (int(starts.size()) == page + 1)
                starts.push_back(renderer->Save());
            Q_ASSERT(int(starts.size()) >= page + 2);
            if (rendered.dataEnd)
                lastPage = page;
            // Tested before the end of the data, so that the last page itself counts as found and
            // only pages after it return false.
            if (page == index) {
                current = std::move(rendered);
                currentIndex = index;
                noteWarnings();
                return true;
            }
            if (rendered.dataEnd) {
                noteWarnings();
                return false;
            }
        }
    } catch (const ReportError& e) {
        fail(e.Message());
    } catch (const std::exception& e) {
        fail(QString::fromStdString(e.what()));
    }
    return false;
}

ReportDocument::ReportDocument(ReportDefinition definition, std::unique_ptr<ReportData> data,
                               std::unique_ptr<ReportScript> script, TextOutputOptions options)
    : ReportDocument(std::move(definition), std::move(data), std::move(script), options, false)
{}

std::unique_ptr<ReportDocument> ReportDocument::Sample(ReportDefinition definition)
{
    // Three rows of one column, each holding an empty value: enough data for the bands to be laid
    // out without a real source.
    auto rows = std::make_unique<RowsReportData>(QStringList{QStringLiteral("xxxx")},
                                                 std::vector<QStringList>(3, QStringList{QString()}));
    // The script takes a plain pointer to the rows, so it is made before their ownership moves to
    // the document; the move leaves the rows at the same address.
    auto script = std::make_unique<PlainReportScript>(rows.get());
    return std::unique_ptr<ReportDocument>(
        new ReportDocument(std::move(definition), std::move(rows), std::move(script), {}, true));
}

ReportDocument::ReportDocument(ReportDefinition definition, std::unique_ptr<ReportData> data,
                               std::unique_ptr<ReportScript> script, TextOutputOptions options, bool sample)
    : m(std::make_unique<Impl>())
{
    m->definition = std::move(definition);
    m->data = std::move(data);
    m->script = std::move(script);
    m->options = options;
    // The default state stands for the start of page 0. It must be there before the first ensure,
    // which restores from it.
    m->starts.emplace_back();
    try {
        RenderOptions render;
        render.groupsCloseAtDataEndOnly = options.pageBreakAtDataEndOnly;
        render.sample = sample;
        // Built from the members, not the parameters, which have been moved from by now. A
        // ReportError here leaves a document in the Error state whose Definition and PageSize
        // still answer.
        m->renderer = std::make_unique<ReportRenderer>(m->definition, m->data.get(), *m->script, render);
        m->noteWarnings();
    } catch (const ReportError& e) {
        m->fail(e.Message());
    }
    // Page 0 says at once whether there is data.
    if (m->renderer && m->data)
        m->ensure(0);
}

ReportDocument::~ReportDocument() = default;

ReportDocument::State ReportDocument::CurrentState() const
{
    if (!m->renderer)
        return State::Error;
    return m->renderer->NoData() ? State::NoData : State::Ready;
}

// The most serious message wins: the failure, then the lack of data, then the first warning, and
// an empty text when there is none of these. A text here therefore does not by itself mean
// State::Error.
QString ReportDocument::Error() const
{
    if (!m->error.isEmpty())
        return m->error;
    if (m->renderer && m->renderer->NoData())
        return QStringLiteral("There is no data !");
    return m->warnings.value(0);
}

const QStringList& ReportDocument::Warnings() const
{
    return m->warnings;
}

const ReportDefinition& ReportDocument::Definition() const
{
    return m->definition;
}

QSizeF ReportDocument::PageSize() const
{
    const ReportDefinition& d = m->definition;
    return QSizeF(double(d.leftMargin) + d.pageWidth + d.rightMargin,
                  double(d.topMargin) + d.pageHeight + d.bottomMargin);
}

bool ReportDocument::RenderPage(int index)
{
    return m->ensure(index);
}

std::optional<printing::Page> ReportDocument::Page(int index)
{
    if (!m->ensure(index))
        return std::nullopt;
    return m->current->page;
}

// Pictures at scale 1.0 are kept as files, background included, so showing a page again neither
// renders it nor moves the data. Other scales are painted each time.
QImage ReportDocument::Picture(int index, double scale)
{
    if (index < 0 || scale <= 0)
        return {};
    const QString cached = m->pictures.filePath(QStringLiteral("page-%1.png").arg(index));
    if (scale == 1.0 && (m->lastPage < 0 || index <= m->lastPage) && index < int(m->starts.size()) - 1) {
        QImage image;
        if (image.load(cached))
            return image;
    }
    const std::optional<printing::Page> page = Page(index);
    if (!page)
        return {};
    // One page unit is one pixel at scale 1.0: a page of 800 by 1100 gives a picture of 400 by 550
    // at 0.5.
    const QSize size = (PageSize() * scale).toSize();
    QImage image(size, QImage::Format_RGB32);
    // Texts keep their point sizes on a device: a zoomed picture is one of a finer resolution.
    const int dotsPerMeter = qRound(image.dotsPerMeterX() * scale);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    if (!m->definition.background.isEmpty()) {
        QImage background;
        if (background.load(m->definition.background))
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), background);
    }
    printing::PaintPage(*page, painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    if (scale == 1.0)
        image.save(cached, "PNG", 90);  // a failure only costs a later render
    return image;
}

// Until the end is reached this is a count so far, which grows as later pages are rendered.
int ReportDocument::PagesKnown() const
{
    return m->lastPage >= 0 ? m->lastPage + 1 : int(m->starts.size()) - 1;
}

bool ReportDocument::EndReached() const
{
    return m->lastPage >= 0;
}

// Sends pages `first` to `last` to the sink and returns how many went out. A negative `last` means
// up to the end, where ensure returns false and stops the loop; a failed render stops it the same
// way, so the count may be short.
int ReportDocument::Print(printing::PageSink& sink, int first, int last)
{
    if (last < 0)
        last = INT_MAX;
    int printed = 0;
    const ReportDefinition& d = m->definition;
    for (int i = std::max(first, 0); i <= last && m->ensure(i); ++i) {
        // A copy, because the turning and the stamp below must not change the page kept in
        // `current`.
        printing::Page page = m->current->page;
        // The whole page is painted to one picture, turned, and put back as the page's only item;
        // at 90 degrees a picture of 800 by 1100 becomes 1100 by 800.
        if (d.printRotation > 0) {
            QImage picture(page.size.toSize(), QImage::Format_RGB32);
            picture.fill(Qt::white);
            QPainter painter(&picture);
            printing::PaintPage(page, painter, QRectF(QPointF(0, 0), page.size));
            painter.end();
            const QImage turned = picture.transformed(QTransform().rotate(d.printRotation));
            page.items.clear();
            page.add(printing::PictureItem{QRectF(QPointF(5, 30), QSizeF(turned.size())), turned, {}, 0});
        }
        // Added after the turning, which clears the items, so the stamp stays upright. Its box is
        // the lowest 100 units of pageHeight: from 1000 to 1100 when that is 1100.
        if (d.printDateTime == 1) {
            printing::TextItem stamp;
            stamp.text = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
            stamp.font.setPointSize(8);
            stamp.box = QRectF(QPointF(1, d.pageHeight - 100), QPointF(d.pageWidth, d.pageHeight));
            page.add(std::move(stamp));
        }
        sink.addPage(page);
        ++printed;
    }
    return printed;
}

int ReportDocument::PrintText(QIODevice& out, int first, int last)
{
    if (last < 0)
        last = INT_MAX;
    int written = 0;
    for (int i = std::max(first, 0); i <= last && m->ensure(i); ++i) {
        const QByteArray bytes = PageText(m->current->textLines, m->renderer->Columns(), m->options);
        // A short write counts as a failure too. The error goes to the caller, and the pages
        // written before it remain in `out`.
        if (out.write(bytes) != bytes.size())
            throw ReportError(QStringLiteral("The text output cannot be written: %1").arg(out.errorString()));
        ++written;
    }
    return written;
}

// The pages as PrintText would give them, decoded for the screen. Line ends are forced to a single
// CR in a copy of the options, so that replacing each CR gives exactly one line break per line.
QString ReportDocument::TextPreview(int first, int last)
{
    if (last < 0)
        last = INT_MAX;
    QByteArray bytes;
    TextOutputOptions options = m->options;
    options.lineEnd = TextOutputOptions::LineEnd::Cr;
    for (int i = std::max(first, 0); i <= last && m->ensure(i); ++i)
        bytes += PageText(m->current->textLines, m->renderer->Columns(), options);
    QString text = DecodeText(bytes, m->options.codePage);
    text.replace(u'\r', u'\n');
    return text;
}

int ReportDocument::ExportRows(const QString& path)
{
    if (!m->data)
        return 0;
    // Set before the export, so that an export which throws partway still makes the next render
    // restore its state.
    m->livePage = -1;  // the export walks the data
    return ExportReportRows(*m->data, path);
}

int ReportDocument::GroupLine(int level) const
{
    return m->renderer ? m->renderer->GroupLine(level) : 0;
}

int ReportDocument::RenderingPage() const
{
    return m->renderer ? m->renderer->CurrentPage() : 0;
}

// --- The list view ---

std::vector<ReportListColumn> ReportDocument::ListColumns() const
{
    // One column for each cell of the detail band, in the band's order; other elements are passed
    // over. Without a renderer or a detail band there are no columns.
    std::vector<ReportListColumn> columns;
    const ReportBand* detail = m->renderer ? m->renderer->DetailBand() : nullptr;
    if (!detail)
        return columns;
    for (const BandElement& element : detail->elements)
        if (const auto* cell = std::get_if<ReportCell>(&element)) {
            const Qt::Alignment align = cell->alignment == 1   ? Qt::AlignRight
                                        : cell->alignment == 2 ? Qt::AlignHCenter
                                                               : Qt::AlignLeft;
            columns.push_back({cell->name.isEmpty() ? cell->expression : cell->name,
                               QRectF(cell->left, cell->top, cell->width, cell->height), align});
        }
    return columns;
}

// Each row is written once, length-prefixed, to a private file: texts of any length, and
// memory that does not grow with the rows' texts.
void ReportDocument::Impl::buildList()
{
    // Set first, so a list that could not be opened or stopped early is not built again and the
    // offsets are not filled twice.
    listBuilt = true;
    if (!renderer || !data || !listFile.open())
        return;
    QDataStream out(&listFile);
    try {
        renderer->ListFirst();
        while (!renderer->ListAtEnd()) {
            listOffsets.push_back(listFile.pos());
            const QString key = data->RecordKey();
            // The key goes before the values; ListRows must read them back in the same order.
            out << key << renderer->ListRow();
            renderer->ListNext();
        }
    } catch (const std::exception& e) {
        warnings << QStringLiteral("The list stops at row %1: %2").arg(listOffsets.size()).arg(e.what());
    }
    livePage = -1;  // the walk moved the data
    noteWarnings();
}

int ReportDocument::ListRowCount()
{
    if (!m->listBuilt)
        m->buildList();
    return int(m->listOffsets.size());
}

std::vector<ReportListRow> ReportDocument::ListRows(int first, int count)
{
    std::vector<ReportListRow> rows;
    const int total = ListRowCount();
    if (first < 0 || count <= 0 || first >= total)
        return rows;
    // One seek is enough, as the rows lie one after another in the file. With 10 rows, asking for
    // 5 from row 8 returns rows 8 and 9.
    m->listFile.seek(m->listOffsets[size_t(first)]);
    QDataStream in(&m->listFile);
    for (int i = first; i < std::min(total, first + count); ++i) {
        ReportListRow row;
        in >> row.recordKey >> row.values;
        row.record = i;
        rows.push_back(std::move(row));
    }
    m->listFile.seek(m->listFile.size());
    return rows;
}

}  // namespace zentra::reports
