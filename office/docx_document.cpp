/*
 * Reads, edits and writes a Word .docx as a zip package with XML trees held over some of its
 * parts. LoadParts parses the main part first, then headers, footers and notes, into m_parts;
 * relationships, settings and content types are parsed on first need into m_extra. Edits change
 * those trees, so the package bytes of a held part can be out of date until Flush writes the trees
 * back, which Save does before writing the file. Picture bytes are the exception and go straight
 * into the package.
 */
#include "office/docx_document.h"

#include "office/docx_text_marks.h"
#include "office/office_error.h"
#include "office/xml_part.h"
#include "office/zip_package.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include <cstring>

namespace zentra::office {

namespace {

constexpr const char* kRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
// Relationship types are matched as whole strings. A package whose main relationship uses another
// URI finds no match here, and LoadParts then tries word/document.xml.
constexpr const char* kOfficeDocRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr const char* kSettingsRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings";
constexpr const char* kImageRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
constexpr const char* kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Elements a settings part keeps after its document variables, in their schema order.
const char* const kAfterDocVars[] = {"w:rsids",
                                     "w:mathPr",
                                     "w:attachedSchema",
                                     "w:themeFontLang",
                                     "w:clrSchemeMapping",
                                     "w:doNotIncludeSubdocsInStats",
                                     "w:doNotAutoCompressPictures",
                                     "w:forceUpgrade",
                                     "w:captions",
                                     "w:readModeInkLockDown",
                                     "w:smartTagType",
                                     "w:schemaLibrary",
                                     "w:shapeDefaults",
                                     "w:doNotEmbedSmartTags",
                                     "w:decimalSymbol",
                                     "w:listSeparator"};

// Picks the parts that take marks and fields besides the main one: "word/header1.xml" and
// "word/footnotes.xml" match, "word/styles.xml" does not. The folder is fixed, so a header stored
// elsewhere is not loaded into m_parts.
bool IsTextPart(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^word/(header\\d*|footer\\d*|footnotes|endnotes)\\.xml$"));
    return pattern.match(name).hasMatch();
}

QByteArray MinimalPart(const char* text)
{
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)") + text;
}

// Overwrites the attribute when it exists and appends it otherwise, so a repeated call leaves one
// attribute of that name. pugixml copies the text, so the temporary UTF-8 bytes may go away after
// the call.
void SetStringAttribute(pugi::xml_node node, const char* name, const QString& value)
{
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        attribute = node.append_attribute(name);
    attribute.set_value(value.toUtf8().constData());
}

// Direct children only, gathered into a list before the caller acts, so nodes can be added under
// the same parent while the list is walked. A null node gives an empty list, which lets callers
// pass an unchecked child().
std::vector<pugi::xml_node> Children(const pugi::xml_node& node, const char* name)
{
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node child = node.child(name); child; child = child.next_sibling(name))
        out.push_back(child);
    return out;
}

// Collects the w:t elements at any depth in document order. Callers count on that order: they put
// the whole new text in the first one and empty the rest.
void CollectTexts(const pugi::xml_node& node, std::vector<pugi::xml_node>& out)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (std::strcmp(child.name(), "w:t") == 0)
            out.push_back(child);
        else
            CollectTexts(child, out);
    }
}

}  // namespace

DocxDocument::DocxDocument() = default;
// A moved-from document must be assigned again before use, since Body() reads m_parts.front()
// without a check. The XML trees are held by pointer, so they keep their addresses through the
// move.
DocxDocument::DocxDocument(DocxDocument&&) noexcept = default;
DocxDocument& DocxDocument::operator=(DocxDocument&&) noexcept = default;
DocxDocument::~DocxDocument() = default;

DocxDocument DocxDocument::Open(const QString& path, const ZipLimits& limits)
{
    DocxDocument doc;
    doc.m_package = ZipPackage::ReadFile(path, limits);
    doc.LoadParts();
    return doc;
}

DocxDocument DocxDocument::FromBytes(const QByteArray& bytes, const QString& document, const ZipLimits& limits)
{
    DocxDocument doc;
    doc.m_package = ZipPackage::ReadBytes(bytes, document, limits);
    doc.LoadParts();
    return doc;
}

