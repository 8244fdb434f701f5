// The demo's customer form and document browser worked by mouse and keys on the real
// widgets, in process and offscreen: a PDF and a picture are attached to a customer by
// the form's "Attach file" button, listed in the "Documents" panel once it slides out,
// opened by a double click (with the desktop's program: a hook here), one of them untied
// by the panel's button; the browser opened from the menu finds a document by a word and
// a click on its "#n" line opens it. Pictures of the panel and the browser are kept in the
// test output folder.

#include "application/appl.h"
#include "builtins/forms/form_access.h"
#include "core/context/zthread.h"
#include "documents/attachments_frame.h"
#include "documents/document_browser.h"
#include "documents/form_record.h"
#include "forms/dform.h"
#include "forms/tool_panel.h"
#include "platform/ui/application.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/grids.h"
#include "platform/ui/peer.h"
#include "platform/ui/std_controls.h"
#include "tests/support/demo_client.h"
#include "tests/support/find_component.h"
#include "tests/support/screen_input.h"
#include "tests/support/test_support.h"
#include "tests/support/user_screen.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// The person at the screen: picks the files named, one a question, and keeps what he was
// told.
class Person : public test::MessageKeeper {
public:
    QStringList files;
    std::optional<QString> ChooseFile(const FileQuestion&) override
    {
        if (files.isEmpty())
            return std::nullopt;
        return files.takeFirst();
    }
};

QWidget* widgetOf(TControl* control)
{
    return control && control->Peer() ? control->Peer()->Widget() : nullptr;
}

void click(QWidget* w, QPoint at)
{
    test::screen::Click(w, at);
}

void doubleClick(QWidget* w, QPoint at)
{
    test::screen::DoubleClick(w, at);
}

// The field clicked and the text typed into it.
void typeText(QWidget* w, const QString& text)
{
    test::screen::Click(w);
    test::screen::Type(w, text);
}

QPoint centreOf(const TRect& r)
{
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

QString read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QStringLiteral("<missing>");
}

QStringList rowsOf(const TStringGrid& grid)
{
    QStringList rows;
    for (int row = 1; row < grid.RowCount(); ++row)
        rows << grid.Cells(0, row);
    return rows;
}

