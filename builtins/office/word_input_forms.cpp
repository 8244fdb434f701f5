/*
 * Turns Word forms into input forms of the application. The reader walks a document's XML and
 * returns its form fields as pairs of name and value. One command uses the names to describe a new
 * table with one column per field, another opens the input form and fills its record with the
 * values, and a third just opens the form. The column names written in the first step are the
 * field names looked up in the second, so a document and its table have to agree on them.
 * Documents are read from a local folder, and filling a form can fetch a missing one from the
 * server first.
 */
#include "builtins/office/word_input_forms.h"

#include "builtins/data/server_file_copy.h"
#include "builtins/forms/form_access.h"
#include "core/command_text.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "office/document_names.h"
#include "office/office_error.h"
#include "office/xml_part.h"
#include "office/zip_package.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/query/zquery.h"
#include "storage/resources/project_transfer.h"
#include "storage/schema/schema_model.h"

#include <QDir>
#include <QFileInfo>

#include <pugixml.hpp>

#include <cstring>
#include <optional>

namespace zentra {

namespace {

// The longest text taken from one field, in characters; longer text is cut, not refused.
constexpr int kMaxValue = 1000;

// Compares without the namespace prefix, so "w:t" and "t" are both the element "t".
bool IsElement(const pugi::xml_node& node, const char* name)
{
    return std::strcmp(office::LocalName(node), name) == 0;
}

// Looks at direct children only and returns the first match. The empty node it gives otherwise can
// be searched again without a check, as pugixml treats it as a node without children.
pugi::xml_node ChildNamed(const pugi::xml_node& node, const char* name)
{
    for (pugi::xml_node child : node.children())
        if (IsElement(child, name))
            return child;
    return {};
}

// An empty text stands for a missing attribute, an empty attribute and an empty node alike.
QString ValAttribute(const pugi::xml_node& node)
{
    for (pugi::xml_attribute a : node.attributes())
        if (std::strcmp(a.name(), "w:val") == 0 || std::strcmp(a.name(), "val") == 0)
            return office::Text(a.value());
    return {};
}

// Walks the body's runs in order: a form field starts at a "begin" field character that
// carries its name (w:ffData), its result is the text between "separate" and "end".
class FormFieldWalker {
public:
    // In document order, with repeated names kept as separate entries.
    std::vector<std::pair<QString, QString>> fields;

    void Walk(const pugi::xml_node& node)
    {
        for (pugi::xml_node child : node.children()) {
            // A field character is handled whole and not walked into, so nothing inside its form
            // data is taken for text of the document. Other elements are searched to the depth at
            // which runs and their texts stand.
            if (IsElement(child, "fldChar"))
                fieldCharacter(child);
            else if (IsElement(child, "t") && m_inResult)
                m_result += office::Text(child.text().get());
            else
                Walk(child);
        }
    }

private:
    // Moves the walker from one state to the next. For a field City whose result is split into
    // "Par" and "is", "begin" stores the name, "separate" starts collecting, and "end" adds the
    // pair City and "Paris".
    void fieldCharacter(const pugi::xml_node& character)
    {
        QString type;
        for (pugi::xml_attribute a : character.attributes())
            if (std::strcmp(a.name(), "w:fldCharType") == 0 || std::strcmp(a.name(), "fldCharType") == 0)
                type = office::Text(a.value());
        if (type == u"begin") {
            const pugi::xml_node data = ChildNamed(character, "ffData");
            // A field without form data, such as a plain page number, leaves the walker closed,
            // and its "separate" and "end" are then passed over.
            m_open = bool(data);
            if (!m_open)
                return;
            m_name = ValAttribute(ChildNamed(data, "name"));
            m_result.clear();
            m_inResult = false;
            // Has to be emptied for each field: a check box state left from the one before would
            // replace this field's text.
            m_checkBox.reset();
            if (const pugi::xml_node box = ChildNamed(data, "checkBox")) {
                // The state set by the user comes before the default. An element without a value
                // counts as on, "0" and "false" as off, and a box with neither element is off.
                pugi::xml_node state = ChildNamed(box, "checked");
                if (!state)
                    state = ChildNamed(box, "default");
                const QString value = ValAttribute(state);
                m_checkBox = state && value != u"0" && value != u"false";
            }
        } else if (type == u"separate" && m_open) {
            m_inResult = true;
        } else if (type == u"end" && m_open) {
            // A check box yields "1" or "0" whatever text its result holds. A field without a
            // name, or with a "?" in its value, is not added to the list.
            const QString value = m_checkBox ? QString(*m_checkBox ? u'1' : u'0') : m_result.left(kMaxValue);
            if (!m_name.isEmpty() && !value.contains(u'?'))
                fields.emplace_back(m_name, value);
            m_open = m_inResult = false;
        }
    }

