/*
 * Saves a query design as a sequence of tagged records, loads it back, and turns it into the
 * design of a cube script. The writer and the reader share one numbering of tags, so a change to a
 * tag or its type has to be made in both. Dimensions and measures are written as a count followed
 * by four texts per entry; the reader sizes the list from the count and then fills it entry by
 * entry. The values of the SQL's parameters stay outside the file and join the design only in
 * CubeDesignOf.
 */
#include "cube/cube_query_design.h"

#include "cube/cube_report_file.h"
#include "platform/base/exception.h"
#include "storage/resources/res_reader.h"
#include "storage/resources/res_stream.h"

#include <QFile>
#include <QFileInfo>

namespace zentra::cube {

namespace {

// Which text of a dimension or measure a record of a family fills (from its first tag).
QString& dimensionText(DesignDimension& d, int index)
{
    switch (index) {
    case 0: return d.field;
    case 1: return d.display;
    case 2: return d.type;
    default: return d.wrapTo;
    }
}

// Counts from tag 21 in the same way: tag 24 gives 3, the format.
QString& measureText(DesignMeasure& m, int index)
{
    switch (index) {
    case 0: return m.field;
    case 1: return m.display;
    case 2: return m.calcType;
    default: return m.format;
    }
}

// Fills the current entry of a family; its last text moves on to the next entry. An entry
// beyond the announced count is a range error, as reading past a list's end is.
template <class Entry, class Text>
void fill(std::vector<Entry>& entries, int& current, int index, const QString& value, Text text, const char* family)
{
    // `current` is -1 until the count record arrives, so a text ahead of its count is refused too.
    // With a count of 2, the last text of the second entry moves `current` to 2, and any further
    // text throws.
    if (current < 0 || current >= int(entries.size()))
        throw Exception(QStringLiteral("The query design has more %1 than it announced (%2)")
                            .arg(QString::fromLatin1(family))
                            .arg(entries.size()));
    text(entries[std::size_t(current)], index) = value;
    // Only the fourth text moves on, so it has to come last in its entry; a text that follows it
    // belongs to the next one.
    if (index == 3)
        ++current;
}

}  // namespace

void WriteQueryDesign(const QString& path, const QueryDesign& design)
{
    TRes res;
    res.WriteVersionByte(1);
    res.WriteKindWord(kScriptHolderKind);
    res.WriteString(1, design.title);
    // Only the file loses the designed SQL in SQL mode; the caller's design is left as it is.
    res.WriteAnsiString(2, design.sqlMode ? QString() : design.designedSql);
    res.WriteAnsiString(3, design.finalSql);
    res.WriteByte(4, design.graph ? 1 : 0);
    res.WriteByte(5, design.report ? 1 : 0);
    res.WriteByte(6, design.sqlMode ? 1 : 0);
    res.WriteByte(7, design.fullSchema ? 1 : 0);
    // The count has to precede the entries, because the reader sizes its list from it and refuses
    // entries beyond it.
    res.WriteInt(10, qint32(design.dimensions.size()));
    for (const DesignDimension& d : design.dimensions) {
        res.WriteString(11, d.field);
        res.WriteString(12, d.display);
        res.WriteString(13, d.type);
        res.WriteString(14, d.wrapTo);
    }
    res.WriteInt(20, qint32(design.measures.size()));
    for (const DesignMeasure& m : design.measures) {
        res.WriteString(21, m.field);
        res.WriteString(22, m.display);
        res.WriteString(23, m.calcType);
        res.WriteString(24, m.format);
    }
    res.WriteAnsiString(25, design.layout);
    res.WriteString(26, design.browseName);
    res.WriteString(27, design.reportName);
    res.WriteString(28, design.cubeName);
    res.WriteByte(29, design.browsePublished ? 1 : 0);
    res.WriteByte(30, design.reportPublished ? 1 : 0);
    res.WriteByte(31, design.cubePublished ? 1 : 0);
    // The end tag closes the object and has to follow the last record.
    res.WriteEndTag();
    res.SaveToFile(path);
}

// Only records found in the file overwrite `design`: a text, switch or list without a record keeps
// the value the caller passed in, and parameterValues is never touched.
void ReadQueryDesign(const QString& path, QueryDesign& design)
{
    if (!QFileInfo(path).isFile())
        throw EInOutError(QStringLiteral("The query design \"%1\" does not exist").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("The query design \"%1\" cannot be read: %2").arg(path, file.errorString()));
    // The bytes are read into memory first, so the resource stream is not tied to the file.
    // Version and kind come off before the records, in the order WriteQueryDesign puts them.
    TRes res(file.readAll());
    res.ReadVersionByte();
    res.ReadKindWord();
    // The positions of the entries being filled; -1 means that the count has not been read yet.
    int dimension = -1, measure = -1;
    // The handler reads a record's value and returns true when it knows the tag; for other tags it
    // returns false without reading anything.
    ReadResObject(res, {[&](quint16 tag, qint32 size) {
                            switch (tag) {
                            case 1: design.title = res.ReadString(size); return true;
                            case 2: design.designedSql = res.ReadAnsiString(size); return true;
                            case 3: design.finalSql = res.ReadAnsiString(size); return true;
                            case 4: design.graph = res.ReadByte() != 0; return true;
                            case 5: design.report = res.ReadByte() != 0; return true;
                            case 6: design.sqlMode = res.ReadByte() != 0; return true;
                            case 7: design.fullSchema = res.ReadByte() != 0; return true;
                            case 10:
                                // A negative count is taken as 0. Entries that are announced but
                                // never filled stay in the list with their default values.
                                design.dimensions.assign(std::size_t(std::max(0, res.ReadInt())), {});
                                dimension = 0;
                                return true;
                            case 11:
                            case 12:
                            case 13:
                            case 14:
                                fill(design.dimensions, dimension, tag - 11, res.ReadString(size), dimensionText,
                                     "dimensions");
                                return true;
                            case 20:
                                design.measures.assign(std::size_t(std::max(0, res.ReadInt())), {});
                                measure = 0;
                                return true;
                            case 21:
                            case 22:
                            case 23:
                            case 24:
                                fill(design.measures, measure, tag - 21, res.ReadString(size), measureText, "measures");
                                return true;
                            case 25: design.layout = res.ReadAnsiString(size); return true;
                            case 26: design.browseName = res.ReadString(size); return true;
                            case 27: design.reportName = res.ReadString(size); return true;
                            case 28: design.cubeName = res.ReadString(size); return true;
                            case 29: design.browsePublished = res.ReadByte() != 0; return true;
                            case 30: design.reportPublished = res.ReadByte() != 0; return true;
                            case 31: design.cubePublished = res.ReadByte() != 0; return true;
                            default: return false;
                            }
                        },
                        {}});
}

// Works on the final SQL only; the designed SQL plays no part in the script.
CubeDesign CubeDesignOf(const QueryDesign& design)
{
    CubeDesign cube;
    cube.title = design.title;
    // Splitting at the line feed and then dropping a trailing carriage return handles both line
    // endings: "SELECT A\r\nFROM T" becomes "SELECT A" and "FROM T".
    cube.sql = SqlWithMarks(design.finalSql).split(u'\n');
    for (QString& line : cube.sql)
        if (line.endsWith(u'\r'))
            line.chop(1);
    cube.dimensions = design.dimensions;
    cube.measures = design.measures;
    // The names are taken from the final SQL itself, not from the text with marks. Each is looked
    // up exactly as SqlParameters returns it, so a key of parameterValues that differs in case is
    // not found and the parameter is bound to an empty text.
    for (const QString& name : SqlParameters(design.finalSql)) {
        const auto value = design.parameterValues.find(name);
        cube.parameters.emplace_back(name, value == design.parameterValues.end() ? QString() : value->second);
    }
    return cube;
}

}  // namespace zentra::cube
