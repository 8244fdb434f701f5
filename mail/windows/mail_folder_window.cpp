#include "mail/windows/mail_folder_window.h"

#include "agents/agent_messages.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "mail/windows/mail_composer.h"
#include "mail/windows/mail_viewer.h"
#include "mail/windows/mail_window_ports.h"
#include "mail/windows/mail_window_widgets.h"
#include "platform/base/log_sink.h"
#include "platform/db/field.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/std_controls.h"
#include "storage/query/service_queries.h"
#include "storage/query/zquery.h"

#include <algorithm>
#include <vector>

namespace zentra {

namespace {

std::vector<TMailFolderForm*> g_folders;  // the open folder windows; the screen's thread alone opens one

// The user's own mail: sent by him, or fetched for an account of his or of his positions.
const char* const kOwnMail =
    "((OV_MAIL.OV_USER = :U) OR (OV_MAIL.OV_MAIL_POP3_MBOX IN (SELECT OV_MAIL_POP3_MBOX.OV_MAIL_POP3_MBOX FROM "
    "OV_MAIL_POP3_MBOX, OV_MAIL_POP3 WHERE (OV_MAIL_POP3_MBOX.OV_MAIL_POP3 = OV_MAIL_POP3.OV_MAIL_POP3) AND "
    "((OV_MAIL_POP3.OV_USER = :V) OR (OV_MAIL_POP3.OV_POS IN (SELECT OV_POS FROM OV_ORGAN WHERE KUSER = :W))))))";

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
    SetName(QStringLiteral("MailFolder") + QString(folder).remove(u' '));
    SetCaption(TranslateText(&session, folder));
    SetBounds(0, 0, 700, 480);
    TPanel* toolbar = NewMailPanel(this, this, QStringLiteral("Toolbar"), alTop, 36);
    m_new =
        NewMailButton(this, toolbar, QStringLiteral("NewMailBtn"), TranslateText(&session, QStringLiteral("New")), 4);
    m_new->OnClick = [this](TObject*) { OpenMailComposer(m_ports, m_session, {}); };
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

TMailFolderForm* TMailFolderForm::Find(const QString& folder)
{
    for (TMailFolderForm* window : g_folders)
        if (window->m_folder == folder && !window->m_closing)
            return window;
    return nullptr;
}

void TMailFolderForm::Refresh()
{
    m_rows.clear();
    m_list->Items()->Clear();
    const QString user = m_session.UserKey.trimmed();
    try {
        TZQuery query(&m_session);
        query.SQL = QStringList{
            QStringLiteral("SELECT OV_MAIL.OV_MAIL, OV_MAIL.OV_DOC, OV_MAIL.READ_FLAG, OV_MAIL.MDATE, "
                           "OV_MAIL.MAIL_FROM, OV_MAIL.SUBJECT FROM OV_MAIL WHERE (OV_MAIL.MFOLDER = :F) AND "
                           "((OV_MAIL.IS_DELETED IS NULL) OR (OV_MAIL.IS_DELETED <> '1')) AND ")
            + QString::fromLatin1(kOwnMail) + QStringLiteral(" ORDER BY OV_MAIL.OV_MAIL DESC")};
        query.ParamValues = {m_folder, user, user, user};
        query.Activate(true);
        for (query.First(); !query.Eof(); query.Next()) {
            Row row{query.Field(0).asString(), query.Field(1).asString(), query.Field(2).asString()};
            const QString date = query.Field(3).asDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
            m_list->Items()->Add((row.readFlag.trimmed() == u"1" ? QStringLiteral("  ") : QStringLiteral("* ")) + date
                                 + QStringLiteral("  ") + query.Field(4).asString() + QStringLiteral("  —  ")
                                 + query.Field(5).asString());
            m_rows << row;
        }
    } catch (const std::exception& e) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), QString::fromUtf8(e.what()));
    }
}

void TMailFolderForm::GetMail()
{
    const QString user = m_session.UserKey.trimmed();
    try {
        BusyCursorScope busy;
        const QList<ServiceRow> accounts =
            QueryRows(&m_session,
                      QStringLiteral("SELECT OV_MAIL_POP3 FROM OV_MAIL_POP3 WHERE ((OV_USER = :U) OR (OV_POS IN "
                                     "(SELECT OV_POS FROM OV_ORGAN WHERE KUSER = :V))) AND (POP3_HOST <> '') ORDER BY "
                                     "OV_MAIL_POP3"),
                      {user, user});
        for (const ServiceRow& account : accounts) {
            const QStringList reply = ServerAgentReplyTexts(
                m_session, QStringLiteral("get_mail"),
                {QString(), QString(), account.value(QStringLiteral("OV_MAIL_POP3")), QStringLiteral("ALL")});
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
        OpenMailComposer(m_ports, m_session, {QString(), QString(), row.document, QStringLiteral("1"), QString()});
        return;
    }
    OpenMailViewer(m_ports, m_session, row.mail, row.document, row.readFlag, false);
    if (row.readFlag.trimmed() != u"1") {
        row.readFlag = QStringLiteral("1");
        m_list->Items()->SetStrings(index, QStringLiteral("  ") + m_list->Items()->Strings(index).mid(2));
    }
}

void TMailFolderForm::closeWindow()
{
    if (m_closing)
        return;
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
