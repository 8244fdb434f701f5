/*
 * Turns the XML parts of an .xlsx zip package into a Workbook. ReadXlsx and ReadXlsxBytes only
 * unpack the file and hand over to ReadXlsxPackage, which finds the workbook part and reads styles
 * and shared strings before the sheets, because cells refer to both by index. SheetReader then
 * fills one Sheet at a time with its widths, cells and comments, drawing on a single cell budget
 * for the whole workbook.
 */
#include "office/xlsx_reader.h"

#include "office/cell_ref.h"
#include "office/office_error.h"
#include "office/workbook.h"
#include "office/xml_part.h"

#include <QHash>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zentra::office {

namespace {

const char* Attr(const pugi::xml_node& node, const char* name)
{
    // pugixml gives an empty string, not null, for a missing attribute or node, so callers can
    // compare the result or read its first character without a check.
    return node.attribute(name).value();
}

// The first child with that local name (prefixes vary between writers).
pugi::xml_node Child(const pugi::xml_node& node, const char* local)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (std::strcmp(LocalName(child), local) == 0)
            return child;
    }
    // The null node can itself be searched or asked for attributes and yields nothing, which is
    // why nested calls of Child need no tests in between.
    return {};
}

// Visits direct children in document order, on which the tables addressed by position depend. A
// return inside `visit` skips one child, not the rest.
template <typename Visit>
void Children(const pugi::xml_node& node, const char* local, Visit visit)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (std::strcmp(LocalName(child), local) == 0)
            visit(child);
    }
}

// The text of a string item: its own <t>, or the <t> of each of its runs.
QString StringItemText(const pugi::xml_node& item)
{
    if (const pugi::xml_node t = Child(item, "t"))
        return Text(t.text().get());
    QString text;
    // Only "r" children are joined, so phonetic hints ("rPh") stay out of the text. Runs "Total"
    // and " 2" give "Total 2".
    Children(item, "r", [&](const pugi::xml_node& run) { text += Text(Child(run, "t").text().get()); });
    return text;
}

// Maps relationship ids to part names. A part without a relationships part simply has none, so the
// result is empty rather than an error.
QHash<QString, QString> ReadRelationships(const ZipPackage& package, const QString& part)
{
    QHash<QString, QString> targets;
    const QString folder = PartFolder(part);
    const QString relsPart = RelationshipsPartOf(part);
    const QByteArray* bytes = package.Find(relsPart);
    if (!bytes)
        return targets;
    pugi::xml_document xml;
    ParseXmlPart(xml, *bytes, package.Document(), relsPart);
    Children(xml.document_element(), "Relationship", [&](const pugi::xml_node& rel) {
        // External targets lie outside the package and cannot be resolved to a part name.
        if (std::strcmp(Attr(rel, "TargetMode"), "External") != 0)
            targets.insert(Text(Attr(rel, "Id")), ResolvePartTarget(folder, Text(Attr(rel, "Target"))));
    });
    return targets;
}

// Both vectors grow together, one entry per xf in file order, because the "s" attribute of a cell
// is a position in cellXfs. Several positions may lead to the same workbook style, since
// StyleIndex merges equal ones.
struct StyleTable {
    std::vector<int> cellStyle;  // cellXfs index -> workbook style index
    std::vector<bool> isDate;    // cellXfs index -> date format
};

HAlign AlignOf(const char* text)
{
    if (std::strcmp(text, "left") == 0)
        return HAlign::Left;
    if (std::strcmp(text, "center") == 0 || std::strcmp(text, "centerContinuous") == 0)
        return HAlign::Center;
    if (std::strcmp(text, "right") == 0)
        return HAlign::Right;
    // A missing attribute and values without a counterpart in HAlign, such as "justify", end here.
    return HAlign::General;
}

int BorderWeightOf(const char* style)
{
    if (!*style || std::strcmp(style, "none") == 0)
        return 0;
    if (std::strcmp(style, "hair") == 0)
        return 1;
    if (std::strcmp(style, "medium") == 0)
        return -4138;
    if (std::strcmp(style, "thick") == 0)
        return 4;
    // Line styles without a weight of their own here, such as "dashed" or "double", count as thin.
    return 2;
}

