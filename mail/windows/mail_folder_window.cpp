/*
 * Shows the mails of one folder as lines in a list box and opens a chosen line in the viewer or,
 * for a draft, in the composer. Refresh rebuilds the list box and m_rows together, so one index
 * serves both, and OpenLine depends on that. Open windows stand in g_folders, which Find searches
 * for OpenMailFolder and which RefreshAll walks when mails have changed folder. A window is built
 * empty; OpenMailFolder docks it and then has it read its folder.
 */
#include "mail/windows/mail_folder_window.h"

#include "agents/agent_messages.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "mail/mail_client_requests.h"
#include "mail/windows/mail_composer.h"
#include "mail/windows/mail_viewer.h"
#include "mail/windows/mail_window_ports.h"
#include "mail/windows/mail_window_widgets.h"
#include "platform/base/log_sink.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/std_controls.h"

#include <algorithm>
#include <vector>

namespace zentra {

namespace {

// Plain pointers that own nothing: the constructor adds the window and the destructor takes it
// out. A window being closed stays listed until it is destroyed, which is why Find also looks at
// m_closing.
std::vector<TMailFolderForm*> g_folders;  // the open folder windows; the screen's thread alone opens one

}  // namespace

const TClassInfo* TMailFolderForm::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TMailFolderForm, TForm>("TMailFolderForm", [](PropBuilder<TMailFolderForm>&) {});
    return info;
}

TMailFolderForm::TMailFolderForm(MailWindowPorts& ports, TZThread& session, const QString& folder)
    : TForm(nullptr), m_ports(ports), m_session(session), m_folder(folder)
{
    // The component name loses its blanks ("Send Items" gives "MailFolderSendItems"), while
    // m_folder keeps them, because Find and the server request use the folder's name as given.
    SetName(QStringLiteral("MailFolder") + QString(folder).remove(u' '));
    SetCaption(TranslateText(&session, folder));
    SetBounds(0, 0, 700, 480);
    TPanel* toolbar = NewMailPanel(this, this, QStringLiteral("Toolbar"), alTop, 36);
    m_new =
        NewMailButton(this, toolbar, QStringLiteral("NewMailBtn"), TranslateText(&session, QStringLiteral("New")), 4);
    m_new->OnClick = [this](TObject*) { OpenMailComposer(m_ports, m_session, {}); };
    // The first button starts at 4, so 8 plus its width leaves a gap of 4: with a width of 60 it
    // ends at 64 and this one starts at 68.
    m_refresh = NewMailButton(this, toolbar, QStringLiteral("RefreshBtn"),
                              TranslateText(&session, QStringLiteral("Refresh")), 8 + m_new->Width());
    m_refresh->OnClick = [this](TObject*) { Refresh(); };
    m_getMail =
        NewMailButton(this, toolbar, QStringLiteral("GetMailBtn"), TranslateText(&session, QStringLiteral("Get Mail")),
                      m_refresh->Left() + m_refresh->Width() + 4);
    m_getMail->OnClick = [this](TObject*) { GetMail(); };
    m_list = new TListBox(this);
    m_list->SetName(QStringLiteral("MailList"));
    m_list->SetParent(this);
    m_list->SetAlign(alClient);
    m_list->OnDblClick = [this](TObject*) { OpenLine(m_list->ItemIndex()); };
    g_folders.push_back(this);
}

TMailFolderForm::~TMailFolderForm()
{
    std::erase(g_folders, this);
}

void TMailFolderForm::RefreshAll()
{
    // A copy: a refresh that fails tells the user, whose answer may close a window.
    const std::vector<TMailFolderForm*> open = g_folders;
    // Each pointer of the copy is looked up in g_folders before it is used, because a window
    // destroyed during an earlier refresh has already removed itself there.
    for (TMailFolderForm* window : open)
        if (std::find(g_folders.begin(), g_folders.end(), window) != g_folders.end())
            window->Refresh();
}