// Builds the three parts a Word package needs (content types, root relationships, main part) and
// sends them through LoadParts like a file that was read, so the same rules hold for both. The
// page size is in twentieths of a point: 11906 by 16838 is A4, and the 1440 margins are one inch.
DocxDocument DocxDocument::CreateEmpty(const QString& name)
{
    DocxDocument doc;
    doc.m_package.SetDocument(name);
    doc.m_package.Put(
        QStringLiteral("[Content_Types].xml"),
        MinimalPart(
            R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
            R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
            R"(<Default Extension="xml" ContentType="application/xml"/>)"
            R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
            R"(</Types>)"));
    doc.m_package.Put(
        QStringLiteral("_rels/.rels"),
        MinimalPart(
            R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
            R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
            R"(</Relationships>)"));
    doc.m_package.Put(
        QStringLiteral("word/document.xml"),
        MinimalPart(
            R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
            R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
            R"(<w:body><w:p/><w:sectPr><w:pgSz w:w="11906" w:h="16838"/>)"
            R"(<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/>)"
            R"(</w:sectPr></w:body></w:document>)"));
    doc.LoadParts();
    return doc;
}

// Finds the main part through the root relationships, falling back to word/document.xml, and
// raises an error when that part is absent or has no w:body. With several matching relationships
// the last one wins.
void DocxDocument::LoadParts()
{
    const QString document = m_package.Document();
    QString main = QStringLiteral("word/document.xml");
    if (const QByteArray* rels = m_package.Find(QStringLiteral("_rels/.rels"))) {
        pugi::xml_document xml;
        ParseXmlPart(xml, *rels, document, QStringLiteral("_rels/.rels"));
        for (pugi::xml_node rel : Children(xml.document_element(), "Relationship")) {
            if (std::strcmp(rel.attribute("Type").value(), kOfficeDocRel) == 0)
                main = ResolvePartTarget(QString(), Text(rel.attribute("Target").value()));
        }
    }
    if (!m_package.Contains(main))
        Fail(document, QStringLiteral("is not a Word document (.docx)"));
    auto load = [&](const QString& name) {
        Part part{name, std::make_unique<pugi::xml_document>()};
        ParseXmlPart(*part.xml, m_package.Entry(name), document, name);
        m_parts.push_back(std::move(part));
    };
    // The main part has to be loaded first: Body(), Relationships(), Settings() and the picture
    // code take m_parts.front() as the main part. The body check below also spares later code from
    // testing for a missing w:body.
    load(main);
    if (!m_parts.front().xml->document_element().child("w:body"))
        Fail(document, QStringLiteral("is not a Word document (.docx): its main part has no body"));
    for (const auto& [name, bytes] : m_package.Entries()) {
        if (IsTextPart(name))
            load(name);
    }
}

pugi::xml_document& DocxDocument::Body()
{
    return *m_parts.front().xml;
}

const pugi::xml_document& DocxDocument::Body() const
{
    return *m_parts.front().xml;
}

// Works through the parts in load order, the main part first, handing each one what is left of the
// limit. With limit 3 and two marks replaced in the body, the next part may replace one more, and
// then the loop stops. A negative limit is passed on as -1 and does not stop the loop.
int DocxDocument::ReplaceMark(const QString& mark, const QString& value, int limit)
{
    int replaced = 0;
    for (Part& part : m_parts) {
        replaced += ReplaceMarkText(part.xml->document_element(), mark, value, limit < 0 ? -1 : limit - replaced);
        if (limit >= 0 && replaced >= limit)
            break;
    }
    return replaced;
}

