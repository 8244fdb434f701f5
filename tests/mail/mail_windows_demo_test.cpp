// The demo's mail windows worked by mouse and keys, offscreen, against a real dovecot and
// SMTP sink on free ports of 127.0.0.1: an account of the demo user fetched, the Inbox
// (from the main menu) lists the mail, a double click opens it in the viewer (its page
// shown without running or loading anything, marked read, its attachment opened), "Answer"
// opens the composer with "RE:Offer" and the quoted head, a file attached from disk, "Send"
// hands it to the sink, and the sent mail is filed; "Forward" keeps the attachment; a
// prototype goes to a contact's address; the mass-mail sender sends it to the three
// customers its designed query finds; a stored mail opens from its document; the picture
// viewer zooms; the viewer's menu starts marked actions, lists relations and shows the page;
// a prototype's form keeps the documents the composer attaches with it; a new mail takes the
// user's typing in its page and fields and asks before a changed one is dropped. Clicks and
// keys go in through the window system's path (tests/support/screen_input.h). Pictures of
// the windows are kept in the test output folder.

#include "application/appl.h"
#include "builtins/forms/form_access.h"
#include "controls/browser_view.h"
#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "core/context/zthread.h"
#include "core/users/mail_account_secrets.h"
#include "forms/dform.h"
#include "mail/mime_message.h"
#include "mail/windows/mail_composer.h"
#include "mail/windows/mail_folder_window.h"
#include "mail/windows/mail_viewer.h"
#include "mail/windows/mass_mail_window.h"
#include "mail/windows/picture_viewer.h"
#include "platform/base/path_resolver.h"
#include "platform/base/registry.h"
#include "platform/db/connection.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/application.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"
#include "platform/ui/std_controls.h"
#include "services/file_transfer.h"
#include "storage/query/service_queries.h"
#include "storage/resources/project_folders.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_run.h"
#include "tests/support/form_keys.h"
#include "tests/support/mail_servers.h"
#include "tests/support/screen_input.h"
#include "tests/support/shown_window.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using test::doubleClickRow;

// The person at the screen: agrees to every question (or, told so, cancels them), picks the
// files named, and keeps what he was told.
class Person : public test::MessageKeeper {
public:
    QStringList files;
    bool agrees = true;
    std::optional<QString> ChooseFile(const FileQuestion&) override
    {
        if (files.isEmpty())
            return std::nullopt;
        return files.takeFirst();
    }
    bool Ask(const QString&, const QString& body, const QStringList&, const QString&, const QString&) override
    {
        asked << body;
        return agrees;
    }
    QStringList asked;
    // Closing a window with changes: what the person answers, and for which windows he was asked.
    UnsavedChanges saveAnswer = UnsavedChanges::Discard;
    QStringList savesAsked;
    UnsavedChanges AskSaveChanges(const QString& formName) override
    {
        savesAsked << formName;
        return saveAnswer;
    }
};

QWidget* widgetOf(const TControl* control)
{
    return control && control->Peer() ? control->Peer()->Widget() : nullptr;
}

// The tab of the pager page that holds `control`, and the pager, or none.
std::pair<TPageControl*, int> tabOf(const TControl* control)
{
    for (const TControl* c = control; c && c->Parent(); c = c->Parent())
        if (auto* pager = dynamic_cast<TPageControl*>(c->Parent()))
            for (int i = 0; i < pager->PageCount(); ++i)
                if (pager->Pages(i) == c)
                    return {pager, i};
    return {nullptr, -1};
}

QPoint centre(const TRect& r)
{
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

// The window holding `control` brought in front as the user does: a click on its page's tab.
void toFront(const TControl* control)
{
    QWidget* widget = widgetOf(control);
    ASSERT_NE(widget, nullptr);
    if (widget->isVisible())
        return;
    const auto [pager, index] = tabOf(control);
    ASSERT_NE(pager, nullptr) << "the control is hidden in no page";
    test::screen::Click(widgetOf(pager), centre(pager->TabRect(index)));
}

// A click on the control, where a user points at it (its top left corner's inside).
void click(const TControl* control)
{
    toFront(control);
    test::screen::Click(widgetOf(control), {10, 10});
}

// The cross on the tab of the page `form` is docked in, clicked.
void closeTab(TCustomForm* form)
{
    const auto [pager, index] = tabOf(form);
    ASSERT_NE(pager, nullptr) << "the window is in no pager";
    test::screen::Click(widgetOf(pager), centre(pager->CloseButtonRect(index)));
}

void doubleClickLine(const TListBox* list, int row)
{
    auto* widget = qobject_cast<QListWidget*>(widgetOf(list));
    ASSERT_NE(widget, nullptr);
    ASSERT_LT(row, widget->count());
    test::screen::DoubleClick(widget->viewport(), widget->visualItemRect(widget->item(row)).center());
}

void doubleClickTable(QListWidget* tables, const QString& name)
{
    ASSERT_NE(tables, nullptr);
    const QList<QListWidgetItem*> found = tables->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    tables->scrollToItem(found[0]);
    const QPoint at = tables->visualItemRect(found[0]).center();
    QTest::mouseClick(tables->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tables->viewport(), Qt::LeftButton, {}, at);
}

// The column clicked in the query's tree and checked with the space bar.
void checkColumn(QTreeWidget* tree, const QString& table, const QString& column)
{
    ASSERT_NE(tree, nullptr);
    const QList<QTreeWidgetItem*> tables = tree->findItems(table, Qt::MatchExactly);
    ASSERT_EQ(tables.size(), 1) << table.toStdString();
    QTreeWidgetItem* leaf = nullptr;
    for (int i = 0; i < tables[0]->childCount(); ++i)
        if (tables[0]->child(i)->text(0) == column)
            leaf = tables[0]->child(i);
    ASSERT_NE(leaf, nullptr) << column.toStdString();
    tree->scrollToItem(leaf);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(leaf).center());
    QTest::keyClick(tree->viewport(), Qt::Key_Space);
    ASSERT_EQ(leaf->checkState(0), Qt::Checked) << column.toStdString();
}

// The item of the main window's menu under the captions clicked, as the user would.
bool clickMenu(TDAppl& appl, const QStringList& path)
{
    TMenuItem* item = test::menuItem(appl, path);
    if (!item)
        return false;
    item->Click();
    QCoreApplication::processEvents();
    return true;
}

// The main window as on a user's screen, large enough that the pager beside the side panels
// shows whole windows: the clicks of the scenarios land where the user would click.
void screenSized(TDAppl& appl)
{
    auto* window = dynamic_cast<TCustomForm*>(appl.MainForm.get());
    ASSERT_NE(window, nullptr);
    window->SetWindowState(wsNormal);
    window->SetBounds(0, 0, 1280, 960);
    QCoreApplication::processEvents();
}

// The windows get their widgets, as on a screen, for the length of a test.
std::shared_ptr<void> interactive()
{
    ui::SetInteractive(true);
    return std::shared_ptr<void>(nullptr, [](void*) { ui::SetInteractive(false); });
}

QStringList linesOf(const TListBox* list)
{
    QStringList lines;
    for (int i = 0; i < list->Items()->Count(); ++i)
        lines << list->Items()->Strings(i);
    return lines;
}

// The application's browser page showing a file of that name, or none.
TForm* browsePage(const QString& fileName)
{
    for (int i = 0; i < Application()->ComponentCount(); ++i)
        if (auto* form = dynamic_cast<TForm*>(Application()->Components(i));
            form && form->Caption().endsWith(u'/' + fileName))
            return form;
    return nullptr;
}

QString read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

