/*
 * Declares the standard controls as thin classes over TGraphicControl and TWinControl: small
 * accessors sit inline here, while painting and key handling are overrides of base class methods.
 * Inline setters store the value and then call Invalidate, report Changed(TPeerChange::State), or
 * do nothing further, so a new property has to pick one of the three. Input made in the native
 * peer comes in through TextFromPeer and ItemIndexFromPeer, apart from the ordinary setters. The
 * memo and the list controls each own a TStrings, and replacing their lines or items copies into
 * that list instead of swapping it.
 */
#pragma once
// The standard controls: label, edit, memo, button, check box, radio button, combo box,
// list box and scroll bar.

#include "platform/ui/canvas.h"
#include "platform/ui/control.h"
#include "platform/ui/strings.h"

#include <memory>

namespace zentra {

enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
enum TScrollBarKind { sbHorizontal, sbVertical };

class TLabel : public TGraphicControl {
    ZENTRA_CLASS
public:
    explicit TLabel(TComponent* owner);
    ~TLabel() override;
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment a)
    {
        m_alignment = a;
        Invalidate();
    }
    TTextLayout Layout() const { return m_layout; }
    void SetLayout(TTextLayout l)
    {
        m_layout = l;
        Invalidate();
    }
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool on);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool on)
    {
        m_transparent = on;
        Invalidate();
    }
    bool ShowAccelChar() const { return m_showAccelChar; }
    void SetShowAccelChar(bool on)
    {
        m_showAccelChar = on;
        Invalidate();
    }
    // The control that takes the focus for the label's accelerator.
    TWinControl* FocusControl() const { return m_focusControl; }
    void SetFocusControl(TWinControl* control);
    bool DialogChar(quint16 key) override;
    void Paint(TCanvas& canvas) override;
    void Notification(TComponent* component, TOperation operation) override;

protected:
    // A new text and Loaded both go through adjustSize, which keeps the sizing in one place;
    // another property that affects the label's size should call it too.
    void TextChanged() override { adjustSize(); }
    void Loaded() override { adjustSize(); }
    void FontChanged() override;

private:
    void adjustSize();
    TAlignment m_alignment = taLeftJustify;
    TTextLayout m_layout = tlTop;
    bool m_autoSize = true, m_wordWrap = false, m_transparent = false, m_showAccelChar = true;
    TWinControl* m_focusControl = nullptr;
};

// State common to single-line and multi-line edits. The selection is kept as a start and a length,
// not as two ends: start 2 with length 3 covers the characters at 2, 3 and 4, and length 0 selects
// nothing.
class TCustomEdit : public TWinControl {
    ZENTRA_CLASS
public:
    explicit TCustomEdit(TComponent* owner);
    bool ReadOnly() const { return m_readOnly; }
    // Reports a State change where SetBorderStyle merely repaints: this value concerns how the
    // edit behaves, not what is drawn around it.
    void SetReadOnly(bool on)
    {
        m_readOnly = on;
        Changed(TPeerChange::State);
    }
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int n)
    {
        // Negative limits are stored as 0, so -5 and 0 mean the same and readers of m_maxLength
        // never have to handle a value below zero.
        m_maxLength = std::max(n, 0);
        Changed(TPeerChange::State);
    }
    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle s)
    {
        // The type is shared with forms and has more values than an edit uses; whatever is not
        // bsNone is stored as bsSingle, so BorderStyle() may return something other than what was
        // set.
        m_borderStyle = s == bsNone ? bsNone : bsSingle;
        Invalidate();
    }
    int SelStart() const { return m_selStart; }
    void SetSelStart(int pos);
    int SelLength() const { return m_selLength; }
    void SetSelLength(int len);
    QString SelText() const;
    void SetSelText(const QString& text);  // replaces the selection
    void SelectAll();
    // SetText is virtual and TMemo overrides it, so clearing a memo runs the memo's own version.
    void Clear() { SetText(QString()); }
    // Called by the peer when the user changed the text.
    void TextFromPeer(const QString& text, int cursor);

    TNotifyEvent OnChange;

    void DefaultKeyDown(quint16 key, TShiftState shift) override;
    void DefaultKeyPress(QChar key) override;

