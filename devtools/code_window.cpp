/*
 * Wraps a CodeFrame in a dialog with menus, a status row and the handling of the file behind the
 * text. A file comes in through loadFile, which checks and decodes it, and goes out through
 * writeTo, reached from save and saveAs. m_path names the current file and is empty for a new
 * text; it changes together with the frame's file name and the caption. Opening another file from
 * the menu, starting a new text and closing first go through askSaveChanges, and a false from it
 * stops the action.
 */
#include "devtools/code_window.h"

#include "core/users/user_interaction.h"
#include "devtools/code_editor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace zentra {

// The frame is built before the menus and connections because editor() reaches the main editor
// through it.
CodeWindow::CodeWindow(ScriptEngine& engine, UserInteraction& user, QWidget* parent) : QDialog(parent), m_user(user)
{
    setObjectName(QStringLiteral("CodeDialog"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_menuBar = new QMenuBar(this);
    column->setMenuBar(m_menuBar);
    m_frame = new CodeFrame(engine, this);
    column->addWidget(m_frame, 1);
    auto* statusRow = new QHBoxLayout;
    const int widths[] = {150, 60, 50};
    for (int i = 0; i < 3; ++i) {
        m_status[i] = new QLabel(this);
        m_status[i]->setObjectName(QStringLiteral("status%1").arg(i));
        m_status[i]->setMinimumWidth(widths[i]);
        m_status[i]->setFrameShape(QFrame::StyledPanel);
        statusRow->addWidget(m_status[i], i == 2 ? 1 : 0);
    }
    m_status[1]->setAlignment(Qt::AlignCenter);
    m_readOnly = new QCheckBox(tr("Read only"), this);
    m_readOnly->setObjectName(QStringLiteral("readOnly"));
    m_readOnly->setFocusPolicy(Qt::NoFocus);
    statusRow->addWidget(m_readOnly);
    // The check box is the one switch for read-only: loadFile and newText set the box, and this
    // handler passes the change to the editor.
    connect(m_readOnly, &QCheckBox::toggled, this, [this](bool on) { editor()->setReadOnly(on); });
    column->addLayout(statusRow);
    buildMenus();
    m_frame->onSave = [this] { save(); };
    // The tool bar's "Load from file" of a file's text is File > Open.
    m_frame->onLoadFromFile = [this] { openChosenFile(); };
    connect(editor(), &QPlainTextEdit::cursorPositionChanged, this, &CodeWindow::showCaretPosition);
    connect(editor()->document(), &QTextDocument::modificationChanged, this,
            [this](bool changed) { m_status[1]->setText(changed ? tr("Modified") : QString()); });
    // Kept as a replaceable function so that a caller can choose the printer without a dialog.
    choosePrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
    setFileCaption(QString());
    showCaretPosition();
    resize(900, 640);
}

void CodeWindow::openChosenFile()
{
    // loadFile replaces the text without asking, so unsaved changes are settled before a file is
    // even chosen.
    if (!askSaveChanges())
        return;
    FileQuestion q;
    q.Title = tr("Open");
    q.Filter = QStringLiteral("OrvoScript (*.cd)|*.cd|SQL files (*.qr)|*.qr");
    q.InitialDir = m_projectFolder;
    if (const std::optional<QString> path = m_user.ChooseFile(q))
        loadFile(*path);
}

CodeEditor* CodeWindow::editor() const
{
    return m_frame->memo();
}

void CodeWindow::buildMenus()
{
    QMenu* file = m_menuBar->addMenu(tr("&File"));
    file->addAction(tr("New"), this, &CodeWindow::newText);
    file->addAction(tr("Open"), QKeySequence(Qt::CTRL | Qt::Key_O), this, &CodeWindow::openChosenFile);
    file->addAction(tr("Save"), QKeySequence(Qt::CTRL | Qt::Key_S), this, &CodeWindow::save);
    file->addAction(tr("Save As..."), this, &CodeWindow::saveAs);
    file->addSeparator();
    file->addAction(tr("Print"), QKeySequence(Qt::CTRL | Qt::Key_P), this, &CodeWindow::print);
    file->addSeparator();
    file->addAction(tr("Exit"), QKeySequence(Qt::ALT | Qt::Key_X), this, &CodeWindow::close);
    QMenu* edit = m_menuBar->addMenu(tr("&Edit"));
    edit->addAction(tr("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), editor(), &QPlainTextEdit::undo);
    edit->addSeparator();
    edit->addAction(tr("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X), editor(), &QPlainTextEdit::cut);
    edit->addAction(tr("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), editor(), &QPlainTextEdit::copy);
    edit->addAction(tr("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), editor(), &QPlainTextEdit::paste);
    // The menu's shortcuts work wherever the focus is in the window.
    for (QMenu* menu : {file, edit})
        for (QAction* a : menu->actions())
            a->setShortcutContext(Qt::WindowShortcut);
    addActions(file->actions());
    addActions(edit->actions());
}

QAction* CodeWindow::menuAction(const QString& text) const
{
    // The text is compared as it stands in the menu, translated and with its ampersand: "&Copy"
    // finds the action, "Copy" does not.
    for (QAction* menu : m_menuBar->actions())
        for (QAction* a : menu->menu()->actions())
            if (a->text() == text)
                return a;
    return nullptr;
}

void CodeWindow::setFileCaption(const QString& path)
{
    const QString name = path.isEmpty() ? tr("Untitled") : QFileInfo(path).fileName();
    setWindowTitle(QStringLiteral("%1 - %2").arg(name, tr("OrvoScript")));
}

void CodeWindow::showCaretPosition()
{
    const QTextCursor c = editor()->textCursor();
    // Qt counts lines and columns from 0 and the status shows them from 1, each padded to three
    // places.
    m_status[0]->setText(
        QStringLiteral("Line: %1 Column: %2").arg(c.blockNumber() + 1, 3).arg(c.positionInBlock() + 1, 3));
}

bool CodeWindow::openProjectFile(const QString& name)
{
    const QDir folder(m_projectFolder);
    const QString path = QDir::cleanPath(folder.absoluteFilePath(name));
    // The closing slash makes the comparison stop at a whole folder name: for /work/app, the file
    // /work/app2/a.cd does not begin with /work/app/.
    const QString root = QDir::cleanPath(folder.absolutePath()) + u'/';
    // The path has been cleaned of its dots before this, so ../other/a.cd is refused as well. An
    // empty project folder is tested on its own, since QDir would take it for the current
    // directory.
    if (m_projectFolder.isEmpty() || !path.startsWith(root) || QFileInfo(name).isAbsolute()) {
        m_user.ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                           tr("%1 is not a file of the application's project").arg(name));
        return false;
    }
    return loadFile(path);
}

// Nothing of the current text, path or caption is touched until the checks have passed, so after a
// false the window still shows the previous file.
bool CodeWindow::loadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_user.ShowMessage(QStringLiteral("A_USERS_MESSAGE"), tr("%1 cannot be read").arg(path));
        return false;
    }
    // The size is checked before readAll, so a huge file is not taken into memory first. The shift
    // by 20 turns bytes into megabytes for the message.
    if (file.size() > kMaxScriptFileBytes) {
        m_user.ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                           tr("%1 is larger than the editor takes (%2 MB)").arg(path).arg(kMaxScriptFileBytes >> 20));
        return false;
    }
    const QByteArray bytes = file.readAll();
    // Text has no NUL bytes and reads as UTF-8 or as the Greek code page; a NUL says it
    // is no text at all.
    if (bytes.contains('\0')) {
        m_user.ShowMessage(QStringLiteral("A_USERS_MESSAGE"), tr("%1 is not a text file").arg(path));
        return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // UTF-8 is tried first because it reports bytes that do not fit, whereas a single-byte code
    // page cannot tell a UTF-8 file from its own. If Qt has no decoder for the Greek page, the
    // bytes are read as Latin-1.
    if (utf8.hasError()) {
        QStringDecoder greek("windows-1253");
        text = greek.isValid() ? greek.decode(bytes) : QString::fromLatin1(bytes);
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    editor()->setPlainText(text);
    editor()->document()->setModified(false);
    // The file's own mode says whether it may be written, whoever runs the program (an
    // administrator's account included, which the system would let write anything).
    const QFileInfo info(path);
    const QFile::Permissions write = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    // Read-only when the system refuses writing or when no write bit is set at all. A file of mode
    // 0444 is thus read-only even for root, for whom isWritable may say yes.
    m_readOnly->setChecked(!info.isWritable() || !(info.permissions() & write));
    m_path = path;
    m_frame->setFileName(path);
    setFileCaption(path);
    editor()->setFocus();
    showCaretPosition();
    return true;
}

void CodeWindow::newText()
{
    if (!askSaveChanges())
        return;
    // With no path, the next save goes to saveAs and does not overwrite the file that was open.
    m_path.clear();
    m_frame->setFileName(QString());
    setFileCaption(QString());
    m_readOnly->setChecked(false);
    editor()->clear();
    editor()->document()->setModified(false);
}

// Writes the text as UTF-8 with plain LF line ends, whatever encoding and line ends it was read
// with.
bool CodeWindow::writeTo(const QString& path)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place only at commit, so a failure at
    // any of the three steps leaves the old file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(editor()->toPlainText().toUtf8()) < 0 || !file.commit()) {
        m_user.ShowMessage(QStringLiteral("A_USERS_MESSAGE"), tr("%1 cannot be written").arg(path));
        return false;
    }
    // Also clears the word "Modified" in the status row, through the document's
    // modificationChanged signal.
    editor()->document()->setModified(false);
    return true;
}

// The result counts: askSaveChanges passes it on, so a refused, failed or cancelled save also
// keeps the window open.
bool CodeWindow::save()
{
    if (m_readOnly->isChecked() && m_frame->mode() == CodeFrame::Mode::File) {
        m_user.ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                           tr("%1 is open read-only: it is not saved").arg(QFileInfo(m_path).fileName()));
        return false;
    }
    if (m_path.isEmpty())
        return saveAs();
    return writeTo(m_path);
}

bool CodeWindow::saveAs()
{
    FileQuestion q;
    q.Save = true;
    q.Title = tr("Save As");
    q.Filter = QStringLiteral("OrvoScript (*.cd)|*.cd");
    q.DefaultExt = QStringLiteral("cd");
    q.FileName = QFileInfo(m_path).fileName();
    q.InitialDir = m_projectFolder;
    const std::optional<QString> path = m_user.ChooseFile(q);
    if (!path)
        return false;
    // Writing over the file already open needs no question; only another existing file does.
    if (QFileInfo::exists(*path) && *path != m_path && !m_user.Confirm(tr("It's ok to overwrite?")))
        return false;
    if (!writeTo(*path))
        return false;
    // The new path is taken over only once the file is written; after a failure the window stays
    // with the old one.
    m_path = *path;
    m_frame->setFileName(*path);
    setFileCaption(*path);
    return true;
}

void CodeWindow::print()
{
    QPrinter printer;
    if (choosePrinter && choosePrinter(printer))
        printTo(printer);
}

void CodeWindow::printTo(QPrinter& printer)
{
    editor()->document()->print(&printer);
}

// True means the text may be replaced or closed: it was unmodified, was saved, or its changes were
// given up.
bool CodeWindow::askSaveChanges()
{
    if (!editor()->document()->isModified())
        return true;
    switch (m_user.AskSaveChanges(QFileInfo(m_path).fileName())) {
    case UnsavedChanges::Save: return save();
    case UnsavedChanges::Discard: return true;
    case UnsavedChanges::Cancel: return false;
    }
    return false;
}

void CodeWindow::closeEvent(QCloseEvent* event)
{
    // The debugger's source is the procedure's, never a file to save.
    if (m_frame->mode() != CodeFrame::Mode::Debug && !askSaveChanges()) {
        event->ignore();
        return;
    }
    // Answered once: the dialog's own closing (reject) does not ask again.
    QDialog::reject();
    event->accept();
}

// Esc reaches the dialog here and not through closeEvent, so the question has to be asked in both
// places.
void CodeWindow::reject()
{
    if (m_frame->mode() != CodeFrame::Mode::Debug && !askSaveChanges())
        return;
    QDialog::reject();
}

}  // namespace zentra