QByteArray offer()
{
    return "From: Anna Client <anna@client.test>\r\n"
           "To: Demo Office <box1@example.test>\r\n"
           "Subject: Offer\r\n"
           "Date: Tue, 15 Dec 2026 09:00:00 +0000\r\n"
           "Message-ID: <offer-1@client.test>\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
           "--b1\r\n"
           "Content-Type: text/html; charset=utf-8\r\n\r\n"
           "<html><body><p>Please find our <b>offer</b> attached.</p>"
           "<script>document.title='ran'</script>"
           "<img src=\"http://127.0.0.1:9/tracker.png\"></body></html>\r\n"
           "--b1\r\n"
           "Content-Type: text/plain; name=\"price list.txt\"\r\n"
           "Content-Disposition: attachment; filename=\"price list.txt\"\r\n\r\n"
           "chairs 40 EUR\r\n"
           "--b1--\r\n";
}

TEST(MailWindowsDemo, FetchedMailIsListedOpenedAnsweredWithAFileAndSentToTheSink)
{
    QTemporaryDir folder;
    test::MailServers servers;
    ASSERT_EQ(servers.Start(folder.path()), "") << "the local mail servers did not start";
    const QString seed = folder.filePath("offer.eml");
    {
        QFile file(seed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(offer());
    }
    const QString user = test::MailServers::User(1);
    ASSERT_EQ(servers.Append(user, "INBOX", {seed}), "");
    const QString notes = folder.filePath("notes.txt");
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("delivery in May");
    }

    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Mail-Pw")));
    const auto widgets = interactive();
    auto person = std::make_shared<Person>();
    person->files = {notes};
    QStringList opened;
    const auto scenario = [&](TDAppl& appl) {
        screenSized(appl);
        TZThread& session = *appl.MainContext;
        RegistryKey key(appl.Registry, "Software\\zentravel\\DEMO\\", true);
        key.WriteString("MAIL_TLS_CA_FILE", servers.caFile);
        key.Close();
        ExecuteStatement(
            &session,
            "INSERT INTO OV_MAIL_POP3 (OV_MAIL_POP3, POP3_HOST, POP3_PORT, POP3_USER, SSL_FLAG, "
            "SMTP_HOST, SMTP_PORT, SMTP_USER, OV_USER) VALUES (1, '127.0.0.1', :P, :U, '1', "
            "'127.0.0.1', :S, :U2, :K)",
            {QString::number(servers.imapsPort), user, QString::number(servers.smtpPort), user, session.UserKey});
        ExecuteStatement(&session, "UPDATE OV_MAIL_POP3 SET POP3_PASS = :R, SMTP_PASS = :T",
                         {StoreMailAccountPassword(session, "1", MailLogin::Imap, servers.password),
                          StoreMailAccountPassword(session, "1", MailLogin::Smtp, test::MailServers::SinkPassword())});
        // The account's Inbox is fetched (as the mail accounts' form would have marked it).
        ExecuteStatement(&session, "INSERT INTO OV_MAIL_POP3_MBOX (OV_MAIL_POP3, MBNAME, SYNCH_FLAG, IN_FLAG, "
                                   "OUT_FLAG) VALUES (1, 'INBOX', '1', '1', '0')");

        // The Inbox from the Mail menu; "Get Mail" fetches and lists the unread offer.
        ASSERT_TRUE(clickMenu(appl, {"Mail", "Inbox"}));
        TMailFolderForm* inbox = TMailFolderForm::Find(QStringLiteral("Inbox"));
        ASSERT_NE(inbox, nullptr);
        EXPECT_TRUE(linesOf(inbox->Mails()).isEmpty());
        click(inbox->GetMailButton());
        const QStringList lines = linesOf(inbox->Mails());
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].startsWith("* ")) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains("Offer")) << lines[0].toStdString();

        // A double click opens it: its fields, its page, its attachment; it is now read.
        doubleClickLine(inbox->Mails(), 0);
        TMailForm* viewer = TMailForm::Find();
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->SubjectEdit()->Text(), "Offer");
        EXPECT_TRUE(viewer->FromEdit()->Text().contains("anna@client.test"));
        EXPECT_TRUE(viewer->Page()->PlainText().contains("Please find our offer attached."))
            << viewer->Page()->PlainText().toStdString();
        EXPECT_NE(viewer->Page()->Title(), "ran");
        EXPECT_EQ(test::DemoDatabaseValue(demo.root.filePath("demo/DEMO.sqlite"),
                                          "SELECT READ_FLAG FROM OV_MAIL WHERE SUBJECT = 'Offer'"),
                  "1");
        EXPECT_TRUE(inbox->Mails()->Items()->Strings(0).startsWith("  "));
        ASSERT_TRUE(viewer->AttachmentsPanel()->Visible());
        EXPECT_EQ(linesOf(viewer->Attachments()), QStringList{"price list.txt"});
        doubleClickLine(viewer->Attachments(), 0);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_TRUE(opened[0].endsWith("/price list.txt")) << opened[0].toStdString();
        EXPECT_EQ(read(opened[0]).trimmed(), "chairs 40 EUR");
        EXPECT_TRUE(viewer->RenderImage().save(test::outputFolder() + "/mail_viewer.png"));
        // The tool bar shows every button whole in the pager beside the side panels: those
        // that do not fit its width go to a row below.
        auto* toolbar = dynamic_cast<TWinControl*>(viewer->ToolButton("btn_answer")->Parent());
        ASSERT_NE(toolbar, nullptr);
        for (int i = 0; i < toolbar->ControlCount(); ++i) {
            const TControl* button = toolbar->Controls(i);
            EXPECT_LE(button->Left() + button->Width(), toolbar->Width()) << button->Name().toStdString();
            EXPECT_LE(button->Top() + button->Height(), toolbar->Height()) << button->Name().toStdString();
        }

        // "Print": the mail's head written before its page, shown in the browser page that prints.
        const QString edits = ResolvePath(MyEditsFolderOf(session));
        click(viewer->ToolButton("btn_print"));
        const QString printed = read(edits + "/print.html");
        EXPECT_TRUE(printed.startsWith("From    : Anna Client &lt;anna@client.test&gt; <BR>")) << printed.toStdString();
        EXPECT_TRUE(printed.contains("Subject : Offer <BR>\n<BR>\n<BR>\n"));
        EXPECT_TRUE(printed.contains("Please find our")) << printed.toStdString();
        EXPECT_NE(browsePage("print.html"), nullptr);
        // "MIME" (the demo's administrator builds the application): the raw source as text.
        auto* mime = dynamic_cast<TMenuItem*>(viewer->FindComponent(u"MIME1"));
        ASSERT_NE(mime, nullptr);
        EXPECT_TRUE(mime->Visible());
        mime->Click();
        const QString source = viewer->LocalPath.left(viewer->LocalPath.lastIndexOf('.')) + ".TXT";
        EXPECT_TRUE(read(source).contains("Message-ID: <offer-1@client.test>")) << source.toStdString();
        EXPECT_NE(browsePage(QFileInfo(source).fileName()), nullptr);
        // "Insert Contact": the sender becomes a contact of the user's, tied to the address.
        const QString database = demo.root.filePath("demo/DEMO.sqlite");
        click(viewer->ToolButton("btn_insertcont"));
        EXPECT_EQ(test::DemoDatabaseValue(database,
                                          "SELECT COUNT(*) FROM OV_CONTACT_MAILADDR INNER JOIN "
                                          "OV_MAILADDRESS ON OV_CONTACT_MAILADDR.OV_MAILADDRESS = "
                                          "OV_MAILADDRESS.OV_MAILADDRESS WHERE MADDRESS = 'anna@client.test'"),
                  "1")
            << person->shown.join('\n').toStdString();
        EXPECT_EQ(
            test::DemoDatabaseValue(database, "SELECT RESP_USER FROM OV_CONTACT ORDER BY OV_CONTACT DESC LIMIT 1"),
            session.UserName);

        // "Answer": the composer answers the sender under the quoted head.
        click(viewer->ToolButton("btn_answer"));
        ASSERT_EQ(TNewMailForm::OpenComposers().size(), 1);
        TNewMailForm* answer = TNewMailForm::OpenComposers().first();
        EXPECT_EQ(answer->Subject()->Text(), "RE:Offer");
        EXPECT_TRUE(answer->To()->Text().contains("anna@client.test"));
        EXPECT_EQ(answer->From()->Text(), user);
        const QString quoted = answer->Page()->PlainText();
        EXPECT_TRUE(QRegularExpression("From: .*anna@client\\.test").match(quoted).hasMatch()) << quoted.toStdString();
        EXPECT_TRUE(quoted.contains("Subject: Offer"));
        EXPECT_TRUE(quoted.contains("Please find our offer attached."));
        // The user clicks into the page (a caret at its start) and writes there, then attaches
        // a file from disk.
        auto* page = qobject_cast<QTextEdit*>(widgetOf(answer->Page()));
        ASSERT_NE(page, nullptr);
        test::screen::Click(page->viewport(), {4, 4});
        EXPECT_TRUE(page->hasFocus()) << "a click into the page gave it no caret";
        test::screen::Key(page, Qt::Key_Home, Qt::ControlModifier);
        test::screen::Type(page, "Agreed ");
        EXPECT_TRUE(answer->Page()->PlainText().startsWith("Agreed ")) << answer->Page()->PlainText().toStdString();
        click(answer->ToolButton("att_btn"));
        EXPECT_EQ(linesOf(answer->Attachments()), (QStringList{"price list.txt", "notes.txt"}));
        EXPECT_TRUE(answer->RenderImage().save(test::outputFolder() + "/mail_composer.png"));
        click(answer->ToolButton("send_btn"));
        EXPECT_TRUE(TNewMailForm::OpenComposers().isEmpty()) << person->shown.join('\n').toStdString();

        // The sink received it from the account, with the text typed and both files.
        const QStringList sent = servers.SinkMessages();
        ASSERT_EQ(sent.size(), 1) << person->shown.join('\n').toStdString();
        const MimeMessage received = MimeMessage::Parse(sent[0].toUtf8());
        EXPECT_EQ(received.Subject(), "RE:Offer");
        EXPECT_TRUE(received.HtmlBody().contains("Agreed")) << received.HtmlBody().toStdString();
        QStringList names;
        for (const MailAttachment& a : received.Attachments())
            names << a.fileName;
        names.sort();
        EXPECT_EQ(names, (QStringList{"notes.txt", "price list.txt"}));
        EXPECT_TRUE(servers.SinkEnvelopes().value(0).contains("anna@client.test"));

        // The sent mail is filed: "Sent" from the menu lists it.
        EXPECT_TRUE(clickMenu(appl, {"Mail", "Sent"}));
        TMailFolderForm* sentFolder = TMailFolderForm::Find(QStringLiteral("Send Items"));
        ASSERT_NE(sentFolder, nullptr);
        ASSERT_EQ(linesOf(sentFolder->Mails()).size(), 1);
        EXPECT_TRUE(linesOf(sentFolder->Mails())[0].contains("RE:Offer"));

        // "Forward" from the viewer: "FW:Offer", the attachment kept, nobody addressed.
        click(viewer->ToolButton("btn_forward"));
        ASSERT_EQ(TNewMailForm::OpenComposers().size(), 1);
        TNewMailForm* forward = TNewMailForm::OpenComposers().first();
        EXPECT_EQ(forward->Subject()->Text(), "FW:Offer");
        EXPECT_EQ(forward->To()->Text(), "");
        EXPECT_EQ(linesOf(forward->Attachments()), QStringList{"price list.txt"});
        // Sending it without a recipient is refused with the user's message.
        click(forward->ToolButton("send_btn"));
        EXPECT_TRUE(person->shown.contains("A_USERS_MESSAGE:No recipients specified"))
            << person->shown.join('\n').toStdString();
        EXPECT_EQ(servers.SinkMessages().size(), 1);
        forward->CloseFromPage();

        // "Block": the sender's mails go to Junk, and the open Inbox no longer lists the offer.
        click(viewer->ToolButton("btn_blockaddress"));
        EXPECT_TRUE(linesOf(inbox->Mails()).isEmpty())
            << linesOf(inbox->Mails()).join('\n').toStdString() << person->shown.join('\n').toStdString();

        // A prototype sent to a contact's address, the marker replaced by it.
        const QString prototype = folder.filePath("news.eml");
        {
            QFile file(prototype);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(
                "Subject: Our news\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"p1\"\r\n\r\n"
                "--p1\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>Written for @@@@@@</p>\r\n--p1\r\n"
                "Content-Type: text/plain; name=\"terms.txt\"\r\nContent-Disposition: attachment; "
                "filename=\"terms.txt\"\r\n\r\nPay in 30 days\r\n--p1--\r\n");
        }
        person->files = {prototype};
        appl.Services.RunScript(QStringLiteral("call ContactMailSender(\"7\",\"carl@client.test\")"), session, nullptr);
        ASSERT_EQ(servers.SinkMessages().size(), 2) << person->shown.join('\n').toStdString();
        EXPECT_TRUE(
            MimeMessage::Parse(servers.SinkMessages()[1].toUtf8()).HtmlBody().contains("Written for carl@client.test"));
        EXPECT_TRUE(servers.SinkEnvelopes().value(1).contains("carl@client.test"));
        // The prototype's attachment goes with it.
        const QList<MailAttachment> sentWith = MimeMessage::Parse(servers.SinkMessages()[1].toUtf8()).Attachments();
        ASSERT_EQ(sentWith.size(), 1);
        EXPECT_EQ(sentWith[0].fileName, "terms.txt");
        EXPECT_EQ(sentWith[0].bytes.trimmed(), "Pay in 30 days");

        // Mass mail to the three customers a designed query finds by their addresses.
        ExecuteStatement(&session, "UPDATE CUSTOMER SET EMAIL = NULL");
        for (const char* n : {"1", "2", "3"})
            ExecuteStatement(&session, "UPDATE CUSTOMER SET EMAIL = :E WHERE CUSTOMER = :K",
                             {QString("customer%1@client.test").arg(n), n});
        appl.Services.RunScript(QStringLiteral("call MassMailSender()"), session, nullptr);
        auto* massMail = test::ShownWindow<MassMailWindow>();
        ASSERT_NE(massMail, nullptr) << person->shown.join('\n').toStdString();
        doubleClickTable(massMail->findChild<QListWidget*>("schemaTables"), "CUSTOMER");
        auto* tree = massMail->findChild<QTreeWidget*>("queryColumns");
        checkColumn(tree, "CUSTOMER", "NAME");
        checkColumn(tree, "CUSTOMER", "EMAIL");
        auto* selectList = massMail->findChild<QTableWidget*>("selectList");
        ASSERT_EQ(selectList->rowCount(), 2);
        const QRect cell = selectList->visualRect(selectList->model()->index(1, 1));
        QTest::mouseClick(selectList->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(selectList->viewport(), Qt::LeftButton, {}, cell.center());
        auto* editor = selectList->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr) << "the cell opened no editor";
        QTest::keyClicks(editor, "Is Not Null");
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        auto* pages = massMail->findChild<QTabWidget*>("Page");
        EXPECT_FALSE(pages->isTabVisible(pages->indexOf(massMail->findChild<QWidget*>("ParamTab"))));
        pages->setCurrentWidget(massMail->findChild<QWidget*>("SqlTab"));
        EXPECT_EQ(massMail->findChild<QTableWidget*>("DBGrid")->rowCount(), 3);
        EXPECT_TRUE(massMail->grab().save(test::outputFolder() + "/mail_mass_mail.png"));
        person->files = {prototype};
        person->shown.clear();
        QTest::mouseClick(massMail->findChild<QPushButton*>("Send"), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(person->shown.contains("A_USERS_MESSAGE:Mails sent: 3")) << person->shown.join('\n').toStdString();
        const QStringList envelopes = servers.SinkEnvelopes();
        ASSERT_EQ(envelopes.size(), 5);
        for (int n = 1; n <= 3; ++n)
            EXPECT_TRUE(envelopes.mid(2).join(' ').contains(QString("customer%1@client.test").arg(n)));
        EXPECT_TRUE(MimeMessage::Parse(servers.SinkMessages()[4].toUtf8()).HtmlBody().contains("Written for customer"));
        massMail->close();

        // The stored mail opens from its document in the one viewer.
        const QString document = test::DemoDatabaseValue(demo.root.filePath("demo/DEMO.sqlite"),
                                                         "SELECT OV_DOC FROM OV_MAIL WHERE SUBJECT = 'RE:Offer'");
        appl.Services.RunScript(QStringLiteral("call DocView(\"%1\")").arg(document), session, nullptr);
        EXPECT_EQ(TMailForm::Find(), viewer);
        EXPECT_EQ(viewer->SubjectEdit()->Text(), "RE:Offer");
        EXPECT_TRUE(viewer->Page()->PlainText().contains("Agreed")) << viewer->Page()->PlainText().toStdString();
        for (TDockedForm* window : std::initializer_list<TDockedForm*>{viewer, inbox, sentFolder})
            window->CloseFromPage();
    };
    test::RunInstalledDemoClient(
        person, [&](TDAppl& appl) { appl.Services.OpenWithShell = [&](const QString& target) { opened << target; }; },
        [&](TDAppl& appl) {
            scenario(appl);
            return 0;
        });
}

