/*
 * Converts between the raw bytes of a package part and a pugixml tree. Parsing stops with an error
 * that names the document and the part, so callers go on only with a well-formed tree.
 */
#include "office/xml_part.h"

#include "office/office_error.h"

#include <cstring>
#include <sstream>

namespace zentra::office {

void ParseXmlPart(pugi::xml_document& xml, const QByteArray& bytes, const QString& document, const QString& part)
{
    // Default parsing drops doctype nodes, so the loop below would find none without
    // parse_doctype.
    const pugi::xml_parse_result result =
        xml.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default | pugi::parse_doctype);
    if (!result)
        Fail(document, QStringLiteral("part \"%1\" is not valid XML (%2 at byte %3)")
                           .arg(part, QString::fromUtf8(result.description()))
                           .arg(result.offset));
    for (pugi::xml_node node = xml.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_doctype)
            Fail(document,
                 QStringLiteral("part \"%1\" declares a document type, which Office files never do").arg(part));
    }
}

QByteArray SerializeXml(const pugi::xml_document& xml)
{
    std::ostringstream out;
    // Raw format adds no indentation or line breaks between elements.
    xml.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    const std::string text = out.str();
    return QByteArray(text.data(), qsizetype(text.size()));
}

const char* LocalName(const pugi::xml_node& node)
{
    // The result points into the node's own name, so it lasts only as long as the document.
    const char* name = node.name();
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

}  // namespace zentra::office