protected:
    void TextChanged() override;
    virtual void Change();
    void paintFrame(TCanvas& canvas, TRect& r);
    bool m_readOnly = false;
    int m_maxLength = 0;
    TFormBorderStyle m_borderStyle = bsSingle;
    int m_selStart = 0, m_selLength = 0;
};

class TEdit : public TCustomEdit {
    ZENTRA_CLASS
public:
    explicit TEdit(TComponent* owner);
    QChar PasswordChar() const { return m_passwordChar; }
    void SetPasswordChar(QChar c)
    {
        m_passwordChar = c;
        Changed(TPeerChange::State);
    }
    // Text form of the password character: the null character stands for "none" and reads as an
    // empty string, which the setter below turns back into the null character.
    QString PasswordCharText() const { return m_passwordChar.isNull() ? QString() : QString(m_passwordChar); }
    // Only the first character counts, so "ab" sets 'a'. The empty check has to come first because
    // t[0] is not valid on an empty string.
    void SetPasswordCharText(const QString& t) { SetPasswordChar(t.isEmpty() ? QChar() : t[0]); }
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment a)
    {
        m_alignment = a;
        Changed(TPeerChange::State);
    }
    void Paint(TCanvas& canvas) override;

private:
    QChar m_passwordChar;
    TAlignment m_alignment = taLeftJustify;
};

class TMemo : public TCustomEdit {
    ZENTRA_CLASS
public:
    explicit TMemo(TComponent* owner);
    ~TMemo() override;
    TStrings* Lines() const { return m_lines.get(); }
    // Copies the texts and object pointers into the memo's own list. The caller keeps its list,
    // and pointers obtained earlier from Lines() stay valid.
    void SetLines(TStrings* lines) { m_lines->Assign(lines); }
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool on)
    {
        m_wordWrap = on;
        Changed(TPeerChange::State);
    }
    bool WantReturns() const { return m_wantReturns; }
    // Stored without a repaint or a State change, as is WantTabs, unlike the wrapping, scroll bar
    // and alignment setters of this class.
    void SetWantReturns(bool on) { m_wantReturns = on; }
    bool WantTabs() const { return m_wantTabs; }
    void SetWantTabs(bool on) { m_wantTabs = on; }
    TScrollStyle ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TScrollStyle s)
    {
        m_scrollBars = s;
        Changed(TPeerChange::State);
    }
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment a)
    {
        m_alignment = a;
        Changed(TPeerChange::State);
    }
    void SetText(const QString& text) override;
    bool WantsKey(quint16 key, TShiftState shift) const override;
    void DefaultKeyDown(quint16 key, TShiftState shift) override;
    void Paint(TCanvas& canvas) override;

private:
    // Owned by the memo; Lines() hands out the bare pointer, which must not be deleted or kept
    // beyond the memo's lifetime.
    std::unique_ptr<TStrings> m_lines;
    bool m_wordWrap = true, m_wantReturns = true, m_wantTabs = false, m_syncing = false;
    TScrollStyle m_scrollBars = ssNone;
    TAlignment m_alignment = taLeftJustify;
};

// Adds nothing but a constructor; it gives push buttons, check boxes and radio buttons a common
// type below TWinControl.
class TButtonControl : public TWinControl {
    ZENTRA_CLASS
public:
    explicit TButtonControl(TComponent* owner);
};

class TButton : public TButtonControl {
    ZENTRA_CLASS
public:
    explicit TButton(TComponent* owner);
    bool Default() const { return m_default; }
    // Repaints after storing the flag, whereas SetCancel stores its flag and leaves the picture
    // alone.
    void SetDefault(bool on)
    {
        m_default = on;
        Invalidate();
    }
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool on) { m_cancel = on; }
    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int r) { m_modalResult = r; }
    // Fires OnClick, then hands ModalResult to the form.
    void Click() override;
    bool DialogChar(quint16 key) override;
    void DefaultKeyPress(QChar key) override;
    void Paint(TCanvas& canvas) override;

private:
    bool m_default = false, m_cancel = false;
    int m_modalResult = 0;
};