// A new mail from the menu, written with the keyboard and the mouse as a user does: a click
// into the page gives it the caret, typing shows, Ctrl+A and Delete empty the page and a
// field; Tab reaches the page from the fields above it; what was written goes out; and a
// composer with changes asks before it closes (kept, then let go).
TEST(MailWindowsDemo, AComposerTakesTypingInItsPageAndFieldsAndAsksBeforeDroppingIt)
{
    QTemporaryDir folder;
    test::MailServers servers;
    ASSERT_EQ(servers.Start(folder.path()), "") << "the local mail servers did not start";
    const QString user = test::MailServers::User(1);
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Mail-Pw")));
    const auto widgets = interactive();
    auto person = std::make_shared<Person>();
    const auto scenario = [&](TDAppl& appl) {
        screenSized(appl);
        TZThread& session = *appl.MainContext;
        RegistryKey key(appl.Registry, "Software\\zentravel\\DEMO\\", true);
        key.WriteString("MAIL_TLS_CA_FILE", servers.caFile);
        key.WriteString("MAIL_REQUIRE_TLS", "1");
        key.Close();
        ExecuteStatement(
            &session,
            "INSERT INTO OV_MAIL_POP3 (OV_MAIL_POP3, POP3_HOST, POP3_PORT, POP3_USER, SSL_FLAG, "
            "SMTP_HOST, SMTP_PORT, SMTP_USER, OV_USER) VALUES (1, '127.0.0.1', :P, :U, '1', "
            "'127.0.0.1', :S, :U2, :K)",
            {QString::number(servers.imapsPort), user, QString::number(servers.smtpPort), user, session.UserKey});
        ExecuteStatement(&session, "UPDATE OV_MAIL_POP3 SET POP3_PASS = :R, SMTP_PASS = :T",
                         {StoreMailAccountPassword(session, "1", MailLogin::Imap, servers.password),
                          StoreMailAccountPassword(session, "1", MailLogin::Smtp, test::MailServers::SinkPassword())});

        ASSERT_TRUE(clickMenu(appl, {"Mail", "New mail"}));
        ASSERT_EQ(TNewMailForm::OpenComposers().size(), 1) << person->shown.join('\n').toStdString();
        TNewMailForm* composer = TNewMailForm::OpenComposers().first();
        auto* page = qobject_cast<QTextEdit*>(widgetOf(composer->Page()));
        QWidget* subject = widgetOf(composer->Subject());
        ASSERT_TRUE(page && subject);

        // The page: a click gives the caret, typing shows, Ctrl+A and Delete empty it.
        test::screen::Click(page->viewport(), {4, 4});
        EXPECT_TRUE(page->hasFocus()) << "a click into the page gave it no caret";
        test::screen::Type(page, "First try");
        EXPECT_TRUE(composer->Page()->PlainText().contains("First try")) << composer->Page()->PlainText().toStdString();
        test::screen::Key(page, Qt::Key_A, Qt::ControlModifier);
        test::screen::Key(page, Qt::Key_Delete);
        EXPECT_EQ(composer->Page()->PlainText().trimmed(), "") << "Ctrl+A and Delete left the page as it was";

        // The fields take the same keys: typing, Ctrl+A and Delete, typing again.
        const std::pair<TControl*, QString> fields[] = {{composer->To(), QStringLiteral("anna@client.test")},
                                                        {composer->Cc(), QStringLiteral("bob@client.test")},
                                                        {composer->Subject(), QStringLiteral("Delivery")}};
        for (const auto& [field, value] : fields) {
            QWidget* widget = widgetOf(field);
            test::screen::Click(widget);
            test::screen::Type(widget, "first try");
            EXPECT_EQ(field->Text(), "first try") << field->Name().toStdString();
            test::screen::Key(widget, Qt::Key_A, Qt::ControlModifier);
            test::screen::Key(widget, Qt::Key_Delete);
            EXPECT_EQ(field->Text(), "") << "Ctrl+A and Delete left " << field->Name().toStdString();
            test::screen::Type(widget, value);
            EXPECT_EQ(field->Text(), value);
        }

        // Tab from the subject goes on through the prototype to the page, which takes typing.
        for (int i = 0; i < 4 && !page->hasFocus(); ++i)
            test::screen::Key(subject, Qt::Key_Tab);
        EXPECT_TRUE(page->hasFocus()) << "Tab from the subject never reached the page";
        test::screen::Type(page, "The parcel left today");
        EXPECT_TRUE(composer->RenderImage().save(test::outputFolder() + "/mail_composer_typed.png"));

        // Closing it asks; the person keeps it, then lets it go.
        person->saveAnswer = UnsavedChanges::Cancel;
        closeTab(composer);
        EXPECT_EQ(person->savesAsked.size(), 1);
        ASSERT_EQ(TNewMailForm::OpenComposers().size(), 1) << "the changed composer closed unasked";
        EXPECT_EQ(composer->Subject()->Text(), "Delivery");

        // Send: the sink gets the user's sentence.
        click(composer->ToolButton("send_btn"));
        EXPECT_TRUE(TNewMailForm::OpenComposers().isEmpty()) << person->shown.join('\n').toStdString();
        const QStringList sent = servers.SinkMessages();
        ASSERT_EQ(sent.size(), 1) << person->shown.join('\n').toStdString();
        const MimeMessage received = MimeMessage::Parse(sent[0].toUtf8());
        EXPECT_EQ(received.Subject(), "Delivery");
        EXPECT_TRUE(received.HtmlBody().contains("The parcel left today")) << received.HtmlBody().toStdString();
        EXPECT_FALSE(received.HtmlBody().contains("First try"));

        // An untouched composer closes without a question.
        person->savesAsked.clear();
        ASSERT_TRUE(clickMenu(appl, {"Mail", "New mail"}));
        ASSERT_EQ(TNewMailForm::OpenComposers().size(), 1);
        closeTab(TNewMailForm::OpenComposers().first());
        EXPECT_TRUE(TNewMailForm::OpenComposers().isEmpty()) << "the untouched composer stayed";
        EXPECT_TRUE(person->savesAsked.isEmpty()) << "a composer nobody wrote in asked to be saved";
    };
    test::RunInstalledDemoClient(person, nullptr, [&](TDAppl& appl) {
        scenario(appl);
        return 0;
    });
}