// Excel's Font.Color (blue-green-red) of an "AARRGGBB" colour; 0 for theme colours.
qint64 ExcelColorOf(const pugi::xml_node& color)
{
    const char* rgb = Attr(color, "rgb");
    if (std::strlen(rgb) < 6)
        return 0;
    // Taking the last six digits drops the alpha byte. "FFFF0000" gives 0xFF0000, and swapping the
    // outer bytes makes it 255, Excel's red.
    const quint32 value = quint32(std::strtoul(rgb + std::strlen(rgb) - 6, nullptr, 16));
    return qint64(((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF));
}

// Adds the file's styles to `book` and returns how to reach them. Without a styles part the table
// is empty, and ReadCell then leaves the cells at style 0.
StyleTable ReadStyles(const ZipPackage& package, const QString& part, Workbook& book)
{
    StyleTable table;
    const QByteArray* bytes = package.Find(part);
    if (!bytes)
        return table;
    pugi::xml_document xml;
    ParseXmlPart(xml, *bytes, package.Document(), part);
    const pugi::xml_node root = xml.document_element();

    QHash<int, QString> patterns;
    Children(Child(root, "numFmts"), "numFmt", [&](const pugi::xml_node& f) {
        patterns.insert(f.attribute("numFmtId").as_int(), Text(Attr(f, "formatCode")));
    });
    struct Font {
        qint64 color = 0;
        bool bold = false;
        double size = 0;
    };
    std::vector<Font> fonts;
    Children(Child(root, "fonts"), "font", [&](const pugi::xml_node& f) {
        Font font;
        font.color = ExcelColorOf(Child(f, "color"));
        const pugi::xml_node b = Child(f, "b");
        // A "b" element without a "val" attribute already means bold; only an explicit "0" or
        // "false" turns it off.
        font.bold = b && std::strcmp(Attr(b, "val"), "0") != 0 && std::strcmp(Attr(b, "val"), "false") != 0;
        font.size = Child(f, "sz").attribute("val").as_double();
        fonts.push_back(font);
    });
    std::vector<int> borders;
    Children(Child(root, "borders"), "border", [&](const pugi::xml_node& b) {
        int weight = 0;
        // CellStyle has one weight for the whole cell, so the first side with a border decides: no
        // left border and a thick right one give 4.
        for (const char* side : {"left", "right", "top", "bottom"})
            weight = weight ? weight : BorderWeightOf(Attr(Child(b, side), "style"));
        borders.push_back(weight);
    });
    Children(Child(root, "cellXfs"), "xf", [&](const pugi::xml_node& xf) {
        CellStyle style;
        const size_t font = xf.attribute("fontId").as_uint();
        // Font 0 is the workbook's default font. Its colour and weight are taken, but the size
        // stays 0, which stands for the default size. An index beyond the fonts read leaves all
        // three at their defaults.
        if (font < fonts.size() && font != 0) {
            style.fontColor = fonts[font].color;
            style.bold = fonts[font].bold;
            style.fontSize = fonts[font].size;
        } else if (font == 0 && !fonts.empty()) {
            style.fontColor = fonts[0].color;
            style.bold = fonts[0].bold;
        }
        const size_t border = xf.attribute("borderId").as_uint();
        if (border < borders.size())
            style.borderWeight = borders[border];
        style.align = AlignOf(Attr(Child(xf, "alignment"), "horizontal"));
        const int formatId = xf.attribute("numFmtId").as_int();
        const QString pattern = patterns.value(formatId);
        const bool date = IsDateFormat(formatId, pattern);
        // The built-in text format normally has no numFmt entry, so its pattern is filled in by
        // hand.
        if (formatId == 49)
            style.numberFormat = QStringLiteral("@");
        else if (!pattern.isEmpty())
            style.numberFormat = pattern;
        table.cellStyle.push_back(book.StyleIndex(style));
        table.isDate.push_back(date);
    });
    return table;
}

// An item without text still adds an empty string, otherwise the indexes of all later strings
// would shift. A missing part gives an empty list, which matters only once a cell refers to a
// shared string.
std::vector<QString> ReadSharedStrings(const ZipPackage& package, const QString& part)
{
    std::vector<QString> strings;
    const QByteArray* bytes = package.Find(part);
    if (!bytes)
        return strings;
    pugi::xml_document xml;
    ParseXmlPart(xml, *bytes, package.Document(), part);
    Children(xml.document_element(), "si", [&](const pugi::xml_node& si) { strings.push_back(StringItemText(si)); });
    return strings;
}

void ReadComments(const ZipPackage& package, const QString& part, Sheet& sheet)
{
    const QByteArray* bytes = package.Find(part);
    if (!bytes)
        return;
    pugi::xml_document xml;
    ParseXmlPart(xml, *bytes, package.Document(), part);
    Children(Child(xml.document_element(), "commentList"), "comment", [&](const pugi::xml_node& c) {
        const CellRef ref = ParseCellName(Text(Attr(c, "ref")));
        // A comment whose cell name cannot be parsed is skipped, whereas SheetReader refuses the
        // file for such a cell.
        if (ref.valid())
            sheet.SetComment(ref.row, ref.column, StringItemText(Child(c, "text")));
    });
}

// A stored column width carries the padding of the cell margins; what users set and
// scripts read is the width in characters of the default font's digits (7 pixels).
double CharactersOfStoredWidth(double stored)
{
    constexpr double digit = 7;
    // For a stored 9.140625 this is (2340 + 18) / 256 * 7 = 64.47, so 64 pixels. Taking off 5
    // pixels of padding leaves 59 / 7, which is rounded to 8.43 characters.
    const double pixels = std::floor((256 * stored + std::floor(128 / digit)) / 256 * digit);
    // Columns narrower than the padding would come out negative, hence the lower bound of 0.
    return std::max(0.0, std::floor((pixels - 5) / digit * 100 + 0.5) / 100);
}

// Keeps references only, so the package, strings, styles and budget must outlive it. Read is
// called once per worksheet, and the budget goes on falling from one call to the next.
class SheetReader {
public:
    SheetReader(const ZipPackage& package, const std::vector<QString>& strings, const StyleTable& styles,
                qint64& cellBudget)
        : m_package(package), m_strings(strings), m_styles(styles), m_budget(cellBudget)
    {}

    void Read(const QString& part, Sheet& sheet)
    {
        pugi::xml_document xml;
        ParseXmlPart(xml, m_package.Entry(part), m_package.Document(), part);
        const pugi::xml_node root = xml.document_element();
        int columnsLeft = 16384;  // widths of more columns than a sheet has are not read
        Children(Child(root, "cols"), "col", [&](const pugi::xml_node& col) {
            // Both ends are clamped to the columns of a sheet, and the range also to what is left
            // of `columnsLeft`. A range 16380 to 20000 becomes 16380 to 16384 and uses up 5.
            // Overlapping ranges therefore cannot make the loop below run more than 16384 times
            // per sheet.
            const int first = std::max(1, std::min(col.attribute("min").as_int(), 16384));
            const int last = std::max(first, std::min({col.attribute("max").as_int(), 16384, first + columnsLeft - 1}));
            if (columnsLeft <= 0)
                return;
            columnsLeft -= last - first + 1;
            if (col.attribute("width")) {
                const double width = CharactersOfStoredWidth(col.attribute("width").as_double());
                for (int c = first; c <= last; ++c)
                    sheet.columnWidths[c] = width;
            }
        });
        int row = 0;
        Children(Child(root, "sheetData"), "row", [&](const pugi::xml_node& r) {
            // The row number is optional; a row without one follows the row before it.
            row = r.attribute("r") ? r.attribute("r").as_int() : row + 1;
            int column = 0;
            Children(r, "c", [&](const pugi::xml_node& c) {
                CellRef ref = ParseCellName(Text(Attr(c, "r")));
                // A cell without a name stands right of the previous one: after C5 comes D5.
                if (!Attr(c, "r")[0])
                    ref = {row, column + 1};
                // A name beyond the last row or column is emptied, so that it fails in the same
                // way as one that cannot be parsed.
                if (ref.row > 1048576 || ref.column > 16384)
                    ref = {};
                if (!ref.valid())
                    Fail(m_package.Document(), QStringLiteral("part \"%1\" names a cell \"%2\" that does not exist")
                                                   .arg(part, Text(Attr(c, "r"))));
                // A named cell also moves the position from which unnamed cells after it are
                // counted.
                column = ref.column;
                ReadCell(c, sheet.At(ref.row, ref.column), part);
            });
        });
        // Comments live in a part of their own, which is reached through the sheet's relationships
        // and recognised by its name.
        const QHash<QString, QString> rels = ReadRelationships(m_package, part);
        for (const QString& target : rels) {
            if (target.contains(QLatin1String("comments")))
                ReadComments(m_package, target, sheet);
        }
    }

private:
    void ReadCell(const pugi::xml_node& c, Cell& cell, const QString& part)
    {
        // The budget falls before the test, so a limit of 3 admits three cells and refuses the
        // fourth. Blank cells that carry only a style count as well.
        if (--m_budget < 0)
            Fail(m_package.Document(), QStringLiteral("has too many cells"));
        // An index outside the style table leaves the cell at its default style and its number a
        // plain number.
        const size_t styleIndex = c.attribute("s").as_uint();
        const bool date = styleIndex < m_styles.isDate.size() && m_styles.isDate[styleIndex];
        if (styleIndex < m_styles.cellStyle.size())
            cell.style = m_styles.cellStyle[styleIndex];
        const char* type = Attr(c, "t");
        const pugi::xml_node value = Child(c, "v");
        // An "f" element without text, as in the later cells of a shared formula, does not count
        // as a formula; the cell then keeps its stored value.
        if (const pugi::xml_node formula = Child(c, "f"); formula && formula.text().get()[0]) {
            cell.kind = CellKind::Formula;
            cell.text = Text(formula.text().get());
            // The stored result is kept beside the formula; a result that is not numeric reads as
            // 0.
            cell.number = value.text().as_double();
            return;
        }
        if (std::strcmp(type, "s") == 0) {
            const size_t index = value.text().as_uint();
            // The test for a missing value is needed because as_uint would give 0 and quietly pick
            // the first string.
            if (!value || index >= m_strings.size())
                Fail(m_package.Document(),
                     QStringLiteral("part \"%1\" refers to a shared string that does not exist").arg(part));
            cell.kind = CellKind::Text;
            cell.text = m_strings[index];
        } else if (std::strcmp(type, "inlineStr") == 0) {
            cell.kind = CellKind::Text;
            cell.text = StringItemText(Child(c, "is"));
        } else if (std::strcmp(type, "str") == 0 || std::strcmp(type, "e") == 0) {
            // "str" is the text result of a formula and "e" an error such as #DIV/0!; both stand
            // literally in the value element.
            cell.kind = CellKind::Text;
            cell.text = Text(value.text().get());
        } else if (std::strcmp(type, "b") == 0) {
            cell.kind = CellKind::Boolean;
            cell.number = value.text().as_int() != 0 ? 1 : 0;
        } else if (value) {
            // The file has no cell type of its own for these dates: they are numbers, and only the
            // number format of their style tells them apart. A cell without a value never gets
            // here and stays Empty.
            cell.kind = date ? CellKind::Date : CellKind::Number;
            cell.number = value.text().as_double();
        }
    }

    const ZipPackage& m_package;
    const std::vector<QString>& m_strings;
    const StyleTable& m_styles;
    qint64& m_budget;
};

}  // namespace

