#pragma once
// A mail folder of the user ("Inbox", "Send Items", "Drafts", "Junk", "Outbox" of the mail
// the server could not send yet): his stored mails in
// it, newest first, one line each ("* " before an unread one); a double click opens the
// line's mail in the viewer (a draft in the composer, to be reworked). "New" opens an
// empty composer, "Refresh" reads the folder again, "Get Mail" has the server fetch the
// user's accounts now and then reads it again. One window per folder.

#include "core/form_dock.h"
#include "platform/ui/forms.h"

#include <QStringList>

namespace zentra {

class TButton;
class TListBox;
class TZThread;
struct MailWindowPorts;

class TMailFolderForm : public TForm, public TDockedForm {
    ZENTRA_CLASS
public:
    TMailFolderForm(MailWindowPorts& ports, TZThread& session, const QString& folder);
    ~TMailFolderForm() override;

    static TMailFolderForm* Find(const QString& folder);
    // Every open folder window reads its folder again (a mail moved to another folder).
    static void RefreshAll();

    void Refresh();
    // The server's "get_mail" for each account of the user (or of his positions).
    void GetMail();
    void OpenLine(int index);

    TListBox* Mails() const { return m_list; }
    TButton* NewButton() const { return m_new; }
    TButton* RefreshButton() const { return m_refresh; }
    TButton* GetMailButton() const { return m_getMail; }

    bool CloseFromPage() override;
    bool IsBuiltinForm() const override { return true; }

private:
    struct Row {
        QString mail, document, readFlag;
    };
    void closeWindow();

    MailWindowPorts& m_ports;
    TZThread& m_session;
    QString m_folder;
    TListBox* m_list = nullptr;
    TButton* m_new = nullptr;
    TButton* m_refresh = nullptr;
    TButton* m_getMail = nullptr;
    QList<Row> m_rows;
    bool m_closing = false;
};

// The folder's window opened (or the open one read again) as a page of the main window.
TMailFolderForm* OpenMailFolder(MailWindowPorts& ports, TZThread& session, const QString& folder);

}  // namespace zentra