// "Load" fills a new composer from an outgoing-mail file; the scheduled "Send" stores it as a
// draft due on the day typed beside it, after refusing a day that is no date.
TEST(MailWindowsDemo, AComposerLoadsAMailFileAndSchedulesItForTheDayTyped)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Mail-Pw")));
    const QString mailFile = demo.root.filePath("demo/RESOURCES/TEMP/offer.MAIL");
    QDir().mkpath(QFileInfo(mailFile).path());
    {
        QFile file(mailFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[OPTIONS]\nFROM=office@example.test\nTO=anna@client.test\nCC=bob@client.test\n"
                   "SUBJECT=Quarterly offer\nNUMATT=0\nBODYLINES=2\nBODY0=<p>Dear Anna,</p>\n"
                   "BODY1=<p>our new prices</p>\n");
    }
    const auto widgets = interactive();
    auto person = std::make_shared<Person>();
    const auto scenario = [&](TDAppl& appl) {
        screenSized(appl);
        TZThread& session = *appl.MainContext;
        ExecuteStatement(&session,
                         "INSERT INTO OV_MAIL_POP3 (OV_MAIL_POP3, SMTP_HOST, SMTP_PORT, SMTP_USER, OV_USER) VALUES "
                         "(1, '127.0.0.1', '9', 'office@example.test', :K)",
                         {session.UserKey});
        appl.Services.RunScript(QStringLiteral("call OpenNewMailForm(\"\",\"\",\"\",\"\",\"\")"), session, nullptr);
        ASSERT_EQ(TNewMailForm::OpenComposers().size(), 1) << person->shown.join('\n').toStdString();
        TNewMailForm* composer = TNewMailForm::OpenComposers().first();
        person->files = {mailFile};
        click(composer->ToolButton("load_btn"));
        EXPECT_EQ(composer->To()->Text(), "anna@client.test");
        EXPECT_EQ(composer->Cc()->Text(), "bob@client.test");
        EXPECT_EQ(composer->Subject()->Text(), "Quarterly offer");
        EXPECT_EQ(composer->From()->Text(), "office@example.test");
        EXPECT_TRUE(composer->Page()->PlainText().contains("our new prices"))
            << composer->Page()->PlainText().toStdString();

        auto* day = qobject_cast<QLineEdit*>(widgetOf(composer->ScheduleDay()));
        ASSERT_NE(day, nullptr);
        for (const auto& [typed, accepted] : {std::pair{"31/02/2030", false}, std::pair{"24/12/2030", true}}) {
            test::screen::Click(day);
            test::screen::Key(day, Qt::Key_A, Qt::ControlModifier);
            test::screen::Type(day, typed);
            person->shown.clear();
            click(composer->ToolButton("sched_btn"));
            EXPECT_EQ(TNewMailForm::OpenComposers().isEmpty(), accepted) << typed;
            EXPECT_EQ(person->shown.contains("A_USERS_MESSAGE:The day to send on is not a date"), !accepted)
                << person->shown.join('\n').toStdString();
        }
        const QString database = demo.root.filePath("demo/DEMO.sqlite");
        EXPECT_EQ(
            test::DemoDatabaseValue(
                database, "SELECT MFOLDER || ':' || SCHEDULED_FLAG FROM OV_MAIL WHERE SUBJECT = 'Quarterly offer'"),
            "Drafts:1");
        // The day as the demo's database keeps its dates.
        EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT SDATE FROM OV_MAIL WHERE SUBJECT = 'Quarterly offer'"),
                  "24/12/2030");
    };
    test::RunInstalledDemoClient(person, nullptr, [&](TDAppl& appl) {
        scenario(appl);
        return 0;
    });
}