// Table, row and column count from 1, and only tables directly in the body are counted, not those
// nested in cells. Each index is checked before it is used, and an error names the one that is out
// of range. The text is added after what the cell already holds.
void DocxDocument::AppendToTableCell(int table, int row, int column, const QString& text)
{
    const pugi::xml_node body = Body().document_element().child("w:body");
    const std::vector<pugi::xml_node> tables = Children(body, "w:tbl");
    if (table < 1 || table > int(tables.size()))
        Fail(Name(), QStringLiteral("has no table %1").arg(table));
    const std::vector<pugi::xml_node> rows = Children(tables[size_t(table - 1)], "w:tr");
    if (row < 1 || row > int(rows.size()))
        Fail(Name(), QStringLiteral("table %1 has no row %2").arg(table).arg(row));
    const std::vector<pugi::xml_node> cells = Children(rows[size_t(row - 1)], "w:tc");
    if (column < 1 || column > int(cells.size()))
        Fail(Name(), QStringLiteral("table %1 has no cell %2,%3").arg(table).arg(row).arg(column));
    pugi::xml_node cell = cells[size_t(column - 1)];
    // An empty cell gives a null node, whose name pugixml reports as "", so it gets a new
    // paragraph too. The same happens when the cell ends in something else, such as a nested
    // table, which keeps a paragraph at the cell's end.
    pugi::xml_node paragraph = cell.last_child();
    if (std::strcmp(paragraph.name(), "w:p") != 0)
        paragraph = cell.append_child("w:p");
    // The last run is looked up before the new one is appended; otherwise the search would find
    // the new, unformatted run. Its properties are copied so the added text looks like the text
    // before it, and they go in ahead of w:t because w:rPr must come first in a run.
    pugi::xml_node lastRun = paragraph.last_child();
    while (lastRun && std::strcmp(lastRun.name(), "w:r") != 0)
        lastRun = lastRun.previous_sibling();
    pugi::xml_node run = paragraph.append_child("w:r");
    if (lastRun && lastRun.child("w:rPr"))
        run.append_copy(lastRun.child("w:rPr"));
    SetRunText(run.append_child("w:t"), text);
}

// Asks the lookup for each named form field and content control in the loaded parts and counts
// those filled. No value leaves the element as it is, while an empty string is a value: it clears
// the text and is counted.
int DocxDocument::FillFormFields(const std::function<std::optional<QString>(const QString& name)>& lookup)
{
    int filled = 0;
    for (Part& part : m_parts) {
        const pugi::xml_node root = part.xml->document_element();
        for (DocxField& field : FindFields(root)) {
            if (field.formFieldName.isEmpty())
                continue;
            if (const std::optional<QString> value = lookup(field.formFieldName)) {
                SetFieldResult(field, *value);
                ++filled;
            }
        }
        // Content controls, named by their tag or else their title.
        for (const pugi::xpath_node& found : root.select_nodes(".//w:sdt")) {
            const pugi::xml_node sdt = found.node();
            pugi::xml_node properties = sdt.child("w:sdtPr");
            // The title is tried when the tag is missing and also when the lookup does not know
            // the tag, so the lookup may be called twice for one control.
            QString name = Text(properties.child("w:tag").attribute("w:val").value());
            std::optional<QString> value = name.isEmpty() ? std::nullopt : lookup(name);
            if (!value) {
                name = Text(properties.child("w:alias").attribute("w:val").value());
                value = name.isEmpty() ? std::nullopt : lookup(name);
            }
            if (!value)
                continue;
            pugi::xml_node content = sdt.child("w:sdtContent");
            std::vector<pugi::xml_node> texts;
            CollectTexts(content, texts);
            // A control without any text element gets a run, inside its first paragraph when it
            // has one and directly in the content otherwise, so there is a place for the value.
            if (texts.empty()) {
                pugi::xml_node holder = content.child("w:p") ? content.child("w:p") : content;
                texts.push_back(holder.append_child("w:r").append_child("w:t"));
            }
            // Word may split one text over several runs. With "Jo" and "hn" in the control and the
            // value "Anna", the first becomes "Anna" and the second empty, so the value shows
            // once, in the first run's formatting.
            SetRunText(texts.front(), *value);
            for (size_t i = 1; i < texts.size(); ++i)
                SetRunText(texts[i], QString());
            // While this mark stays, Word treats the content as placeholder text, which it
            // replaces as a whole when the user clicks into it.
            properties.remove_child("w:showingPlcHdr");
            ++filled;
        }
    }
    return filled;
}