// The scenario, in the client's message loop.
void WorkTheDocuments(TDAppl& appl, const test::DemoFolder& demo, Person& person)
{
    const QString database = demo.root.filePath("demo/DEMO.sqlite");
    QStringList opened;
    appl.Services.OpenWithShell = [&](const QString& target) { opened << target; };
    ASSERT_NO_FATAL_FAILURE(test::SizeMainWindowAsOnAScreen(appl));
    appl.Services.RunScript(QStringLiteral("call OpenFormTop(\"ptEdit\",\"CUSTOMER_E.FM;CP=Customer\","
                                           "\"WORK.CUSTOMER\",\"1\",\"1=CUSTOMER\")"),
                            *appl.MainContext, nullptr);
    TDForm* form = appl.Services.FindFormByResName(QStringLiteral("CUSTOMER_E.FM"));
    ASSERT_NE(form, nullptr) << "the customer form did not open";
    auto* attach = dynamic_cast<TControl*>(FindOwnedComponent(*form, QStringLiteral("AttachButton")));
    click(widgetOf(attach), {10, 10});
    click(widgetOf(attach), {10, 10});
    EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT COUNT(*) FROM OV_DOC_REL WHERE REL_TABLE_NAME = "
                                                "'CUSTOMER' AND REL_REC_ID = 1"),
              "2");
    const QString pdfKey = test::DemoDatabaseValue(database, "SELECT OV_DOC FROM OV_DOC WHERE FILE_NAME = "
                                                             "'contract.pdf'");
    EXPECT_EQ(read(demo.root.filePath("demo/DOCUMENTS/OrvoDocuments/DOC" + pdfKey + "/contract.pdf")),
              "%PDF-1.4 the signed contract");

    // The "Documents" panel slides out by a click on its letters and lists both.
    TToolPanelTab* tab = form->ToolPanelTab(1);
    ASSERT_NE(tab, nullptr);
    int documents = -1;
    for (int i = 0; i < tab->PanelCount(); ++i)
        if (tab->Panels(i)->Caption() == u"Documents")
            documents = i;
    ASSERT_GE(documents, 0);
    click(widgetOf(tab), centreOf(tab->SlotRect(documents)));
    auto* frame = test::FindOwned<TAttFrame>(*form);
    ASSERT_NE(frame, nullptr);
    TStringGrid& grid = *frame->Grid();
    EXPECT_EQ(rowsOf(grid), (QStringList{"contract.pdf", "shop front.png"}));
    EXPECT_TRUE(form->RenderImage().save(test::outputFolder() + "/demo_documents_panel.png"));

    // A double click fetches the PDF into My Edits and hands it to the desktop.
    ASSERT_FALSE(grid.CellRect(0, 2).IsEmpty());
    doubleClick(widgetOf(&grid), centreOf(grid.CellRect(0, 1)));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith("/My Edits/contract.pdf")) << opened[0].toStdString();
    EXPECT_EQ(read(opened[0]), "%PDF-1.4 the signed contract");

    // The picture is untied: the list and the database lose it, and the user is told.
    EXPECT_EQ(tab->OpenPanel(), nullptr);  // the panel folded as the document opened
    click(widgetOf(tab), centreOf(tab->SlotRect(documents)));
    ASSERT_NE(tab->OpenPanel(), nullptr);
    click(widgetOf(&grid), centreOf(grid.CellRect(0, 2)));
    click(widgetOf(frame->UnrelateButton()), {10, 10});
    EXPECT_EQ(rowsOf(grid), QStringList{"contract.pdf"});
    EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT COUNT(*) FROM OV_DOC_REL WHERE REL_REC_ID = 1"), "1");
    EXPECT_TRUE(person.shown.contains("A_USERS_MESSAGE:The document was deattached!"))
        << person.shown.join('\n').toStdString();

    // The customer's form chosen for attachment is kept as the command that opens it again;
    // attaching it uses the choice once.
    const QString selection = demo.root.filePath("demo/RESOURCES/_formtoattach");
    appl.Services.RunScript(QStringLiteral("call SelectForAttachment()"), *appl.MainContext, form);
    EXPECT_EQ(read(selection).trimmed(), "call OpenFormTop(#ptEdit#,#CUSTOMER_E.FM#,#WORK.CUSTOMER#,1,#1=CUSTOMER#)");
    try {
        appl.Services.RunScript(QStringLiteral("call AttachForm()"), *appl.MainContext, form);
    } catch (const std::exception&) {
        // the demo has no document entry form to open: the choice is used all the same
    }
    EXPECT_EQ(read(selection).trimmed(), "");

    // The browser, from the menu, finds the contract by a word of its name.
    EXPECT_TRUE(test::ClickMainWindowItem(appl, QStringLiteral("Search documents")));
    TDocBrowseFrm* browser = nullptr;
    for (int i = 0; i < Application()->ComponentCount() && !browser; ++i)
        browser = dynamic_cast<TDocBrowseFrm*>(Application()->Components(i));
    ASSERT_NE(browser, nullptr);
    typeText(widgetOf(browser->SearchEdit()), "contract");
    click(widgetOf(browser->SearchButton()), {10, 10});
    auto* list = qobject_cast<QListWidget*>(widgetOf(browser->Hits()));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), "contract.pdf #1");
    EXPECT_TRUE(browser->RenderImage().save(test::outputFolder() + "/demo_document_browser.png"));
    click(list->viewport(), list->visualItemRect(list->item(0)).center());  // no "#": nothing
    EXPECT_EQ(opened.size(), 1);
    QFile::remove(opened[0]);
    click(list->viewport(), list->visualItemRect(list->item(1)).center());
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(read(opened[1]), "%PDF-1.4 the signed contract");
    // A second "Search documents" brings the same browser back.
    EXPECT_TRUE(test::ClickMainWindowItem(appl, QStringLiteral("Search documents")));
    int browsers = 0;
    for (int i = 0; i < Application()->ComponentCount(); ++i)
        browsers += dynamic_cast<TDocBrowseFrm*>(Application()->Components(i)) != nullptr;
    EXPECT_EQ(browsers, 1);
}

// The demo's database written as by anyone who could reach its rows.
void executeOn(const QString& database, const QString& sql)
{
    db::Connection connection;
    connection.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + database);
    connection.open();
    connection.execute(sql);
}

