#pragma once
// A `.docx` document held open for filling: its package in memory and its text parts
// (body, headers, footers, notes) parsed once, written back on Save. What it does is
// what scripts ask of documents: marks replaced by values (also across runs), text
// appended in table cells, form fields (legacy text fields and content controls, by
// name, ignoring case) and document variables set, pictures put in place of marks, and
// the body of another document appended.

#include "office/zip_package.h"

#include <QString>

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zentra::office {

class DocxDocument {
public:
    static DocxDocument Open(const QString& path, const ZipLimits& limits = {});
    static DocxDocument FromBytes(const QByteArray& bytes, const QString& document, const ZipLimits& limits = {});
    // A new empty document (one empty paragraph, A4 page).
    static DocxDocument CreateEmpty(const QString& name);

    DocxDocument(DocxDocument&&) noexcept;
    DocxDocument& operator=(DocxDocument&&) noexcept;
    ~DocxDocument();

    const QString& Name() const { return m_package.Document(); }

    // Replaces up to `limit` occurrences of the mark in every text part (all: -1).
    int ReplaceMark(const QString& mark, const QString& value, int limit = -1);
    // Appends the text at the end of cell (row, column) of top-level table `table` of
    // the body, all from 1; raises when there is no such cell.
    void AppendToTableCell(int table, int row, int column, const QString& text);
    // Sets each form field whose name the lookup knows; returns how many it set.
    int FillFormFields(const std::function<std::optional<QString>(const QString& name)>& lookup);
    // Adds a document variable unless one of that name exists (then it keeps its value
    // and false is returned).
    bool AddVariable(const QString& name, const QString& value);
    QString Variable(const QString& name) const;
    // DOCVARIABLE fields show the current values of their variables.
    void UpdateVariableFields();
    // Puts the picture (PNG, JPEG, GIF, BMP) in place of each occurrence of the mark
    // in the body; returns how many. Raises when the picture cannot be read.
    int PlacePicture(const QString& mark, const QString& picturePath);
    // Appends the body of `other` (paragraphs, tables; pictures and links come along)
    // at the end of this document's body.
    void AppendDocument(const DocxDocument& other);

    // The text of the body, a line per paragraph.
    QString BodyText() const;
    QByteArray PartXml(const QString& part) const;

    // Writes the document to a temporary file beside `path`, renamed over it; the
    // document is then named after that file.
    void Save(const QString& path);

private:
    DocxDocument();
    struct Part {
        QString name;
        std::unique_ptr<pugi::xml_document> xml;
    };
    void LoadParts();
    pugi::xml_document& Body();
    const pugi::xml_document& Body() const;
    pugi::xml_document* Settings(bool create);
    pugi::xml_document& Relationships(const QString& part);
    QString AddRelationship(const QString& part, const QString& type, const QString& target, bool external);
    QString AddMedia(const QByteArray& bytes, const QString& extension);
    void Flush();

    ZipPackage m_package;
    std::vector<Part> m_parts;  // text parts, the body first
    std::vector<Part> m_extra;  // settings, relationships, content types once touched
};

}  // namespace zentra::office
