#pragma once
// Panels, paint boxes, images, splitters and timers.

#include "platform/ui/control.h"

#include <memory>

class QImage;
class QTimer;

namespace zentra {

// A panel with raised or lowered bevels, an optional border and an optional title bar
// across its top (its caption), as the pack's panels show it.
class TPanel : public TCustomControl {
    ZENTRA_CLASS
public:
    explicit TPanel(TComponent* owner);
    TBevelCut BevelInner() const { return m_bevelInner; }
    void SetBevelInner(TBevelCut b)
    {
        m_bevelInner = b;
        Realign();
        Invalidate();
    }
    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TBevelCut b)
    {
        m_bevelOuter = b;
        Realign();
        Invalidate();
    }
    int BevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(int w);
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int w)
    {
        m_borderWidth = std::max(w, 0);
        Realign();
        Invalidate();
    }
    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle s)
    {
        m_borderStyle = s == bsNone ? bsNone : bsSingle;
        Realign();
        Invalidate();
    }
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment a)
    {
        m_alignment = a;
        Invalidate();
    }
    bool ShowCaption() const { return m_showCaption; }
    void SetShowCaption(bool on)
    {
        m_showCaption = on;
        Invalidate();
    }
    // Title bar: the caption drawn in a coloured bar over the client area.
    bool TitleVisible() const { return m_titleVisible; }
    void SetTitleVisible(bool on)
    {
        m_titleVisible = on;
        Realign();
        Invalidate();
    }
    int TitleHeight() const { return m_titleHeight; }
    void SetTitleHeight(int h)
    {
        m_titleHeight = std::max(h, 0);
        Realign();
        Invalidate();
    }
    TColor TitleColor() const { return m_titleColor; }
    void SetTitleColor(TColor c)
    {
        m_titleColor = c;
        Invalidate();
    }
    TColor TitleFontColor() const { return m_titleFontColor; }
    void SetTitleFontColor(TColor c)
    {
        m_titleFontColor = c;
        Invalidate();
    }

    TRect AdjustClientRect() const override;
    void Paint(TCanvas& canvas) override;

private:
    int frameWidth() const;
    TBevelCut m_bevelInner = bvNone, m_bevelOuter = bvRaised;
    int m_bevelWidth = 1, m_borderWidth = 0, m_titleHeight = 20;
    TFormBorderStyle m_borderStyle = bsNone;
    TAlignment m_alignment = taCenter;
    bool m_showCaption = true, m_titleVisible = false;
    TColor m_titleColor = clActiveCaption, m_titleFontColor = clCaptionText;
};

// A control without a window that the application paints in OnPaint.
class TPaintBox : public TGraphicControl {
    ZENTRA_CLASS
public:
    explicit TPaintBox(TComponent* owner);
    TCanvas* Canvas() const { return m_canvas; }  // valid while painting
    void Paint(TCanvas& canvas) override;
    TNotifyEvent OnPaint;

private:
    TCanvas* m_canvas = nullptr;
};

// A picture: any image format Qt reads.
class TPicture : public TPersistent {
    ZENTRA_CLASS
public:
    TPicture();
    ~TPicture() override;
    void Assign(const TPersistent* source) override;
    // Throws EInOutError when the file is missing or not an image.
    void LoadFromFile(const QString& path);
    void SaveToFile(const QString& path) const;
    const QImage& Image() const;
    void SetImage(const QImage& image);
    int Width() const;
    int Height() const;
    bool Empty() const;
    std::function<void(TObject* sender)> OnChange;

private:
    std::unique_ptr<QImage> m_image;
};

class TImage : public TGraphicControl {
    ZENTRA_CLASS
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;
    TPicture* Picture() const { return m_picture.get(); }
    void SetPicture(TPicture* p) { m_picture->Assign(p); }
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool on)
    {
        m_stretch = on;
        Invalidate();
    }
    bool Center() const { return m_center; }
    void SetCenter(bool on)
    {
        m_center = on;
        Invalidate();
    }
    bool Proportional() const { return m_proportional; }
    void SetProportional(bool on)
    {
        m_proportional = on;
        Invalidate();
    }
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool on)
    {
        m_transparent = on;
        Invalidate();
    }
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on);
    void Paint(TCanvas& canvas) override;

private:
    std::unique_ptr<TPicture> m_picture;
    bool m_stretch = false, m_center = false, m_proportional = false, m_transparent = false, m_autoSize = false;
};

// A bar the user drags to resize the control aligned next to it.
class TSplitter : public TGraphicControl {
    ZENTRA_CLASS
public:
    explicit TSplitter(TComponent* owner);
    int MinSize() const { return m_minSize; }
    void SetMinSize(int v) { m_minSize = std::max(v, 1); }
    // The control the splitter resizes: the one aligned to the same side just before it.
    TControl* FindControl() const;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Paint(TCanvas& canvas) override;
    TNotifyEvent OnMoved;

private:
    int m_minSize = 30;
    bool m_dragging = false;
    TPoint m_downPos;
};

class TTimer : public TComponent {
    ZENTRA_CLASS
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on);
    int Interval() const { return m_interval; }
    void SetInterval(int ms);
    // Runs OnTimer as a tick does; code without an event loop ticks timers itself.
    void Fire();
    // True while a real timer ticks (an event loop on this thread, enabled, a handler).
    bool IsRunning() const;
    TNotifyEvent OnTimer;
    void SetOnTimer(TNotifyEvent handler);

private:
    void update();
    bool m_enabled = true;
    int m_interval = 1000;
    std::unique_ptr<QTimer> m_timer;
};

}  // namespace zentra