// What a clerk left in the rows of two documents of customer 1, opened by the administrator
// from the customer's "Documents" panel and from the browser: a command of his own in
// place of the open command of a plain document and of a document made from customer 2.
// None of it runs; the document of the record opens that record's form.
void OpenThePlantedDocuments(TDAppl& appl, const QString& database, const Person& person)
{
    const auto planted = [&] {
        return test::DemoDatabaseValue(database, "SELECT COUNT(*) FROM CUSTOMER WHERE PHONE = 'planted'");
    };
    appl.Services.RunScript(QStringLiteral("call OpenFormTop(\"ptEdit\",\"CUSTOMER_E.FM;CP=Customer\","
                                           "\"WORK.CUSTOMER\",\"1\",\"1=CUSTOMER\")"),
                            *appl.MainContext, nullptr);
    TDForm* form = appl.Services.FindFormByResName(QStringLiteral("CUSTOMER_E.FM"));
    ASSERT_NE(form, nullptr) << "the customer form did not open";
    TToolPanelTab* tab = form->ToolPanelTab(1);
    ASSERT_NE(tab, nullptr);
    int documents = -1;
    for (int i = 0; i < tab->PanelCount(); ++i)
        if (tab->Panels(i)->Caption() == u"Documents")
            documents = i;
    ASSERT_GE(documents, 0);
    click(widgetOf(tab), centreOf(tab->SlotRect(documents)));
    auto* frame = test::FindOwned<TAttFrame>(*form);
    ASSERT_NE(frame, nullptr);
    TStringGrid& grid = *frame->Grid();
    ASSERT_EQ(rowsOf(grid), (QStringList{"planted note", "Customers / 2"}));

    // The plain document has no form to open and no file: the user is told, nothing runs.
    doubleClick(widgetOf(&grid), centreOf(grid.CellRect(0, 1)));
    EXPECT_EQ(planted(), "0");
    // The document of customer 2 opens customer 2's form, whatever its row's command says.
    click(widgetOf(tab), centreOf(tab->SlotRect(documents)));
    doubleClick(widgetOf(&grid), centreOf(grid.CellRect(0, 2)));
    EXPECT_EQ(planted(), "0");
    TDForm* top = TopRunForm();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->ResourceName(), "CUSTOMER_E.FM");
    QStringList keys;
    for (int i = 0; i < Screen()->FormCount(); ++i)
        if (auto* f = dynamic_cast<TDForm*>(Screen()->Forms(i)); f && f->ResourceName() == u"CUSTOMER_E.FM")
            keys << FormRecordOf(*f).Key;
    EXPECT_TRUE(keys.contains("2")) << person.shown.join('\n').toStdString();
    EXPECT_EQ(FormRecordOf(*top).Key, "2");

    // The browser's hit of the plain document runs nothing either.
    EXPECT_TRUE(test::ClickMainWindowItem(appl, QStringLiteral("Search documents")));
    TDocBrowseFrm* browser = nullptr;
    for (int i = 0; i < Application()->ComponentCount() && !browser; ++i)
        browser = dynamic_cast<TDocBrowseFrm*>(Application()->Components(i));
    ASSERT_NE(browser, nullptr);
    typeText(widgetOf(browser->SearchEdit()), "planted");
    click(widgetOf(browser->SearchButton()), {10, 10});
    auto* list = qobject_cast<QListWidget*>(widgetOf(browser->Hits()));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    click(list->viewport(), list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(planted(), "0");
}

TEST(DemoDocuments, AStoredCommandInADocumentsRowIsNeverRun)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Documents-Pw")));
    const QString database = demo.root.filePath("demo/DEMO.sqlite");
    const QString command = "call ExecuteSQL(#UPDATE CUSTOMER SET PHONE = ''planted'' WHERE CUSTOMER = 1#)";
    for (const QString& sql : {
             "INSERT INTO OV_DOC (OV_DOC, FILE_NAME, DESCR, OPENCOMMAND) VALUES (901, 'planted note', 'planted note', '"
                 + command + "')",
             "INSERT INTO OV_DOC (OV_DOC, FILE_NAME, TBLDESCR, TBLNAME, FNAME, RID, OPENCOMMAND) VALUES (902, "
             "'Customers', 'Customers', 'CUSTOMER', 'CUSTOMER_E.FM', 2, '"
                 + command + "')",
             QString("INSERT INTO OV_DOC_REL (OV_DOC, REL_TABLE_NAME, REL_REC_ID, RELDATE) VALUES (901, 'CUSTOMER', 1, "
                     "1)"),
             QString("INSERT INTO OV_DOC_REL (OV_DOC, REL_TABLE_NAME, REL_REC_ID, RELDATE) VALUES (902, 'CUSTOMER', 1, "
                     "2)"),
         })
        executeOn(database, sql);
    auto person = std::make_shared<Person>();
    ui::SetInteractive(true);
    const std::shared_ptr<void> restore(nullptr, [](void*) { ui::SetInteractive(false); });
    test::RunInstalledDemoClient(person, nullptr, [&](TDAppl& appl) {
        OpenThePlantedDocuments(appl, database, *person);
        return 0;
    });
    EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT COUNT(*) FROM CUSTOMER WHERE PHONE = 'planted'"), "0");
}

TEST(DemoDocuments, FilesAttachedToACustomerAreListedOpenedUntiedAndFoundInTheBrowser)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Documents-Pw")));
    const QString scans = demo.root.filePath("scans");
    QDir().mkpath(scans);
    {
        QFile pdf(scans + "/contract.pdf");
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4 the signed contract");
    }
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(scans + "/shop front.png"));
    auto person = std::make_shared<Person>();
    person->files = {scans + "/contract.pdf", scans + "/shop front.png"};

    ui::SetInteractive(true);
    const std::shared_ptr<void> restore(nullptr, [](void*) { ui::SetInteractive(false); });
    test::RunInstalledDemoClient(person, nullptr, [&](TDAppl& appl) {
        WorkTheDocuments(appl, demo, *person);
        return 0;
    });
}

}  // namespace
}  // namespace zentra
