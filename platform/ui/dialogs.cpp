/*
 * Answers message boxes and common dialogs by one of three routes. Once the application is
 * terminated they return at once with a cancelled result; if peers can be created, the request
 * goes to the Qt functions declared below; otherwise an installed handler plays the user.
 * MessageDlg, ShowMessage and MessageBox only prepare arguments and all end in MessageDlgCaption,
 * while the dialog classes share TCommonDialog::Execute. The handlers are process-wide state
 * behind one mutex, so code that relies on one must install it before the box or dialog is opened.
 * The StaticClassInfo functions describe the dialogs' properties by name.
 */
#include "platform/ui/dialogs.h"

#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/peer.h"

#include <mutex>

namespace zentra {

// Shown by Qt when there is a user interface (qt_dialogs.cpp).
int MessageDlgPeer(const TMessageRequest& request);
bool ExecuteDialogPeer(TCommonDialog* dialog);

namespace {
// Guards both handlers below; hold it only to store or copy one, not while calling it.
std::mutex g_mutex;
ui::MessageHandler g_messageHandler;
ui::DialogHandler g_dialogHandler;

}  // namespace

int ModalResultOf(TMsgDlgBtn b)
{
    switch (b) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbClose: return mrClose;
    // mbHelp ends up here, as it has no modal result of its own.
    default: return mrNone;
    }
}

void ui::SetMessageHandler(MessageHandler handler)
{
    std::lock_guard lock(g_mutex);
    g_messageHandler = std::move(handler);
}

void ui::SetDialogHandler(DialogHandler handler)
{
    std::lock_guard lock(g_mutex);
    g_dialogHandler = std::move(handler);
}

int MessageDlgCaption(const QString& caption, const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    // A program that is ending shows no more messages: the box counts as cancelled.
    if (Application()->Terminated())
        return mrCancel;
    // An empty button set becomes a lone OK, so the box can be answered.
    TMessageRequest request{caption, text, type, buttons ? buttons : MsgButton(mbOK)};
    if (ui::CanCreatePeers())
        return MessageDlgPeer(request);
    ui::MessageHandler handler;
    {
        // The handler is copied under the lock and called after its release. std::mutex is not
        // recursive, so a handler that opened another box or installed a new handler would
        // otherwise deadlock.
        std::lock_guard lock(g_mutex);
        handler = g_messageHandler;
    }
    if (handler)
        return handler(request);
    // With no handler the lowest-numbered button present wins: mbYesNoCancel has bits 0, 1 and 3,
    // so the answer is mrYes.
    for (int b = 0; b <= mbClose; ++b)
        if (request.Buttons & MsgButton(TMsgDlgBtn(b)))
            return ModalResultOf(TMsgDlgBtn(b));
    // Reached only when no bit from mbYes to mbClose is set.
    return mrOk;
}

int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int)
{
    // Indexed by TMsgDlgType, so the order must follow that enum: mtConfirmation is 3 and gives
    // "Confirm", mtCustom gives an empty caption.
    static const char* captions[] = {"Warning", "Error", "Information", "Confirm", ""};
    return MessageDlgCaption(QString::fromLatin1(captions[type]), text, type, buttons);
}

void ShowMessage(const QString& text)
{
    MessageDlgCaption(QString(), text, mtCustom, MsgButton(mbOK));
}

int MessageBox(const QString& text, const QString& caption, quint32 flags)
{
    TMsgDlgButtons buttons;
    // The low four bits choose the buttons and the next four the icon. Flags 0x24 split into 4
    // (MB_YESNO) and 0x20 (MB_ICONQUESTION).
    switch (flags & 0xF) {
    case MB_OKCANCEL: buttons = mbOKCancel; break;
    case MB_ABORTRETRYIGNORE: buttons = MsgButton(mbAbort) | MsgButton(mbRetry) | MsgButton(mbIgnore); break;
    case MB_YESNOCANCEL: buttons = mbYesNoCancel; break;
    case MB_YESNO: buttons = mbYesNo; break;
    case MB_RETRYCANCEL: buttons = MsgButton(mbRetry) | MsgButton(mbCancel); break;
    default: buttons = MsgButton(mbOK); break;
    }
    TMsgDlgType type = mtCustom;
    // Compared as a whole value, not bit by bit, because MB_ICONWARNING (0x30) contains the bits
    // of both MB_ICONERROR and MB_ICONQUESTION.
    switch (flags & 0xF0) {
    case MB_ICONERROR: type = mtError; break;
    case MB_ICONQUESTION: type = mtConfirmation; break;
    case MB_ICONWARNING: type = mtWarning; break;
    case MB_ICONINFORMATION: type = mtInformation; break;
    default: break;
    }
    // Modal results and ID* codes share their numbers.
    return MessageDlgCaption(caption, text, type, buttons);
}

