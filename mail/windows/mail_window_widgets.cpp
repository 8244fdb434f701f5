/*
 * Builds the panels, buttons, labels and edits of the mail windows and docks a finished window in
 * the main window. Controls are created with an owner and given a parent and fixed bounds. A tool
 * bar is filled through MailToolbar::Add, which moves `left` along after each button;
 * WrapMailToolbar is then called once the controls are in, and again arranges them whenever the
 * bar is resized.
 */
#include "mail/windows/mail_window_widgets.h"

#include "core/context/zthread.h"
#include "mail/windows/mail_window_ports.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/std_controls.h"

#include <QTimer>

#include <algorithm>

namespace zentra {

TPanel* NewMailPanel(TComponent* owner, TWinControl* parent, const QString& name, TAlign align, int size)
{
    auto* panel = new TPanel(owner);
    panel->SetName(name);
    panel->SetParent(parent);
    panel->SetAlign(align);
    panel->SetCaption(QString());
    panel->SetBevelOuter(bvNone);
    // `size` is a height for a top or bottom panel and a width for the others, as the alignment
    // sets the other dimension.
    if (align == alTop || align == alBottom)
        panel->SetHeight(size);
    else
        panel->SetWidth(size);
    return panel;
}

TButton* NewMailButton(TComponent* owner, TWinControl* parent, const QString& name, const QString& caption, int left)
{
    auto* button = new TButton(owner);
    button->SetName(name);
    button->SetParent(parent);
    button->SetCaption(caption);
    // 12 pixels plus 8 a character, but at least 72: "Open" gives 44 and so 72, "Insert Contact"
    // gives 124.
    button->SetBounds(left, 5, std::max(72, 12 + 8 * static_cast<int>(caption.size())), 26);
    return button;
}

TButton* MailToolbar::Add(const char* name, const char* caption, const char* hint, std::function<void()> onClick)
{
    TButton* button = NewMailButton(owner, panel, QString::fromLatin1(name),
                                    TranslateText(&session, QString::fromLatin1(caption)), left);
    button->SetHint(TranslateText(&session, QString::fromLatin1(hint)));
    button->OnClick = [onClick = std::move(onClick)](TObject*) { onClick(); };
    // Uses the real width of the translated caption, so the next button starts 4 pixels after this
    // one in each language.
    left += button->Width() + 4;
    return button;
}

void WrapMailToolbar(TPanel* toolbar)
{
    // One row makes the bar 5 + 26 + 5 = 36 high, and each further row adds 31. In a bar 300 wide,
    // three buttons of 124 start at 4, 132 and, since 260 + 124 passes 296, at 4 again in a second
    // row with top 36; the height becomes 67.
    constexpr int kGap = 4, kRowHeight = 31, kFirstTop = 5, kButtonHeight = 26;
    const auto flow = [toolbar](TObject*) {
        int left = kGap, top = kFirstTop;
        for (int i = 0; i < toolbar->ControlCount(); ++i) {
            TControl* c = toolbar->Controls(i);
            // The test on `left` keeps a control wider than the whole bar on the row it starts,
            // instead of leaving an empty row above it.
            if (left > kGap && left + c->Width() > toolbar->Width() - kGap) {
                left = kGap;
                top += kRowHeight;
            }
            if (c->Left() != left || c->Top() != top)
                c->SetBounds(left, top, c->Width(), c->Height());
            left += c->Width() + kGap;
        }
        // The new height is set once the layout that resized the bar is done: set within it,
        // the panels under the bar would keep their places and cover its second row.
        if (const int height = top + kButtonHeight + kFirstTop; toolbar->Height() != height)
            QTimer::singleShot(0, [bar = TRef<TPanel>(toolbar), height] {
                // The timer fires later, when the bar may be gone or may already have this height,
                // so both are checked again.
                if (bar && bar->Height() != height)
                    bar->SetHeight(height);
            });
    };
    toolbar->OnResize = flow;
    // The first layout is done directly, without waiting for a resize.
    flow(toolbar);
}

TLabel* NewMailLabel(TComponent* owner, TWinControl* parent, const QString& caption, int top)
{
    auto* label = new TLabel(owner);
    label->SetParent(parent);
    label->SetCaption(caption);
    label->SetBounds(8, top + 3, 80, 18);
    return label;
}

TEdit* NewMailEdit(TComponent* owner, TWinControl* parent, const QString& name, const QString& caption, int top)
{
    NewMailLabel(owner, parent, caption, top);
    auto* edit = new TEdit(owner);
    edit->SetName(name);
    edit->SetParent(parent);
    edit->SetBounds(90, top, 560, 22);
    return edit;
}

void DockMailWindow(MailWindowPorts& ports, TForm* window, DockSide side)
{
    FormDock* dock = ports.MainDock ? ports.MainDock() : nullptr;
    if (!dock)
        return;
    dock->ChooseDockSide(side);
    // The main dock is asked for again each time the callback runs, not captured, so a dock that
    // has gone since is not used. `ports` is held by reference and must outlive the docked window.
    dock->DockForm(window, [&ports](TObject* sender) {
        if (FormDock* d = ports.MainDock ? ports.MainDock() : nullptr)
            if (auto* form = dynamic_cast<TCustomForm*>(sender))
                d->TabbedFormShow(form);
    });
}

}  // namespace zentra
