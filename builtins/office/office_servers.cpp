/*
 * Gives the built-ins their Word and Excel servers and puts finished documents in front of the
 * user. A built-in hands over its script engine, which leads to the script host and its shared
 * record of servers; the lookup connects a server on request and returns null when there is no
 * host or no connection. The servers keep their open workbooks and documents in memory, so what
 * one built-in opens or changes is there for the next. Showing writes a copy into the TEMP folder
 * first and then opens that copy, in a GUI run only.
 */
#include "builtins/office/office_servers.h"

#include "builtins/appl_script_host.h"
#include "builtins/builtin_ports.h"
#include "office/office_error.h"
#include "office/xlsx_reader.h"
#include "office/xlsx_writer.h"
#include "platform/base/path_resolver.h"
#include "script/engine.h"
#include "script/script_error.h"

#include <QDir>
#include <QFileInfo>

namespace zentra {

TExcelServer::OpenWorkbook& TExcelServer::First()
{
    if (Workbooks.empty())
        throw EScriptError(QStringLiteral("Excel has no open workbook"));
    OpenWorkbook& first = Workbooks.front();
    // The flag is cleared only after the read succeeds, so a file that cannot be read raises here
    // and is tried again on the next call.
    if (first.unread) {
        first.book = office::ReadXlsx(first.path);
        first.unread = false;
    }
    return first;
}

office::Sheet& TExcelServer::Worksheet(const QString& sheet)
{
    office::Workbook& book = First().book;
    bool number = false;
    // An empty or blank name means sheet 1, "2" means the second sheet, and "Sales" leaves number
    // false and is searched by name. Text that parses as a whole number is always taken as a
    // position, even if a sheet bears that name.
    const int index = sheet.trimmed().isEmpty() ? 1 : sheet.toInt(&number);
    office::Sheet* found = (number || sheet.trimmed().isEmpty()) ? book.SheetAt(index) : book.FindSheet(sheet);
    if (!found)
        throw EScriptError(
            QStringLiteral("The workbook has no sheet %1").arg(sheet.isEmpty() ? QStringLiteral("1") : sheet));
    return *found;
}

TWordServer::OpenDocument& TWordServer::Document(const QString& name)
{
    for (auto& open : Documents) {
        const QString docName = open->doc.Name();
        // With several matches the one opened first wins. The name is compared in any letter case,
        // with and without its extension, while the path has to match exactly.
        if (docName.compare(name, Qt::CaseInsensitive) == 0
            || QFileInfo(docName).completeBaseName().compare(name, Qt::CaseInsensitive) == 0
            || (!open->path.isEmpty() && open->path == name))
            return *open;
    }
    throw EScriptError(QStringLiteral("Word has no open document \"%1\"").arg(name));
}

TWordServer::OpenDocument& TWordServer::Active()
{
    if (Documents.empty())
        throw EScriptError(QStringLiteral("Word has no open document"));
    // Being active is nothing but being last in the list, so closing the last document makes the
    // one before it active.
    return *Documents.back();
}

TWordServer::OpenDocument& TWordServer::Add(office::DocxDocument doc, const QString& path)
{
    // Each document sits in its own allocation, so a reference returned earlier stays valid while
    // the list grows; it ends when that document is closed.
    Documents.push_back(std::make_unique<OpenDocument>(OpenDocument{std::move(doc), path}));
    return *Documents.back();
}

void TWordServer::Close(const QString& name)
{
    OpenDocument& doc = Document(name);
    for (auto it = Documents.begin(); it != Documents.end(); ++it) {
        // The entry is found by address, since several documents can answer to one name. The erase
        // ends both the iterator and the reference, hence the immediate return.
        if (it->get() == &doc) {
            Documents.erase(it);
            return;
        }
    }
}

std::shared_ptr<TOfficeServer> CreateOfficeServer(const QString& application)
{
    if (application.startsWith(QLatin1String("Word"), Qt::CaseInsensitive))
        return std::make_shared<TWordServer>();
    if (application.startsWith(QLatin1String("Excel"), Qt::CaseInsensitive))
        return std::make_shared<TExcelServer>();
    return nullptr;
}

namespace {

OfficeServers* officeOf(ScriptEngine& engine)
{
    TApplScriptHost* host = ApplScriptHost(engine);
    return host ? &host->Office() : nullptr;
}

}  // namespace

TExcelServer* ExcelServer(ScriptEngine& engine, bool connect)
{
    OfficeServers* office = officeOf(engine);
    if (!office)
        return nullptr;
    if (connect && !ConnectExcel(*office))
        return nullptr;
    // Without connecting, the result can be null or a server that is not connected, so such
    // callers check Connected() themselves. The cast also gives null when Make supplied some other
    // kind of server.
    return dynamic_cast<TExcelServer*>(office->Excel.get());
}

TExcelServer* ScriptExcel(ScriptEngine& engine)
{
    OfficeServers* office = officeOf(engine);
    if (!office)
        throw EScriptError(QStringLiteral("Excel: no application is open"));
    if (!office->ScriptExcel) {
        // Made directly rather than through Make, so the slot holds the type that the static_cast
        // below relies on.
        office->ScriptExcel = CreateOfficeServer(QStringLiteral("Excel.Application"));
        office->ScriptExcel->Connect();
    }
    return static_cast<TExcelServer*>(office->ScriptExcel.get());
}

TWordServer* WordServer(ScriptEngine& engine, bool connect)
{
    OfficeServers* office = officeOf(engine);
    if (!office)
        return nullptr;
    if (connect && !ConnectWord(*office))
        return nullptr;
    return dynamic_cast<TWordServer*>(office->Word.get());
}

QString ResourcesOf(ScriptEngine& engine, TZThread* session)
{
    const QString folder = engine.host().ResourcesFolder(session);
    if (folder.isEmpty())
        throw EScriptError(QStringLiteral("No application is open, so there is no resources folder"));
    // The stored folder keeps "\" between its parts: on this system that would name one
    // folder beside the installation, not the application's own.
    return ResolvePath(folder);
}

QString ShowPath(ScriptEngine& engine, TZThread* session, const QString& name)
{
    const QString folder = ResolvePath(JoinPath(ResourcesOf(engine, session), QStringLiteral("TEMP")));
    QDir().mkpath(folder);
    // Only the last part of the name counts: "reports/May.docx" becomes TEMP/May.docx, and a
    // second document of that name uses the same file.
    return folder + u'/' + QFileInfo(name).fileName();
}

void OpenShown(ScriptEngine& engine, const QString& path)
{
    if (const BuiltinPorts& ports = Ports(); HasPort(bool(ports.OpenWithShell), "Show", "the desktop's open action"))
        ports.OpenWithShell(path);
}

void ShowWorkbook(ScriptEngine& engine, TZThread* session, const office::Workbook& book, const QString& name)
{
    if (!engine.host().IsGuiMode())
        return;
    const QString path =
        ShowPath(engine, session,
                 name.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".xlsx"));
    office::WriteXlsx(book, path);
    OpenShown(engine, path);
}

void ShowDocument(ScriptEngine& engine, TZThread* session, TWordServer::OpenDocument& document)
{
    if (!engine.host().IsGuiMode())
        return;
    QString name = document.doc.Name();
    if (!name.endsWith(QLatin1String(".docx"), Qt::CaseInsensitive))
        name += QStringLiteral(".docx");
    const QString path = ShowPath(engine, session, name);
    // Only the copy in TEMP is written; the path recorded for the open document stays as it was.
    document.doc.Save(path);
    OpenShown(engine, path);
}

}  // namespace zentra
