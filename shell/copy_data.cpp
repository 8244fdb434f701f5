/*
 * Turns one text received from another program into a trace, a script line or a call of the
 * document viewer. HandleCopyData traces the text, checks its length and the session, and lets a
 * short-lived CopyDataCommand act on it. Run picks the command by the first semicolon field. The
 * document commands build an OpenFormTop line with their outside values as script literals, and
 * runScript hands it to the script service. Checks raise on bad input, and HandleCopyData is the
 * one place that catches, logs and traces the error.
 */
#include "shell/copy_data.h"

#include "application/appl.h"
#include "core/config/parameters_row_source.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/format/convert_error.h"
#include "platform/ui/object.h"
#include "platform/ui/peer.h"
#include "shell/shared_dialogs.h"

#include <QApplication>
#include <QWidget>

namespace zentra {

namespace {

const QString kDocumentForm = QStringLiteral("OV_DOC_E.FM");
constexpr int kMaxScriptLine = 2000;  // the script engine reads no more of a command text

// A copy-data text in a trace line: control characters would forge further log lines.
QString traceable(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('?');
    return out;
}

// A file name from outside: a plain name, confined to its folder.
QString plainFileName(const QString& name)
{
    // A bad name is refused, not repaired: "a\b.doc" and ".." raise, while "a..b.doc" passes.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')))
        throw Exception(QStringLiteral("CopyData: '%1' is not a plain file name").arg(traceable(name)));
    return name;
}

// Made for a single command and holding only references. HandleCopyData has already checked that
// the context and its Application exist, which myEditsFolder relies on.
class CopyDataCommand {
public:
    CopyDataCommand(TDAppl& appl, TZThread& context) : m_appl(appl), m_context(context) {}

    void Run(const QString& text);

private:
    void getInfo(const QStringList& fields);
    void createElement(const QString& name);
    void getElementContent(const QString& name, const QString& key);
    void openFilePath(const QString& path);

    QString myEditsFolder() const { return m_context.Application->ResourceFolder + QStringLiteral("\\My Edits\\"); }
    // Without the FindFormByResName service this answers false, so the commands go on as if no
    // document form were open.
    bool documentFormOpen() const
    {
        return m_appl.Services.FindFormByResName && m_appl.Services.FindFormByResName(kDocumentForm);
    }
    void openNewDocument(const QString& fullPath, const QString& name);
    void openDocument(const QString& key);
    QString documentKeyOf(const QString& storedFileName);
    void documentNotFound();
    void runScript(const QString& line);

