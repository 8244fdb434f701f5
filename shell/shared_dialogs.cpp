#include "shell/shared_dialogs.h"

#include "core/config/message_text.h"
#include "core/config/wheel_scrolling.h"
#include "core/context/gui_mode.h"
#include "core/context/process_context.h"
#include "core/users/user_interaction.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/ui/application.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/grids.h"
#include "platform/ui/keys.h"
#include "platform/ui/peer.h"
#include "platform/ui/std_controls.h"
#include "shell/dialog_parts.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <memory>

namespace zentra {

TUMessagesPtr MainMessages()
{
    const SharedDialogPorts* ports = ProcessPort<SharedDialogPorts>();
    return ports && ports->MainMessages ? ports->MainMessages() : TUMessagesPtr();
}

// --- The yes/no box ---

namespace {

constexpr int kBoxWidth = 412, kTextLeft = 16, kTextWidth = 380, kButtonWidth = 90, kButtonHeight = 26;
constexpr int kMargin = 10, kMinTextHeight = 40, kMaxTextHeight = 480;

// What the message's layout needs in height at the box's text width.
int textHeight(const QString& caption)
{
    QTextDocument document;
    document.setHtml(HtmlLabelMarkup(caption));
    document.setTextWidth(kTextWidth);
    return std::clamp(int(std::ceil(document.size().height())), kMinTextHeight, kMaxTextHeight);
}

}  // namespace

TYesNoForm::TYesNoForm(TComponent* owner) : TForm(owner)
{
    SetDialogFrame(this, QStringLiteral("YesNoForm"), kBoxWidth, 120);
    SetKeyPreview(true);
    AdvPanel1 = MakeFillPanel(this, QStringLiteral("AdvPanel1"));
    AdvPanel1->SetParentColor(false);
    lab = new THtmlLabel(this);
    lab->SetName(QStringLiteral("lab"));
    lab->SetParent(AdvPanel1);
    lab->SetAutoSize(false);
    lab->SetWordWrap(true);
    lab->SetTransparent(true);
    lab->SetLayout(tlCenter);
    lab->SetAlignment(taCenter);
    lab->SetBounds(kTextLeft, kMargin, kTextWidth, kMinTextHeight);
    Button1 = MakeDialogButton(this, AdvPanel1, QStringLiteral("Button1"), QString(), TRect{0, 0, 1, 1}, mrOk);
    Button2 = MakeDialogButton(this, AdvPanel1, QStringLiteral("Button2"), QString(), TRect{0, 0, 1, 1}, mrCancel);
    Button2->SetCancel(true);
    Button3 = MakeDialogButton(this, AdvPanel1, QStringLiteral("Button3"), QString(), TRect{0, 0, 1, 1}, mrNo);
    Button3->SetVisible(false);
    Button3->SetTabOrder(1);  // Tab goes along the row: yes, the third answer, no
    // The field the user was typing into when the box came up: the window system's focus,
    // else the control the active window gave it.
    m_typedInto = QApplication::focusWidget();
    if (!m_typedInto && Screen()->ActiveForm())
        if (TWinControl* field = Screen()->ActiveForm()->ActiveControl(); field && field->Peer())
            m_typedInto = field->Peer()->Widget();
    OnKeyDown = [this](TObject*, quint16& key, TShiftState) {
        if (key == VK_END)
            Button1->Click();
        else if (key == VK_ESCAPE)
            Button2->Click();
    };
    OnKeyPress = [this](TObject*, QChar& key) {
        // Letters and digits are text meant for the field, never an answer; a space in
        // the middle of such text is text too, a space on its own presses the button.
        const bool text = key.isPrint() && (!key.isSpace() || !m_typed.isEmpty());
        if (!text)
            return;
        m_typed += key;
        key = QChar();
    };
}

TYesNoForm::~TYesNoForm()
{
    // Handed back after the box: the field receives it as if typed now.
    if (m_typed.isEmpty() || !m_typedInto)
        return;
    for (const QChar c : std::as_const(m_typed)) {
        QCoreApplication::postEvent(m_typedInto, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(c)));
        QCoreApplication::postEvent(m_typedInto, new QKeyEvent(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c)));
    }
}