// Returns the held tree when the part was asked for before, else parses it from the package or
// starts an empty one. The tree lives in m_extra, so changes made through the reference reach the
// package at Flush. The reference stays valid when m_extra grows, because each tree is held by
// pointer.
pugi::xml_document& DocxDocument::Relationships(const QString& part)
{
    const QString rels = RelationshipsPartOf(part);
    for (Part& extra : m_extra) {
        if (extra.name == rels)
            return *extra.xml;
    }
    Part extra{rels, std::make_unique<pugi::xml_document>()};
    if (const QByteArray* bytes = m_package.Find(rels))
        ParseXmlPart(*extra.xml, *bytes, Name(), rels);
    else
        extra.xml->append_child("Relationships").append_attribute("xmlns") = kRelsNs;
    m_extra.push_back(std::move(extra));
    return *m_extra.back().xml;
}

// Appends a relationship to the given part and returns its new id, which the caller must put into
// the XML that refers to it. The target is stored as given, so for an internal one it must already
// be relative to the part's folder.
QString DocxDocument::AddRelationship(const QString& part, const QString& type, const QString& target, bool external)
{
    pugi::xml_node root = Relationships(part).document_element();
    QSet<QString> used;
    for (pugi::xml_node rel : Children(root, "Relationship"))
        used.insert(Text(rel.attribute("Id").value()));
    QString id;
    // Starts one above the number of ids and moves up past taken ones: with "rId1" and "rIdZ3"
    // present, the count of 2 gives "rIdZ3", which is taken, so the result is "rIdZ4".
    for (int n = used.size() + 1; id.isEmpty() || used.contains(id); ++n)
        id = QStringLiteral("rIdZ%1").arg(n);
    pugi::xml_node rel = root.append_child("Relationship");
    SetStringAttribute(rel, "Id", id);
    SetStringAttribute(rel, "Type", type);
    SetStringAttribute(rel, "Target", target);
    if (external)
        rel.append_attribute("TargetMode") = "External";
    return id;
}

// Stores the picture under the first free number and makes sure its extension has a content type.
// It adds no relationship; the caller does that with the returned package name. The bytes go in at
// once, so the next call sees the name as taken.
QString DocxDocument::AddMedia(const QByteArray& bytes, const QString& extension)
{
    const QString ext = extension.toLower();
    QString name;
    for (int n = 1; name.isEmpty() || m_package.Contains(name); ++n)
        name = QStringLiteral("word/media/zentra%1.%2").arg(n).arg(ext);
    m_package.Put(name, bytes);
    // The content type of the extension, once.
    Part* types = nullptr;
    for (Part& extra : m_extra) {
        if (extra.name == QLatin1String("[Content_Types].xml"))
            types = &extra;
    }
    if (!types) {
        Part part{QStringLiteral("[Content_Types].xml"), std::make_unique<pugi::xml_document>()};
        ParseXmlPart(*part.xml, m_package.Entry(part.name), Name(), part.name);
        m_extra.push_back(std::move(part));
        types = &m_extra.back();
    }
    pugi::xml_node root = types->xml->document_element();
    bool known = false;
    // Extensions are compared without regard to case, and one entry serves all files with that
    // extension, so a second picture of the same kind adds nothing. "jpg" needs its own case
    // because its type is image/jpeg, not image/jpg.
    for (pugi::xml_node d : Children(root, "Default"))
        known = known || QString::fromUtf8(d.attribute("Extension").value()).compare(ext, Qt::CaseInsensitive) == 0;
    if (!known) {
        pugi::xml_node d = root.prepend_child("Default");
        SetStringAttribute(d, "Extension", ext);
        SetStringAttribute(d, "ContentType",
                           ext == QLatin1String("jpg") ? QStringLiteral("image/jpeg") : QStringLiteral("image/") + ext);
    }
    return name;
}

