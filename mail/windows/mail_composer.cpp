/*
 * Runs the window in which a mail is written, answered, forwarded, saved as a draft or sent.
 * OpenMailComposer builds and docks the form, then PrepareMessage fills it from the request: a
 * stored mail, a prototype or a new page with a signature. SendMail writes the fields into an INI
 * file, hands that to the server and closes the window. Attachments live in two lists and a list
 * box that share one index. A snapshot of the filled fields tells later whether the user changed
 * something. The open composers and the target of address picks are shared by the whole
 * application.
 */
#include "mail/windows/mail_composer.h"

#include "builtins/system/text_utilities.h"
#include "controls/browser_view.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "mail/mail_client_requests.h"
#include "mail/mail_out_file.h"
#include "mail/windows/mail_signature.h"
#include "mail/windows/mail_window_ports.h"
#include "mail/windows/mail_window_texts.h"
#include "mail/windows/mail_window_widgets.h"
#include "mail/windows/stored_mail_files.h"
#include "platform/base/ini_file.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/std_controls.h"
#include "script/html_template.h"
#include "services/file_transfer.h"
#include "storage/resources/project_folders.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace zentra {

namespace {

// SendMail writes its keys into this section and LoadMailFile reads them from it, so both have to
// use the same name.
const QString kSection = QStringLiteral("OPTIONS");
// Serves both to show the schedule day and to parse it again in SendMail; a change here alters
// what the user has to type.
const QString kDayFormat = QStringLiteral("dd/MM/yyyy");

QList<TNewMailForm*> g_composers;  // the open composers; the screen's thread alone opens one

// The same name brings the form forward, opens it and closes it again.
const QString kAddressBook = QStringLiteral("OV_CONTACT_MADDRES_B.FM");

// The composer field the address book's picks are appended to: one for the application, the
// field of the composer whose "To.." or "CC.." was pressed last.
struct AddressPickTarget {
    // Null while no composer waits for a pick. The pointer does not own the form, so closeWindow
    // and the destructor reset it.
    TNewMailForm* composer = nullptr;
    bool cc = false;
} g_pickTarget;

// The day number of a date as the application stores it (days since 30 December 1899).
qint64 dayNumber(const QDate& date)
{
    // 1 January 1900 gives 2 and 1 January 2024 gives 45292.
    return QDate(1899, 12, 30).daysTo(date);
}

// The inverse of dayNumber: 45292 gives 1 January 2024.
QDate dayOfNumber(qint64 day)
{
    return QDate(1899, 12, 30).addDays(day);
}

}  // namespace

const TClassInfo* TNewMailForm::StaticClassInfo()
{
    // The class is defined at the first call, and later calls answer the same pointer. The empty
    // builder adds no properties of its own.
    static const TClassInfo* info = DefineClass<TNewMailForm, TForm>("TNewMailForm", [](PropBuilder<TNewMailForm>&) {});
    return info;
}

