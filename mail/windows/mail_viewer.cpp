/*
 * Shows one received or stored mail and starts what can be done with it: answering, forwarding,
 * blocking the sender, printing, and opening related records. OpenMailViewer keeps a single window
 * in g_viewer, sets its public fields to either a file name or a stored mail, and then calls
 * LoadMail. LoadMail settles LocalPath, the message file, and reads everything shown from the
 * description file beside it. The later actions work from LocalPath, DocumentId and the address
 * fields, so they need a loaded mail. Record forms and pages are opened through runScript, which
 * hands a command to the script port.
 */
#include "mail/windows/mail_viewer.h"

#include "agents/agent_messages.h"
#include "builtins/system/text_utilities.h"
#include "controls/browser_view.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "mail/mail_reading_requests.h"
#include "mail/windows/mail_composer.h"
#include "mail/windows/mail_folder_window.h"
#include "mail/windows/mail_window_ports.h"
#include "mail/windows/mail_window_texts.h"
#include "mail/windows/mail_window_widgets.h"
#include "mail/windows/stored_mail_files.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"
#include "storage/resources/project_folders.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace zentra {

namespace {

TMailForm* g_viewer = nullptr;  // the one viewer; the screen's thread alone opens it

// The records of the sender's address the server answers for the user; none (logged) when
// it refused or failed.
MailSenderRecords senderRecords(TZThread& session, const QString& address)
{
    // Empty records let the callers carry on: InsertContact sends an empty role and
    // OpenSenderRecord beeps. BlockSender asks the server directly instead, because there the user
    // has to see the failure.
    try {
        return AskSenderRecords(session, address);
    } catch (const std::exception& e) {
        LogError(e);
        return {};
    }
}

}  // namespace

const TClassInfo* TMailForm::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TMailForm, TForm>("TMailForm", [](PropBuilder<TMailForm>&) {});
    return info;
}

// Builds the controls only; no mail is read here. buildMenu has to run before the first LoadMail,
// since it creates the m_useIE item that LoadMail shows or hides.
TMailForm::TMailForm(MailWindowPorts& ports, TZThread& session) : TForm(nullptr), m_ports(ports), m_session(session)
{
    SetName(QStringLiteral("MailForm"));
    SetCaption(TranslateText(&session, QStringLiteral("Mail")));
    SetBounds(0, 0, 760, 560);
    TPanel* toolbar = NewMailPanel(this, this, QStringLiteral("Toolbar"), alTop, 36);
    MailToolbar tools{this, toolbar, session};
    tools.Add("btn_answer", "Answer", "Answer Mail", [this] { Answer(false); });
    tools.Add("btn_answerall", "Answer All", "Answer to All", [this] { Answer(true); });
    tools.Add("btn_forward", "Forward", "Forward Mail", [this] { Forward(); });
    tools.Add("btn_blockaddress", "Block", "Block Mail Address", [this] { BlockSender(); });
    tools.Add("btn_print", "Print", "Print Mail", [this] { Print(); });
    tools.Add("btn_insertcont", "Insert Contact", "Insert Contact", [this] { InsertContact(); });
    tools.Add("btn_contact", "Contact", "Open Contact Form", [this] { OpenSenderRecord(false); });
    tools.Add("btn_business", "Business", "Open Business Form", [this] { OpenSenderRecord(true); });
    WrapMailToolbar(toolbar);

    TPanel* address = NewMailPanel(this, this, QStringLiteral("PnlAddress"), alTop, 118);
    m_from =
        NewMailEdit(this, address, QStringLiteral("EditFrom"), TranslateText(&session, QStringLiteral("From:")), 4);
    m_to = new TMemo(this);
    m_to->SetName(QStringLiteral("EditTo"));
    m_to->SetParent(address);
    m_to->SetBounds(90, 30, 560, 34);
    m_to->SetReadOnly(true);
    NewMailLabel(this, address, TranslateText(&session, QStringLiteral("To:")), 30);
    m_cc = NewMailEdit(this, address, QStringLiteral("EditCC"), TranslateText(&session, QStringLiteral("CC:")), 68);
    m_subject = NewMailEdit(this, address, QStringLiteral("EditSubject"),
                            TranslateText(&session, QStringLiteral("Subject:")), 94);
    for (TEdit* edit : {m_from, m_cc, m_subject})
        edit->SetReadOnly(true);

    m_attachmentsPanel = NewMailPanel(this, this, QStringLiteral("panAttachments"), alBottom, 90);
    NewMailPanel(this, m_attachmentsPanel, QStringLiteral("AttachmentsCaption"), alTop, 20)
        ->SetCaption(TranslateText(&session, QStringLiteral("Attachments:")));
    m_attachments = new TListBox(this);
    m_attachments->SetName(QStringLiteral("lvAttachements"));
    m_attachments->SetParent(m_attachmentsPanel);
    m_attachments->SetAlign(alClient);
    m_attachments->OnDblClick = [this](TObject*) { OpenAttachment(m_attachments->ItemIndex()); };
    // Stays hidden until LoadMail meets an attachment, so a mail without any leaves the full
    // height to its body.
    m_attachmentsPanel->SetVisible(false);

    // The browser page and the memo both fill the same remaining area; LoadMail makes one of them
    // visible and hides the other.
    m_page = new TBrowserView(this);
    m_page->SetName(QStringLiteral("WebBrowser1"));
    m_page->SetParent(this);
    m_page->SetAlign(alClient);
    m_memo = new TMemo(this);
    m_memo->SetName(QStringLiteral("Memo"));
    m_memo->SetParent(this);
    m_memo->SetAlign(alClient);
    m_memo->SetReadOnly(true);
    m_memo->SetScrollBars(ssBoth);
    buildMenu();
    g_viewer = this;
}