// Follows the main part's settings relationship and returns the tree already held, else parses the
// part from the package. When neither works, it returns null or, with create, builds a new part.
// The held tree must be tried first, since the package bytes lack changes not yet flushed.
pugi::xml_document* DocxDocument::Settings(bool create)
{
    const QString main = m_parts.front().name;
    pugi::xml_node rels = Relationships(main).document_element();
    QString settings;
    for (pugi::xml_node rel : Children(rels, "Relationship")) {
        if (std::strcmp(rel.attribute("Type").value(), kSettingsRel) == 0)
            settings = ResolvePartTarget(PartFolder(main), Text(rel.attribute("Target").value()));
    }
    for (Part& extra : m_extra) {
        if (!settings.isEmpty() && extra.name == settings)
            return extra.xml.get();
    }
    if (!settings.isEmpty() && m_package.Contains(settings)) {
        Part part{settings, std::make_unique<pugi::xml_document>()};
        ParseXmlPart(*part.xml, m_package.Entry(settings), Name(), settings);
        m_extra.push_back(std::move(part));
        return m_extra.back().xml.get();
    }
    if (!create)
        return nullptr;
    settings = ResolvePartTarget(PartFolder(main), QStringLiteral("settings.xml"));
    Part part{settings, std::make_unique<pugi::xml_document>()};
    part.xml->append_child("w:settings").append_attribute("xmlns:w") = kWordNs;
    // A new part has to be known in three places: a relationship from the main part, an Override
    // in the content types, and the part itself. The content types tree is shared with AddMedia
    // through m_extra, so it is parsed only when not yet held; a second copy would overwrite the
    // other's entries at Flush.
    AddRelationship(main, QString::fromLatin1(kSettingsRel), QStringLiteral("settings.xml"), false);
    Part types{QStringLiteral("[Content_Types].xml"), std::make_unique<pugi::xml_document>()};
    bool haveTypes = false;
    for (Part& extra : m_extra)
        haveTypes = haveTypes || extra.name == types.name;
    if (!haveTypes) {
        ParseXmlPart(*types.xml, m_package.Entry(types.name), Name(), types.name);
        m_extra.push_back(std::move(types));
    }
    for (Part& extra : m_extra) {
        if (extra.name == QLatin1String("[Content_Types].xml")) {
            pugi::xml_node o = extra.xml->document_element().append_child("Override");
            // Part names in the content types start with a slash, while the package's own entry
            // names do not: "word/settings.xml" is listed as "/word/settings.xml".
            SetStringAttribute(o, "PartName", u'/' + settings);
            o.append_attribute("ContentType") =
                "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml";
        }
    }
    // Pushed last because the steps above may add relationships or content types to m_extra, and
    // the return value is the tree at its end.
    m_extra.push_back(std::move(part));
    return m_extra.back().xml.get();
}

// Adds a document variable, creating the settings part when needed. A name already there in any
// case returns false and keeps its old value, so "Total" is not added beside "total".
bool DocxDocument::AddVariable(const QString& name, const QString& value)
{
    pugi::xml_node root = Settings(true)->document_element();
    pugi::xml_node vars = root.child("w:docVars");
    if (!vars) {
        pugi::xml_node before;
        // The schema fixes the order of the settings elements, so w:docVars goes before the first
        // element that must follow it. In a part holding w:compat, w:rsids and w:decimalSymbol it
        // lands between the first two; with no later element it goes to the end.
        for (const char* later : kAfterDocVars) {
            if ((before = root.child(later)))
                break;
        }
        vars = before ? root.insert_child_before("w:docVars", before) : root.append_child("w:docVars");
    }
    for (pugi::xml_node var : Children(vars, "w:docVar")) {
        if (QString::fromUtf8(var.attribute("w:name").value()).compare(name, Qt::CaseInsensitive) == 0)
            return false;
    }
    pugi::xml_node var = vars.append_child("w:docVar");
    SetStringAttribute(var, "w:name", name);
    SetStringAttribute(var, "w:val", value);
    return true;
}

