/*
 * Reads and writes a report page as a tree of tagged records: the page holds bands, and a band
 * holds cells and shapes. One table per record ties tag numbers to members and serves both
 * directions, so a tag is declared once. Reading goes down the tree through callbacks for nested
 * records, and any fault is thrown and ends the whole read. Shapes also keep their raw bytes,
 * which are what gets written; changed values are first merged into those bytes. Event code found
 * in files of version 2 or older is turned into procedures of the form's code.
 */
#include "reports/report_records.h"

#include "forms/record_tags.h"
#include "storage/resources/res_reader.h"
#include "storage/resources/res_stream.h"
#include "storage/schema/form_record_schema.h"

#include <set>

namespace zentra::reports {

namespace {

// Accepts int members only, so binding a bool or a text through it does not compile.
template <class T>
RecordTag<T> IntTag(quint16 tag, int T::*member)
{
    return MemberTag(tag, member);
}

// The table is built on the first call and shared afterwards. Tags 1 to 4 mean top, left, width
// and height in all four records, but other numbers are local to their record: 8 is the data name
// of a page or band, the alignment of a cell and the text of a shape. The numbers are what saved
// forms contain, so changing one makes existing files read wrongly. A tag absent from a record
// leaves its member as it was, which is what lets the defaults of ReadReportPage show through.
const RecordBinding<ReportDefinition>& pageRecord()
{
    using P = ReportDefinition;
    static const RecordBinding<P> binding(record_schema::ReportPage(), {
                                                                           IntTag(1, &P::top),
                                                                           IntTag(2, &P::left),
                                                                           IntTag(3, &P::width),
                                                                           IntTag(4, &P::height),
                                                                           MemberTag(8, &P::dataName),
                                                                           IntTag(9, &P::pageWidth),
                                                                           IntTag(10, &P::pageHeight),
                                                                           IntTag(11, &P::leftMargin),
                                                                           IntTag(12, &P::rightMargin),
                                                                           IntTag(13, &P::topMargin),
                                                                           IntTag(14, &P::bottomMargin),
                                                                           MemberTag(15, &P::extraText),
                                                                           MemberTag(16, &P::askParameters),
                                                                           MemberTag(17, &P::useGrid),
                                                                           IntTag(23, &P::linesPerPage),
                                                                           IntTag(24, &P::columnsPerPage),
                                                                           LinesTag(25, &P::startLines),
                                                                           MemberTag(26, &P::background),
                                                                           IntTag(27, &P::columnCount),
                                                                           IntTag(100, &P::continuous),
                                                                           IntTag(101, &P::printRotation),
                                                                           IntTag(102, &P::printDateTime),
                                                                       });
    return binding;
}

// The band's kind is an enum, so it needs its own pair of functions. A number outside the known
// kinds is clamped on reading, -3 to 0 and one too large to the last kind, so BandNameFor is not
// handed a value outside the enum's range.
const RecordBinding<ReportBand>& bandRecord()
{
    using B = ReportBand;
    static const RecordBinding<B> binding(
        record_schema::ReportBand(),
        {
            IntTag(1, &B::top),
            IntTag(2, &B::left),
            IntTag(3, &B::width),
            IntTag(4, &B::height),
            ValueTag<B>(
                6, [](const B& b) { return int(b.kind); },
                [](B& b, const QVariant& v) { b.kind = BandKind(std::clamp(v.toInt(), 0, kBandKindCount - 1)); }),
            MemberTag(8, &B::dataName),
            MemberTag(15, &B::name),
            MemberTag(19, &B::groupField),
            LinesTag(20, &B::beforeLines),
            LinesTag(21, &B::afterLines),
            IntTag(25, &B::level),
            IntTag(26, &B::textLines),
            LinesTag(27, &B::afterDispLines),
            LinesTag(28, &B::beforeDispLines),
            MemberTag(29, &B::newPageAfter),
            IntTag(30, &B::recordCount),
            IntTag(31, &B::xOffset),
            IntTag(32, &B::yOffset),
        });
    return binding;
}

const RecordBinding<ReportCell>& cellRecord()
{
    using C = ReportCell;
    static const RecordBinding<C> binding(record_schema::ReportCell(), {
                                                                           IntTag(1, &C::top),
                                                                           IntTag(2, &C::left),
                                                                           IntTag(3, &C::width),
                                                                           IntTag(4, &C::height),
                                                                           MemberTag(5, &C::expression),
                                                                           MemberTag(6, &C::text),
                                                                           MemberTag(7, &C::name),
                                                                           IntTag(8, &C::alignment),
                                                                           MemberTag(9, &C::format),
                                                                           MemberTag(10, &C::fontName),
                                                                           MemberTag(11, &C::fontColor),
                                                                           IntTag(12, &C::fontSize),
                                                                           IntTag(13, &C::fontHeight),
                                                                           MemberTag(14, &C::bold),
                                                                           MemberTag(15, &C::italic),
                                                                           MemberTag(16, &C::underline),
                                                                           MemberTag(17, &C::strikeOut),
                                                                           IntTag(18, &C::column),
                                                                           IntTag(19, &C::row),
                                                                           MemberTag(20, &C::onForm),
                                                                           IntTag(21, &C::memoLine),
                                                                           IntTag(22, &C::rowAbsolute),
                                                                           IntTag(23, &C::recordOffset),
                                                                           MemberTag(24, &C::description),
                                                                           IntTag(25, &C::variableHeight),
                                                                           IntTag(26, &C::printerTop),
                                                                           IntTag(27, &C::printerLeft),
                                                                       });
    return binding;
}

// Only what drawing needs; the shape is written back from its record as read.
const RecordBinding<ReportShape>& shapeRecord()
{
    using S = ReportShape;
    // Binding a tag here also makes ShapeRecord compare it and rewrite it when it differs. A tag
    // left out, such as 6, takes no part in that and is carried over as bytes.
    static const RecordBinding<S> binding(record_schema::Shape(), {
                                                                      IntTag(1, &S::top),
                                                                      IntTag(2, &S::left),
                                                                      IntTag(3, &S::width),
                                                                      IntTag(4, &S::height),
                                                                      IntTag(5, &S::penWidth),
                                                                      IntTag(7, &S::type),
                                                                      MemberTag(8, &S::text),
                                                                      MemberTag(9, &S::picture),
                                                                      MemberTag(10, &S::name),
                                                                      MemberTag(11, &S::penColor),
                                                                      MemberTag(20, &S::fillColor),
                                                                  });
    return binding;
}

// Turns a returned fault into an exception. Thrown from inside a nested callback it unwinds the
// reads around it too, so no half-read page is returned.
void readOrRaise(std::optional<EReadError> fault)
{
    if (fault)
        throw *fault;
}

ReportShape readShape(TRes& res)
{
    // The reader has already consumed the two bytes of the kind word, and the kept record must
    // include them. If the position is 102 here and 160 after the read, the record is the 58 bytes
    // from 100 up to 158 plus the two of the end, 60 in all.
    const qint64 start = res.Position() - 2;  // its kind word
    ReportShape shape;
    readOrRaise(shapeRecord().Read(res, shape));
    shape.record = res.Memory().mid(start, res.Position() - start);
    return shape;
}

ReportBand readBand(TRes& res)
{
    ReportBand band;
    band.level = -1;  // a record without a level says so
    // The callback answers whether it consumed the nested record. Cells and shapes go into one
    // list in the order they are met, and WriteReportPage writes them back in that order.
    readOrRaise(bandRecord().Read(res, band, [&](quint16 kind) {
        if (kind == form_kind::ReportCell) {
            ReportCell cell;
            readOrRaise(cellRecord().Read(res, cell));
            band.elements.emplace_back(std::move(cell));
            return true;
        }
        if (kind == form_kind::Shape) {
            band.elements.emplace_back(readShape(res));
            return true;
        }
        return false;  // buttons and whatever else a band holds are skipped whole
    }));
    // Replaces whatever name tag 15 gave. It has to wait for the whole record, since it depends on
    // the kind and the level, and wrapBandCode builds procedure names from it.
    band.name = BandNameFor(band.kind, band.level);
    return band;
}

// Gives each of the band's event texts a procedure named after the event and the band: for a band
// named "Detail", `beforeLines` becomes Rep_Before_Detail, the name by which the script is asked
// to run it.
void wrapBandCode(const ReportBand& band, QStringList& code)
{
    const struct {
        const QStringList* lines;
        const char* event;
    } events[] = {{&band.beforeLines, "Rep_Before_"},
                  {&band.afterLines, "Rep_After_"},
                  {&band.afterDispLines, "Rep_AfterDisp_"},
                  {&band.beforeDispLines, "Rep_BeforeDisp_"}};
    // An event without lines adds no procedure, so the script's Fire finds nothing to run for it.
    for (const auto& e : events)
        if (!e.lines->isEmpty()) {
            const QString procedure = QLatin1String(e.event) + band.name;
            code << WrapOldProcedure(procedure, QStringLiteral("*------------------- %1---------------").arg(procedure),
                                     *e.lines);
        }
}

}  // namespace

// Puts the lines between a marker, a "proc" line and an "end", with an empty line to keep the next
// procedure apart. Two lines for Rep_Start come back as six: marker, "proc Rep_Start()", the two
// lines, "end" and the empty one.
QStringList WrapOldProcedure(const QString& procedure, const QString& marker, const QStringList& lines)
{
    QStringList wrapped{marker, QStringLiteral("proc %1()").arg(procedure)};
    wrapped << lines << QStringLiteral("end") << QString();
    return wrapped;
}

ReportDefinition ReadReportPage(TRes& res, QStringList* formCode, ReportDefinition defaults)
{
    // The record is read over the defaults, so a value in the file wins and a missing one leaves
    // the default standing.
    ReportDefinition page = std::move(defaults);
    readOrRaise(pageRecord().Read(res, page, [&](quint16 kind) {
        // A band carries the same kind word as the page; being nested inside the page is what
        // marks it as a band.
        if (kind != form_kind::ReportPage)
            return false;
        page.bands.push_back(readBand(res));
        return true;
    }));
    // Only these versions have their event lines moved into the form's code; for a later one they
    // stay in the definition alone. A null `formCode` skips the step. Rep_Start comes first, then
    // the bands' procedures in file order, and each call appends again, so a page should be read
    // once per code list.
    if (res.Version <= 2 && formCode) {
        if (!page.startLines.isEmpty())
            *formCode << WrapOldProcedure(QStringLiteral("Rep_Start"),
                                          QStringLiteral("*---------------- Rep_Start --------------"),
                                          page.startLines);
        for (const ReportBand& band : page.bands)
            wrapBandCode(band, *formCode);
    }
    return page;
}

// Returns the shape's record with its current values. A shape without a stored record is written
// from the table; otherwise the stored bytes are kept and only the tags whose values differ are
// replaced, so what the table does not know survives.
QByteArray ShapeRecord(const ReportShape& shape)
{
    const RecordBinding<ReportShape>& binding = shapeRecord();
    TRes out;
    out.WriteKindWord(form_kind::Shape);
    // Fewer than two bytes cannot even hold the kind word, so there is nothing to merge into.
    if (shape.record.size() < 2) {
        binding.Write(out, shape);
        out.WriteEndTag();
        return out.Memory();
    }
    // The drawn values the record holds now; those the shape no longer shares are written anew.
    ReportShape recorded;
    TRes in(shape.record);
    in.SetPosition(2);  // past its kind word
    readOrRaise(binding.Read(in, recorded));
    std::set<quint16> changed;
    // Compares the shape with its own record read back. If the record says pen width 1 and the
    // shape 3, tag 5 lands in `changed`. A tag the record lacks compares as the default of a new
    // ReportShape, so it counts only once the shape has moved away from that default.
    for (const RecordField& field : binding.Schema().fields)
        if (const RecordTag<ReportShape>* bound = binding.Find(field.tag))
            if (bound->get && bound->get(shape) != bound->get(recorded))
                changed.insert(field.tag);
    // Nothing differs, so the stored bytes go back exactly as they were.
    if (changed.empty())
        return shape.record;
    std::set<quint16> rewritten;
    // The filter lets a single field through, so each changed tag can be placed on its own.
    const auto writeTag = [&](quint16 tag) {
        binding.Write(out, shape, [tag](const RecordField& field) { return field.tag == tag; });
        rewritten.insert(tag);
    };
    const QByteArray& record = shape.record;
    TRes res(record);
    res.SetPosition(2);
    ReadResObject(res, {[&](quint16 tag, qint32 size) {
                            const qint64 start = res.Position();
                            const qint64 head = start - 6;  // its tag word and size
                            // The copy below takes bytes straight from the buffer, so a negative
                            // size or one running past the end must be refused first. With a value
                            // at 20 of size 4, `head` is 14 and 10 bytes are copied.
                            if (size < 0 || start + size > record.size())
                                throw EReadError();
                            // A changed tag is written once, where it first stood.
                            if (!changed.contains(tag))
                                out.Write(record.constData() + head, start + size - head);
                            else if (!rewritten.contains(tag))
                                writeTag(tag);
                            // The value has not been read through `res`, so the position is moved
                            // past it by hand, whether the tag was copied, rewritten or dropped as
                            // a repeat.
                            res.SetPosition(start + size);
                            return true;
                        },
                        [&](quint16) {
                            // A nested record is copied whole, from its two-byte kind word to
                            // where the skip ends.
                            const qint64 head = res.Position() - 2;
                            SkipResObject(res);
                            out.Write(record.constData() + head, res.Position() - head);
                            return true;
                        }});
    // Changed tags the record never had are added last, in ascending order, for example a fill
    // colour given to a shape that was stored without one.
    for (const quint16 tag : changed)
        if (!rewritten.contains(tag))
            writeTag(tag);
    // The end tag does not come through the callbacks above, so it is written here.
    out.WriteEndTag();
    return out.Memory();
}

// Writes the tree in the shape ReadReportPage expects: every kind word opens a record, its fields
// follow, nested records come next, and an end tag closes it. Bands must therefore be written
// before the page's own end tag, or they would fall outside the page.
void WriteReportPage(TRes& res, const ReportDefinition& page)
{
    res.WriteKindWord(form_kind::ReportPage);
    pageRecord().Write(res, page);
    for (const ReportBand& band : page.bands) {
        res.WriteKindWord(form_kind::ReportPage);
        bandRecord().Write(res, band);
        for (const BandElement& element : band.elements) {
            if (const auto* cell = std::get_if<ReportCell>(&element)) {
                res.WriteKindWord(form_kind::ReportCell);
                cellRecord().Write(res, *cell);
                res.WriteEndTag();
            } else {
                // The stored bytes already hold the kind word and the end tag, so neither is
                // added. Members changed since the read are not looked at here: they must first be
                // brought into `record` through ShapeRecord. `std::get` also relies on an element
                // being either a cell or a shape; a third type would throw.
                const QByteArray& record = std::get<ReportShape>(element).record;
                res.Write(record.constData(), record.size());
            }
        }
        res.WriteEndTag();
    }
    res.WriteEndTag();
}

}  // namespace zentra::reports
