/*
 * Shows one chat in a window of its own: the members, the entries with the newest first, and an
 * input area to post or leave. OpenChatWindow is the way in: it returns the window already open
 * for the chat, or checks that the user can read the chat, then builds, docks, prepares and shows
 * a new one. Prepare fills the captions and members and ends in ShowLines, which Submit calls
 * again after posting. Open windows are found through g_chats, which the constructor and
 * destructor keep up to date; m_closing takes a window out of that search before it is destroyed.
 */
#include "workflow/activity/chat_window.h"

#include "agents/agent_lookup.h"
#include "agents/agent_messages.h"
#include "controls/html_cells.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "platform/base/log_sink.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/grids.h"
#include "platform/ui/std_controls.h"
#include "script/engine.h"
#include "storage/sql/stored_time.h"
#include "workflow/activity/activity_agent.h"
#include "workflow/workflow_ports.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace zentra {

namespace {

std::vector<TChatWindow*> g_chats;  // the open chat windows; the screen's thread alone opens one

constexpr int kChatRowHeight = 100;

// Accepts digits only and not "0": "17" passes, while an empty text, "0" and "17a" do not. The
// methods that read or change a chat test this first and do nothing for other keys.
bool isChatKey(const QString& chat)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return chat != u"0" && digits.match(chat).hasMatch();
}

// Texts users wrote go into a cell laid out as HTML: as written, never as markup.
QString chatText(const QString& text)
{
    // Escaping has to come first: done after the replacement, it would turn the inserted line
    // breaks into visible text.
    return text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
}

TPanel* newPanel(TComponent* owner, TWinControl* parent, const QString& name, TAlign align)
{
    auto* panel = new TPanel(owner);
    panel->SetName(name);
    panel->SetParent(parent);
    panel->SetAlign(align);
    panel->SetCaption(QString());
    return panel;
}

TButton* newButton(TComponent* owner, TWinControl* parent, const QString& name, int left)
{
    auto* button = new TButton(owner);
    button->SetName(name);
    button->SetParent(parent);
    button->SetBounds(left, 6, 100, 26);
    return button;
}

}  // namespace

// The four parts are escaped one by one, so the fixed pieces written here are the only markup in
// the cell.
QString ChatLineHtml(const QString& author, const QString& date, const QString& time, const QString& text)
{
    return QStringLiteral("<b>") + chatText(author) + QStringLiteral(" (") + chatText(date) + QStringLiteral(", ")
           + chatText(time) + QStringLiteral(" )<br><br>") + chatText(text) + QStringLiteral("<br></b><br><br>");
}

// openedBy is the translated phrase that introduces the owner's name, not a name itself.
QString ChatHeaderHtml(const QString& openedBy, const QString& owner, const QString& body)
{
    return QStringLiteral("<b><br>") + chatText(openedBy) + u' ' + chatText(owner) + QStringLiteral("<br><br>")
           + chatText(body) + QStringLiteral("<br></b><br><br>");
}

const TClassInfo* TChatWindow::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TChatWindow, TForm>("TChatWindow", [](PropBuilder<TChatWindow>&) {});
    return info;
}

// Builds the controls without reading any data; Prepare does that. Ports and session are kept by
// reference and have to outlive the window.
TChatWindow::TChatWindow(WorkflowPorts& ports, TZThread& session, const QString& chat)
    : TForm(nullptr), m_ports(ports), m_session(session), m_chat(chat)
{
    SetName(QStringLiteral("ChatWindow") + chat);
    SetBounds(0, 0, 700, 520);
    TPanel* frame = newPanel(this, this, QStringLiteral("ChatFrame") + chat, alClient);
    m_header = newPanel(this, frame, QStringLiteral("Panel1"), alTop);
    m_header->SetHeight(28);
    m_inputArea = newPanel(this, frame, QStringLiteral("Panel3"), alBottom);
    m_inputArea->SetHeight(110);
    TPanel* body = newPanel(this, frame, QStringLiteral("Panel2"), alClient);
    m_users = new TListBox(this);
    m_users->SetName(QStringLiteral("users"));
    m_users->SetParent(body);
    m_users->SetAlign(alLeft);
    m_users->SetWidth(150);
    m_lines = new TStringGrid(this);
    m_lines->SetName(QStringLiteral("Memo1"));
    m_lines->SetParent(body);
    m_lines->SetAlign(alClient);
    m_lines->SetColCount(1);
    m_lines->SetFixedCols(0);
    m_lines->SetFixedRows(0);
    m_lines->SetDefaultRowHeight(kChatRowHeight);
    DrawCellsAsHtml(m_lines);

    TPanel* buttons = newPanel(this, m_inputArea, QStringLiteral("Panel4"), alBottom);
    buttons->SetHeight(38);
    m_input = new TMemo(this);
    m_input->SetName(QStringLiteral("edit_memo"));
    m_input->SetParent(m_inputArea);
    m_input->SetAlign(alClient);
    m_decline = newButton(this, buttons, QStringLiteral("DeclineBtn"), 8);
    m_decline->OnClick = [this](TObject*) { Decline(); };
    m_edit = newButton(this, buttons, QStringLiteral("EditBtn"), 116);
    m_edit->OnClick = [this](TObject*) {
        // The chat key is pasted into the command text, so the test for digits also keeps quotes
        // and commas out of the script line. With another key or without an engine the button does
        // nothing.
        if (ScriptEngine* engine = isChatKey(m_chat) ? AgentEngine() : nullptr)
            engine->RunCommandText(
                QStringLiteral("call OpenFormTop(\"ptEdit\",\"OV_CHAT1.FM\",\"WORK.OV_CHAT\",1,\"%1=OV_CHAT\")")
                    .arg(m_chat),
                nullptr, &m_session);
    };
    m_submit = newButton(this, buttons, QStringLiteral("SubmitBtn"), 224);
    m_submit->OnClick = [this](TObject*) { Submit(); };
    m_urgent = new TCheckBox(this);
    m_urgent->SetName(QStringLiteral("Urgent"));
    m_urgent->SetParent(buttons);
    m_urgent->SetBounds(340, 10, 120, 20);
    // Added as the last step, so Find meets only windows whose controls all exist.
    g_chats.push_back(this);
}