// Gives an empty string both for an unknown variable and for an empty one. Although const, the
// call can parse relationships and settings into m_extra, hence the cast, so calls on one document
// must not run in parallel. It does not create a settings part.
QString DocxDocument::Variable(const QString& name) const
{
    auto* self = const_cast<DocxDocument*>(this);
    const pugi::xml_document* settings = self->Settings(false);
    if (!settings)
        return {};
    for (pugi::xml_node var : Children(settings->document_element().child("w:docVars"), "w:docVar")) {
        if (QString::fromUtf8(var.attribute("w:name").value()).compare(name, Qt::CaseInsensitive) == 0)
            return Text(var.attribute("w:val").value());
    }
    return {};
}

// Writes the current variable values into the fields that show them, in the loaded parts. Run it
// after the AddVariable calls: a field whose variable is not there yet is set to empty text. From
// the instruction DOCVARIABLE "Customer" \* MERGEFORMAT the pattern takes Customer.
void DocxDocument::UpdateVariableFields()
{
    static const QRegularExpression instruction(QStringLiteral("^\\s*DOCVARIABLE\\s+\"?([^\"\\s]+)\"?"),
                                                QRegularExpression::CaseInsensitiveOption);
    for (Part& part : m_parts) {
        const pugi::xml_node root = part.xml->document_element();
        for (DocxField& field : FindFields(root)) {
            const QRegularExpressionMatch m = instruction.match(field.instruction);
            if (m.hasMatch())
                SetFieldResult(field, Variable(m.captured(1)));
        }
        // A w:fldSimple keeps its instruction in an attribute and its result as its children, so
        // the result is replaced here as in content controls: all text in the first w:t, the
        // others emptied, and a new run when there is none.
        for (const pugi::xpath_node& found : root.select_nodes(".//w:fldSimple")) {
            const QRegularExpressionMatch m = instruction.match(Text(found.node().attribute("w:instr").value()));
            if (!m.hasMatch())
                continue;
            std::vector<pugi::xml_node> texts;
            CollectTexts(found.node(), texts);
            if (texts.empty())
                texts.push_back(found.node().append_child("w:r").append_child("w:t"));
            SetRunText(texts.front(), Variable(m.captured(1)));
            for (size_t i = 1; i < texts.size(); ++i)
                SetRunText(texts[i], QString());
        }
    }
}