// "To.." and "CC.." open the address book (once, brought forward the second time); a double
// click on an address there appends it to the field whose button was pressed, "; " between,
// instead of starting a new mail; closing the composer closes the book it opened, and the
// book's double click then starts a new mail again.
TEST(MailWindowsDemo, TheAddressBookFillsTheComposersToAndCcFields)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Mail-Pw")));
    const auto widgets = interactive();
    auto person = std::make_shared<Person>();
    const QString book = QStringLiteral("OV_CONTACT_MADDRES_B.FM");
    const auto scenario = [&](TDAppl& appl) {
        screenSized(appl);
        TZThread& session = *appl.MainContext;
        for (const char* row : {"(9001, 'anna@client.test', 'Anna Client')", "(9002, 'bob@client.test', 'Bob Client')",
                                "(9003, 'eve@blocked.test', 'Aaron Blocked')"})
            ExecuteStatement(&session,
                             QStringLiteral("INSERT INTO OV_MAILADDRESS (OV_MAILADDRESS, MADDRESS, MNAME) VALUES %1")
                                 .arg(QString::fromLatin1(row)));
        // A blocked address is not offered in the book.
        ExecuteStatement(&session, "UPDATE OV_MAILADDRESS SET BLOCK_FLAG = '1' WHERE OV_MAILADDRESS = 9003");
        appl.Services.RunScript(QStringLiteral("call OpenNewMailForm(\"\",\"\",\"\",\"\",\"\")"), session, nullptr);
        ASSERT_EQ(TNewMailForm::OpenComposers().size(), 1) << person->shown.join('\n').toStdString();
        TNewMailForm* composer = TNewMailForm::OpenComposers().first();
        const auto button = [composer](const char* name) {
            return dynamic_cast<TButton*>(composer->FindComponent(QString::fromLatin1(name)));
        };
        ASSERT_NE(button("BtnTo"), nullptr);
        ASSERT_NE(button("BtnCC"), nullptr);

        click(button("BtnTo"));
        TDForm* addresses = appl.Services.FindFormByResName(book);
        ASSERT_NE(addresses, nullptr) << person->shown.join('\n').toStdString();
        doubleClickRow(*addresses, 0);
        EXPECT_EQ(composer->To()->Text(), "anna@client.test");
        doubleClickRow(*addresses, 1);
        EXPECT_EQ(composer->To()->Text(), "anna@client.test; bob@client.test");

        click(button("BtnCC"));
        EXPECT_EQ(appl.Services.FindFormByResName(book), addresses) << "the open book is brought forward";
        doubleClickRow(*addresses, 1);
        EXPECT_EQ(composer->Cc()->Text(), "bob@client.test");
        EXPECT_EQ(composer->To()->Text(), "anna@client.test; bob@client.test");
        EXPECT_EQ(TNewMailForm::OpenComposers().size(), 1) << "a pick starts no new mail";
        EXPECT_TRUE(composer->RenderImage().save(test::outputFolder() + "/mail_composer_address_book.png"));

        composer->CloseFromPage();
        QCoreApplication::processEvents();
        EXPECT_EQ(appl.Services.FindFormByResName(book), nullptr);

        // With no composer waiting, the book's double click starts a new mail to the address.
        appl.Services.RunScript(QStringLiteral("call OpenFormTop(\"ptBrowse\",\"%1\",\"QRY.DATA\")").arg(book), session,
                                nullptr);
        addresses = appl.Services.FindFormByResName(book);
        ASSERT_NE(addresses, nullptr);
        doubleClickRow(*addresses, 1);
        ASSERT_EQ(TNewMailForm::OpenComposers().size(), 1) << person->shown.join('\n').toStdString();
        EXPECT_EQ(TNewMailForm::OpenComposers().first()->To()->Text(), "bob@client.test");
    };
    test::RunInstalledDemoClient(person, nullptr, [&](TDAppl& appl) {
        scenario(appl);
        return 0;
    });
}

