#pragma once
// An XML part of an Office package, parsed with pugixml. Office parts never carry a
// document type declaration, so one is refused outright: no entity of a part is ever
// declared, let alone expanded (the "billion laughs" file is refused at its first line).

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

namespace zentra::office {

// Parses `bytes`; raises EOfficeError naming the document and the part when the XML is
// broken or declares a document type.
void ParseXmlPart(pugi::xml_document& xml, const QByteArray& bytes, const QString& document, const QString& part);
QByteArray SerializeXml(const pugi::xml_document& xml);

inline QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The local part of an element name ("w:t" -> "t").
const char* LocalName(const pugi::xml_node& node);

}  // namespace zentra::office
