#pragma once
// The chat window: a page of the main window named "ChatWindow<chat>" holding the chat's
// frame "ChatFrame<chat>" — its subject on top, the participants beside the lines (the
// opening text first, then the lines newest first, each an HTML cell), and below them the
// line being written with "Post", "Parameters" (the owner's) and "Leave" and the check box
// "Urgent". A closed chat shows its lines without the input area. What is posted and who
// leaves is sent to the server, which takes the author from the session.

#include "core/form_dock.h"
#include "platform/ui/forms.h"

#include <QString>

namespace zentra {

class TButton;
class TCheckBox;
class TListBox;
class TMemo;
class TPanel;
class TStringGrid;
class TZThread;
struct WorkflowPorts;

// One line of the chat as its cell shows it; the author and the text are escaped.
QString ChatLineHtml(const QString& author, const QString& date, const QString& time, const QString& text);
// The opening cell: who opened the chat and its opening text.
QString ChatHeaderHtml(const QString& openedBy, const QString& owner, const QString& body);

class TChatWindow : public TForm, public TDockedForm {
    ZENTRA_CLASS
public:
    TChatWindow(WorkflowPorts& ports, TZThread& session, const QString& chat);
    ~TChatWindow() override;

    // The open window of that chat, or none.
    static TChatWindow* Find(const QString& chat);

    // The participants, captions and lines read again.
    void Prepare();
    void ShowLines();
    void Submit();
    void Decline();

    TStringGrid* Lines() const { return m_lines; }
    TListBox* Users() const { return m_users; }
    TMemo* Input() const { return m_input; }
    TCheckBox* Urgent() const { return m_urgent; }
    TPanel* InputArea() const { return m_inputArea; }
    TButton* EditButton() const { return m_edit; }

    bool CloseFromPage() override;
    bool IsBuiltinForm() const override { return true; }

private:
    void closeWindow();

    WorkflowPorts& m_ports;
    TZThread& m_session;
    QString m_chat;
    TPanel* m_header = nullptr;
    TListBox* m_users = nullptr;
    TStringGrid* m_lines = nullptr;
    TPanel* m_inputArea = nullptr;
    TMemo* m_input = nullptr;
    TButton* m_decline = nullptr;
    TButton* m_edit = nullptr;
    TButton* m_submit = nullptr;
    TCheckBox* m_urgent = nullptr;
    bool m_closing = false;
};

// `OpenChatting`: the chat's window opened as a page of the main window, or the open one
// read again and brought to the front. Nothing for an empty or "0" key; a chat the
// session's user takes no part in is refused with a message (none).
TChatWindow* OpenChatWindow(WorkflowPorts& ports, TZThread& session, const QString& chat);

}  // namespace zentra