// Creates the controls and fills the sender and prototype lists. The message itself is left to
// PrepareMessage, which has to be called afterwards; the request is kept because both
// PrepareMessage and SendMail decide by it.
TNewMailForm::TNewMailForm(MailWindowPorts& ports, TZThread& session, MailComposerRequest request)
    : TForm(nullptr), m_ports(ports), m_session(session), m_request(std::move(request))
{
    // The counter runs for the life of the process, so two composers get different names, such as
    // NewMailForm1 and NewMailForm2, even after the first has closed.
    static int opened = 0;
    SetName(QStringLiteral("NewMailForm%1").arg(++opened));
    SetCaption(TranslateText(&session, QStringLiteral("New Message")));
    SetBounds(0, 0, 760, 580);
    // The HTML page is the default: just the exact text "FALSE" switches to the plain memo, and an
    // empty setting does not.
    m_html = GetAppParam(session.Application, QStringLiteral("OV_MAILEDITINIE")) != u"FALSE";

    TPanel* toolbar = NewMailPanel(this, this, QStringLiteral("Toolbar"), alTop, 36);
    MailToolbar tools{this, toolbar, session};
    tools.Add("send_btn", "Send", "Send Mail", [this] { SendMail(SendMode::Send); });
    tools.Add("att_btn", "Files", "Attach Files to Mail", [this] { attachFromDisk(); });
    tools.Add("load_btn", "Load", "Save Mail", [this] { LoadMailFile(); });
    tools.Add("draft_btn", "Draft", "Save Mail as Draft", [this] { SendMail(SendMode::Draft); });
    tools.Add("sched_btn", "Send", "Scheduled Send", [this] { SendMail(SendMode::Scheduled); });
    // The day a scheduled mail goes out, typed as the application shows dates.
    m_scheduleDay = new TEdit(this);
    m_scheduleDay->SetName(QStringLiteral("sdate"));
    m_scheduleDay->SetParent(toolbar);
    m_scheduleDay->SetBounds(tools.left + 4, 6, 90, 22);
    // Starts with today in the format SendMail parses, so an untouched field is a valid day.
    m_scheduleDay->SetText(QDate::currentDate().toString(kDayFormat));

    TPanel* address = NewMailPanel(this, this, QStringLiteral("PnlAddress"), alTop, 176);
    NewMailLabel(this, address, TranslateText(&session, QStringLiteral("From")), 4);
    m_from = new TComboBox(this);
    m_from->SetName(QStringLiteral("cb_from"));
    m_from->SetParent(address);
    // A fixed list without free typing, because SendMail looks the text up in m_senderAccounts to
    // find the account.
    m_from->SetStyle(csDropDownList);
    m_from->SetBounds(90, 4, 560, 22);
    const auto addressButton = [this, address, &session](const char* name, const char* caption, int top, bool cc) {
        TButton* button = NewMailButton(this, address, QString::fromLatin1(name),
                                        TranslateText(&session, QString::fromLatin1(caption)), 8);
        button->SetBounds(8, top, 76, 26);
        // The handler copies cc, since it runs long after this constructor and its locals are
        // gone.
        button->OnClick = [this, cc](TObject*) { openAddressBook(cc); };
    };
    addressButton("BtnTo", "To..", 30, false);
    addressButton("BtnCC", "CC..", 68, true);
    m_to = new TMemo(this);
    m_to->SetName(QStringLiteral("EdtTo"));
    m_to->SetParent(address);
    m_to->SetBounds(90, 30, 560, 34);
    m_cc = new TMemo(this);
    m_cc->SetName(QStringLiteral("EdtCC"));
    m_cc->SetParent(address);
    m_cc->SetBounds(90, 68, 560, 34);
    m_subject = NewMailEdit(this, address, QStringLiteral("EdtSubject"),
                            TranslateText(&session, QStringLiteral("Subject")), 108);
    NewMailLabel(this, address, TranslateText(&session, QStringLiteral("Prototype")), 134);
    m_prototypes = new TComboBox(this);
    m_prototypes->SetName(QStringLiteral("cb_prototype"));
    m_prototypes->SetParent(address);
    m_prototypes->SetStyle(csDropDownList);
    m_prototypes->SetBounds(90, 134, 560, 22);
    m_prototypes->OnChange = [this](TObject*) { choosePrototype(); };

    m_attachmentsPanel = NewMailPanel(this, this, QStringLiteral("panAttachments"), alBottom, 90);
    NewMailPanel(this, m_attachmentsPanel, QStringLiteral("AttachmentsCaption"), alTop, 20)
        ->SetCaption(TranslateText(&session, QStringLiteral("Attachments:")));
    m_attachments = new TListBox(this);
    m_attachments->SetName(QStringLiteral("lvAttachements"));
    m_attachments->SetParent(m_attachmentsPanel);
    m_attachments->SetAlign(alClient);
    m_attachments->OnDblClick = [this](TObject*) { openAttachment(m_attachments->ItemIndex()); };
    m_attachments->OnKeyDown = [this](TObject*, quint16& key, TShiftState) {
        if (key == VK_DELETE) {
            // A zero key tells the control that the key has been dealt with, so it does nothing
            // more with it.
            key = 0;
            removeAttachment(m_attachments->ItemIndex());
        }
    };
    // Hidden while the mail has no attachments; AddAttachment shows it with the first one.
    m_attachmentsPanel->SetVisible(false);

    m_page = new TBrowserView(this);
    m_page->SetName(QStringLiteral("WebBrowser1"));
    m_page->Editable = true;
    m_page->SetTabStop(true);  // the user clicks or tabs into the page and writes there
    m_page->SetParent(this);
    m_page->SetAlign(alClient);
    m_page->Folders = {ResolvePath(MyEditsFolderOf(session))};
    m_memo = new TMemo(this);
    m_memo->SetName(QStringLiteral("Memo"));
    m_memo->SetParent(this);
    m_memo->SetAlign(alClient);
    m_memo->SetScrollBars(ssBoth);
    // Both editors exist and both get filled, but one is visible. m_html decides which of them
    // BodyHtml and writtenState read.
    m_page->SetVisible(m_html);
    m_memo->SetVisible(!m_html);

    // The accounts of the user and of the user's positions that can send, as the server knows them.
    try {
        for (const MailAccountOfUser& account : AskMailAccounts(session))
            if (!account.sender.isEmpty() && !m_senderAccounts.contains(account.sender)) {
                // The first account with a given sender wins. A second one with the same sender is
                // skipped, so the list shows no sender twice and the map stays unambiguous.
                m_senderAccounts.insert(account.sender, account.key);
                m_from->Items()->Add(account.sender);
            }
    } catch (const std::exception& e) {
        // The composer still opens without the server's answer. Its sender list may then be empty,
        // and SendMail refuses until a sender is chosen.
        LogError(e);
    }
    if (m_from->Items()->Count() > 0)
        m_from->SetItemIndex(0);
    try {
        for (const QString& title : AskMailPrototypeTitles(session))
            m_prototypes->Items()->Add(title);
    } catch (const std::exception& e) {
        LogError(e);  // an application without prototypes offers none
    }
    if (m_prototypes->Items()->Count() > 0)
        m_prototypes->SetItemIndex(0);
    // A first baseline for HasUnsavedChanges; PrepareMessage replaces it once the message has been
    // filled in.
    m_prepared = writtenState();
    g_composers << this;
}