// A new mail starts with the signature of the organisation unit of the user's default
// position: its template run with the user and the unit's picture in the project folder.
TEST(MailWindowsDemo, ANewMailStartsWithTheSignatureOfTheUsersUnit)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Mail-Pw")));
    const QString database = demo.root.filePath("demo/DEMO.sqlite");
    {
        // The demo's dictionary carries organisation units; the office's own are added here.
        db::Connection connection;
        connection.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + database);
        connection.open();
        for (const char* statement : {"INSERT INTO OV_ORGAN_UNIT VALUES (7, 'SIGN.HTM', 'LOGO.PNG')",
                                      "INSERT INTO OV_POS (OV_POS, POS_D, OV_ORGAN_UNIT) VALUES (9701, 'SALES', 7)",
                                      "UPDATE OV_USER SET DEFAULT_ROLE = 9701"})
            connection.execute(QString::fromLatin1(statement));
    }
    {
        QFile sign(demo.root.filePath("demo/RESOURCES/SIGN.HTM"));
        ASSERT_TRUE(sign.open(QIODevice::WriteOnly));
        sign.write("<html><body><p>Kind regards</p>\n"
                   "<?zcode\n"
                   "call message(\"<p>Signed \", __params[1], \" \", __params[2], \"</p>\")\n"
                   "call message(\"<p>Logo \", __params[4], \"</p>\")\n"
                   "?>\n"
                   "</body></html>\n");
    }
    QImage logo(30, 20, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    ASSERT_TRUE(logo.save(demo.root.filePath("demo/RESOURCES/LOGO.PNG"), "PNG"));
    const auto widgets = interactive();
    auto person = std::make_shared<Person>();
    const auto scenario = [&](TDAppl& appl) {
        screenSized(appl);
        TZThread& session = *appl.MainContext;
        appl.Services.RunScript(QStringLiteral("call OpenNewMailForm(\"\",\"\",\"\",\"\",\"\")"), session, nullptr);
        ASSERT_EQ(TNewMailForm::OpenComposers().size(), 1) << person->shown.join('\n').toStdString();
        TNewMailForm* composer = TNewMailForm::OpenComposers().first();
        const QString shown = composer->Page()->PlainText();
        EXPECT_TRUE(shown.contains("Kind regards")) << shown.toStdString();
        EXPECT_TRUE(shown.contains("Signed __USERSIGN " + session.UserKey)) << shown.toStdString();
        const QString project = ResolvePath(ServerCopyFolderOf(session));
        EXPECT_TRUE(shown.contains("Logo " + QUrl::fromLocalFile(project + "/LOGO.PNG").toString()))
            << shown.toStdString();
        EXPECT_TRUE(QFile::exists(project + "/_SIGNMAIL.HTM"));
        EXPECT_TRUE(composer->RenderImage().save(test::outputFolder() + "/mail_composer_signature.png"));
        EXPECT_TRUE(person->shown.isEmpty()) << person->shown.join('\n').toStdString();
    };
    test::RunInstalledDemoClient(person, nullptr, [&](TDAppl& appl) {
        scenario(appl);
        return 0;
    });
}

// A prototype chosen in the composer: cancelled, the mail stays as written; once the user
// agreed to lose what was written, its subject, its page run as a template, and the
// documents kept with it attached.
TEST(MailWindowsDemo, AChosenPrototypeGivesTheSubjectPageAndDocuments)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Mail-Pw")));
    QTemporaryDir folder;
    const QString page = folder.filePath("news.htm"), prices = folder.filePath("prices.txt");
    {
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html><body><p>Our news</p>\n<?zcode\ncall message(\"<p>For \", __params[2], \"</p>\")\n?>\n"
                   "</body></html>\n");
        QFile list(prices);
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("chairs 40 EUR\n");
    }
    const auto widgets = interactive();
    auto person = std::make_shared<Person>();
    const auto scenario = [&](TDAppl& appl) {
        screenSized(appl);
        TZThread& session = *appl.MainContext;
        const QString pageDocument = SendFileToServer(session, QStringLiteral("Documents"), page, "news.htm");
        const QString pricesDocument = SendFileToServer(session, QStringLiteral("Documents"), prices, "prices.txt");
        ASSERT_FALSE(pageDocument.isEmpty());
        ExecuteStatement(
            &session,
            "INSERT INTO OV_MAILPROT (OV_MAILPROT, TITLE, SUBJECT, OV_DOC) VALUES (1, 'Greeting', 'Hello', "
            "NULL), (2, 'News', 'Our news of December', :D)",
            {pageDocument});
        ExecuteStatement(&session, "INSERT INTO OV_MAILPROT_ATT (OV_MAILPROT, OV_DOC) VALUES (2, :D)",
                         {pricesDocument});
        appl.Services.RunScript(QStringLiteral("call OpenNewMailForm(\"\",\"\",\"\",\"\",\"\")"), session, nullptr);
        ASSERT_EQ(TNewMailForm::OpenComposers().size(), 1) << person->shown.join('\n').toStdString();
        TNewMailForm* composer = TNewMailForm::OpenComposers().first();
        EXPECT_EQ(composer->Prototypes()->Text(), "Greeting");
        EXPECT_TRUE(composer->Subject()->Text().isEmpty()) << "showing the first prototype chooses nothing";

        // The user writes a subject and a line, then picks "News" and cancels the question:
        // the mail stays as it was.
        auto* subject = qobject_cast<QLineEdit*>(widgetOf(composer->Subject()));
        auto* written = qobject_cast<QTextEdit*>(widgetOf(composer->Page()));
        ASSERT_TRUE(subject && written);
        test::screen::Click(subject);
        test::screen::Type(subject, "Prices for Anna");
        test::screen::Click(written->viewport(), {4, 4});
        test::screen::Type(written, "Dear Anna");
        const QString before = composer->Page()->PlainText();
        ASSERT_TRUE(before.contains("Dear Anna")) << before.toStdString();
        QWidget* choice = widgetOf(composer->Prototypes());
        ASSERT_NE(choice, nullptr);
        person->agrees = false;
        // The prototype's box follows the subject in the order of Tab.
        test::screen::Click(subject);
        test::screen::Key(subject, Qt::Key_Tab);
        ASSERT_TRUE(choice->hasFocus()) << "Tab from the subject did not reach the prototype";
        test::screen::Key(choice, Qt::Key_Down);
        EXPECT_EQ(composer->Prototypes()->Text(), "News");
        EXPECT_EQ(person->asked, QStringList{"Are you sure?\nThe message will be overridden!"});
        EXPECT_EQ(composer->Subject()->Text(), "Prices for Anna");
        EXPECT_EQ(composer->Page()->PlainText(), before);
        EXPECT_TRUE(linesOf(composer->Attachments()).isEmpty());

        // Agreed: "Greeting" gives its subject, then "News" its subject, page and documents.
        person->agrees = true;
        test::screen::Key(choice, Qt::Key_Up);
        EXPECT_EQ(composer->Subject()->Text(), "Hello");
        test::screen::Key(choice, Qt::Key_Down);
        EXPECT_EQ(composer->Prototypes()->Text(), "News");
        EXPECT_EQ(person->asked.size(), 3);
        EXPECT_EQ(composer->Subject()->Text(), "Our news of December");
        const QString shown = composer->Page()->PlainText();
        EXPECT_TRUE(shown.contains("Our news") && shown.contains("For " + session.UserKey)) << shown.toStdString();
        EXPECT_EQ(linesOf(composer->Attachments()), QStringList{"prices.txt"});
        EXPECT_TRUE(person->shown.isEmpty()) << person->shown.join('\n').toStdString();
    };
    test::RunInstalledDemoClient(person, nullptr, [&](TDAppl& appl) {
        scenario(appl);
        return 0;
    });
}