TMailForm::~TMailForm()
{
    if (g_viewer == this)
        g_viewer = nullptr;
}

TMailForm* TMailForm::Find()
{
    return g_viewer;
}

TButton* TMailForm::ToolButton(const QString& name) const
{
    // Gives null when no component has this name, and also when the one found is not a TButton.
    return dynamic_cast<TButton*>(FindComponent(name));
}

// A file name takes precedence over a document. A named file is looked for directly in My Edits,
// whatever folder its name carries: backslashes become slashes first, so that "a\b.eml" is cut to
// "b.eml".
void TMailForm::LoadMail()
{
    // The same window is used for one mail after another, so the attachments of the mail shown
    // before have to go first, both the names and their ids.
    m_attachments->Items()->Clear();
    m_attachmentIds.clear();
    m_attachmentsPanel->SetVisible(false);
    BusyCursorScope busy;
    if (FileName.isEmpty() && !DocumentId.trimmed().isEmpty()) {
        try {
            const StoredMailFiles files = FetchStoredMail(m_session, DocumentId);
            LocalPath = files.Local;
        } catch (const std::exception& e) {
            LogError(e);  // the fields stay empty
        }
    } else if (!FileName.isEmpty()) {
        // A named file is one of My Edits: only its plain name is used.
        LocalPath = QDir(ResolvePath(MyEditsFolderOf(m_session)))
                        .filePath(QFileInfo(QString(FileName).replace(u'\\', u'/')).fileName());
    }
    // The suffix is added to the whole name, not put in place of the extension: "b.eml" has its
    // description in "b.eml.INI".
    const QString description = LocalPath + QStringLiteral(".INI");
    const auto value = [&description](const char* key) {
        return MailDescriptionValue(description, QString::fromLatin1(key));
    };
    // The page's own pictures come only from My Edits, where its files were fetched.
    m_page->Folders = {ResolvePath(MyEditsFolderOf(m_session))};
    // Only the exact value "FALSE" selects the plain memo; with any other value the mail is shown
    // as a page.
    const bool html = GetAppParam(m_session.Application, QStringLiteral("OV_MAILSHOWINIE")) != u"FALSE";
    const QString htmlBody = MailDescriptionLines(description, QStringLiteral("BODY"));
    const QString textBody = MailDescriptionLines(description, QStringLiteral("TEXTBODY"));
    if (html) {
        // A mail without an HTML body has its text turned into a page. The slash at the end of the
        // base address matters: without it, relative picture names would be resolved against the
        // parent folder.
        m_page->SetHtml(htmlBody.isEmpty() ? PlainTextPage(textBody) : htmlBody,
                        QUrl::fromLocalFile(ResolvePath(MyEditsFolderOf(m_session)) + u'/'));
        m_memo->SetVisible(false);
        m_page->SetVisible(true);
        m_page->BringToFront();
        m_useIE->SetVisible(false);
    } else {
        // The memo takes the text body alone, so the "IE" menu item is offered in this mode as the
        // way to browse the message file itself.
        m_memo->SetText(textBody);
        m_page->SetVisible(false);
        m_memo->SetVisible(true);
        m_memo->BringToFront();
        m_useIE->SetVisible(true);
    }
    m_from->SetText(value("FROM"));
    m_to->SetText(value("TO"));
    m_cc->SetText(value("CC"));
    m_subject->SetText(value("SUBJECT"));
    // A missing or unreadable number becomes 0, meaning no attachments. The entries count from 0:
    // a NUMATT of 2 reads ATT_NAME0 and ATT_ID0, then ATT_NAME1 and ATT_ID1.
    const int attachments = value("NUMATT").toInt();
    for (int i = 0; i < attachments; ++i) {
        m_attachmentsPanel->SetVisible(true);
        m_attachments->Items()->Add(MailDescriptionValue(description, QStringLiteral("ATT_NAME%1").arg(i)));
        // Added in step with the name above, because OpenAttachment uses the list's index to find
        // the id.
        m_attachmentIds << MailDescriptionValue(description, QStringLiteral("ATT_ID%1").arg(i));
    }
    SetCaption(TranslateText(&m_session, QStringLiteral("Message")));
    // The server is told only about a stored mail not yet marked as read. A mail opened by file
    // name has no MailId or DocumentId and is left out.
    if (ReadFlag.trimmed() != u"1" && !DocumentId.trimmed().isEmpty() && !MailId.trimmed().isEmpty()) {
        try {
            ServerAgentReplyTexts(m_session, QStringLiteral("user_viewed_msg"), {MailId.trimmed()});
            // Reached only when the call did not throw; otherwise the flag keeps its value. The
            // failure is just logged, as the mail is already on the screen.
            ReadFlag = QStringLiteral("1");
        } catch (const std::exception& e) {
            LogError(e);
        }
    }
}