void TYesNoForm::Arrange(TButton* defaultButton)
{
    const int height = textHeight(lab->Caption());
    lab->SetHeight(height);
    const int buttonTop = kMargin + height + kMargin;
    SetClientHeight(buttonTop + kButtonHeight + kMargin);
    // The usual order, yes (the third answer) then no, ending at the right edge.
    int right = kBoxWidth - kMargin;
    for (TButton* button : {Button2, Button3, Button1}) {
        if (!button->Visible())
            continue;
        button->SetBounds(right - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight);
        right -= kButtonWidth + 8;
    }
    for (TButton* button : {Button1, Button2, Button3})
        button->SetDefault(button == defaultButton);
    // Enter presses the focused button: the default one has the focus when the box shows.
    OnShow = [this, defaultButton](TObject*) {
        if (defaultButton && defaultButton->CanFocus())
            FocusControl(defaultButton);
    };
}

bool YesLosesData(const QString& bodyCode)
{
    return bodyCode == u"QUESTION_TO_CLOSE_FORM" || bodyCode == u"QUESTION_TO_PROCEED_DELETION";
}

bool AskUserMessage(const QString& titleCode, const QString& bodyCode, const QStringList& args, const QString& yesCode,
                    const QString& noCode, const QString& /*unused*/)
{
    // A run that must not stop at a box logs what it would say, and is told no.
    if (const auto* log = UserMessagesToLog::Current()) {
        (*log)(args.isEmpty() ? bodyCode : args.join(u' '));
        return false;
    }
    // Every text has words, with or without a messages table (the project manager, a new
    // project's table, a client before its login loads one): the table's, else the
    // platform's own for its codes, else a text key stands for itself.
    const TUMessagesPtr messages = MainMessages();
    const TUMessages* table = messages.get();
    const auto words = [table](const QString& code) {
        const QString text = code.isEmpty() ? QString() : MessageText(table, code, {});
        return text.isEmpty() ? code : text;
    };
    const QString caption = QStringLiteral("zentra/") + words(titleCode);
    const QString yesText = words(yesCode), noText = words(noCode);
    // The arguments are plain texts; a template may be HTML.
    QStringList plainArgs;
    for (const QString& arg : args)
        plainArgs << arg.toHtmlEscaped();
    QString body;
    if ((table && table->Has(bodyCode)) || !PlatformMessageTemplate(bodyCode).isEmpty())
        body = MessageText(table, bodyCode, plainArgs);
    else if (!IsMessageCode(bodyCode))
        body = MessageText(nullptr, bodyCode.toHtmlEscaped(), plainArgs);
    else if (!args.isEmpty())
        body = plainArgs.join(u' ');  // a code nobody knows: its arguments say it all
    else if (!table)
        body = bodyCode;
    if (body.isEmpty() && table)
        ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"),
                        QStringLiteral("message : ") + bodyCode
                            + QStringLiteral(" is not found !\r\n report to zentra VEL"));
    // Nothing more is shown to a program that is ending (its terminate flag set).
    if (!IsGuiMode() || Application()->Terminated())
        return false;

    auto form = std::make_unique<TYesNoForm>(Application());
    form->SetCaption(caption);
    form->lab->SetCaption(QStringLiteral("<P align=\"center\"><FONT  size=\"12\" face=\"Verdana\">") + body
                          + QStringLiteral("</FONT></P>"));
    form->Button1->SetVisible(false);
    form->Button2->SetVisible(false);
    if (!yesCode.isEmpty()) {
        form->Button1->SetCaption(yesText);
        form->Button1->SetVisible(true);
    }
    if (!noCode.isEmpty()) {
        form->Button2->SetCaption(noText);
        form->Button2->SetVisible(true);
    }
    if (!yesCode.isEmpty() || !noCode.isEmpty()) {
        const bool yesDefault = !yesCode.isEmpty() && (noCode.isEmpty() || !YesLosesData(bodyCode));
        form->Arrange(yesDefault ? form->Button1 : form->Button2);
        WheelScrollingOff wheel;
        return form->ShowModal() == mrOk;
    }
    // Nothing to answer: an OK button that closes and frees the box; nobody waits for it.
    TYesNoForm* box = form.release();
    box->Button1->SetCaption(QStringLiteral("OK"));
    box->Button1->SetModalResult(mrNone);
    box->Button1->SetVisible(true);
    box->Button1->OnClick = [box](TObject*) {
        box->Close();
        box->Release();
    };
    box->Arrange(box->Button1);
    box->Show();
    return false;
}