// A prototype's documents kept in its form: a document added on a line by its file name
// (typed, picked with Return), a second on the line Insert adds, the line's "Open" opens that
// line's document, Ctrl+Delete takes a line away, Ctrl+S saves; the composer's choice of the
// prototype then attaches what the form kept.
TEST(MailWindowsDemo, APrototypesFormKeepsItsDocumentsAndTheComposerAttachesThem)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Mail-Pw")));
    const QString database = demo.root.filePath("demo/DEMO.sqlite");
    QTemporaryDir folder;
    for (const char* name : {"prices.txt", "terms.txt"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name);
    }
    const auto widgets = interactive();
    auto person = std::make_shared<Person>();
    QStringList opened;
    const auto scenario = [&](TDAppl& appl) {
        screenSized(appl);
        TZThread& session = *appl.MainContext;
        const QString prices =
            SendFileToServer(session, QStringLiteral("Documents"), folder.filePath("prices.txt"), "prices.txt");
        const QString terms =
            SendFileToServer(session, QStringLiteral("Documents"), folder.filePath("terms.txt"), "terms.txt");
        ASSERT_FALSE(prices.isEmpty() || terms.isEmpty());
        ExecuteStatement(&session,
                         "INSERT INTO OV_MAILPROT (OV_MAILPROT, TITLE, SUBJECT) VALUES (1, 'Greeting', 'Hello'), "
                         "(2, 'News', 'Our news of December')");
        const auto openForm = [&]() -> TDForm* {
            appl.Services.RunScript(
                QStringLiteral(
                    "call OpenFormTop(\"ptEdit\",\"OV_MAILPROT_E.FM\",\"WORK.OV_MAILPROT\",\"1\",\"2=OV_MAILPROT\")"),
                session, nullptr);
            TDForm* form = appl.Services.FindFormByResName(QStringLiteral("OV_MAILPROT_E.FM"));
            test::showFormWindow(form);
            return form;
        };
        const auto line = [](TDForm& form, int number) {
            return test::fieldOf(form, QStringLiteral("OV_DOC"), QStringLiteral("FILE_NAME"), number);
        };
        const auto documents = [&] {
            return test::DemoDatabaseValue(
                database, "SELECT group_concat(OV_DOC, ' ') FROM (SELECT OV_DOC FROM OV_MAILPROT_ATT WHERE "
                          "OV_MAILPROT = 2 ORDER BY OV_DOC)");
        };

        TDForm* form = openForm();
        ASSERT_NE(form, nullptr) << person->shown.join('\n').toStdString();
        ASSERT_NE(line(*form, 0), nullptr);
        ASSERT_NO_FATAL_FAILURE(test::clickInto(*line(*form, 0)));
        test::type(QStringLiteral("pri"));
        test::key(Qt::Key_Return);
        EXPECT_EQ(line(*form, 0)->EditorText(), "prices.txt");
        test::key(Qt::Key_Insert);
        ASSERT_NE(form->CurrentEdit(), nullptr);
        EXPECT_EQ(form->CurrentEdit()->Source().LineNumber, 1);
        test::type(QStringLiteral("ter"));
        test::key(Qt::Key_Return);
        EXPECT_EQ(line(*form, 1)->EditorText(), "terms.txt");
        EXPECT_TRUE(form->RenderImage().save(test::outputFolder() + "/mail_prototype_documents.png"));
        test::key(Qt::Key_S, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(appl.Services.FindFormByResName(QStringLiteral("OV_MAILPROT_E.FM")), nullptr)
            << person->shown.join('\n').toStdString();
        EXPECT_EQ(documents(), QStringList({prices, terms}).join(' ')) << person->shown.join('\n').toStdString();

        // Opened again: the "Open" of the terms' line opens the terms, not the first line's
        // prices; Ctrl+Delete on the prices' line and a save leave the terms alone.
        form = openForm();
        ASSERT_NE(form, nullptr);
        TEdit1* termsLine = nullptr;
        TEdit1* pricesLine = nullptr;
        for (int number : {0, 1})
            if (TEdit1* field = line(*form, number))
                (field->EditorText() == u"terms.txt" ? termsLine : pricesLine) = field;
        ASSERT_TRUE(termsLine && pricesLine);
        ASSERT_NO_FATAL_FAILURE(test::clickInto(*termsLine));
        auto* open = dynamic_cast<TButton*>(FindOwnedComponent(*form, QStringLiteral("OpenDocumentButton")));
        ASSERT_NE(open, nullptr);
        click(open);
        ASSERT_EQ(opened.size(), 1) << person->shown.join('\n').toStdString();
        EXPECT_TRUE(opened[0].endsWith("terms.txt")) << opened[0].toStdString();
        ASSERT_NO_FATAL_FAILURE(test::clickInto(*pricesLine));
        test::key(Qt::Key_Delete, Qt::ControlModifier);
        test::key(Qt::Key_S, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(documents(), terms) << person->shown.join('\n').toStdString();

        // The composer's choice of "News" attaches the document the form kept.
        appl.Services.RunScript(QStringLiteral("call OpenNewMailForm(\"\",\"\",\"\",\"\",\"\")"), session, nullptr);
        ASSERT_EQ(TNewMailForm::OpenComposers().size(), 1) << person->shown.join('\n').toStdString();
        TNewMailForm* composer = TNewMailForm::OpenComposers().first();
        test::screen::Click(widgetOf(composer->Subject()));
        test::screen::Key(widgetOf(composer->Subject()), Qt::Key_Tab);
        test::screen::Key(widgetOf(composer->Prototypes()), Qt::Key_Down);
        EXPECT_EQ(composer->Prototypes()->Text(), "News");
        EXPECT_EQ(linesOf(composer->Attachments()), QStringList{"terms.txt"});
        composer->CloseFromPage();
    };
    test::RunInstalledDemoClient(
        person, [&](TDAppl& appl) { appl.Services.OpenWithShell = [&](const QString& target) { opened << target; }; },
        [&](TDAppl& appl) {
            scenario(appl);
            return 0;
        });
}

// The viewer's menu on a stored mail shown as plain text: "New Action" holds the main
// window's actions marked for attention and starts the one chosen, "Relations" lists the
// records the mail's document is tied to, and "IE" shows the mail's page in the browser page.
TEST(MailWindowsDemo, TheViewersMenuStartsMarkedActionsListsRelationsAndShowsThePage)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Mail-Pw")));
    const QString database = demo.root.filePath("demo/DEMO.sqlite");
    {
        db::Connection connection;
        connection.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + database);
        connection.open();
        for (const char* statement :
             {"INSERT INTO OV_PARAM (PCODE, PVAL) VALUES ('OV_MAILSHOWINIE', 'FALSE')",
              "INSERT INTO OV_ACTMAP (OV_ACTMAP, ACODE, ADESCR, ACOMMAND, AATTENTION) VALUES (990, 'OV_FOLLOW_MAIL', "
              "'Follow the mail', 'call message(\"Following the mail\")', '1')",
              "INSERT INTO OV_POS_ACTMAP (OV_POS, OV_ACTMAP, JOB_FLAG) SELECT OV_POS, 990, '1' FROM OV_ORGAN WHERE "
              "KUSER = (SELECT OV_USER FROM OV_USER WHERE UNAME = 'admin')",
              "INSERT INTO OV_MAILADDRESS (OV_MAILADDRESS, MADDRESS) VALUES (31, 'anna@client.test')",
              "INSERT INTO OV_CONTACT (OV_CONTACT, DISP_NAME) VALUES (41, 'Anna Client')",
              "INSERT INTO OV_CONTACT_MAILADDR (OV_MAILADDRESS, OV_CONTACT) VALUES (31, 41)"})
            connection.execute(QString::fromLatin1(statement));
    }
    const auto widgets = interactive();
    auto person = std::make_shared<Person>();
    const auto scenario = [&](TDAppl& appl) {
        screenSized(appl);
        TZThread& session = *appl.MainContext;
        ExecuteStatement(&session,
                         "INSERT INTO OV_MAIL_POP3 (OV_MAIL_POP3, SMTP_HOST, SMTP_PORT, SMTP_USER, OV_USER) VALUES "
                         "(1, '127.0.0.1', '9', 'office@example.test', :K)",
                         {session.UserKey});
        // A mail to Anna kept as a draft.
        appl.Services.RunScript(QStringLiteral("call OpenNewMailForm(\"anna@client.test\",\"\",\"\",\"\",\"\")"),
                                session, nullptr);
        ASSERT_EQ(TNewMailForm::OpenComposers().size(), 1) << person->shown.join('\n').toStdString();
        TNewMailForm* composer = TNewMailForm::OpenComposers().first();
        test::screen::Click(widgetOf(composer->Subject()));
        test::screen::Type(widgetOf(composer->Subject()), "Prices");
        click(composer->ToolButton("draft_btn"));
        ASSERT_TRUE(TNewMailForm::OpenComposers().isEmpty()) << person->shown.join('\n').toStdString();
        const QString mail = test::DemoDatabaseValue(database, "SELECT OV_MAIL FROM OV_MAIL WHERE SUBJECT = 'Prices'");
        const QString document =
            test::DemoDatabaseValue(database, "SELECT OV_DOC FROM OV_MAIL WHERE SUBJECT = 'Prices'");

        appl.Services.RunScript(QStringLiteral("call OpenMailForm(\"%1\",\"%2\",\"1\",\"\")").arg(mail, document),
                                session, nullptr);
        TMailForm* viewer = TMailForm::Find();
        ASSERT_NE(viewer, nullptr) << person->shown.join('\n').toStdString();
        EXPECT_EQ(viewer->SubjectEdit()->Text(), "Prices");
        EXPECT_TRUE(viewer->PlainText()->Visible());
        EXPECT_FALSE(viewer->Page()->Visible());
        const auto menu = [viewer](const char* name) {
            return dynamic_cast<TMenuItem*>(viewer->FindComponent(QString::fromLatin1(name)));
        };

        // "New Action": the marked action, started from here.
        TMenuItem* actions = menu("new_action");
        ASSERT_NE(actions, nullptr);
        ASSERT_EQ(actions->Count(), 1);
        EXPECT_EQ(actions->Items(0)->Caption(), "Follow the mail");
        person->shown.clear();
        actions->Items(0)->Click();
        EXPECT_TRUE(person->shown.join('\n').contains("Following the mail")) << person->shown.join('\n').toStdString();

        // "Relations": the records the mail's document is tied to (a draft is tied to nobody
        // yet; here as sending ties it to Anna's contact).
        ExecuteStatement(
            &session,
            "INSERT INTO OV_DOC_REL (OV_DOC, REL_TABLE_NAME, REL_REC_ID, RTYPE) VALUES (:D, 'OV_CONTACT', 41, "
            "'Outbound Mail')",
            {document});
        ASSERT_NE(menu("Relations1"), nullptr);
        menu("Relations1")->Click();
        TDForm* relations = appl.Services.FindFormByResName(QStringLiteral("OV_RELATED_RECORD_B.FM"));
        ASSERT_NE(relations, nullptr) << person->shown.join('\n').toStdString();
        TDList* rows = FirstDataList(*relations);
        ASSERT_TRUE(rows && rows->Grid());
        QStringList tied;
        for (int row = rows->TopDataRow(); row <= rows->LastRow(); ++row)
            tied << rows->Grid()->Cells(1, row).trimmed() + u'=' + rows->Grid()->Cells(2, row).trimmed();
        EXPECT_TRUE(tied.contains("OV_CONTACT=41")) << tied.join(' ').toStdString();
        appl.Services.CloseForm(relations);

        // "IE", offered beside the plain text: the mail's page in the browser page.
        TMenuItem* page = menu("UseIE");
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->Visible());
        page->Click();
        EXPECT_NE(browsePage(QFileInfo(viewer->LocalPath).fileName()), nullptr) << viewer->LocalPath.toStdString();
        viewer->CloseFromPage();
    };
    test::RunInstalledDemoClient(person, nullptr, [&](TDAppl& appl) {
        scenario(appl);
        return 0;
    });
}