TNewMailForm::~TNewMailForm()
{
    // The lists hold plain pointers, so a form destroyed without closeWindow has to leave them
    // here. After closeWindow this finds nothing and does no harm.
    g_composers.removeAll(this);
    if (g_pickTarget.composer == this)
        g_pickTarget = {};
}

// Opens the address book for one of the two address fields. The ports may be unset, so each is
// tested before its call.
void TNewMailForm::openAddressBook(bool cc)
{
    // An address book already open is brought forward rather than opened a second time.
    if (!m_ports.ShowOpenForm || !m_ports.ShowOpenForm(kAddressBook)) {
        if (m_ports.RunScript)
            m_ports.RunScript(QStringLiteral("call OpenFormTop(\"ptBrowse\",\"%1\",\"QRY.DATA\",\"%2\")")
                                  .arg(kAddressBook, cc ? QStringLiteral("SELECT_CC") : QStringLiteral("SELECT_TO")),
                              m_session);
    }
    // Set on each press, also when the book was already open, so later picks go to the field whose
    // button was pressed last.
    g_pickTarget = {this, cc};
}

// Appends a picked address to the waiting field: "A" in the field and a pick of "B" give "A; B".
// Answers false when no open composer waits or the pick is blank, so the caller can tell that
// nobody took it.
bool TNewMailForm::TakePickedAddress(const QString& address)
{
    TNewMailForm* composer = g_pickTarget.composer;
    // The list is searched by pointer value before the composer is touched, so one that has left
    // the list is not used.
    if (!composer || !g_composers.contains(composer) || address.trimmed().isEmpty())
        return false;
    TMemo* field = g_pickTarget.cc ? composer->m_cc : composer->m_to;
    const QString held = field->Text().trimmed();
    field->SetText(held.isEmpty() ? address.trimmed() : held + QStringLiteral("; ") + address.trimmed());
    return true;
}

QList<TNewMailForm*> TNewMailForm::OpenComposers()
{
    // Hands out a copy, so a caller may close composers while walking through it.
    return g_composers;
}

TButton* TNewMailForm::ToolButton(const QString& name) const
{
    // Null when no component has this name or when the one found is not a button.
    return dynamic_cast<TButton*>(FindComponent(name));
}