    TDAppl& m_appl;
    TZThread& m_context;
};

// "getelementcontent;plan.doc;12" gives plan.doc as field 1 and 12 as field 2; a field past the
// end reads as empty. Command names are matched with exact case. Anything else is passed on whole,
// not just its first field, so a path containing a semicolon stays intact.
void CopyDataCommand::Run(const QString& text)
{
    const QStringList fields = text.split(QLatin1Char(';'));
    const QString command = fields.at(0);
    auto field = [&](int n) { return n < fields.size() ? fields.at(n) : QString(); };
    if (command == QLatin1String("getinfo"))
        getInfo(fields);
    else if (command == QLatin1String("createelement"))
        createElement(field(1));
    else if (command == QLatin1String("getelementcontent"))
        getElementContent(field(1), field(2));
    else
        openFilePath(text);
}

// Diagnostics of one of this program's windows into the trace.
void CopyDataCommand::getInfo(const QStringList& fields)
{
    // Field 1 is the window handle in decimal and field 3 the event text; field 2 is not read. A
    // missing handle reads as empty, fails the conversion and raises, whereas a 0 ends the command
    // without a trace.
    const QString handleText = fields.value(1).trimmed();
    bool ok = false;
    const qulonglong handle = handleText.toULongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(traceable(handleText)));
    if (handle == 0)
        return;
    m_appl.WriteTrace(QString(101, QLatin1Char('=')));
    m_appl.WriteTrace(QStringLiteral("event = ") + traceable(fields.value(3)));
    QWidget* window = nullptr;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        for (QWidget* w : QApplication::allWidgets())
            if (w->internalWinId() && qulonglong(w->internalWinId()) == handle) {
                window = w;
                break;
            }
    if (!window) {
        m_appl.WriteTrace(QStringLiteral("info window = %1 is not a window of this program").arg(handle));
        return;
    }
    const TControl* control = ControlOfWidget(window);
    const QString className = control ? control->ClassName() : QString::fromLatin1(window->metaObject()->className());
    m_appl.WriteTrace(QStringLiteral("info window = %1 class = %2 width =%3 height =%4")
                          .arg(handle)
                          .arg(className)
                          .arg(window->width())
                          .arg(window->height()));
    const QString caption = window->windowTitle();
    // For a window without a title the trace ends here, with neither parent nor caption.
    if (caption.isEmpty())
        return;
    QWidget* parent = window->parentWidget();
    m_appl.WriteTrace(QStringLiteral("parent = %1").arg(parent ? qulonglong(parent->internalWinId()) : 0));
    m_appl.WriteTrace(QStringLiteral("caption = ") + traceable(caption));
}

void CopyDataCommand::createElement(const QString& name)
{
    // The name is checked before the open form is looked for, so a bad name raises even when the
    // command would do nothing.
    const QString plain = plainFileName(name);
    if (documentFormOpen())
        return;
    openNewDocument(myEditsFolder() + plain, plain);
}

void CopyDataCommand::getElementContent(const QString& name, const QString& keyField)
{
    const QString plain = plainFileName(name);
    if (documentFormOpen())
        return;
    QString key = keyField.trimmed();
    // An empty key or "0" means that the sender knows only the file, and the key is looked up by
    // the stored path. Any other key must read as a whole number, but its text is passed on
    // unchanged, so "007" stays "007".
    if (key.isEmpty() || key == QLatin1String("0")) {
        key = documentKeyOf(myEditsFolder() + plain);
    } else {
        bool ok = false;
        key.toLongLong(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("CopyData: '%1' is not a document key").arg(traceable(key)));
    }
    if (key.isEmpty()) {
        documentNotFound();
        return;
    }
    openDocument(key);
}

// Any other text is a file path: a document of the documents folder opens its record and
// its file; any other file gets a new document record.
void CopyDataCommand::openFilePath(const QString& path)
{
    static const QString documents = QStringLiteral("\\OrvoDocuments\\");
    const qsizetype at = path.indexOf(documents, 0, Qt::CaseSensitive);
    if (at >= 0) {
        // What precedes the documents folder is replaced by "C:", so
        // "X:\share\OrvoDocuments\a.doc" is looked up as "C:\OrvoDocuments\a.doc".
        const QString key = documentKeyOf(QStringLiteral("C:") + path.mid(at));
        if (key.isEmpty()) {
            documentNotFound();
            return;
        }
        openDocument(key);
        if (m_appl.HasService(m_appl.Services.DocView, "CopyData", "the document viewer"))
            m_appl.Services.DocView(m_context, key);
        return;
    }
    // The later of the two kinds of separator ends the folder: "D:\in\plan.doc" gives the name
    // plan.doc. A text with no separator, or with nothing after the last one, raises.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    const QString name = path.mid(slash + 1);
    if (slash < 0 || name.isEmpty())
        throw Exception(QStringLiteral("CopyData: '%1' is neither a command nor a file path").arg(traceable(path)));
    openNewDocument(path.left(slash + 1) + name, name);
}

void CopyDataCommand::openNewDocument(const QString& fullPath, const QString& name)
{
    runScript(QStringLiteral("call OpenFormTop(\"ptAppend\",\"OV_DOC_E.FM\",\"WORK.OV_DOC\",1,\"?=OV_DOC\",\"\",\"\",")
              + ScriptStringLiteral(fullPath) + QStringLiteral(",\"\",") + ScriptStringLiteral(name)
              + QStringLiteral(")"));
}

// The key goes in as one literal with its table: key 12 becomes "12=OV_DOC".
void CopyDataCommand::openDocument(const QString& key)
{
    runScript(QStringLiteral("call OpenFormTop(\"ptEdit\",\"OV_DOC_E.FM\",\"WORK.OV_DOC\",1,")
              + ScriptStringLiteral(key + QStringLiteral("=OV_DOC")) + QStringLiteral(")"));
}

// The key of the document stored under that file name; empty when there is none.
QString CopyDataCommand::documentKeyOf(const QString& storedFileName)
{
    if (!m_appl.Services.SelectRows) {
        m_appl.WriteTrace(QStringLiteral("CopyData: the query layer is not available"));
        return QString();
    }
    const QList<ResultRow> rows =
        m_appl.Services.SelectRows(m_context, {QStringLiteral("SELECT OV_DOC FROM OV_DOC WHERE(STORED_FILE_NAME='")
                                               + SqlQuotedBody(storedFileName) + QStringLiteral("')")});
    if (rows.isEmpty())
        return QString();
    const ResultRow& row = rows.first();
    // Only the first row counts, and its column name is compared without regard to case, so
    // "ov_doc" is found as well.
    for (auto it = row.begin(); it != row.end(); ++it)
        if (it.key().compare(QLatin1String("OV_DOC"), Qt::CaseInsensitive) == 0)
            return it.value();
    return QString();
}

void CopyDataCommand::documentNotFound()
{
    const QString text = TranslateText(&m_context, QStringLiteral("Document does not found!"));
    if (m_appl.Services.ShowUserMessage)
        m_appl.Services.ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), text);
    else
        ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), text);
}

void CopyDataCommand::runScript(const QString& line)
{
    // The length is measured on the finished line. A text within kMaxCopyDataLength can still
    // exceed it, since a new document's name goes in twice and each inner quote is doubled.
    if (line.size() > kMaxScriptLine)
        throw Exception(QStringLiteral("CopyData: the command is too long"));
    if (!m_appl.Services.RunScript) {
        m_appl.WriteTrace(QStringLiteral("CopyData: the script engine is not available"));
        return;
    }
    m_appl.Services.RunScript(line, m_context, m_appl.MainForm ? m_appl.MainForm->Form() : nullptr);
}

}  // namespace

QString ScriptStringLiteral(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            throw Exception(QStringLiteral("A script text cannot hold the control character %1")
                                .arg(c.unicode(), 2, 16, QLatin1Char('0')));
    QString literal = text;
    // For example, a"b becomes "a""b" once the outer quotes are added.
    literal.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + literal + QLatin1Char('"');
}

void HandleCopyData(TDAppl& appl, const QString& text)
{
    // Traced before the length check, so a refused text leaves a trace too, cut to the permitted
    // length.
    appl.WriteTrace(QStringLiteral("CopyData = ") + traceable(text.left(kMaxCopyDataLength)));
    try {
        if (text.size() > kMaxCopyDataLength)
            throw Exception(QStringLiteral("CopyData: the text is longer than %1 characters").arg(kMaxCopyDataLength));
        TZThread* context = appl.MainContext;
        if (!context || !context->Application)
            throw Exception(QStringLiteral("CopyData: there is no session"));
        CopyDataCommand(appl, *context).Run(text);
    } catch (const std::exception& e) {
        appl.LogException(e);
        appl.WriteTrace(QStringLiteral("CopyData: ") + ExceptionMessage(e));
    }
}

}  // namespace zentra
