#pragma once
// The Word and Excel servers of the application's script host, made of the office layer's
// documents: the Excel server holds open workbooks (Workbooks(1) is the first), the Word
// server open documents by name with the active one. Connecting needs no outside
// program; "showing" writes the document into the application's TEMP folder and opens
// it with the user's associated program.

#include "builtins/office/office_connection.h"
#include "office/docx_document.h"
#include "office/pivot_table.h"
#include "office/workbook.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace zentra {

class ScriptEngine;
class TZThread;

class TExcelServer final : public TOfficeServer {
public:
    struct OpenWorkbook {
        office::Workbook book;
        QString path;  // empty until opened from or saved to a file
        std::optional<office::PivotTable> pivot;
        // Written straight to `path` (a streamed export): `book` is read from there when
        // a script first reaches it.
        bool unread = false;
    };
    void Connect() override { m_connected = true; }
    bool Connected() const override { return m_connected; }
    void Disconnect() override { m_connected = false; }
    void Quit() override { Workbooks.clear(); }

    // Workbooks(1), read from its file first when it is unread; raises a script error
    // naming the fault when none is open.
    OpenWorkbook& First();
    // Worksheets(sheet) of Workbooks(1): a number from 1 or a sheet's name.
    office::Sheet& Worksheet(const QString& sheet);

    std::vector<OpenWorkbook> Workbooks;
    bool Visible = false;

private:
    bool m_connected = false;
};

class TWordServer final : public TOfficeServer {
public:
    struct OpenDocument {
        office::DocxDocument doc;
        QString path;
    };
    void Connect() override { m_connected = true; }
    bool Connected() const override { return m_connected; }
    void Disconnect() override { m_connected = false; }
    void Quit() override { Documents.clear(); }

    // The open document of that name (its file name, with or without the extension, any
    // letter case); raises a script error when none is open under it.
    OpenDocument& Document(const QString& name);
    // The last document opened or created.
    OpenDocument& Active();
    OpenDocument& Add(office::DocxDocument doc, const QString& path);
    void Close(const QString& name);
    // "Document1", "Document2", ... for new documents.
    QString NewName() { return QStringLiteral("Document%1").arg(++m_created); }

    std::vector<std::unique_ptr<OpenDocument>> Documents;

private:
    bool m_connected = false;
    int m_created = 0;
};

// The servers of the engine's application: connected first (false: left as they are);
// none when the engine has no application or the server cannot be connected.
TExcelServer* ExcelServer(ScriptEngine& engine, bool connect);
TExcelServer* ScriptExcel(ScriptEngine& engine);
TWordServer* WordServer(ScriptEngine& engine, bool connect);

// The application's resources folder for the session; a script error when there is none.
QString ResourcesOf(ScriptEngine& engine, TZThread* session);
// Writes a copy under the resources' TEMP folder and opens it with the associated program,
// in an interactive run only.
void ShowWorkbook(ScriptEngine& engine, TZThread* session, const office::Workbook& book, const QString& name);
// The file a shown document of that name is written to (<resources>/TEMP/<name>), and
// opening a written file with the associated program.
QString ShowPath(ScriptEngine& engine, TZThread* session, const QString& name);
void OpenShown(ScriptEngine& engine, const QString& path);
void ShowDocument(ScriptEngine& engine, TZThread* session, TWordServer::OpenDocument& document);

}  // namespace zentra