// Fills the composer from the request. A source document comes first, then a prototype, and a new
// mail with a signature is the last choice. It also runs again from choosePrototype, which has
// changed the request by then.
void TNewMailForm::PrepareMessage()
{
    m_to->SetText(m_request.Recipient);
    QString page = QStringLiteral("<html><body></body></html>");
    const QString source = m_request.SourceDocument.trimmed();
    if (!source.isEmpty()) {
        BusyCursorScope busy;
        // The three are emptied together, because the attachments of the stored mail are appended
        // below and one row has to mean the same entry in each.
        m_attachments->Items()->Clear();
        m_attachmentPaths.clear();
        m_attachmentIds.clear();
        // A failure here leaves the function before the page is set; OpenMailComposer then shows
        // the message and keeps the window.
        const StoredMailFiles files = FetchStoredMail(m_session, source);
        const auto value = [&files](const char* key) {
            return MailDescriptionValue(files.Description, QString::fromLatin1(key));
        };
        const QString subject = value("SUBJECT");
        m_process = value("PROCESS");
        // A day of 0, or a text that is no number, leaves today's date in the field. 45292 shows
        // as 01/01/2024.
        if (const qint64 day = value("SCHED_DATE").toLongLong(); day > 0)
            m_scheduleDay->SetText(dayOfNumber(day).toString(kDayFormat));
        QString body = MailDescriptionLines(files.Description, QStringLiteral("BODY"));
        // A mail without an HTML body is shown from its plain text, made into a page.
        if (body.isEmpty())
            body = PlainTextPage(MailDescriptionLines(files.Description, QStringLiteral("TEXTBODY")));
        // The kind of work follows from two fields: a recipient means an answer, whatever the flag
        // says; without one the flag "1" means a forward; neither means that a stored draft is
        // taken up again.
        const bool forward = m_request.ForwardFlag.trimmed() == u"1";
        if (!m_request.Recipient.isEmpty()) {
            m_subject->SetText(AnswerSubject(subject));
        } else if (!forward) {
            // A stored draft reworked keeps its own addresses and sender.
            m_subject->SetText(subject);
            m_to->SetText(value("TO"));
            m_cc->SetText(value("CC"));
            // The stored sender may carry a name around the address, so the address alone is
            // looked up. An unknown sender leaves the selection as it was.
            const int sender = m_from->Items()->IndexOf(ExtractAngleAddress(value("FROM")).trimmed());
            if (sender >= 0)
                m_from->SetItemIndex(sender);
        } else {
            m_subject->SetText(ForwardSubject(subject));
        }
        // Answers and forwards get the head of the old mail quoted above its body; a draft goes on
        // with its body unchanged.
        page = !m_request.Recipient.isEmpty() || forward
                   ? InsertAfterBodyStart(body, QuotedMailHead(value("FROM"), value("DATETIME"), value("TO"), subject))
                   : body;
        const int attachments = value("NUMATT").toInt();
        for (int i = 0; i < attachments; ++i) {
            const QString name = MailDescriptionValue(files.Description, QStringLiteral("ATT_NAME%1").arg(i));
            const QString id = MailDescriptionValue(files.Description, QStringLiteral("ATT_ID%1").arg(i));
            // These come with their document keys, and SendMail does not upload an attachment that
            // has one.
            AddAttachment(name, id);
        }
    } else if (!m_request.PrototypeDocument.trimmed().isEmpty()) {
        // The empty page goes along as the fallback for a prototype that cannot be fetched or
        // writes nothing.
        page = preparePrototype(m_request.PrototypeDocument.trimmed(), page);
    }
    // The documents sent with the chosen prototype, whether or not it has a page.
    if (source.isEmpty())
        for (const MailPrototypeDocument& attachment : m_prototypeAttachments)
            AddAttachment(attachment.fileName, attachment.document);
    QString pageFolder = ResolvePath(MyEditsFolderOf(m_session));
    if (source.isEmpty() && m_request.PrototypeDocument.trimmed().isEmpty() && m_ports.Engine) {
        // A new mail starts with the signature of the user's organisation unit, its pictures
        // beside it in the project folder.
        if (const QString signature = WriteMailSignaturePage(*m_ports.Engine, m_session); !signature.isEmpty()) {
            QFile file(signature);
            const QString written = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
            if (!written.trimmed().isEmpty())
                page = written;  // a template that wrote nothing leaves the empty page to write on
            // The signature's pictures are named relative to its own file, so the base folder of
            // the page moves there.
            pageFolder = QFileInfo(signature).absolutePath();
            if (!m_page->Folders.contains(pageFolder))
                m_page->Folders << pageFolder;
        }
    }
    // The closing slash makes the URL name a folder. Without it, relative names would be resolved
    // against the parent folder.
    m_page->SetHtml(page, QUrl::fromLocalFile(pageFolder + u'/'));
    // Taken from the page, so it has to follow SetHtml.
    m_memo->SetText(m_page->PlainText());
    // Comes last, so that what was filled in here does not count as a change by the user.
    m_prepared = writtenState();
}