UnsavedChanges AskSaveChangesBox(const QString& formName)
{
    if (!IsGuiMode() || Application()->Terminated())
        return UnsavedChanges::Cancel;
    const TUMessagesPtr messages = MainMessages();
    const auto text = [&](const char* code) { return MessageText(messages.get(), QString::fromLatin1(code), {}); };
    auto form = std::make_unique<TYesNoForm>(Application());
    form->SetCaption(QStringLiteral("zentra/") + text("DLG_ATTENTION"));
    QString body = text("QUESTION_TO_SAVE_DATA").toHtmlEscaped();
    if (!formName.isEmpty())
        body = QStringLiteral("<B>") + formName.toHtmlEscaped() + QStringLiteral("</B><BR>") + body;
    form->lab->SetCaption(QStringLiteral("<P align=\"center\"><FONT  size=\"12\" face=\"Verdana\">") + body
                          + QStringLiteral("</FONT></P>"));
    form->Button1->SetCaption(text("DLG_SAVE"));
    form->Button3->SetCaption(text("DLG_DONT_SAVE"));
    form->Button3->SetVisible(true);
    form->Button2->SetCaption(text("DLG_CANCEL"));
    form->Arrange(form->Button2);
    WheelScrollingOff wheel;
    switch (form->ShowModal()) {
    case mrOk: return UnsavedChanges::Save;
    case mrNo: return UnsavedChanges::Discard;
    default: return UnsavedChanges::Cancel;
    }
}

void ShowUserMessage(const QString& bodyCode, const QString& text)
{
    // An empty message tells the user nothing: no box for it (a client showed one before
    // every login).
    if (bodyCode == u"A_USERS_MESSAGE" && text.trimmed().isEmpty()) {
        LogTrace(QStringLiteral("An empty message to the user was not shown"));
        return;
    }
    AskUserMessage(QStringLiteral("DLG_ATTENTION"), bodyCode, {text}, QString(), QStringLiteral("DLG_CONTINUE"));
}

// --- The input dialogs ---

TInputForm::TInputForm(TComponent* owner) : TForm(owner)
{
    SetDialogFrame(this, QStringLiteral("InputForm"), 412, 287);
    SetKeyPreview(true);
    AdvPanel1 = MakeFillPanel(this, QStringLiteral("AdvPanel1"));
    Label1 = new TLabel(this);
    Label1->SetName(QStringLiteral("Label1"));
    Label1->SetParent(AdvPanel1);
    Label1->SetTransparent(true);
    Label1->SetLeft(18);
    Label1->SetTop(31);
    Memo1 = new TMemo(this);
    Memo1->SetName(QStringLiteral("Memo1"));
    Memo1->SetParent(AdvPanel1);
    Memo1->SetBounds(16, 55, 385, 185);
    Button1 = MakeDialogButton(this, AdvPanel1, QStringLiteral("Button1"), QStringLiteral("OK"),
                               TRect{312, 250, 401, 275}, mrOk);
    StopWheelScrollingWhileActive(this);
}

namespace {

struct InputState {
    QString title;
    QStringList prompts, values;
};

InputState& input()
{
    static InputState state;
    return state;
}

}  // namespace

void InputClear(const QString& title)
{
    input() = InputState{title, {}, {}};
}

