#pragma once
// The "File Transfer" window: "Upload to other client(s)" lets the user choose local
// files and uploads each to the application's server (its TEMP folder, through the
// server's file transfer, services/file_transfer.h), where the other clients fetch them.
// The chosen list is kept: cancelling the next choice uploads the previous list again.
// A failed upload goes to the exception log and the next file goes on.

#include <QStringList>
#include <QWidget>

#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace zentra {

class TZThread;

// What the window needs of the running program: the files the user picks (none when
// cancelled) and the upload of one of them.
struct FileTransferPort {
    std::function<QStringList()> chooseFiles;
    std::function<void(const QString& path)> upload;
};

// The port of the running program over the session's server.
FileTransferPort SessionFileTransferPort(TZThread& session);

class FileTransferWindow : public QWidget {
public:
    explicit FileTransferWindow(FileTransferPort port, QWidget* parent = nullptr);

    QPushButton* UploadButton() const { return m_upload; }
    const QStringList& Items() const { return m_items; }

private:
    void uploadClicked();

    FileTransferPort m_port;
    QStringList m_items;
    QPlainTextEdit* m_memo = nullptr;
    QPushButton* m_upload = nullptr;
};

// Opens the window over the session (one at a time: an open one comes to the front).
void OpenFileTransfer(TZThread& session);

}  // namespace zentra