// Joins the fields the user can write into one text for comparison. The separator is a null
// character, which typed text does not hold: "ab" with an empty CC stays different from "a" with
// "b" in CC.
QString TNewMailForm::writtenState() const
{
    return QStringList{m_to->Text(), m_cc->Text(), m_subject->Text(), m_html ? m_page->PlainText() : m_memo->Text(),
                       m_attachmentPaths.join(u'\n')}
        .join(QChar(0));
}

bool TNewMailForm::HasUnsavedChanges() const
{
    // Once the window is closing nothing counts as unsaved, so the user is not asked again.
    return !m_closing && writtenState() != m_prepared;
}

// Fetches the prototype's file, runs it as a template and answers the lines written. Whatever goes
// wrong on the way is logged, and the caller gets either the output so far or the empty page, not
// an exception from these steps.
QString TNewMailForm::preparePrototype(const QString& document, const QString& emptyPage)
{
    QString page = emptyPage;
    QString local;
    try {
        local = FetchMailAttachment(m_session, AskDocumentNames(m_session, document).file, document);
    } catch (const std::exception& e) {
        LogError(e);  // a page the user may not read leaves the empty page
    }
    QFile file(local);
    if (!local.isEmpty() && file.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        file.close();
        // Lives outside the inner try, so lines written before a template fails are still there
        // for the test below.
        QStringList written;
        if (m_ports.Engine) {
            try {
                RunHtmlTemplate(*m_ports.Engine, nullptr, QFileInfo(local).fileName(), lines,
                                {QStringLiteral("__USERSIGN"), m_session.UserKey, QString(), QString(), QString(),
                                 QString(), QString(), QStringLiteral("0")},
                                &m_session, &written, nullptr);
            } catch (const std::exception& e) {
                // A prototype whose template fails gives what it wrote before failing.
                LogTrace(QStringLiteral("The mail prototype %1 failed: %2")
                             .arg(QFileInfo(local).fileName(), QString::fromUtf8(e.what())));
            }
        } else {
            // Without a script engine the file is used as it stands, its template parts not run.
            written = lines;
        }
        // Output made of blanks alone counts as none and keeps the empty page.
        if (!written.join(QString()).trimmed().isEmpty())
            page = written.join(u'\n');
    }
    return page;
}

void TNewMailForm::choosePrototype()
{
    // Asked before the server is, and a refusal leaves the message untouched.
    if (!UserAtScreen().Ask(TranslateText(&m_session, QStringLiteral("Warning")),
                            TranslateText(&m_session, QStringLiteral("Are you sure?")) + u'\n'
                                + TranslateText(&m_session, QStringLiteral("The message will be overridden!")),
                            {}, QStringLiteral("OK"), QStringLiteral("Cancel")))
        return;
    try {
        const MailPrototype prototype = AskMailPrototype(m_session, m_prototypes->Text());
        if (prototype.key.isEmpty())
            return;
        m_subject->SetText(prototype.subject);
        // A composer that answers, forwards or reworks a stored mail keeps that mail: the
        // prototype then gives only its subject.
        if (!m_request.SourceDocument.trimmed().isEmpty())
            return;
        // Stored in the request because PrepareMessage chooses its branch by it; the attachments
        // on the next line are picked up there too.
        m_request.PrototypeDocument = prototype.document;
        m_prototypeAttachments = prototype.attachments;
        // PrepareMessage empties these just for a stored mail, so the rows of the previous message
        // have to go here, before it adds the prototype's documents.
        m_attachments->Items()->Clear();
        m_attachmentPaths.clear();
        m_attachmentIds.clear();
        m_attachmentsPanel->SetVisible(false);
        const QString subject = m_subject->Text();
        PrepareMessage();
        m_subject->SetText(subject);
    } catch (const std::exception& e) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), QString::fromUtf8(e.what()));
    }
}

