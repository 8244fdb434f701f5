#pragma once
// What the server agent's services and the terminal agent's actions need of the program
// above them, filled by the program body (app/).

#include <QString>

#include <functional>

namespace zentra {

class TZThread;
struct TSessionIdentity;

// State of the process context (`context.State<ServicePorts>()`): the file transfer reads
// it when a request arrives; a process without it refuses what needs it.
struct ServicePorts {
    // An administrator's uploaded master-data sheet imported inside the upload's
    // transaction; answers the rows imported and raises naming the row at fault.
    std::function<int(TZThread& session, const QString& path, const QString& sheet)> ImportMasterDataSheet;
    // An uploaded outgoing-mail file ("Mailoutbox", "Maildraft") sent or stored as a draft
    // with the uploader's rights (none: the hosting instance's own); answers the mail's
    // document key and raises when it was not taken.
    std::function<QString(TZThread& session, const QString& path, const QString& documentKey,
                          const TSessionIdentity* uploader)>
        SendUploadedMail;
    // The description of a stored mail ("GetFile" of the kind "Mail_INI") written into its
    // document's folder; answers its path and raises when the document holds no mail.
    std::function<QString(TZThread& session, const QString& documentKey)> StoredMailIni;
};

// What the terminal agent's actions do on this client's screen and to its program; handed
// to RegisterTerminalAgentActions. An empty member: the action does without.
struct TerminalAgentPorts {
    // Ends this client's session, then the program.
    std::function<void()> EndProgram;
    // A message to the user by its translation key, with one text.
    std::function<void(const QString& key, const QString& text)> ShowUserMessage;
    // Asks the server for the unread counters of the session's user and shows them.
    std::function<void(TZThread& session)> CheckForUnreadItems;
    // Brings the open form of that resource file to the front; nothing when none is open.
    std::function<void(const QString& resourceName)> BringFormToFront;
    // The open form of that file on that record gives up its record lock, held by `holder`,
    // and its user is told; nothing when no such form holds it.
    std::function<void(const QString& formFile, const QString& recordKey, const QString& holder)> MarkRecordLockLost;
    // Opens the window of a chat, or brings an open one to the front with its lines read
    // again, with a beep; unset, the chat is not shown.
    std::function<void(TZThread& session, const QString& chat)> OpenChatWindow;
    // The open window of a chat reads its lines again where it stands (no beep, not brought
    // forward); nothing when none is open or it is unset.
    std::function<void(const QString& chat)> RefreshChatWindow;
    // A short text in the main window's desktop alert; unset, it goes to the trace.
    std::function<void(const QString& text)> ShowDesktopAlert;
    // Every open browse form reads its rows again (the job lists among them).
    std::function<void()> RereadJobLists;
    // Whether a window of this program has the input focus.
    std::function<bool()> ProgramHasFocus;
};

}  // namespace zentra
