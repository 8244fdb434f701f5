// The common dialogs and message boxes shown by Qt in interactive mode.

#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/peer.h"
#include "platform/ui/window_placement.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>

namespace zentra {

int MessageDlgPeer(const TMessageRequest& request)
{
    QMessageBox box;
    box.setWindowTitle(request.Caption);
    box.setText(request.Text);
    switch (request.Type) {
    case mtWarning: box.setIcon(QMessageBox::Warning); break;
    case mtError: box.setIcon(QMessageBox::Critical); break;
    case mtInformation: box.setIcon(QMessageBox::Information); break;
    case mtConfirmation: box.setIcon(QMessageBox::Question); break;
    default: break;
    }
    struct Map {
        TMsgDlgBtn btn;
        QMessageBox::StandardButton qt;
        int result;
    };
    static const Map map[] = {
        {mbYes, QMessageBox::Yes, mrYes},
        {mbNo, QMessageBox::No, mrNo},
        {mbOK, QMessageBox::Ok, mrOk},
        {mbCancel, QMessageBox::Cancel, mrCancel},
        {mbAbort, QMessageBox::Abort, mrAbort},
        {mbRetry, QMessageBox::Retry, mrRetry},
        {mbIgnore, QMessageBox::Ignore, mrIgnore},
        {mbAll, QMessageBox::YesToAll, mrAll},
        {mbNoToAll, QMessageBox::NoToAll, mrNoToAll},
        {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
        {mbHelp, QMessageBox::Help, mrNone},
        {mbClose, QMessageBox::Close, mrClose},
    };
    QMessageBox::StandardButtons buttons;
    for (const auto& m : map)
        if (request.Buttons & MsgButton(m.btn))
            buttons |= m.qt;
    box.setStandardButtons(buttons);
    int chosen = box.exec();
    for (const auto& m : map)
        if (chosen == m.qt)
            return m.result;
    return mrCancel;
}

// The window of the control that owns the dialog when it has one on screen, else the window
// the user works in: a dialog is a transient of its owner, so the window manager never puts
// it under that window (one kept on top included).
QWidget* ownerWindow(const TCommonDialog* dialog)
{
    auto* control = dynamic_cast<const TControl*>(dialog->OwnerWindowControl());
    return ToolWindowParent(nullptr, control && control->Peer() ? control->Peer()->Widget() : nullptr);
}

bool ExecuteDialogPeer(TCommonDialog* dialog)
{
    if (auto* open = dynamic_cast<TOpenDialog*>(dialog)) {
        QFileDialog fd(ownerWindow(dialog), open->Title(), open->InitialDir(), open->QtFilter());
        fd.setAcceptMode(open->IsSaveDialog() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // A name typed for a file that does not exist yet is taken unless the dialog asks for
        // an existing one: "Open/Create" dialogs make the file they are given.
        if (!open->IsSaveDialog())
            fd.setFileMode((open->Options() & (1u << ofAllowMultiSelect)) ? QFileDialog::ExistingFiles
                           : (open->Options() & (1u << ofFileMustExist))  ? QFileDialog::ExistingFile
                                                                          : QFileDialog::AnyFile);
        if (!open->DefaultExt().isEmpty())
            fd.setDefaultSuffix(open->DefaultExt());
        if (!open->FileName().isEmpty())
            fd.selectFile(open->FileName());
        if (fd.exec() != QDialog::Accepted)
            return false;
        open->SetFiles(fd.selectedFiles());
        return true;
    }
    if (auto* fontDialog = dynamic_cast<TFontDialog*>(dialog)) {
        bool ok = false;
        QFont chosen =
            QFontDialog::getFont(&ok, fontDialog->Font()->ToQFont(), ownerWindow(dialog), fontDialog->Title());
        if (!ok)
            return false;
        TFont* f = fontDialog->Font();
        f->SetName(chosen.family());
        f->SetHeight(chosen.pixelSize() > 0 ? -chosen.pixelSize()
                                            : -int(chosen.pointSizeF() * PixelsPerInch / 72 + 0.5));
        TFontStyles s = 0;
        if (chosen.bold())
            s |= FontStyle(fsBold);
        if (chosen.italic())
            s |= FontStyle(fsItalic);
        if (chosen.underline())
            s |= FontStyle(fsUnderline);
        if (chosen.strikeOut())
            s |= FontStyle(fsStrikeOut);
        f->SetStyle(s);
        return true;
    }
    if (auto* colorDialog = dynamic_cast<TColorDialog*>(dialog)) {
        QColor c = QColorDialog::getColor(ToQColor(colorDialog->Color()), ownerWindow(dialog), colorDialog->Title());
        if (!c.isValid())
            return false;
        colorDialog->SetColor(FromQColor(c));
        return true;
    }
    return false;
}

}  // namespace zentra
