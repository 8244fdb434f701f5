#pragma once
// The mail viewer ("MailForm"): one stored mail with its sender, recipients and subject,
// its HTML page (shown by Qt's rich-text engine: no scripts run and nothing is loaded from
// the network) or its plain text, and its attachments, each opened by a double click with
// the user's own program. Opening an unread mail marks it read on the server. Answer,
// answer to all and forward open the composer over this mail; "Block" moves the sender's
// mail to Junk; "Contact" and "Business" open the records the sender's address is tied
// to; "Print", "Insert Contact", the raw source ("MIME"), the mail's relations and the
// main window's actions marked for attention ("New Action") are in its tool bar and menu. Only one viewer exists: opening another mail loads it into the open one.

#include "core/form_dock.h"
#include "platform/ui/forms.h"

namespace zentra {

class TBrowserView;
class TButton;
class TEdit;
class TListBox;
class TMemo;
class TMenuItem;
class TPanel;
class TZThread;
struct MailWindowPorts;

class TMailForm : public TForm, public TDockedForm {
    ZENTRA_CLASS
public:
    TMailForm(MailWindowPorts& ports, TZThread& session);
    ~TMailForm() override;

    // The open viewer, or none.
    static TMailForm* Find();

    // What the openers set before each load.
    QString MailId, DocumentId, ReadFlag, FileName, LocalPath;

    // Shows the mail the state names (fetching it from the server when no file is set).
    void LoadMail();

    void Answer(bool toAll);
    void Forward();
    void BlockSender();
    // The page with the mail's head written before it (My Edits "print.html"), shown in the
    // application's browser page, which prints it.
    void Print();
    // The sender's address made a contact of the user's on the server, then opened.
    void InsertContact();
    // The message's raw source, as text, in the browser page (for developers).
    void ShowSource();
    // The records the mail is related to, in their browse form.
    void ShowRelations();
    // The page in the browser page (offered when the viewer shows plain text).
    void ShowPage();
    void OpenAttachment(int index);
    // The sender's contact ("OV_CONTACT") or business ("OV_BUSINESS") form; a beep when the
    // address is tied to none.
    void OpenSenderRecord(bool business);

    TEdit* FromEdit() const { return m_from; }
    TMemo* ToEdit() const { return m_to; }
    TEdit* CcEdit() const { return m_cc; }
    TEdit* SubjectEdit() const { return m_subject; }
    TBrowserView* Page() const { return m_page; }
    TMemo* PlainText() const { return m_memo; }
    TPanel* AttachmentsPanel() const { return m_attachmentsPanel; }
    TListBox* Attachments() const { return m_attachments; }
    TButton* ToolButton(const QString& name) const;

    bool CloseFromPage() override;
    bool IsBuiltinForm() const override { return true; }

private:
    void closeWindow();
    void runScript(const QString& command);
    void buildMenu();
    QString printPage();
    void browse(const QString& path);

    MailWindowPorts& m_ports;
    TZThread& m_session;
    TEdit* m_from = nullptr;
    TMemo* m_to = nullptr;
    TEdit* m_cc = nullptr;
    TEdit* m_subject = nullptr;
    TBrowserView* m_page = nullptr;
    TMemo* m_memo = nullptr;
    TPanel* m_attachmentsPanel = nullptr;
    TListBox* m_attachments = nullptr;
    QStringList m_attachmentIds;
    TMenuItem* m_mime = nullptr;
    TMenuItem* m_useIE = nullptr;
    bool m_closing = false;
};

// `OpenMailForm` and `OpenMailFormCenter`: the viewer found or made (docked in the right
// pager, or the main one for `center`), its state set and the mail loaded. A first value
// holding "." names a file of My Edits instead of a stored mail.
TMailForm* OpenMailViewer(MailWindowPorts& ports, TZThread& session, const QString& mailOrFile, const QString& document,
                          const QString& readFlag, bool center);

}  // namespace zentra
