#pragma once
// Forms: top-level windows (or docked into another control) that track the focused control,
// ask before closing and run modally.

#include "platform/ui/control.h"

namespace zentra {

class TMainMenu;
class TScreen;

enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
                       mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrClose = 11;

using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;

class TScrollingWinControl;

// One scroll bar of a scrolling container: the range its children need and the position
// shown. Moving the position moves the children, as the framework does.
class TControlScrollBar : public TPersistent {
    ZENTRA_CLASS
public:
    TControlScrollBar(TScrollingWinControl* control, bool vertical) : m_control(control), m_vertical(vertical) {}
    bool Vertical() const { return m_vertical; }
    int Position() const { return m_position; }
    void SetPosition(int position);  // clamped to [0, Range - client size]
    int Range() const { return m_range; }
    void SetRange(int range);
    int Increment() const { return m_increment; }
    void SetIncrement(int i) { m_increment = std::max(i, 1); }
    bool Visible() const { return m_visible; }
    void SetVisible(bool on);
    // Shown when visible and the range is larger than the client area.
    bool IsScrollBarVisible() const;
    // The other bar lies over the client area's edge when it shows: the range reaches past
    // it by its thickness, so what it covers can be scrolled into view.
    int MaxPosition() const;
    // The thickness of a shown bar, over the client area's right or bottom edge.
    static constexpr int kThickness = 16;

private:
    friend class TScrollingWinControl;
    TScrollingWinControl* m_control;
    bool m_vertical;
    int m_position = 0, m_range = 0, m_increment = 8;
    bool m_visible = true;
};

// A container whose children may extend past its client area; AutoScroll keeps the range
// at what the children need.
class TScrollingWinControl : public TWinControl {
    ZENTRA_CLASS
public:
    explicit TScrollingWinControl(TComponent* owner);
    ~TScrollingWinControl() override;
    TControlScrollBar* HorzScrollBar() const { return m_horz.get(); }
    TControlScrollBar* VertScrollBar() const { return m_vert.get(); }
    bool AutoScroll() const { return m_autoScroll; }
    void SetAutoScroll(bool on);
    // Moves every child by (dx, dy).
    void ScrollBy(int dx, int dy);
    // Scrolls so that a descendant is entirely in view.
    void ScrollInView(TControl* control);
    // With AutoScroll, the ranges become the children's extent.
    void UpdateScrollRange();
    void AlignControls() override;
    // A wheel no handler took scrolls the vertical bar (else the horizontal one).
    bool MouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;

private:
    friend class TControlScrollBar;
    void computeRanges();
    std::unique_ptr<TControlScrollBar> m_horz, m_vert;
    bool m_autoScroll = true;
};

// The buttons of a window's title bar (a set: the values are bits). A border style may
// leave some out whatever the set says: a dialog never shows minimize or maximize.
enum TBorderIcon { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = int;
constexpr TBorderIcons kAllBorderIcons = biSystemMenu | biMinimize | biMaximize;

class TCustomForm : public TScrollingWinControl {
    ZENTRA_CLASS
public:
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;

    TRect NonClientInsets() const override;
    bool Showing() const override;
    void SetVisible(bool visible) override;
    // Docks the form into a control, or (null) makes it a window of its own again.
    void SetParent(TWinControl* parent) override;

    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle style);
    // Read when the window appears.
    TBorderIcons BorderIcons() const { return m_borderIcons; }
    void SetBorderIcons(TBorderIcons icons) { m_borderIcons = icons; }
    TFormStyle FormStyle() const { return m_formStyle; }
    void SetFormStyle(TFormStyle style) { m_formStyle = style; }
    TWindowState WindowState() const { return m_windowState; }
    void SetWindowState(TWindowState state);
    TPosition Position() const { return m_position; }
    void SetPosition(TPosition p) { m_position = p; }
    bool KeyPreview() const { return m_keyPreview; }
    void SetKeyPreview(bool on) { m_keyPreview = on; }
    TMainMenu* Menu() const { return m_menu; }
    void SetMenu(TMainMenu* menu);

    // The visible, enabled button that Enter (isDefault) or Escape clicks, or null.
    TControl* DialogButton(bool isDefault) const;

    TWinControl* ActiveControl() const { return m_active.get(); }
    void SetActiveControl(TWinControl* control) { FocusControl(control); }
    // Moves the focus to `control` (null: no control), firing OnExit on the controls it
    // leaves and OnEnter on those it enters. Throws for a control that cannot be focused.
    void FocusControl(TWinControl* control);
    // The control (or one containing the focused one) leaves the form: no focus there.
    void ControlRemoved(TWinControl* control);
    bool Active() const { return m_isActive; }
    void Activate();
    void Deactivate();

    // Closes through OnCloseQuery and OnClose; the action decides hide, free or nothing.
    void Close();
    virtual bool CloseQuery();
    // Frees the form once control returns to the event loop (or at ui::ProcessReleases).
    void Release();
    // Shows the form and waits until ModalResult is set. Without a user interface the
    // modal handler (ui::SetModalHandler) plays the user; without one the result is
    // mrCancel.
    virtual TModalResult ShowModal();
    TModalResult ModalResult() const { return m_modalResult; }
    void SetModalResult(TModalResult result);
    bool IsModal() const { return m_modal; }

    TNotifyEvent OnShow, OnHide, OnActivate, OnDeactivate, OnPaint;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    void Paint(TCanvas& canvas) override;
    void CreatePeerTree() override;

    void Notification(TComponent* component, TOperation operation) override;

    void PaintFace(TCanvas& canvas) override;

protected:
    void VisibleChanged() override;
    TCanvas* m_canvas = nullptr;

private:
    friend class TScreen;
    TScreen* m_screen = nullptr;  // this thread's screen, which lists the form
    TFormBorderStyle m_borderStyle = bsSizeable;
    TBorderIcons m_borderIcons = kAllBorderIcons;
    TFormStyle m_formStyle = fsNormal;
    TWindowState m_windowState = wsNormal;
    TPosition m_position = poDesigned;
    bool m_keyPreview = false;
    bool m_isActive = false;
    bool m_modal = false;
    TModalResult m_modalResult = mrNone;
    TMainMenu* m_menu = nullptr;
    TRef<TWinControl> m_active;
};

class TForm : public TCustomForm {
    ZENTRA_CLASS
public:
    using TCustomForm::TCustomForm;
    // Valid while painting (OnPaint).
    TCanvas* Canvas() const { return m_canvas; }
};

// A container whose client area can be larger than what it shows.
class TScrollBox : public TScrollingWinControl {
    ZENTRA_CLASS
public:
    explicit TScrollBox(TComponent* owner);
    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle style);
    TRect NonClientInsets() const override;
    void Paint(TCanvas& canvas) override;

private:
    TFormBorderStyle m_borderStyle = bsSingle;
};

namespace ui {
// Plays the user of a modal form where there is no user interface (servers, tests): it
// gets the form and returns the modal result.
using ModalHandler = std::function<TModalResult(TCustomForm* form)>;
void SetModalHandler(ModalHandler handler);
// Frees the forms released (Release) on this thread when no event loop does it.
void ProcessReleases();
}  // namespace ui

}  // namespace zentra
