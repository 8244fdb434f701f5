/*
 * Converts a cube's layout to an XML document and back, translating between the indexes a CubeMap
 * holds and the names the cube gives its dimensions, items and measures. WriteMapXml looks up each
 * index in the cube and writes its name; ReadMapXml finds the names again, so a map still fits a
 * cube whose dimensions have moved to other indexes. While reading, one record of placed
 * dimensions is shared by rows, columns and filters, in that order, which keeps a dimension from
 * standing in two places.
 */
#include "cube/cube_map_xml.h"

#include "platform/base/exception.h"

#include <pugixml.hpp>

namespace zentra::cube {

namespace {

// Gathers the saved document in memory. pugixml may call write() several times for one document,
// so each piece is appended to those before it.
struct ByteWriter : pugi::xml_writer {
    QByteArray bytes;
    void write(const void* data, size_t size) override
    {
        bytes.append(static_cast<const char*>(data), qsizetype(size));
    }
};

// Returns a string by value: the temporary lives to the end of the caller's statement, long enough
// for pugixml to copy the text behind c_str().
std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString text(const pugi::xml_attribute& attribute)
{
    return QString::fromUtf8(attribute.as_string());
}

void writeSide(pugi::xml_node root, const char* name, const Cube& cube, const std::vector<int>& dimensions, int levels)
{
    pugi::xml_node side = root.append_child(name);
    side.append_attribute("levels") = levels;
    for (int d : dimensions)
        side.append_child("Dimension").append_attribute("field") =
            utf8(cube.Dimensions()[std::size_t(d)].field).c_str();
}

// Compares field names without regard to case. The first match wins, and -1 tells the callers to
// pass the name over.
int dimensionOf(const Cube& cube, const QString& field)
{
    for (std::size_t d = 0; d < cube.Dimensions().size(); ++d)
        if (cube.Dimensions()[d].field.compare(field, Qt::CaseInsensitive) == 0)
            return int(d);
    return -1;
}

// The dimensions a side names, each once and only when the map has not placed it yet.
std::vector<int> readSide(const pugi::xml_node& side, const Cube& cube, std::vector<bool>& placed)
{
    std::vector<int> dimensions;
    for (pugi::xml_node node : side.children("Dimension")) {
        const int d = dimensionOf(cube, text(node.attribute("field")));
        // The test for -1 has to come first, since -1 would index outside `placed`.
        if (d >= 0 && !placed[std::size_t(d)]) {
            placed[std::size_t(d)] = true;
            dimensions.push_back(d);
        }
    }
    return dimensions;
}

}  // namespace

QByteArray WriteMapXml(const Cube& cube, const CubeMap& map)
{
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-16";
    pugi::xml_node root = document.append_child(kPivotMapRoot);
    writeSide(root, "Rows", cube, map.rows, map.rowLevels);
    writeSide(root, "Columns", cube, map.columns, map.columnLevels);
    pugi::xml_node filters = root.append_child("Filters");
    for (const auto& [d, item] : map.filters) {
        pugi::xml_node node = filters.append_child("Dimension");
        node.append_attribute("field") = utf8(cube.Dimensions()[std::size_t(d)].field).c_str();
        // A filter without an item attribute stands for every item, and the reader turns its
        // absence back into Cube::kAll. Otherwise the item's value is written rather than its
        // index, which means nothing once the items change.
        if (item != Cube::kAll)
            node.append_attribute("item") = utf8(cube.Items(d).value(item)).c_str();
    }
    pugi::xml_node measures = root.append_child("Measures");
    for (int m : map.measures) {
        const MeasureSpec& measure = cube.Measures()[std::size_t(m)];
        pugi::xml_node node = measures.append_child("Measure");
        node.append_attribute("field") = utf8(measure.field).c_str();
        node.append_attribute("display") = utf8(measure.display).c_str();
    }
    root.append_child("Totals").append_attribute("show") = map.totals ? 1 : 0;
    ByteWriter writer;
    // The encoding is set here because pugixml does not take it from the declaration node; the two
    // have to agree.
    document.save(writer, "  ", pugi::format_default | pugi::format_write_bom, pugi::encoding_utf16_le);
    return writer.bytes;
}

CubeMap ReadMapXml(const Cube& cube, const QByteArray& xml)
{
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(
        xml.constData(), std::size_t(xml.size()), pugi::parse_default | pugi::parse_declaration, pugi::encoding_auto);
    if (!parsed)
        throw Exception(QStringLiteral("The saved view's map cannot be read: %1 at byte %2")
                            .arg(QString::fromUtf8(parsed.description()))
                            .arg(parsed.offset));
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != kPivotMapRoot)
        throw Exception(
            QStringLiteral("The saved view's map has no element \"%1\"").arg(QString::fromUtf8(kPivotMapRoot)));
    CubeMap map;
    std::vector<bool> placed(cube.Dimensions().size(), false);
    map.rows = readSide(root.child("Rows"), cube, placed);
    // A missing side or attribute gives -1, every level open; pugixml's null nodes can be read
    // without a check.
    map.rowLevels = root.child("Rows").attribute("levels").as_int(-1);
    map.columns = readSide(root.child("Columns"), cube, placed);
    map.columnLevels = root.child("Columns").attribute("levels").as_int(-1);
    for (pugi::xml_node node : root.child("Filters").children("Dimension")) {
        const int d = dimensionOf(cube, text(node.attribute("field")));
        // A dimension already on a side or filtered earlier keeps that first place, and this
        // filter is dropped.
        if (d < 0 || placed[std::size_t(d)])
            continue;
        placed[std::size_t(d)] = true;
        // An item the facts no longer hold reads the dimension at every item.
        const int item = node.attribute("item") ? cube.ItemIndex(d, text(node.attribute("item"))) : Cube::kAll;
        map.filters[d] = item < 0 ? Cube::kAll : item;
    }
    // The field is matched without regard to case but the display name exactly, and the first
    // match ends the search for this node. When no node matches, the list stays empty, which a
    // CubeMap takes as every measure.
    for (pugi::xml_node node : root.child("Measures").children("Measure"))
        for (std::size_t m = 0; m < cube.Measures().size(); ++m) {
            const MeasureSpec& measure = cube.Measures()[m];
            if (measure.field.compare(text(node.attribute("field")), Qt::CaseInsensitive) == 0
                && measure.display == text(node.attribute("display"))) {
                map.measures.push_back(int(m));
                break;
            }
        }
    // A missing element or attribute counts as 1, so totals are hidden only when the value reads
    // as 0.
    map.totals = root.child("Totals").attribute("show").as_int(1) != 0;
    return map;
}

}  // namespace zentra::cube