class TCheckBox : public TButtonControl {
    ZENTRA_CLASS
public:
    explicit TCheckBox(TComponent* owner);
    // A grayed box counts as not checked here; callers that must tell grayed from unchecked need
    // State().
    bool Checked() const { return m_state == cbChecked; }
    // Goes through SetState, so setting this from code can fire OnClick too. On a grayed box,
    // SetChecked(false) is a real change, from cbGrayed to cbUnchecked.
    void SetChecked(bool on) { SetState(on ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const { return m_state; }
    // A change fires OnClick, as when the user clicks (the framework does the same).
    void SetState(TCheckBoxState state);
    bool AllowGrayed() const { return m_allowGrayed; }
    // Switching this off does not touch m_state: a box that is grayed at that moment stays grayed
    // until its state is set or toggled.
    void SetAllowGrayed(bool on) { m_allowGrayed = on; }
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment a)
    {
        m_alignment = a;
        Invalidate();
    }
    // The user toggles: unchecked, checked, grayed (when allowed), unchecked.
    void Toggle();
    void Click() override;
    bool DialogChar(quint16 key) override;
    void DefaultKeyPress(QChar key) override;
    void Paint(TCanvas& canvas) override;

private:
    TCheckBoxState m_state = cbUnchecked;
    bool m_allowGrayed = false;
    // Starts as taRightJustify, unlike the label, edit and memo, which start as taLeftJustify.
    TAlignment m_alignment = taRightJustify;
};

class TRadioButton : public TButtonControl {
    ZENTRA_CLASS
public:
    explicit TRadioButton(TComponent* owner);
    bool Checked() const { return m_checked; }
    // Checking unchecks the other radio buttons of the same parent.
    void SetChecked(bool on);
    void Click() override;
    bool DialogChar(quint16 key) override;
    void Paint(TCanvas& canvas) override;

private:
    // Each button holds just its own flag, with no record of the group. Change it through
    // SetChecked, since writing it directly would leave the other buttons of the parent as they
    // were.
    bool m_checked = false;
};

// Shared by combo and list boxes: items and the selected index.
class TCustomListControl : public TWinControl {
    ZENTRA_CLASS
public:
    explicit TCustomListControl(TComponent* owner);
    ~TCustomListControl() override;
    TStrings* Items() const { return m_items.get(); }
    // Copies into the control's own list, which keeps its own Sorted flag: a sorted control sorts
    // what it receives even when the source list is unsorted.
    void SetItems(TStrings* items) { m_items->Assign(items); }
    int ItemIndex() const { return m_itemIndex; }
    // Virtual because the combo box and the list box each extend what selecting an item does; call
    // it instead of assigning m_itemIndex.
    virtual void SetItemIndex(int index);
    bool Sorted() const { return m_items->Sorted(); }
    // The flag lives in the item list, not in the control, so items added directly through Items()
    // are placed in order too: adding "b" to a sorted "a", "c" puts it at index 1. Switching it on
    // reorders existing items, so indexes held from before may then name other items.
    void SetSorted(bool on) { m_items->SetSorted(on); }
    // Called by the peer when the user picked an item.
    virtual void ItemIndexFromPeer(int index);

protected:
    virtual void ItemsChanged();
    std::unique_ptr<TStrings> m_items;
    // Zero-based, with -1 for no selection, the same value TStrings::IndexOf returns when it finds
    // nothing.
    int m_itemIndex = -1;
};

class TComboBox : public TCustomListControl {
    ZENTRA_CLASS
public:
    explicit TComboBox(TComponent* owner);
    TComboBoxStyle Style() const { return m_style; }
    // The style may be changed at any time after construction; the State change reports it.
    void SetStyle(TComboBoxStyle s)
    {
        m_style = s;
        Changed(TPeerChange::State);
    }
    int DropDownCount() const { return m_dropDownCount; }
    void SetDropDownCount(int n) { m_dropDownCount = n; }
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int n) { m_maxLength = n; }
    bool DroppedDown() const { return m_droppedDown; }
    void SetDroppedDown(bool on);
    // Selecting an item shows its text; typing a text that names an item selects it.
    void SetItemIndex(int index) override;
    void ItemIndexFromPeer(int index) override;
    void TextFromPeer(const QString& text);

