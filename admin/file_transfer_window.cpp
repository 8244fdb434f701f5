/*
 * Lets the user pick local files and sends them one after another to the session's server. The
 * window reaches the file dialog and the transfer only through the two functions of its port,
 * which OpenFileTransfer builds from the session. A click on the button first runs the choice,
 * then uploads every path in the kept list.
 */
#include "admin/file_transfer_window.h"

#include "core/context/zthread.h"
#include "platform/base/log_sink.h"
#include "services/file_transfer.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace zentra {

namespace {

// Becomes null by itself when the window is deleted on closing, so the next opening builds a new
// one.
QPointer<FileTransferWindow> g_openTransfer;

// The server's folder the other clients fetch shared files from.
const QString kSharedKind = QStringLiteral("Temp");

}  // namespace

FileTransferPort SessionFileTransferPort(TZThread& session)
{
    FileTransferPort port;
    port.chooseFiles = [] {
        return QFileDialog::getOpenFileNames(nullptr, QString(), QDir::homePath(), QStringLiteral("All Files (*)"));
    };
    // The session is captured by reference, so it must outlive every copy of the port, including
    // the one the window keeps.
    port.upload = [&session](const QString& path) {
        SendFileToServer(session, kSharedKind, path, QFileInfo(path).fileName());
    };
    return port;
}

FileTransferWindow::FileTransferWindow(FileTransferPort port, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint), m_port(std::move(port))
{
    setObjectName(QStringLiteral("FTClientForm"));
    auto* layout = new QVBoxLayout(this);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo"));
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_upload = new QPushButton(tr("Upload to other client(s)"), this);
    m_upload->setObjectName(QStringLiteral("UploadButton"));
    connect(m_upload, &QPushButton::clicked, this, [this] { uploadClicked(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_upload);
    buttons->addStretch();
    layout->addWidget(m_memo, 1);
    layout->addLayout(buttons);
    resize(460, 300);
}

void FileTransferWindow::uploadClicked()
{
    const QStringList chosen = m_port.chooseFiles ? m_port.chooseFiles() : QStringList();
    if (!chosen.isEmpty())
        m_items = chosen;
    for (const QString& path : m_items) {
        // The try stands inside the loop so that one failed file does not end the others. An empty
        // upload function also lands here, as its call throws std::bad_function_call.
        try {
            m_port.upload(path);
        } catch (const std::exception& error) {
            LogTrace(QStringLiteral("Upload of %1 failed").arg(QFileInfo(path).fileName()));
            LogError(error);
        }
    }
}

void OpenFileTransfer(TZThread& session)
{
    if (g_openTransfer) {
        g_openTransfer->raise();
        g_openTransfer->activateWindow();
        return;
    }
    auto* window = new FileTransferWindow(SessionFileTransferPort(session));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(TranslateText(&session, QStringLiteral("File Transfer")));
    // The constructor has already set the size, so the centre is known before the window shows:
    // 460 by 300 on a free area of 1920 by 1080 goes to (730, 390).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    g_openTransfer = window;
    window->show();
}

}  // namespace zentra
