#include "shell/shared_dialogs.h"

#include "core/gui_mode.h"
#include "core/wheel_scrolling.h"
#include "platform/base/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/grids.h"
#include "platform/ui/keys.h"
#include "platform/ui/std_controls.h"
#include "shell/dialog_parts.h"

#include <memory>
#include <mutex>

namespace zentra {

namespace {

std::mutex g_providerLock;
std::function<TUMessagesPtr()> g_provider;

}  // namespace

void SetMainMessagesProvider(std::function<TUMessagesPtr()> provider)
{
    std::lock_guard guard(g_providerLock);
    g_provider = std::move(provider);
}

TUMessagesPtr MainMessages()
{
    std::function<TUMessagesPtr()> provider;
    {
        std::lock_guard guard(g_providerLock);
        provider = g_provider;
    }
    return provider ? provider() : TUMessagesPtr();
}

// --- The yes/no box ---

TYesNoForm::TYesNoForm(TComponent* owner) : TForm(owner)
{
    SetDialogFrame(this, QStringLiteral("YesNoForm"), 412, 198);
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
    lab->SetBounds(16, 1, 385, 160);
    Button1 = MakeDialogButton(this, AdvPanel1, QStringLiteral("Button1"), QString(), TRect{326, 168, 401, 193}, mrOk);
    Button2 = MakeDialogButton(this, AdvPanel1, QStringLiteral("Button2"), QString(), TRect{8, 168, 83, 193}, mrCancel);
    OnKeyDown = [this](TObject*, quint16& key, TShiftState) {
        if (key == VK_END)
            Button1->Click();
        else if (key == VK_ESCAPE)
            Button2->Click();
    };
}

bool AskUserMessage(const QString& titleCode, const QString& bodyCode, const QStringList& args, const QString& yesCode,
                    const QString& noCode, const QString& /*unused*/)
{
    QString caption = titleCode, body = bodyCode, yesText, noText;
    if (const TUMessagesPtr messages = MainMessages()) {
        caption = QStringLiteral("zentra/") + TranslateWith(messages.get(), titleCode);
        body = messages->Translate(bodyCode, args);
        if (body.isEmpty())
            ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"),
                            QStringLiteral("message : ") + bodyCode
                                + QStringLiteral(" is not found !\r\n report to zentra VEL"));
        yesText = TranslateWith(messages.get(), yesCode);
        noText = TranslateWith(messages.get(), noCode);
    }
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
    box->Show();
    return false;
}

void ShowUserMessage(const QString& bodyCode, const QString& text)
{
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