// A window that is closing is passed over, so opening its folder again builds a new window instead
// of showing one on its way out.
TMailFolderForm* TMailFolderForm::Find(const QString& folder)
{
    for (TMailFolderForm* window : g_folders)
        if (window->m_folder == folder && !window->m_closing)
            return window;
    return nullptr;
}

// Both lists are emptied before the server is asked, so a failed request shows the message over an
// empty list and not over outdated lines.
void TMailFolderForm::Refresh()
{
    m_rows.clear();
    m_list->Items()->Clear();
    try {
        // The server lists the user's own mail: a client of another computer reads no mail table.
        for (const MailFolderRow& mail : AskMailFolder(m_session, m_folder)) {
            // Both markers are two characters long; OpenLine relies on this when it swaps the
            // marker of a line.
            m_list->Items()->Add((mail.readFlag.trimmed() == u"1" ? QStringLiteral("  ") : QStringLiteral("* "))
                                 + mail.date + QStringLiteral("  ") + mail.from + QStringLiteral("  —  ")
                                 + mail.subject);
            m_rows << Row{mail.mail, mail.document, mail.readFlag};
        }
    } catch (const std::exception& e) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), QString::fromUtf8(e.what()));
    }
}

// An "error" reply concerns one account and the loop goes on to the next; an exception ends the
// loop for the remaining accounts. The folder is read again in both cases, as earlier accounts may
// have brought mail.
void TMailFolderForm::GetMail()
{
    try {
        BusyCursorScope busy;
        for (const MailAccountOfUser& account : AskMailAccounts(m_session)) {
            if (!account.fetches)
                continue;
            const QStringList reply = ServerAgentReplyTexts(m_session, QStringLiteral("get_mail"),
                                                            {QString(), QString(), account.key, QStringLiteral("ALL")});
            if (reply.value(0) == u"error")
                UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), reply.value(1));
        }
    } catch (const std::exception& e) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), QString::fromUtf8(e.what()));
    }
    Refresh();
}

void TMailFolderForm::OpenLine(int index)
{
    // Covers a double click with no line selected (-1) as well as an index beyond the rows.
    if (index < 0 || index >= m_rows.size())
        return;
    Row& row = m_rows[index];
    if (row.document.trimmed().isEmpty()) {
        // A mail of the Outbox is no document yet: the server sends it on its next pass.
        UserAtScreen().ShowMessage(
            QStringLiteral("A_USERS_MESSAGE"),
            TranslateText(&m_session,
                          QStringLiteral("The server could not send this mail yet; it tries again on its next pass")));
        return;
    }
    if (m_folder == u"Drafts") {
        // The "1" is the request's DraftSendFlag: sending the reworked mail replaces this stored
        // draft.
        OpenMailComposer(m_ports, m_session, {QString(), QString(), row.document, QStringLiteral("1"), QString()});
        return;
    }
    OpenMailViewer(m_ports, m_session, row.mail, row.document, row.readFlag, false);
    // The line is changed in place without asking the server again: mid(2) cuts the old marker, so
    // "* text" becomes "  text". The viewer itself reports the mail as viewed.
    if (row.readFlag.trimmed() != u"1") {
        row.readFlag = QStringLiteral("1");
        m_list->Items()->SetStrings(index, QStringLiteral("  ") + m_list->Items()->Strings(index).mid(2));
    }
}

void TMailFolderForm::closeWindow()
{
    if (m_closing)
        return;
    // Set before the release, so a second call arriving meanwhile returns at once and Find no
    // longer offers this window.
    m_closing = true;
    ReleaseDockedWindow(m_ports.MainDock ? m_ports.MainDock() : nullptr, *this);
}

bool TMailFolderForm::CloseFromPage()
{
    closeWindow();
    return true;
}

TMailFolderForm* OpenMailFolder(MailWindowPorts& ports, TZThread& session, const QString& folder)
{
    TMailFolderForm* window = TMailFolderForm::Find(folder);
    if (!window) {
        window = new TMailFolderForm(ports, session, folder);
        DockMailWindow(ports, window, DockSide::Main);
    }
    window->Refresh();
    window->Show();
    window->BringToFront();
    return window;
}

}  // namespace zentra
