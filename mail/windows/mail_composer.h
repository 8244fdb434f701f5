#pragma once
// The mail composer ("New Message"): a new mail, an answer ("RE:" + subject, the source
// page under the quoted head), a forward ("FW:" + subject, the source's attachments kept)
// or the rework of a stored draft. The body is edited as rich text (plain text when the
// parameter OV_MAILEDITINIE is "FALSE"). Sending writes the outgoing-mail file of the
// account chosen as sender, uploads the attachments picked from disk as documents and hands
// the file to the server ("Mailoutbox"; "Draft" to "Maildraft"; the scheduled "Send" as a
// draft due on the day typed beside it), then closes. "Load" fills it from an outgoing-mail file.
// A new mail starts with the signature of the user's organisation unit; "To.." and "CC.."
// open the address book, whose picks are appended to that field.

#include "core/form_dock.h"
#include "mail/mail_reading_requests.h"
#include "platform/ui/forms.h"

#include <QHash>
#include <QStringList>

namespace zentra {

class TBrowserView;
class TButton;
class TComboBox;
class TEdit;
class TListBox;
class TMemo;
class TPanel;
class TZThread;
struct MailWindowPorts;

// The opener's five values, in `OpenNewMailForm`'s order.
struct MailComposerRequest {
    QString Recipient;          // an answer's To text (non-empty: an answer)
    QString ForwardFlag;        // "1": a forward of the source
    QString SourceDocument;     // the stored mail answered, forwarded or reworked
    QString DraftSendFlag;      // "1": sending replaces the source (a stored draft sent)
    QString PrototypeDocument;  // a prototype's page
};

class TNewMailForm : public TForm, public TDockedForm {
    ZENTRA_CLASS
public:
    TNewMailForm(MailWindowPorts& ports, TZThread& session, MailComposerRequest request);
    ~TNewMailForm() override;

    // The composers open now, oldest first.
    static QList<TNewMailForm*> OpenComposers();
    // An address picked in the address book: appended ("; " between) to the To or CC field
    // of the composer that opened the book last; false when no open composer waits for one.
    static bool TakePickedAddress(const QString& address);

    // Fills the addresses, subject, page and attachments from the request.
    void PrepareMessage();
    // Adds an attachment: a local file (no document) or a stored document.
    void AddAttachment(const QString& path, const QString& document);
    // Send, "Draft" or scheduled: false when the user was told why nothing was written or
    // declined a question.
    enum class SendMode { Send, Draft, Scheduled };
    bool SendMail(SendMode mode);
    // "Load": the addresses, subject, attachments and body of an outgoing-mail file chosen
    // in the resources' TEMP folder.
    void LoadMailFile();
    // The body as it will be sent (HTML).
    QString BodyHtml() const;

    TComboBox* From() const { return m_from; }
    TComboBox* Prototypes() const { return m_prototypes; }
    TMemo* To() const { return m_to; }
    TMemo* Cc() const { return m_cc; }
    TEdit* Subject() const { return m_subject; }
    TEdit* ScheduleDay() const { return m_scheduleDay; }
    TBrowserView* Page() const { return m_page; }
    TMemo* PlainBody() const { return m_memo; }
    TListBox* Attachments() const { return m_attachments; }
    TPanel* AttachmentsPanel() const { return m_attachmentsPanel; }
    TButton* ToolButton(const QString& name) const;

    // Closing a composer whose addresses, subject, page or attachments changed since it was
    // prepared asks first: "Save" keeps the mail as a draft.
    bool CloseFromPage() override;
    bool HasUnsavedChanges() const override;
    bool IsBuiltinForm() const override { return true; }

private:
    void closeWindow();
    // Everything the user can write, to tell a changed mail from the one prepared.
    QString writtenState() const;
    // "To.." / "CC..": the address book, its picks going to the To or the CC field.
    void openAddressBook(bool cc);
    // The prototype's page run as a template (the empty page when it gives nothing), the
    // chosen prototype's documents attached.
    QString preparePrototype(const QString& document, const QString& emptyPage);
    // A prototype chosen in `cb_prototype`: after the user agrees, its subject, page and
    // documents replace what was written.
    void choosePrototype();
    void attachFromDisk();
    void removeAttachment(int index);
    void openAttachment(int index);

    MailWindowPorts& m_ports;
    TZThread& m_session;
    MailComposerRequest m_request;
    bool m_html = true;
    QString m_process;
    TComboBox* m_from = nullptr;
    TComboBox* m_prototypes = nullptr;
    QList<MailPrototypeDocument> m_prototypeAttachments;  // the documents of the prototype chosen
    QHash<QString, QString> m_senderAccounts;             // sender shown in m_from → its account
    TMemo* m_to = nullptr;
    TMemo* m_cc = nullptr;
    TEdit* m_subject = nullptr;
    TEdit* m_scheduleDay = nullptr;
    TBrowserView* m_page = nullptr;
    TMemo* m_memo = nullptr;
    TPanel* m_attachmentsPanel = nullptr;
    TListBox* m_attachments = nullptr;
    QStringList m_attachmentPaths, m_attachmentIds;
    bool m_closing = false;
    QString m_prepared;  // writtenState() once prepared
};

// `OpenNewMailForm`: a new composer each time, docked in the main pager, prepared and shown.
TNewMailForm* OpenMailComposer(MailWindowPorts& ports, TZThread& session, const MailComposerRequest& request);

}  // namespace zentra