TChatWindow::~TChatWindow()
{
    // g_chats holds plain pointers; without this, Find would read a destroyed window.
    std::erase(g_chats, this);
    // MainDock may be unset or may return no dock, so both are checked here and wherever else the
    // dock is used.
    if (FormDock* dock = m_ports.MainDock ? m_ports.MainDock() : nullptr)
        dock->UndockForm(this);
}

// A window that has begun to close is passed over, so opening its chat again builds a new one
// instead of bringing forward one that is going away.
TChatWindow* TChatWindow::Find(const QString& chat)
{
    for (TChatWindow* window : g_chats)
        if (window->m_chat == chat && !window->m_closing)
            return window;
    return nullptr;
}

// The captions are set even when the key is no chat; the rest needs a real chat. The input is
// cleared here, which is why OpenChatWindow does not call this for a window already open.
void TChatWindow::Prepare()
{
    const auto tr = [this](const char* text) { return TranslateText(&m_session, QString::fromLatin1(text)); };
    m_urgent->SetCaption(tr("Urgent"));
    m_submit->SetCaption(tr("Post"));
    m_edit->SetCaption(tr("Parameters"));
    m_decline->SetCaption(tr("Leave"));
    if (!isChatKey(m_chat))
        return;
    m_input->Lines()->Clear();
    m_users->Items()->Clear();
    for (const ServiceRow& row : ClientRows(m_session,
                                            QStringLiteral("SELECT OV_USER.UNAME, OV_POS.POS_D FROM (OV_CHAT_USER LEFT "
                                                           "JOIN OV_POS ON OV_CHAT_USER.OV_POS = OV_POS.OV_POS) LEFT "
                                                           "JOIN OV_USER ON OV_CHAT_USER.OV_USER = OV_USER.OV_USER "
                                                           "WHERE (OV_CHAT = :C)"),
                                            {m_chat})) {
        // A member row can name a user, a position or both, and the left joins leave the missing
        // one empty. Each name that is there gets its own line.
        for (const char* column : {"UNAME", "POS_D"})
            if (const QString name = row.value(QString::fromLatin1(column)).trimmed(); !name.isEmpty())
                m_users->Items()->Add(name);
    }
    if (m_users->Items()->Count() > 0)
        m_users->SetItemIndex(0);
    ShowLines();
}

// Reads the chat record again on each call, so a changed subject or a chat closed meanwhile shows
// at the next refresh.
void TChatWindow::ShowLines()
{
    if (!isChatKey(m_chat))
        return;
    const ServiceRow chat =
        ClientRows(m_session, QStringLiteral("SELECT * FROM OV_CHAT WHERE (OV_CHAT = :C)"), {m_chat}).value(0);
    const QString caption = TranslateText(&m_session, QStringLiteral("Subject")) + QStringLiteral(" : ")
                            + chat.value(QStringLiteral("CSUBJECT"));
    m_header->SetCaption(caption);
    // The buttons lie inside the input area, so a closed chat hides Post and Leave together with
    // the memo.
    m_inputArea->SetVisible(chat.value(QStringLiteral("CCLOSED")).trimmed() != u"1");
    // The parameters are offered to the owner of the chat alone.
    m_edit->SetVisible(chat.value(QStringLiteral("COWNER")) == m_session.UserName);
    const QList<ServiceRow> lines = ClientRows(
        m_session,
        QStringLiteral("SELECT OV_CHAT_ENTRY.*, OV_USER.UNAME, OV_CONTACT.DISP_NAME FROM (OV_CHAT_ENTRY LEFT JOIN "
                       "OV_USER ON OV_CHAT_ENTRY.OV_USER = OV_USER.OV_USER) LEFT JOIN OV_CONTACT ON "
                       "OV_CHAT_ENTRY.OV_CONTACT = OV_CONTACT.OV_CONTACT WHERE (OV_CHAT_ENTRY.OV_CHAT = :C) ORDER BY "
                       "OV_CHAT_ENTRY.OV_CHAT_ENTRY DESC"),
        {m_chat});
    // Row 0 is the opening text and the entries follow from row 1: three entries give four rows.
    m_lines->SetRowCount(1 + int(lines.size()));
    // Leaves 20 beside the column but never goes below 100, so a grid that has no real width yet
    // still gets a usable column.
    m_lines->SetColWidths(0, std::max(m_lines->Width() - 20, 100));
    m_lines->SetCells(0, 0,
                      ChatHeaderHtml(TranslateText(&m_session, QStringLiteral("This Chatting is oppened by")),
                                     chat.value(QStringLiteral("COWNER")), chat.value(QStringLiteral("CBODY"))));
    int row = 1;
    for (const ServiceRow& line : lines) {
        QString author = line.value(QStringLiteral("UNAME")).trimmed();
        // An entry without a user name is signed with the display name of its contact.
        if (author.isEmpty())
            author = line.value(QStringLiteral("DISP_NAME")).trimmed();
        m_lines->SetCells(0, row,
                          ChatLineHtml(author, line.value(QStringLiteral("EDATE")),
                                       sql::StoredTimeOfDay(line.value(QStringLiteral("ETIME"))),
                                       line.value(QStringLiteral("ETEXT"))));
        m_lines->SetRowHeights(row, kChatRowHeight);
        ++row;
    }
    // Without fixed rows the grid would still start below the first: the opening text and
    // the newest line are what the reader looks for.
    m_lines->SetTopRow(0);
    SetCaption(caption);
}