    bool m_open = false, m_inResult = false;
    QString m_name, m_result;
    // Empty for a text field, so that an unticked box and a field that is no box stay distinct.
    std::optional<bool> m_checkBox;
};

const TZServer* ApplicationOf(TZThread* session)
{
    return session && session->Application ? session->Application : nullptr;
}

// The local copy of a document the application's server keeps.
QString LocalCopy(const QString& builtin, const QString& fileName, TZThread* session)
{
    const TZServer* application = ApplicationOf(session);
    if (!application)
        throw EScriptError(QStringLiteral("%1: there is no application to read documents of").arg(builtin));
    // The name has to be a single file name, checked before it is joined to the folder, so the
    // result lies directly inside it.
    if (!office::IsPlainRelativeName(fileName) || fileName.contains(u'/') || fileName.contains(u'\\'))
        throw EScriptError(QStringLiteral("%1: \"%2\" is no plain document name").arg(builtin, fileName));
    QString folder = application->ResourceFolder;
    // With the resource folder /data and the server address main, a.docx is looked for as
    // /data/main/a.docx; without an address it is /data/a.docx.
    if (!application->ServerAddress.isEmpty())
        folder = QDir(folder).filePath(application->ServerAddress);
    return QDir(folder).filePath(fileName);
}

// The local copy of a document of OV_DOC, fetched from the server by its key when this
// machine has none yet. A fetch that brings nothing leaves no file behind, and the
// caller's read names the missing document.
QString DocumentCopy(const QString& builtin, const QString& fileName, const QString& documentKey, TZThread* session)
{
    const QString path = LocalCopy(builtin, fileName, session);
    // A copy that is already here is used as it is and not compared with the server's. Without a
    // session or a transfer service the path is returned unfetched, and the caller's read reports
    // the missing file.
    if (QFileInfo::exists(path) || !session || !ProjectResourceServicesOf(*session).Transfer)
        return path;
    // The folder may not exist before the first fetch, and the copy needs a place to be written
    // to.
    QDir().mkpath(QFileInfo(path).absolutePath());
    CopyFileFromServer(QStringLiteral("Documents"), QStringLiteral("Path"), fileName, path, documentKey, QString(),
                       *session);
    return path;
}

// The current row of the form's OV_FORMINPUTTYPE group.
TDataPanel& InputTypeGroup(const CommandCall& call, const QString& builtin)
{
    // The form comes from the command's first argument. An unknown form and a form without this
    // group end in the same error, so callers can use the reference without a check.
    TDForm* form = FormAt(call.args.at(0));
    TDataPanel* group = form ? form->FindDataGroup(QStringLiteral("OV_FORMINPUTTYPE")) : nullptr;
    if (!group)
        throw EScriptError(
            QStringLiteral("%1: %2 names no form with an input form type").arg(builtin, call.args.at(0)));
    return *group;
}

// Opens a form by running the script command as text. There is one separator fewer than arguments,
// four for five, so the list must not be empty.
void OpenFormTop(CommandCall& call, const QStringList& arguments, TZThread* session)
{
    call.engine.RunCommandText(CallCommandText(QStringLiteral("OpenFormTop"), arguments,
                                               QStringList(arguments.size() - 1, QStringLiteral(";"))),
                               nullptr, session);
}

// Opens the form for a new record of the table: T1 is passed as WORK.T1 and as the condition ?=T1.
void OpenInputForm(CommandCall& call, const QString& form, const QString& table, TZThread* session)
{
    OpenFormTop(call,
                {QStringLiteral("ptAppend"), form, QStringLiteral("WORK.") + table, QStringLiteral("1"),
                 QStringLiteral("?=") + table},
                session);
}

// Adds one row. The values are bound, so they may hold quotes, but table and column names go into
// the statement as they stand and have to be fixed names from the code. Both lists need the same
// length and order: three columns give :P0, :P1, :P2.
void Insert(TZThread* session, const QString& table, const QStringList& columns, const QStringList& values)
{
    QStringList places;
    for (int i = 0; i < columns.size(); ++i)
        places << QStringLiteral(":P%1").arg(i);
    TZQuery query(session);
    query.UseClientMode();
    query.SQL = {QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(table, columns.join(QStringLiteral(", ")), places.join(QStringLiteral(", ")))};
    query.ParamValues = values;
    query.ExecuteStatement(true);
}

// The first row of a statement with bound values, its columns in order; empty when none.
QStringList FirstRow(TZThread* session, const QString& sql, const QStringList& values)
{
    TZQuery query(session);
    query.UseClientMode();
    query.SQL = {sql};
    query.ParamValues = values;
    query.Activate(true);
    QStringList row;
    // A query that did not open and one without rows look the same to the caller, which reports
    // both as a missing record.
    if (!query.IsOpen() || query.isEmpty())
        return row;
    query.first();
    for (int i = 0; i < query.fieldCount(); ++i)
        row << query.field(i).asString();
    return row;
}

}  // namespace

// Reads the main document part only, so fields in headers and footers are not among the results.
// Errors of the package or its XML become script errors here, and callers need no translation of
// their own.
std::vector<std::pair<QString, QString>> DocxFormFields(const QString& path)
{
    try {
        const office::ZipPackage package = office::ZipPackage::ReadFile(path);
        pugi::xml_document xml;
        office::ParseXmlPart(xml, package.Entry(QStringLiteral("word/document.xml")), package.Document(),
                             QStringLiteral("word/document.xml"));
        FormFieldWalker walker;
        walker.Walk(xml);
        return walker.fields;
    } catch (const office::EOfficeError& error) {
        throw EScriptError(error.message());
    }
}

void RegisterWordInputForms(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();
    c.add(QStringLiteral("ConfigInputFormForm"), Takes().Optional({Handle}), [](CommandCall& call) {
        TDataPanel& type = InputTypeGroup(call, QStringLiteral("ConfigInputFormForm"));
        OpenInputForm(call, type.GetFieldText(QStringLiteral("FM_NAME")),
                      type.GetFieldText(QStringLiteral("TABLE_NAME")), call.session);
    });
    c.add(QStringLiteral("ConfigInputFormTable"), Takes().Optional({Handle}), [](CommandCall& call) {
        static const QString builtin = QStringLiteral("ConfigInputFormTable");
        TDataPanel& type = InputTypeGroup(call, builtin);
        TZThread* session = call.session;
        const QString table = type.GetFieldText(QStringLiteral("TABLE_NAME"));
        // The flag "1" marks a table that is already described; the rows are then not written a
        // second time and only the form below opens.
        if (type.GetFieldText(QStringLiteral("TABLE_CONF_FLAG")) != u"1") {
            const QString document = LocalCopy(builtin, type.GetFieldText(QStringLiteral("DOC_NAME")), session);
            QStringList names;
            // The document is read before the first insert, so a missing or damaged file ends the
            // command with no row written. It has to be on this machine already, as nothing is
            // fetched here.
            for (const auto& [name, value] : DocxFormFields(office::ExistingDocument(document))) {
                call.engine.Trace(QStringLiteral("code [%1]=%2").arg(names.size()).arg(name));
                names << name;
            }
            // One row for the table, one for the field named after it, one for each form field and
            // one for the index: a document with the fields City and Name gives five rows.
            Insert(session, QStringLiteral("OV_ZEN21"), {"DESCR", "FILENAME", "UFIELD"}, {table, table, table});
            Insert(session, QStringLiteral("OV_ZEN22"), {"[TABLE]", "DESCR", "FLDNAME", "DTYPE"},
                   {table, table, table, QStringLiteral("6")});
            for (const QString& name : names)
                Insert(session, QStringLiteral("OV_ZEN22"), {"[TABLE]", "DESCR", "FLDNAME", "DTYPE", "LEN"},
                       {table, name, name, QStringLiteral("1"), QStringLiteral("100")});
            Insert(session, QStringLiteral("OV_ZEN23"), {"[TABLE]", "INDEXNAME", "FIELDS", "PROP"},
                   {table, table, table, QStringLiteral("Asc;Un")});
        }
        // Runs in both cases and opens the description whose FILENAME is this table, whether it
        // was just written or was there before.
        OpenFormTop(call,
                    {QStringLiteral("ptEdit"), QStringLiteral("OV_PINPYR_E01.FM"), QStringLiteral("WORK.OV_ZEN21"),
                     QStringLiteral("1"), table + QStringLiteral("=FILENAME")},
                    session);
    });
    c.add(QStringLiteral("LoadInputDocForm"), Takes(Text).Optional({Text}), [](CommandCall& call) {
        static const QString builtin = QStringLiteral("LoadInputDocForm");
        TZThread* session = call.session;
        const QStringList type = FirstRow(
            session,
            QStringLiteral("SELECT FM_NAME, TABLE_NAME, DOC_NAME FROM OV_FORMINPUTTYPE WHERE OV_FORMINPUTTYPE = :T"),
            {call.args.at(0)});
        // The statement selects three columns, so a shorter row means that no such type was found;
        // the places 0 to 2 are used unchecked from here on.
        if (type.size() < 3)
            throw EScriptError(QStringLiteral("%1: there is no input form type %2").arg(builtin, call.args.at(0)));
        // Takes the text between the first and the second dot, so "order.docx" gives DOCX. For any
        // other type the values stay empty and the form opens without them.
        const QString extension = type[2].section(u'.', 1, 1).toUpper();
        std::vector<std::pair<QString, QString>> values;
        if (extension == u"DOC" || extension == u"DOCX") {
            // The row holds the file name and then the document's key; the key is needed only when
            // the file has to be fetched.
            const QStringList document =
                FirstRow(session,
                         QStringLiteral("SELECT OV_DOC.FILE_NAME, OV_DOC.OV_DOC FROM OV_DOC_REL INNER JOIN OV_DOC ON "
                                        "OV_DOC_REL.OV_DOC = OV_DOC.OV_DOC WHERE OV_DOC_REL.OV_DOC_REL = :R"),
                         {call.args.at(1)});
            if (document.isEmpty())
                throw EScriptError(QStringLiteral("%1: there is no related document %2").arg(builtin, call.args.at(1)));
            // Read before the form opens, so a document that cannot be fetched or read leaves no
            // empty form on the screen.
            values = DocxFormFields(office::ExistingDocument(DocumentCopy(builtin, document[0], document[1], session)));
        }
        OpenInputForm(call, type[0], type[1], session);
        // The command gives back no form, so the one now on top is taken as the one just opened.
        // The check below covers no form, a form without data groups and a group without rows.
        TDForm* opened = TopRunForm();
        db::Dataset* rows =
            opened && !opened->DataGroups().empty() ? opened->DataGroups().front()->MainRows() : nullptr;
        if (!rows)
            throw EScriptError(QStringLiteral("%1: the input form %2 did not open").arg(builtin, type[0]));
        rows->edit();
        for (auto& [name, value] : values) {
            value.remove(u'?');
            value.remove(QChar(21));
            // The name of the form field is used as the column name, which is how the table was
            // described when it was set up from the document.
            rows->fieldByName(name).setAsString(value);
        }
        // The values are posted as one record after all of them are set, and the group is shown
        // again afterwards so that the form displays them.
        rows->post();
        opened->DataGroups().front()->ShowRecord(-1);
    });
}

}  // namespace zentra