const TClassInfo* TCommonDialog::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TCommonDialog, TComponent>("TCommonDialog", [](PropBuilder<TCommonDialog>& b) {
            b.Str("Title", &TCommonDialog::Title, &TCommonDialog::SetTitle);
        });
    return info;
}

bool TCommonDialog::Execute()
{
    if (Application()->Terminated())
        return false;
    if (ui::CanCreatePeers())
        return ExecuteDialogPeer(this);
    ui::DialogHandler handler;
    {
        std::lock_guard lock(g_mutex);
        handler = g_dialogHandler;
    }
    // Without a handler the result is false, which callers see as a dialog that was not accepted.
    return handler ? handler(this) : false;
}

static const TEnumInfo& openOptionInfo()
{
    // Names stand in the order of TOpenOption, whose values are bit positions in Options; a change
    // to the enum must be repeated here.
    static const TEnumInfo info{"TOpenOption",
                                {"ofReadOnly", "ofOverwritePrompt", "ofHideReadOnly", "ofNoChangeDir", "ofShowHelp",
                                 "ofNoValidate", "ofAllowMultiSelect", "ofExtensionDifferent", "ofPathMustExist",
                                 "ofFileMustExist"}};
    return info;
}

const TClassInfo* TOpenDialog::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TOpenDialog, TCommonDialog>("TOpenDialog", [](PropBuilder<TOpenDialog>& b) {
            b.Str("DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt)
                .Str("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName, "TFileName")
                .Str("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter)
                .Int("FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex)
                .Str("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir)
                .Set("Options", openOptionInfo(), "TOpenOptions", &TOpenDialog::Options, &TOpenDialog::SetOptions);
        });
    return info;
}

QString TOpenDialog::QtFilter() const
{
    QStringList parts = m_filter.split(u'|');
    QStringList result;
    // Parts are read as name and pattern pairs; a last name without a pattern is dropped, and an
    // empty filter yields an empty result.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        QString name = parts[i];
        // "Images|*.png;*.bmp" becomes "Images (*.png *.bmp)". A name that already has a bracket
        // is kept as it is, and its pattern part is not used.
        result << (name.contains(u'(') ? name : name + QStringLiteral(" (") + patterns + u')');
    }
    return result.join(QLatin1String(";;"));
}

const TClassInfo* TSaveDialog::StaticClassInfo()
{
    // Adds no properties of its own and names TOpenDialog as its base; IsSaveDialog tells the two
    // apart.
    static const TClassInfo* info = DefineClass<TSaveDialog, TOpenDialog>("TSaveDialog", [](auto&) {});
    return info;
}

const TClassInfo* TFontDialog::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TFontDialog, TCommonDialog>("TFontDialog", [](PropBuilder<TFontDialog>& b) {
            b.Object("Font", "TFont", &TFontDialog::Font, &TFontDialog::SetFont);
        });
    return info;
}

// The dialog owns its font from construction on, because SetFont assigns into this object without
// a null check and does not take over the caller's pointer.
TFontDialog::TFontDialog(TComponent* owner) : TCommonDialog(owner), m_font(new TFont) {}
TFontDialog::~TFontDialog() = default;

const TClassInfo* TColorDialog::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TColorDialog, TCommonDialog>("TColorDialog", [](PropBuilder<TColorDialog>& b) {
            b.Int("Color", &TColorDialog::Color, &TColorDialog::SetColor, ColorType());
        });
    return info;
}

}  // namespace zentra