void TChatWindow::Submit()
{
    if (!isChatKey(m_chat))
        return;
    // The server takes the author from the session; the key sent beside it is the user's.
    const QString userKey =
        ClientRows(m_session, QStringLiteral("SELECT OV_USER FROM OV_USER WHERE (UNAME = :U)"), {m_session.UserName})
            .value(0)
            .value(QStringLiteral("OV_USER"));
    // The server agent takes these by position, so the empty third text has to stay to keep the
    // message fourth and the urgent mark fifth.
    const QStringList reply = ServerAgentReplyTexts(
        m_session, QStringLiteral("submit_chatting"),
        {m_chat, userKey, QString(), m_input->Lines()->Text(), m_urgent->Checked() ? QStringLiteral("1") : QString()});
    // On a refusal the second text is shown, and the method returns before the input is cleared,
    // so the user keeps what was typed.
    if (reply.value(0) == u"error") {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), reply.value(1));
        return;
    }
    m_input->Lines()->Clear();
    m_urgent->SetChecked(false);
    ShowLines();
}

void TChatWindow::Decline()
{
    if (!isChatKey(m_chat))
        return;
    if (!UserAtScreen().Ask(QStringLiteral("Warning"), QStringLiteral("Are you sure?"), {}, QStringLiteral("DLG_YES"),
                            QStringLiteral("DLG_NO")))
        return;
    // Unlike submit_chatting, this call sends the user's name and not the key.
    ServerAgentReplyTexts(m_session, QStringLiteral("decline_chatting"), {m_chat, m_session.UserName});
    closeWindow();
}

void TChatWindow::closeWindow()
{
    if (m_closing)
        return;
    // Set before the release, so a second call made meanwhile, for instance through CloseFromPage,
    // returns at once. Neither this method nor its callers use a member after the release; keep it
    // so, as the window may be gone by then.
    m_closing = true;
    ReleaseDockedWindow(m_ports.MainDock ? m_ports.MainDock() : nullptr, *this);
}

bool TChatWindow::CloseFromPage()
{
    closeWindow();
    return true;
}

// Returns the window already open, a new one, or nullptr when the user cannot read the chat, so
// callers have to allow for null.
TChatWindow* OpenChatWindow(WorkflowPorts& ports, TZThread& session, const QString& chat)
{
    if (TChatWindow* open = TChatWindow::Find(chat)) {
        // Only the lines are refreshed, so a text half typed in the open window stays.
        open->ShowLines();
        open->BringToFront();
        return open;
    }
    // The server shows a user only the chats he takes part in (an administrator all): a
    // window of one he cannot read would be empty, and its Post would write into it.
    if (isChatKey(chat)
        && ClientRows(session, QStringLiteral("SELECT OV_CHAT FROM OV_CHAT WHERE (OV_CHAT = :C)"), {chat}).isEmpty()) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), QStringLiteral("You take part in no chat"));
        return nullptr;
    }
    auto* window = new TChatWindow(ports, session, chat);
    if (FormDock* dock = ports.MainDock ? ports.MainDock() : nullptr) {
        dock->ChooseDockSide(DockSide::Main);
        // The dock is looked up again when the handler runs, not captured, so a dock gone by then
        // is not touched.
        dock->DockForm(window, [&ports](TObject* sender) {
            if (FormDock* d = ports.MainDock ? ports.MainDock() : nullptr)
                if (auto* form = dynamic_cast<TCustomForm*>(sender))
                    d->TabbedFormShow(form);
        });
    }
    // If reading fails, the error is logged and the window still opens with what was filled so
    // far.
    try {
        window->Prepare();
    } catch (const std::exception& e) {
        LogError(e);
    }
    window->Show();
    return window;
}

}  // namespace zentra
