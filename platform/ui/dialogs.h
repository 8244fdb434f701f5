#pragma once
// Message boxes and the common dialogs (open, save, font, colour). With a user interface
// they show Qt's dialogs; without one a handler plays the user (tests, servers), and
// without a handler they answer as a user who cancels.

#include "platform/ui/component.h"
#include "platform/ui/graphics.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace zentra {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose
};
using TMsgDlgButtons = quint32;
constexpr TMsgDlgButtons MsgButton(TMsgDlgBtn b)
{
    return 1u << b;
}
constexpr TMsgDlgButtons mbYesNo = (1u << mbYes) | (1u << mbNo);
constexpr TMsgDlgButtons mbYesNoCancel = (1u << mbYes) | (1u << mbNo) | (1u << mbCancel);
constexpr TMsgDlgButtons mbOKCancel = (1u << mbOK) | (1u << mbCancel);

struct TMessageRequest {
    QString Caption;
    QString Text;
    TMsgDlgType Type = mtInformation;
    TMsgDlgButtons Buttons = MsgButton(mbOK);
    int DefaultButton = -1;  // TMsgDlgBtn, -1: the first
};

// The modal result (mrOk, mrYes, ...) a box's button gives; mrNone for one that closes nothing.
int ModalResultOf(TMsgDlgBtn button);

// Modal result (mrOk, mrYes, ...) of the button chosen.
int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
int MessageDlgCaption(const QString& caption, const QString& text, TMsgDlgType type, TMsgDlgButtons buttons);
void ShowMessage(const QString& text);

// Windows-style box: MB_* flags in, ID* result out.
constexpr quint32 MB_OK = 0, MB_OKCANCEL = 1, MB_ABORTRETRYIGNORE = 2, MB_YESNOCANCEL = 3, MB_YESNO = 4,
                  MB_RETRYCANCEL = 5, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30,
                  MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;
int MessageBox(const QString& text, const QString& caption, quint32 flags);

class TCommonDialog : public TComponent {
    ZENTRA_CLASS
public:
    using TComponent::TComponent;
    // Shows the dialog; true when the user accepted it.
    virtual bool Execute();
    const QString& Title() const { return m_title; }
    void SetTitle(const QString& t) { m_title = t; }
    // The control whose window owns the dialog; null: the application's window.
    virtual const TComponent* OwnerWindowControl() const { return nullptr; }

private:
    QString m_title;
};

enum TOpenOption {
    ofReadOnly,
    ofOverwritePrompt,
    ofHideReadOnly,
    ofNoChangeDir,
    ofShowHelp,
    ofNoValidate,
    ofAllowMultiSelect,
    ofExtensionDifferent,
    ofPathMustExist,
    ofFileMustExist
};
using TOpenOptions = quint32;

class TOpenDialog : public TCommonDialog {
    ZENTRA_CLASS
public:
    using TCommonDialog::TCommonDialog;
    const QString& FileName() const { return m_fileName; }
    void SetFileName(const QString& f) { m_fileName = f; }
    const QStringList& Files() const { return m_files; }
    void SetFiles(const QStringList& files)
    {
        m_files = files;
        m_fileName = files.value(0);
    }
    // "Text files (*.txt)|*.txt|All files (*.*)|*.*"
    const QString& Filter() const { return m_filter; }
    void SetFilter(const QString& f) { m_filter = f; }
    int FilterIndex() const { return m_filterIndex; }
    void SetFilterIndex(int i) { m_filterIndex = i; }
    const QString& InitialDir() const { return m_initialDir; }
    void SetInitialDir(const QString& d) { m_initialDir = d; }
    const QString& DefaultExt() const { return m_defaultExt; }
    void SetDefaultExt(const QString& e) { m_defaultExt = e; }
    TOpenOptions Options() const { return m_options; }
    void SetOptions(TOpenOptions o) { m_options = o; }
    virtual bool IsSaveDialog() const { return false; }
    // Qt's form of the filter: "Text files (*.txt);;All files (*.*)".
    QString QtFilter() const;

private:
    QString m_fileName, m_filter, m_initialDir, m_defaultExt;
    QStringList m_files;
    int m_filterIndex = 1;
    TOpenOptions m_options = 1u << ofHideReadOnly;
};

class TSaveDialog : public TOpenDialog {
    ZENTRA_CLASS
public:
    using TOpenDialog::TOpenDialog;
    bool IsSaveDialog() const override { return true; }
};

class TFontDialog : public TCommonDialog {
    ZENTRA_CLASS
public:
    explicit TFontDialog(TComponent* owner);
    ~TFontDialog() override;
    TFont* Font() const { return m_font.get(); }
    void SetFont(TFont* f) { m_font->Assign(f); }

private:
    std::unique_ptr<TFont> m_font;
};

class TColorDialog : public TCommonDialog {
    ZENTRA_CLASS
public:
    using TCommonDialog::TCommonDialog;
    TColor Color() const { return m_color; }
    void SetColor(TColor c) { m_color = c; }

private:
    TColor m_color = clBlack;
};

namespace ui {
// Plays the user of message boxes where there is no user interface: returns the modal
// result. Without one, the default button (else the first) is taken.
using MessageHandler = std::function<int(const TMessageRequest& request)>;
void SetMessageHandler(MessageHandler handler);
// Plays the user of the common dialogs: fills the dialog and returns true to accept.
using DialogHandler = std::function<bool(TCommonDialog* dialog)>;
void SetDialogHandler(DialogHandler handler);
}  // namespace ui

}  // namespace zentra