// Puts the picture in place of each mark in the main part and returns how many were placed;
// headers, footers and notes are not searched. An unreadable file, one above 64 MiB or another
// format raises an error before the document is touched.
int DocxDocument::PlacePicture(const QString& mark, const QString& picturePath)
{
    QFile file(picturePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > (64 << 20))
        Fail(Name(), QStringLiteral("picture \"%1\" cannot be read").arg(picturePath));
    const QByteArray bytes = file.readAll();
    QBuffer buffer;
    // The reader sees only bytes, not the file name, so size and format come from the content and
    // a wrong extension does no harm. The picture is not re-encoded; the bytes are stored as they
    // were read.
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize pixels = reader.size();
    const QString format = QString::fromLatin1(reader.format()).toLower();
    if (!pixels.isValid() || !QStringList{"png", "jpeg", "jpg", "gif", "bmp"}.contains(format))
        Fail(Name(), QStringLiteral("\"%1\" is not a PNG, JPEG, GIF or BMP picture").arg(picturePath));

    // The mark becomes one private character in a single run, which is then split there.
    const QString token = QString(QChar(0xE000));
    pugi::xml_node root = Body().document_element();
    // The marks are replaced before the picture is stored, so a document without the mark returns
    // 0 and gets no unused media part or relationship.
    const int count = ReplaceMarkText(root, mark, token);
    if (count == 0)
        return 0;
    const QString media = AddMedia(bytes, format == QLatin1String("jpeg") ? QStringLiteral("jpg") : format);
    // The target is relative to the main part's folder: with the main part in "word",
    // "word/media/zentra1.png" becomes "media/zentra1.png". All places share this one relationship
    // and one copy of the bytes.
    const QString id = AddRelationship(m_parts.front().name, QString::fromLatin1(kImageRel),
                                       media.mid(PartFolder(m_parts.front().name).size() + 1), false);
    // An inch is 914400 EMU, so one pixel at 96 dpi is 9525: a picture of 200 by 100 pixels
    // becomes 1905000 by 952500. The 64-bit type is needed because an int would overflow above
    // about 225000 pixels.
    const qint64 cx = qint64(pixels.width()) * 9525, cy = qint64(pixels.height()) * 9525;  // EMU at 96 dpi
    const QString drawing = QStringLiteral(
        R"(<w:drawing xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" )"
        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="%1" cy="%2"/>)"
        R"(<wp:docPr id="%4" name="Picture %4"/>)"
        R"(<a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">)"
        R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">)"
        R"(<pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture">)"
        R"(<pic:nvPicPr><pic:cNvPr id="0" name="picture"/><pic:cNvPicPr/></pic:nvPicPr>)"
        R"(<pic:blipFill><a:blip r:embed="%3"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>)"
        R"(<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="%1" cy="%2"/></a:xfrm>)"
        R"(<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>)"
        R"(</wp:inline></w:drawing>)");
    int placed = 0;
    // Each pass removes one token and searches again from the root, since the text after a picture
    // moves to a new run that may hold the next token. "A", token, "B", token, "C" first gives
    // "A", picture, and "B", token, "C"; the second pass splits that last run.
    for (;;) {
        const pugi::xpath_node found =
            root.select_node(QStringLiteral(".//w:t[contains(., '%1')]").arg(token).toUtf8().constData());
        if (!found)
            break;
        pugi::xml_node t = found.node();
        pugi::xml_node run = t.parent();
        const QString text = Text(t.text().get());
        const int at = int(text.indexOf(token));
        SetRunText(t, text.left(at));
        pugi::xml_document fragment;
        // Each arg() fills the lowest number left, so the order must stay width, height,
        // relationship id, picture number. Width and height each appear twice in the template, for
        // the inline frame and for the shape.
        const QByteArray xml = drawing.arg(cx).arg(cy).arg(id).arg(1000 + placed).toUtf8();
        fragment.load_buffer(xml.constData(), size_t(xml.size()));
        // Both new runs are placed after the old one and take its properties, so the text behind
        // the picture keeps its look. The drawing is copied deeply, which lets the fragment go at
        // the end of the pass.
        pugi::xml_node pictureRun = run.parent().insert_child_after("w:r", run);
        if (run.child("w:rPr"))
            pictureRun.append_copy(run.child("w:rPr"));
        pictureRun.append_copy(fragment.document_element());
        pugi::xml_node rest = run.parent().insert_child_after("w:r", pictureRun);
        if (run.child("w:rPr"))
            rest.append_copy(run.child("w:rPr"));
        SetRunText(rest.append_child("w:t"), text.mid(at + 1));
        ++placed;
    }
    return placed;
}