void InputItem(const QString& prompt, const QString& defaultValue)
{
    input().prompts << prompt;
    input().values << defaultValue;
}

bool InputShow()
{
    InputState& state = input();
    if (state.prompts.size() > MaxInputFields)
        throw Exception(QStringLiteral("Range check error"));
    auto form = std::make_unique<TInputForm>(Application());
    form->Label1->SetVisible(false);
    form->Memo1->SetVisible(false);
    form->SetCaption(state.title);
    std::vector<TEdit*> edits;
    for (int i = 0; i < state.prompts.size(); ++i) {
        auto* label = new TLabel(form.get());
        label->SetName(QStringLiteral("InputLabel%1").arg(i));
        label->SetParent(form->AdvPanel1);
        label->SetTransparent(true);
        label->SetAutoSize(false);
        label->SetAlignment(taRightJustify);
        label->SetCaption(state.prompts[i]);
        label->SetBounds(10, 10 + 25 * i, 100, 20);
        auto* edit = new TEdit(form.get());
        edit->SetName(QStringLiteral("InputEdit%1").arg(i));
        edit->SetParent(form->AdvPanel1);
        edit->SetText(state.values[i]);
        edit->SetBounds(130, 10 + 25 * i, 200, 20);
        edit->SetTabOrder(i);
        edits.push_back(edit);
    }
    const bool ok = form->ShowModal() == mrOk;
    if (ok) {
        for (int i = 0; i < int(edits.size()); ++i)
            state.values[i] = edits[size_t(i)]->Text();
    }
    return ok;
}

QString InputGet(const QString& prompt)
{
    const int index = input().prompts.indexOf(prompt);
    return index < 0 ? QString() : input().values[index];
}

QString InputQueryText(const QString& caption, const QString& prompt, const QString& defaultText)
{
    auto form = std::make_unique<TInputForm>(Application());
    form->SetCaption(caption);
    form->Label1->SetCaption(prompt);
    form->Memo1->SetText(defaultText);
    WheelScrollingOff wheel;
    return form->ShowModal() == mrOk ? form->Memo1->Text() : QString();
}

// --- The query form ---

namespace {
template <class T>
T* makeNamed(TForm* form, TWinControl* parent, const char* name, TAlign align)
{
    auto* control = new T(form);
    control->SetName(QString::fromLatin1(name));
    control->SetParent(parent);
    control->SetAlign(align);
    return control;
}
}  // namespace

TQForm::TQForm(TComponent* owner) : TForm(owner)
{
    SetName(QStringLiteral("QForm"));
    SetFormStyle(fsStayOnTop);
    SetClientWidth(600);
    SetClientHeight(400);
    ListPanel = makeNamed<TPanel>(this, this, "ListPanel", alBottom);
    ListPanel->SetCaption(QString());
    ListPanel->SetHeight(200);
    Splitter1 = makeNamed<TSplitter>(this, this, "Splitter1", alBottom);
    TablePanel = makeNamed<TPanel>(this, this, "TablePanel", alClient);
    TablePanel->SetCaption(QString());
    Panel1 = makeNamed<TPanel>(this, TablePanel, "Panel1", alClient);
    Panel1->SetCaption(QString());
    ListBox1 = makeNamed<TListBox>(this, Panel1, "ListBox1", alLeft);
    ListBox1->SetWidth(200);
    ListBox2 = makeNamed<TListBox>(this, Panel1, "ListBox2", alClient);
    ListGrid = makeNamed<TStringGrid>(this, ListPanel, "ListGrid", alClient);
    ListGrid->SetFixedCols(0);
    ListGrid->SetDefaultRowHeight(15);
}

// --- The open dialog ---

const TComponent* TZOpenDialog::OwnerWindowControl() const
{
    const TComponent* owner = Owner();
    const auto* control = dynamic_cast<const TControl*>(owner);
    return control && control->IsWinControl() ? owner : nullptr;
}

}  // namespace zentra
