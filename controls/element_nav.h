#pragma once
// The navigator bar: a row of up to 19 command buttons a form shows to move through
// records or pages, open record forms, filter, print, send to Excel, post or cancel.
// Each button slot holds a script command text. A click goes the same road as a script's
// own "call NavClick(bar, button)": the bar's index among its form's components and the
// slot reach NavClick, which runs the slot's command text for the bar's form.

#include "controls/element_contract.h"
#include "forms/zcontrols.h"

#include <array>

namespace zentra {

class TDForm;
class TGlowButton;

class TNav : public TZPanel, public TDesignable {
    ZENTRA_CLASS
public:
    static constexpr int kSlots = 19;
    static constexpr int kMinButtonSize = 20;
    // A button the layout has not sized yet is this wide and high.
    static constexpr int kUnsized = 5;

    struct Slot {
        QString Command;  // the script command text of a click
        QString Caption;  // shown translated
        QString Picture;  // a bitmap among the application's resource files
        QString Hint;
        QString Key;  // shortcut text, at most 10 characters
        int Visible = 0;
        int Web = 0;  // kept and stored
    };

    explicit TNav(TComponent* owner);

    std::array<Slot, kSlots> Slots;
    int ButtonCount = 15;
    bool Horizontal = true;
    int Current = 0;

    TGlowButton* Button(int slot) const { return m_buttons.at(size_t(slot)); }
    TDForm* Form() const;

    const ElementRecord& Record() const override;
    const ElementInspector& Inspector() const override;
    QString DesignerEntry() const override { return QStringLiteral("Toolbar"); }
    void SetDesigning(bool on) override;

    // Fills the default buttons of a kind (1 browse, 2 edit, 3 report list, 4 report pages,
    // 5 editable grid, 6 edit with versions, 11 record navigation, 20 edit with
    // forwarding); `table` and `formFile` matter for kind 1 only.
    void SetKind(int kind, const QString& table = {}, const QString& formFile = {});
    // Captions, pictures, visibility and hints of the buttons from their slots.
    void RefreshButtons();
    // Whether a visible button has a picture: a panel drops a bar that shows nothing.
    bool HasPicture() const;
    // A click on a button: "call NavClick(<index>,<slot>)" for the bar's form.
    void Click(int slot);
    // What NavClick does: runs the slot's command text for the bar's form (nothing while
    // designing or for an empty text). Raises a range error for a slot outside 0 to 18.
    void RunButton(int slot);
    // The designer's keyboard: swaps the current slot with the next (+1) or previous (-1).
    void MoveButton(int direction);
    // The arrow keys: the current button moves by one within the count.
    void StepCurrent(int direction);
    // Lays the buttons out along the bar, sharing their one-pixel borders.
    void AdjustButtons();
    void SetBounds(int left, int top, int width, int height) override;

protected:
    void BeforeLoad() override;
    void Loaded() override;

private:
    std::array<TGlowButton*, kSlots> m_buttons{};  // owned by the bar and inside it
    bool m_loading = false, m_adjusting = false;
};

}  // namespace zentra