TEST(MailWindowsDemo, ThePictureViewerShowsAResourcePictureAndZooms)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Mail-Pw")));
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(demo.root.filePath("demo/RESOURCES/scan.JPG"), "JPG"));
    const auto widgets = interactive();
    auto person = std::make_shared<Person>();
    const auto scenario = [&](TDAppl& appl) {
        screenSized(appl);
        appl.Services.RunScript(QStringLiteral("call PictureViewer(\"scan.JPG\")"), *appl.MainContext, nullptr);
        appl.Services.RunScript(QStringLiteral("call PictureViewer(\"missing.png\")"), *appl.MainContext, nullptr);
        QList<TPicForm*> viewers;
        for (int i = 0; i < Application()->ComponentCount(); ++i)
            if (auto* v = dynamic_cast<TPicForm*>(Application()->Components(i)))
                viewers << v;
        ASSERT_EQ(viewers.size(), 2);
        // The picture at its size and 20 pixels more each way; halved, then doubled twice.
        TImage* shown = viewers[0]->Picture();
        EXPECT_EQ(QSize(shown->Width(), shown->Height()), QSize(80, 60));
        EXPECT_FALSE(shown->Picture()->Empty());
        click(viewers[0]->ZoomOutButton());
        EXPECT_EQ(QSize(shown->Width(), shown->Height()), QSize(40, 30));
        click(viewers[0]->ZoomInButton());
        click(viewers[0]->ZoomInButton());
        EXPECT_EQ(QSize(shown->Width(), shown->Height()), QSize(160, 120));
        EXPECT_TRUE(viewers[0]->RenderImage().save(test::outputFolder() + "/mail_picture_viewer.png"));
        // A file that is no picture leaves its viewer empty, without a message.
        EXPECT_TRUE(viewers[1]->Picture()->Picture()->Empty());
        EXPECT_TRUE(person->shown.isEmpty()) << person->shown.join('\n').toStdString();
    };
    test::RunInstalledDemoClient(person, nullptr, [&](TDAppl& appl) {
        scenario(appl);
        return 0;
    });
}

}  // namespace
}  // namespace zentra