// Copies the children of the other document's body to the end of this one, bringing along their
// pictures and external links under new ids. The other document's headers, footers and variables
// are not taken over, and it is not changed.
void DocxDocument::AppendDocument(const DocxDocument& other)
{
    pugi::xml_node root = Body().document_element();
    pugi::xml_node body = root.child("w:body");
    const pugi::xml_node otherRoot = other.Body().document_element();
    // Prefixes the other document's content uses.
    for (pugi::xml_attribute a = otherRoot.first_attribute(); a; a = a.next_attribute()) {
        if (std::strncmp(a.name(), "xmlns:", 6) == 0 && !root.attribute(a.name()))
            root.append_attribute(a.name()) = a.value();
    }
    // The other document's relationships, by id.
    const QString otherMain = other.m_parts.front().name;
    // Its relationships as they stand now (changed ones are held apart until saved).
    pugi::xml_document otherRels;
    const QString otherRelsPart = RelationshipsPartOf(otherMain);
    const QByteArray* relsBytes = other.m_package.Find(otherRelsPart);
    QByteArray changed;
    // A held relationships tree is newer than the package bytes, so it is preferred. The
    // serialized bytes stay in a variable of the function because relsBytes points at them until
    // they are parsed.
    for (const Part& extra : other.m_extra) {
        if (extra.name == otherRelsPart)
            relsBytes = &(changed = SerializeXml(*extra.xml));
    }
    if (relsBytes)
        ParseXmlPart(otherRels, *relsBytes, other.Name(), otherRelsPart);
    // Both documents number their relationships on their own, so an id such as "rId4" may mean
    // different things in each. The map from old to new id lets a picture used several times in
    // the appended text be stored once per call. An id with no relationship in the other document
    // is left as it is.
    QHash<QString, QString> renamed;
    auto relink = [&](pugi::xml_attribute attribute) {
        const QString oldId = Text(attribute.value());
        if (renamed.contains(oldId)) {
            attribute.set_value(renamed.value(oldId).toUtf8().constData());
            return;
        }
        for (pugi::xml_node rel : Children(otherRels.document_element(), "Relationship")) {
            if (Text(rel.attribute("Id").value()) != oldId)
                continue;
            const QString type = Text(rel.attribute("Type").value());
            const QString target = Text(rel.attribute("Target").value());
            QString newId;
            if (std::strcmp(rel.attribute("TargetMode").value(), "External") == 0) {
                newId = AddRelationship(m_parts.front().name, type, target, true);
            } else if (type == QLatin1String(kImageRel)) {
                const QString part = ResolvePartTarget(PartFolder(otherMain), target);
                if (const QByteArray* bytes = other.m_package.Find(part)) {
                    const QString media = AddMedia(*bytes, QFileInfo(part).suffix());
                    newId = AddRelationship(m_parts.front().name, type,
                                            media.mid(PartFolder(m_parts.front().name).size() + 1), false);
                }
            }
            renamed.insert(oldId, newId);
            attribute.set_value(newId.toUtf8().constData());
            return;
        }
    };
    // The body's own section properties must stay its last child, so copies go in before them and
    // the other document's are skipped. Body P1, P2, sectPr with Q1, Q2, sectPr appended becomes
    // P1, P2, Q1, Q2, sectPr, with this document's page setup.
    pugi::xml_node sectPr = body.child("w:sectPr");
    for (pugi::xml_node child = otherRoot.child("w:body").first_child(); child; child = child.next_sibling()) {
        if (std::strcmp(child.name(), "w:sectPr") == 0)
            continue;
        pugi::xml_node copy = sectPr ? body.insert_copy_before(child, sectPr) : body.append_copy(child);
        for (const pugi::xpath_node& n : copy.select_nodes("descendant-or-self::*[@r:embed or @r:id or @r:link]")) {
            // One element can carry more than one of these attributes, as a picture that is both
            // embedded and linked does, so each is relinked separately.
            for (const char* name : {"r:embed", "r:id", "r:link"}) {
                if (pugi::xml_attribute a = n.node().attribute(name))
                    relink(a);
            }
        }
    }
}

QString DocxDocument::BodyText() const
{
    return PlainText(Body().document_element().child("w:body"));
}

// Looks in the held trees before the package, so the result includes edits that are not flushed
// yet. A name found nowhere gives an empty array.
QByteArray DocxDocument::PartXml(const QString& part) const
{
    for (const Part& p : m_parts) {
        if (p.name == part)
            return SerializeXml(*p.xml);
    }
    for (const Part& p : m_extra) {
        if (p.name == part)
            return SerializeXml(*p.xml);
    }
    const QByteArray* bytes = m_package.Find(part);
    return bytes ? *bytes : QByteArray();
}

// Writes back each held part, changed or not. The trees stay in place, so the document can be
// edited and saved again afterwards.
void DocxDocument::Flush()
{
    for (const Part& p : m_parts)
        m_package.Put(p.name, SerializeXml(*p.xml));
    for (const Part& p : m_extra)
        m_package.Put(p.name, SerializeXml(*p.xml));
}

// Flush must come first, or the file would get the parts as they were before the edits. From then
// on the package goes by the name of the saved file, without its folder.
void DocxDocument::Save(const QString& path)
{
    Flush();
    m_package.WriteFile(path);
    m_package.SetDocument(QFileInfo(path).fileName());
}

}  // namespace zentra::office