void TMailForm::Answer(bool toAll)
{
    OpenMailComposer(m_ports, m_session,
                     {toAll ? m_to->Text() : m_from->Text(), QString(), DocumentId.trimmed(), QString(), QString()});
}

// The recipient stays empty because the composer takes a filled one as the sign of an answer; the
// "1" in second place marks the forward.
void TMailForm::Forward()
{
    OpenMailComposer(m_ports, m_session, {QString(), QStringLiteral("1"), DocumentId.trimmed(), QString(), QString()});
}

void TMailForm::BlockSender()
{
    const QString address = ExtractAngleAddress(m_from->Text()).trimmed();
    try {
        // The key of the sender's address record goes to the server together with the address
        // itself. A refusal here throws and skips the move, and the catch below shows the reason.
        const QString key = AskSenderRecords(m_session, address).address;
        const QStringList reply = ServerAgentReplyTexts(m_session, QStringLiteral("mail_change_folder"),
                                                        {key, QStringLiteral("Junk"), address});
        if (reply.value(0) == u"error")
            UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), reply.value(1));
        else
            TMailFolderForm::RefreshAll();  // the sender's mails now stand in "Junk"
    } catch (const std::exception& e) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), QString::fromUtf8(e.what()));
    }
}

void TMailForm::buildMenu()
{
    auto* menu = new TMainMenu(this);
    menu->SetName(QStringLiteral("mmMain"));
    const auto add = [this](TMenuItem* parent, const QString& name, const QString& caption,
                            std::function<void()> action) {
        auto* item = new TMenuItem(this);
        item->SetName(name);
        item->SetCaption(TranslateText(&m_session, caption));
        // An empty function leaves OnClick unset, as for the "Start Subprocess" parent, whose
        // items carry the actions. Calling an empty std::function would throw.
        if (action)
            item->OnClick = [action = std::move(action)](TObject*) { action(); };
        parent->Add(item);
        return item;
    };
    // The main window's actions marked for attention, started from here on this mail's sender.
    TMenuItem* newAction = add(menu->Items(), QStringLiteral("new_action"), QStringLiteral("Start Subprocess"), {});
    // Without this port the submenu simply stays empty. The item names count from 1
    // ("new_action_1", "new_action_2"), as the counter is raised before it is used.
    if (m_ports.AttentionActions) {
        int tag = 0;
        for (const MailMenuAction& action : m_ports.AttentionActions())
            add(newAction, QStringLiteral("new_action_%1").arg(++tag), action.caption, action.run)->SetTag(111);
    }
    m_mime = add(menu->Items(), QStringLiteral("MIME1"), QStringLiteral("MIME"), [this] { ShowSource(); });
    // The raw message is for those who build the application.
    m_mime->SetVisible(MayDevelop(&m_session));
    add(menu->Items(), QStringLiteral("Relations1"), QStringLiteral("Relations"), [this] { ShowRelations(); });
    m_useIE = add(menu->Items(), QStringLiteral("UseIE"), QStringLiteral("IE"), [this] { ShowPage(); });
    SetMenu(menu);
}