// Adds one row to the two lists and the list box, which must stay in step. The path may be a full
// path or a bare name; an empty document marks a file from disk that is not yet on the server.
void TNewMailForm::AddAttachment(const QString& path, const QString& document)
{
    m_attachmentPaths << path;
    m_attachmentIds << document.trimmed();
    m_attachments->Items()->Add(QFileInfo(QString(path).replace(u'\\', u'/')).fileName());
    m_attachments->SetItemIndex(m_attachments->Items()->Count() - 1);
    m_attachmentsPanel->SetVisible(true);
}

QString TNewMailForm::BodyHtml() const
{
    // The plain memo is turned into a page, so the mail gets an HTML body in both modes.
    return m_html ? m_page->Html() : PlainTextPage(m_memo->Text());
}

// Checks the fields, asks about doubtful cases, writes the mail file and hands it to the server.
// Answers false when a check fails, the user declines or a step raises; the window then stays open
// with its content. On success the window is closed.
bool TNewMailForm::SendMail(SendMode mode)
{
    UserInteraction& user = UserAtScreen();
    // A scheduled mail counts as a draft as well: it gets DRAFT_FLAG and, in addition, SCHED_FLAG
    // with its day.
    const bool draft = mode != SendMode::Send;
    if (!draft && m_to->Text().trimmed().isEmpty()) {
        user.ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                         TranslateText(&m_session, QStringLiteral("No recipients specified")));
        return false;
    }
    if (m_from->Text().trimmed().isEmpty()) {
        // A draft too needs the account whose file it is written into.
        user.ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                         TranslateText(&m_session, QStringLiteral("No sender specified")));
        return false;
    }
    // A text such as "31/02/2024" gives an invalid date. That matters for a scheduled mail alone,
    // so the other modes ignore the field.
    const QDate scheduleDay = QDate::fromString(m_scheduleDay->Text().trimmed(), kDayFormat);
    if (mode == SendMode::Scheduled && !scheduleDay.isValid()) {
        user.ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                         TranslateText(&m_session, QStringLiteral("The day to send on is not a date")));
        return false;
    }
    const QString warning = TranslateText(&m_session, QStringLiteral("Warning"));
    if (m_subject->Text().trimmed().isEmpty()
        && !user.Ask(
            warning,
            TranslateText(&m_session,
                          draft ? QStringLiteral("There is no subject. Do you want to SAVE the message anyway?")
                                : QStringLiteral("There is no subject. Do you want to SEND the message anyway?")),
            {}, QStringLiteral("OK"), QStringLiteral("Cancel")))
        return false;
    const QString source = m_request.SourceDocument.trimmed();
    // The same distinction as in PrepareMessage. A source without recipient or forward flag is a
    // draft being reworked, which is why sending it is confirmed first.
    const bool answerOrForward = !m_request.Recipient.isEmpty() || m_request.ForwardFlag.trimmed() == u"1";
    if (mode == SendMode::Send && !source.isEmpty() && !answerOrForward
        && !user.Ask(
            warning,
            TranslateText(&m_session,
                          QStringLiteral("The message was a draft one! Do you realy want to SEND the message?")),
            {}, QStringLiteral("OK"), QStringLiteral("Cancel")))
        return false;
    try {
        // Begins after the questions and ends before the catch block runs, so no message is shown
        // under the busy cursor.
        BusyCursorScope busy;
        const QString account = m_senderAccounts.value(m_from->Text().trimmed());
        const QString path = MailOutPath(m_session, account);
        // Starts from nothing, since keys left from an earlier mail, such as a higher ATT_ID,
        // would otherwise be handed over with this one.
        QFile::remove(path);
        const auto write = [&path](const QString& key, const QString& value) {
            WriteIniValue(path, kSection, key, value);
        };
        if (draft)
            write(QStringLiteral("DRAFT_FLAG"), QStringLiteral("1"));
        if (mode == SendMode::Scheduled) {
            write(QStringLiteral("SCHED_FLAG"), QStringLiteral("1"));
            write(QStringLiteral("SCHED_DATE"), QString::number(dayNumber(scheduleDay)));
        }
        write(QStringLiteral("SUBJECT"), m_subject->Text());
        write(QStringLiteral("USERID"), m_session.UserKey);
        write(QStringLiteral("FROM"), m_from->Text().trimmed());
        write(QStringLiteral("TO"), m_to->Text().trimmed());
        write(QStringLiteral("CC"), m_cc->Text().trimmed());
        write(QStringLiteral("PROCESS"), m_process);
        write(QStringLiteral("NUMATT"), QString::number(m_attachmentPaths.size()));
        for (qsizetype i = 0; i < m_attachmentPaths.size(); ++i) {
            QString id = m_attachmentIds[i];
            const QString name = QFileInfo(QString(m_attachmentPaths[i]).replace(u'\\', u'/')).fileName();
            if (id.isEmpty() && QFile::exists(m_attachmentPaths[i])) {
                // A file from disk becomes a document once, the first time the mail is written.
                id = SendFileToServer(m_session, QStringLiteral("Documents"), m_attachmentPaths[i], name);
                // Kept at once, so a second try after a later failure uses the document already
                // made and does not upload the file again.
                m_attachmentIds[i] = id;
            }
            write(QStringLiteral("ATT_ID%1").arg(i), id);
            write(QStringLiteral("ATT_NAME%1").arg(i), name);
        }
        WriteMailOutValue(path, QStringLiteral("BODY"), BodyHtml());
        // Decides whether the source is named to the server. A draft names it when a stored draft
        // was reworked, but not when it began as an answer or forward; a mail sent at once names
        // it just when DraftSendFlag is "1".
        const bool replaces = draft ? !source.isEmpty() && !answerOrForward : m_request.DraftSendFlag.trimmed() == u"1";
        HandMailOutToServer(m_session, path, draft, replaces ? source : QString());
    } catch (const std::exception& e) {
        user.ShowMessage(QStringLiteral("A_USERS_MESSAGE"), QString::fromUtf8(e.what()));
        return false;
    }
    // Reached after the server has taken the file without raising, so a failed mail is not lost
    // with its window.
    closeWindow();
    return true;
}