    TNotifyEvent OnChange, OnSelect, OnDropDown, OnCloseUp;

    void DefaultKeyDown(quint16 key, TShiftState shift) override;
    void DefaultKeyPress(QChar key) override;
    bool WantsKey(quint16 key, TShiftState shift) const override;
    void Paint(TCanvas& canvas) override;

protected:
    void TextChanged() override;

private:
    TComboBoxStyle m_style = csDropDown;
    int m_dropDownCount = 8, m_maxLength = 0;
    bool m_droppedDown = false, m_settingIndex = false;
};

class TListBox : public TCustomListControl {
    ZENTRA_CLASS
public:
    explicit TListBox(TComponent* owner);
    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool on);
    bool Selected(int index) const;
    void SetSelected(int index, bool on);
    int SelCount() const;
    int ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int h)
    {
        // Keeps the height at 1 or more, so calculations with it never meet a zero or negative row
        // height.
        m_itemHeight = std::max(h, 1);
        Invalidate();
    }
    int TopIndex() const { return m_topIndex; }
    void SetTopIndex(int i)
    {
        // Only the lower end is limited: -3 becomes 0, but the value is not compared with the
        // number of items, so users of m_topIndex cannot take it for a valid index.
        m_topIndex = std::max(i, 0);
        Invalidate();
    }
    int ItemAtPos(TPoint p) const;
    void SetItemIndex(int index) override;
    void ItemIndexFromPeer(int index) override;

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void DefaultKeyDown(quint16 key, TShiftState shift) override;
    bool WantsKey(quint16 key, TShiftState shift) const override;
    void Paint(TCanvas& canvas) override;

protected:
    void ItemsChanged() override;

private:
    bool m_multiSelect = false;
    // std::vector<bool> packs its elements into bits, so an element cannot be bound to a bool
    // reference; read and write the flags by value.
    std::vector<bool> m_selected;
    int m_itemHeight = 13, m_topIndex = 0;
};

class TScrollBar : public TWinControl {
    ZENTRA_CLASS
public:
    explicit TScrollBar(TComponent* owner);
    TScrollBarKind Kind() const { return m_kind; }
    void SetKind(TScrollBarKind k);
    int Min() const { return m_min; }
    // Min, Max and Position all change through SetParams, which keeps the three consistent. With
    // position 0 in 0..100, SetMin(10) also moves the position to 10 and so fires OnChange.
    void SetMin(int v) { SetParams(m_position, v, m_max); }
    int Max() const { return m_max; }
    void SetMax(int v) { SetParams(m_position, m_min, v); }
    int Position() const { return m_position; }
    // Set the range before the position: with a maximum of 100, SetPosition(150) gives 100, and
    // raising the maximum to 200 afterwards does not bring 150 back.
    void SetPosition(int v) { SetParams(v, m_min, m_max); }
    int SmallChange() const { return m_smallChange; }
    void SetSmallChange(int v) { m_smallChange = v; }
    int LargeChange() const { return m_largeChange; }
    void SetLargeChange(int v) { m_largeChange = v; }
    int PageSize() const { return m_pageSize; }
    void SetPageSize(int v)
    {
        // Negative sizes become 0. This bypasses SetParams, so a new page size does not clamp the
        // position again.
        m_pageSize = std::max(v, 0);
        Changed(TPeerChange::State);
    }
    // Clamps the position into [min, max]; a changed position fires OnChange.
    void SetParams(int position, int min, int max);
    TNotifyEvent OnChange;
    void DefaultKeyDown(quint16 key, TShiftState shift) override;
    void Paint(TCanvas& canvas) override;

private:
    TScrollBarKind m_kind = sbHorizontal;
    // The initial values already satisfy min <= position <= max, the condition SetParams maintains
    // from then on.
    int m_min = 0, m_max = 100, m_position = 0, m_smallChange = 1, m_largeChange = 1, m_pageSize = 0;
};

const TEnumInfo& TextLayoutInfo();
const TEnumInfo& ScrollStyleInfo();

}  // namespace zentra