// Puts the address head before the same body that LoadMail would show as a page and returns the
// file's path. The four head texts are filled in by one arg call, so a "%2" inside a subject stays
// as it is; chained calls would replace it. Failure to open the file throws, and Print turns that
// into a message.
QString TMailForm::printPage()
{
    const QString folder = ResolvePath(MyEditsFolderOf(m_session));
    QDir().mkpath(folder);
    // One fixed name: each print overwrites the page of the one before.
    const QString path = QDir(folder).filePath(QStringLiteral("print.html"));
    const QString description = LocalPath + QStringLiteral(".INI");
    QString body = MailDescriptionLines(description, QStringLiteral("BODY"));
    if (body.isEmpty())
        body = PlainTextPage(MailDescriptionLines(description, QStringLiteral("TEXTBODY")));
    // The head's texts come from the mail: escaped, so they cannot put markup into the page.
    const QString head = QStringLiteral("From    : %1 <BR>\nTo      : %2 <BR>\nCC      : %3 <BR>\nSubject : %4 <BR>\n"
                                        "<BR>\n<BR>\n")
                             .arg(m_from->Text().toHtmlEscaped(), m_to->Text().toHtmlEscaped(),
                                  m_cc->Text().toHtmlEscaped(), m_subject->Text().toHtmlEscaped());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("The page to print could not be written: ") + path);
    file.write((head + body).toUtf8());
    return path;
}

void TMailForm::Print()
{
    try {
        browse(printPage());
    } catch (const std::exception& e) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), QString::fromUtf8(e.what()));
    }
}

void TMailForm::ShowSource()
{
    if (LocalPath.isEmpty() || !QFile::exists(LocalPath))
        return;
    // A copy named as text, so the page shows the message's source instead of rendering it.
    const QFileInfo local(LocalPath);
    // Only the last extension is replaced: "a.b.eml" is copied to "a.b.TXT" in the same folder.
    const QString copy = local.dir().filePath(local.completeBaseName() + QStringLiteral(".TXT"));
    // QFile::copy does not overwrite, so a copy left from an earlier call would make it fail and
    // nothing would be shown.
    QFile::remove(copy);
    if (QFile::copy(LocalPath, copy))
        browse(copy);
}

void TMailForm::ShowPage()
{
    if (!LocalPath.isEmpty())
        browse(LocalPath);
}

void TMailForm::ShowRelations()
{
    // The mail's document carries the ties (to contacts, businesses, attachments), not its
    // mail row: the list is of the document's own.
    if (DocumentId.trimmed().isEmpty())
        return;
    // The document goes into the command as a number, so no other text can end up between the
    // quotes; something that is not a number would become 0.
    runScript(QStringLiteral("call OpenFormTop(\"ptBrowse\",\"OV_RELATED_RECORD_B.FM\",\"QRY.DATA\",\"OV_DOC\",\"%1\","
                             "\"OV_MAIL\")")
                  .arg(DocumentId.trimmed().toLongLong()));
}

// Has the server create the contact from the sender's name and address, then opens the contact
// form on the key it returns. The server's refusal, an exception and an unusable answer all end up
// in reply, so a single check below decides between message and form.
void TMailForm::InsertContact()
{
    const QString address = ExtractAngleAddress(m_from->Text()).trimmed();
    // No records (logged): the server then files the contact without a position.
    const QString role = senderRecords(m_session, address).role;
    QStringList reply;
    try {
        BusyCursorScope busy;
        reply = ServerAgentReplyTexts(m_session, QStringLiteral("insert_contact_from_maddress"),
                                      {ExtractQuotedName(m_from->Text()), address, m_session.UserName, role});
    } catch (const std::exception& e) {
        // The exception's text becomes the only entry; as it is not a number, the branch below
        // shows it like a reason given by the server.
        reply = QStringList{QString::fromUtf8(e.what())};
    }
    // After this the key stands first whether or not "ok" came before it: "ok", "42" becomes "42"
    // and opens contact 42. With "error", "reason" nothing is removed, the number test fails and
    // the second entry is shown.
    if (reply.value(0) == u"ok")
        reply.removeFirst();
    bool number = false;
    const qlonglong contact = reply.value(0).trimmed().toLongLong(&number);
    if (!number || contact <= 0) {
        const QString reason = reply.value(0) == u"error" ? reply.value(1) : reply.value(0);
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), TranslateText(&m_session, reason));
        return;
    }
    runScript(QStringLiteral("call OpenFormTop(\"ptEdit\",\"OV_CONTACT_E.FM\",\"WORK.OV_CONTACT\",1,\"%1=OV_CONTACT\")")
                  .arg(contact));
}