bool IsDateFormat(int id, const QString& pattern)
{
    // Built-in date and time formats are known by id alone, since files usually give no pattern
    // for them.
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47))
        return true;
    if (pattern.isEmpty())
        return false;
    // Letters in quotes or brackets are not date codes: [Red]0.00 has its "d" in brackets and is
    // no date, while [h]:mm is one because of the "m" outside.
    bool quoted = false, bracket = false;
    for (QChar ch : pattern) {
        const QChar c = ch.toLower();
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'[')
            bracket = true;
        else if (!quoted && c == u']')
            bracket = false;
        else if (!quoted && !bracket && (c == u'd' || c == u'm' || c == u'y' || c == u'h' || c == u's'))
            return true;
    }
    return false;
}

Workbook ReadXlsxPackage(const ZipPackage& package, const XlsxLimits& limits)
{
    const QString document = package.Document();
    // The usual name serves when the root relationships are missing or name no workbook.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    {
        // The package's root relationships name the workbook part.
        const QByteArray* bytes = package.Find(QStringLiteral("_rels/.rels"));
        if (bytes) {
            pugi::xml_document xml;
            ParseXmlPart(xml, *bytes, document, QStringLiteral("_rels/.rels"));
            Children(xml.document_element(), "Relationship", [&](const pugi::xml_node& rel) {
                // Comparing only the end of the type accepts both the transitional and the strict
                // form of the format, whose prefixes differ.
                if (QByteArray(Attr(rel, "Type")).endsWith("/officeDocument"))
                    workbookPart = ResolvePartTarget(QString(), Text(Attr(rel, "Target")));
            });
        }
    }
    if (!package.Contains(workbookPart))
        Fail(document, QStringLiteral("is not an Excel workbook (.xlsx)"));
    pugi::xml_document xml;
    ParseXmlPart(xml, package.Entry(workbookPart), document, workbookPart);
    const QHash<QString, QString> rels = ReadRelationships(package, workbookPart);

    Workbook book;
    QString stylesPart, stringsPart;
    const QString folder = PartFolder(workbookPart);
    for (auto it = rels.begin(); it != rels.end(); ++it) {
        if (it.value().endsWith(QLatin1String("styles.xml")))
            stylesPart = it.value();
        else if (it.value().endsWith(QLatin1String("sharedStrings.xml")))
            stringsPart = it.value();
    }
    // Without a matching relationship the usual name beside the workbook part is tried. If that
    // part is missing too, the readers below return empty tables.
    if (stylesPart.isEmpty())
        stylesPart = ResolvePartTarget(folder, QStringLiteral("styles.xml"));
    if (stringsPart.isEmpty())
        stringsPart = ResolvePartTarget(folder, QStringLiteral("sharedStrings.xml"));
    const StyleTable styles = ReadStyles(package, stylesPart, book);
    const std::vector<QString> strings = ReadSharedStrings(package, stringsPart);

    qint64 budget = limits.maxCells;
    SheetReader reader(package, strings, styles, budget);
    int count = 0;
    Children(Child(xml.document_element(), "sheets"), "sheet", [&](const pugi::xml_node& s) {
        // The count rises before the kind of sheet is known, so chart sheets that are left out
        // count towards the limit too.
        if (++count > limits.maxSheets)
            Fail(document, QStringLiteral("has more than %1 sheets").arg(limits.maxSheets));
        const QString id = Text(s.attribute("r:id").value());
        const QString part = rels.value(id);
        if (part.isEmpty() || !package.Contains(part))
            Fail(document, QStringLiteral("sheet \"%1\" has no part").arg(Text(Attr(s, "name"))));
        // Chart sheets and dialog sheets hold no cells: they are left out.
        if (!part.contains(QLatin1String("worksheets/")) && part.contains(QLatin1String("sheets/")))
            return;
        // The reference holds only until the next AddSheet, so the sheet is read completely before
        // the next one is added.
        Sheet& sheet = book.AddSheet(Text(Attr(s, "name")));
        reader.Read(part, sheet);
    });
    return book;
}

Workbook ReadXlsxBytes(const QByteArray& bytes, const QString& document, const XlsxLimits& limits)
{
    return ReadXlsxPackage(ZipPackage::ReadBytes(bytes, document, limits.zip), limits);
}

Workbook ReadXlsx(const QString& path, const XlsxLimits& limits)
{
    return ReadXlsxPackage(ZipPackage::ReadFile(path, limits.zip), limits);
}

}  // namespace zentra::office