// Fills the composer from a mail file on disk, using the keys SendMail writes. Cancelling the
// dialog, or choosing a file that does not exist, changes nothing.
void TNewMailForm::LoadMailFile()
{
    FileQuestion question;
    question.Title = TranslateText(&m_session, QStringLiteral("Select the MAIL File"));
    question.Filter = QStringLiteral("MAIL Files (*.MAIL)|*.MAIL");
    try {
        question.InitialDir = MailOutFolder(m_session);
    } catch (const std::exception& e) {
        LogError(e);  // the dialog then starts where it likes
    }
    const std::optional<QString> chosen = UserAtScreen().ChooseFile(question);
    if (!chosen || chosen->isEmpty() || !QFile::exists(*chosen))
        return;
    const auto value = [&chosen](const QString& key) { return ReadIniValue(*chosen, kSection, key); };
    const int sender = m_from->Items()->IndexOf(ExtractAngleAddress(value(QStringLiteral("FROM"))).trimmed());
    if (sender >= 0)
        m_from->SetItemIndex(sender);
    m_to->SetText(value(QStringLiteral("TO")));
    m_cc->SetText(value(QStringLiteral("CC")));
    m_subject->SetText(value(QStringLiteral("SUBJECT")));
    const int attachments = value(QStringLiteral("NUMATT")).toInt();
    for (int i = 0; i < attachments; ++i)
        AddAttachment(value(QStringLiteral("ATT_NAME%1").arg(i)), value(QStringLiteral("ATT_ID%1").arg(i)));
    // The file's body replaces the page: what was loaded is what will be sent.
    QStringList lines;
    // A missing or non-numeric count reads as 0, and the page then keeps its present text.
    const int count = value(QStringLiteral("BODYLINES")).toInt();
    for (int i = 0; i < count; ++i)
        lines << value(QStringLiteral("BODY%1").arg(i));
    if (count > 0) {
        m_page->SetHtml(lines.join(u'\n'), QUrl::fromLocalFile(ResolvePath(MyEditsFolderOf(m_session)) + u'/'));
        // Follows SetHtml so that the memo holds the loaded text too, whichever editor is visible.
        m_memo->SetText(m_page->PlainText());
    }
    SetCaption(TranslateText(&m_session, QStringLiteral("Message")));
}