void TMailForm::browse(const QString& path)
{
    runScript(QStringLiteral("call Browse(\"%1\")").arg(QUrl::fromLocalFile(path).toString()));
}

// Fetches the attachment to a local file by its name and id, then hands that file to the shell
// port. An empty path means the fetch failed and is reported; when the port is not set, nothing is
// opened.
void TMailForm::OpenAttachment(int index)
{
    if (index < 0 || index >= m_attachmentIds.size())
        return;
    BusyCursorScope busy;
    const QString local =
        FetchMailAttachment(m_session, m_attachments->Items()->Strings(index), m_attachmentIds[index]);
    if (local.isEmpty()) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                                   TranslateText(&m_session, QStringLiteral("The attachment could not be fetched")));
        return;
    }
    if (m_ports.OpenWithShell)
        m_ports.OpenWithShell(local);
}

// Opens the sender's business or contact form. An empty key covers both a sender without such a
// record and a failed request, which senderRecords has logged; the user hears a beep in either
// case.
void TMailForm::OpenSenderRecord(bool business)
{
    const MailSenderRecords records = senderRecords(m_session, ExtractAngleAddress(m_from->Text()).trimmed());
    const QString key = business ? records.business : records.contact;
    if (key.isEmpty()) {
        QApplication::beep();
        return;
    }
    runScript(business ? QStringLiteral("call OpenFormTop(\"ptEdit\",\"OV_BUSINESS_E.FM\",\"WORK.OV_BUSINESS\",1,"
                                        "\"%1=OV_BUSINESS\")")
                             .arg(key.toLongLong())
                       : QStringLiteral("call OpenFormTop(\"ptEdit\",\"OV_CONTACT_E.FM\",\"WORK.OV_CONTACT\",1,"
                                        "\"%1=OV_CONTACT\")")
                             .arg(key.toLongLong()));
}

// The common last step of the actions that open a form or a page. Exceptions from the script end
// here as a message, so they do not reach the click handlers; without a RunScript port nothing
// happens.
void TMailForm::runScript(const QString& command)
{
    try {
        if (m_ports.RunScript)
            m_ports.RunScript(command, m_session);
    } catch (const std::exception& e) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), QString::fromUtf8(e.what()));
    }
}

void TMailForm::closeWindow()
{
    if (m_closing)
        return;
    m_closing = true;
    // Cleared here and not only in the destructor, so that a mail opened while this window is
    // being released gets a new viewer.
    if (g_viewer == this)
        g_viewer = nullptr;
    ReleaseDockedWindow(m_ports.MainDock ? m_ports.MainDock() : nullptr, *this);
}

bool TMailForm::CloseFromPage()
{
    closeWindow();
    return true;
}

// The center flag counts only when the viewer is created; one already open stays where it was
// docked and just changes its mail.
TMailForm* OpenMailViewer(MailWindowPorts& ports, TZThread& session, const QString& mailOrFile, const QString& document,
                          const QString& readFlag, bool center)
{
    TMailForm* viewer = TMailForm::Find();
    const bool created = viewer == nullptr;
    if (created) {
        viewer = new TMailForm(ports, session);
        DockMailWindow(ports, viewer, center ? DockSide::Main : DockSide::Right);
    }
    // A dot tells a file name from a mail's key: "note.eml" is a file, "4711" a stored mail. Each
    // branch clears the fields of the other, because the window may still hold those of the
    // previous mail and LoadMail looks at FileName first.
    if (mailOrFile.contains(u'.')) {
        viewer->FileName = mailOrFile;
        viewer->MailId.clear();
        viewer->DocumentId.clear();
        viewer->ReadFlag.clear();
    } else {
        viewer->FileName.clear();
        viewer->MailId = mailOrFile.trimmed();
        viewer->DocumentId = document.trimmed();
        viewer->ReadFlag = readFlag.trimmed();
    }
    viewer->LoadMail();
    viewer->Show();
    viewer->BringToFront();
    return viewer;
}

}  // namespace zentra