void TNewMailForm::attachFromDisk()
{
    FileQuestion question;
    question.Title = TranslateText(&m_session, QStringLiteral("Select a file to attach..."));
    question.Filter = QStringLiteral("All files (*.*)|*.*");
    // The empty document leaves the upload to SendMail, so a file attached and then removed does
    // not reach the server.
    if (const std::optional<QString> chosen = UserAtScreen().ChooseFile(question); chosen && !chosen->isEmpty())
        AddAttachment(*chosen, QString());
}

void TNewMailForm::removeAttachment(int index)
{
    // The list box gives -1 when no row is selected, as when Delete is pressed on an empty list.
    if (index < 0 || index >= m_attachmentPaths.size())
        return;
    m_attachmentPaths.removeAt(index);
    m_attachmentIds.removeAt(index);
    m_attachments->Items()->Delete(index);
    // Selects the row that moved up, or the new last one: removing row 2 of 0 to 2 selects row 1.
    // With no rows left the result is -1, no selection.
    m_attachments->SetItemIndex(std::min<int>(index, m_attachments->Items()->Count() - 1));
}

void TNewMailForm::openAttachment(int index)
{
    if (index < 0 || index >= m_attachmentPaths.size())
        return;
    // A file not yet uploaded opens from its own path; one with a document key is fetched first
    // and opened as a local copy.
    const QString local =
        m_attachmentIds[index].isEmpty()
            ? m_attachmentPaths[index]
            : FetchMailAttachment(m_session, m_attachments->Items()->Strings(index), m_attachmentIds[index]);
    if (!local.isEmpty() && m_ports.OpenWithShell)
        m_ports.OpenWithShell(local);
}

void TNewMailForm::closeWindow()
{
    if (m_closing)
        return;
    // Set before the ports are called, so a second call that arrives while the window is closing
    // returns at once.
    m_closing = true;
    g_composers.removeAll(this);
    if (g_pickTarget.composer == this) {
        // The address book was opened to pick for this composer alone.
        g_pickTarget = {};
        if (m_ports.CloseOpenForm)
            m_ports.CloseOpenForm(kAddressBook);
    }
    // Comes last, after the shared lists have let go of this form; the dock is null when the port
    // is unset.
    ReleaseDockedWindow(m_ports.MainDock ? m_ports.MainDock() : nullptr, *this);
}

// Answers whether the composer closed. Unchanged content closes without a question.
bool TNewMailForm::CloseFromPage()
{
    // What the user wrote is not dropped unasked: kept as a draft, let go, or the composer stays.
    if (HasUnsavedChanges()) {
        switch (UserAtScreen().AskSaveChanges(Caption())) {
        // SendMail closes the window itself when the draft is written. If it refuses, for want of
        // a sender for example, its false keeps the composer open.
        case UnsavedChanges::Save: return SendMail(SendMode::Draft);
        case UnsavedChanges::Discard: break;
        case UnsavedChanges::Cancel: return false;
        }
    }
    closeWindow();
    return true;
}

// Creates, docks, fills and shows a composer, in that order. A failure while filling is reported
// to the user, and the composer is still shown and returned with whatever was filled in by then.
TNewMailForm* OpenMailComposer(MailWindowPorts& ports, TZThread& session, const MailComposerRequest& request)
{
    auto* composer = new TNewMailForm(ports, session, request);
    DockMailWindow(ports, composer, DockSide::Main);
    try {
        composer->PrepareMessage();
    } catch (const std::exception& e) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), QString::fromUtf8(e.what()));
    }
    composer->Show();
    composer->BringToFront();
    return composer;
}

}  // namespace zentra
