/*
 * Builds a bevelled panel, an owner-painted box, an image view with its picture, a splitter bar
 * and a timer on the control framework. Each class publishes its properties through an info table
 * made once, on first request. The image view follows its picture through the picture's OnChange,
 * which resizes and repaints the view. The splitter looks up its neighbour again on every move of
 * a drag, so it keeps no pointer to it between events. The timer's setters all end in update(),
 * which alone decides whether a Qt timer runs.
 */
#include "platform/ui/ext_controls.h"

#include "platform/ui/paint_helpers.h"

#include <QAbstractEventDispatcher>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTimer>

namespace zentra {

// --- TPanel ---

const TClassInfo* TPanel::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TPanel, TCustomControl>("TPanel", [](PropBuilder<TPanel>& b) {
        b.Enum("Alignment", AlignmentInfo(), &TPanel::Alignment, &TPanel::SetAlignment)
            .Enum("BevelInner", BevelCutInfo(), &TPanel::BevelInner, &TPanel::SetBevelInner)
            .Enum("BevelOuter", BevelCutInfo(), &TPanel::BevelOuter, &TPanel::SetBevelOuter)
            .Int("BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth, "TBevelWidth")
            .Enum("BorderStyle", BorderStyleInfo(), &TPanel::BorderStyle, &TPanel::SetBorderStyle)
            .Int("BorderWidth", &TPanel::BorderWidth, &TPanel::SetBorderWidth, "TBorderWidth")
            .Bool("ShowCaption", &TPanel::ShowCaption, &TPanel::SetShowCaption)
            .Int("TitleColor", &TPanel::TitleColor, &TPanel::SetTitleColor, ColorType())
            .Int("TitleFontColor", &TPanel::TitleFontColor, &TPanel::SetTitleFontColor, ColorType())
            .Int("TitleHeight", &TPanel::TitleHeight, &TPanel::SetTitleHeight)
            .Bool("TitleVisible", &TPanel::TitleVisible, &TPanel::SetTitleVisible);
    });
    return info;
}

TPanel::TPanel(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(0, 0, 185, 41);
}

// Rejects a width below 1 before storing anything, so a failed call leaves the panel as it was.
// SetBorderWidth() clamps instead of throwing.
void TPanel::SetBevelWidth(int w)
{
    if (w < 1)
        throw EPropertyError(QStringLiteral("Range check error"));
    m_bevelWidth = w;
    Realign();
    Invalidate();
}

// Total inset per side, which must match what Paint() takes off. A bvSpace bevel counts like a
// drawn one. A single border, border width 2 and a raised outer bevel of width 1 give 1 + 2 + 1 =
// 4.
int TPanel::frameWidth() const
{
    int w = m_borderWidth + (m_borderStyle == bsSingle ? 1 : 0);
    if (m_bevelOuter != bvNone)
        w += m_bevelWidth;
    if (m_bevelInner != bvNone)
        w += m_bevelWidth;
    return w;
}

// Area left for aligned children. With the default bevel a 185 by 41 client rectangle becomes (1,
// 1) to (184, 40); a visible title of height 20 then moves the top to 21.
TRect TPanel::AdjustClientRect() const
{
    TRect r = ClientRect();
    int f = frameWidth();
    r = r.Inflated(-f, -f);
    if (m_titleVisible)
        r.Top += m_titleHeight;
    return r;
}

void TPanel::Paint(TCanvas& canvas)
{
    TRect r = Bounds(0, 0, Width(), Height());
    paint::Fill(canvas, r, Color());
    if (m_borderStyle == bsSingle) {
        canvas.Brush()->SetColor(clWindowFrame);
        canvas.FrameRect(r);
        r = r.Inflated(-1, -1);
    }
    // Handles one bevel layer. Raised and lowered differ only in which side gets the highlight,
    // and bvSpace draws nothing but still uses up the width. The order below is outer bevel,
    // border width, inner bevel.
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvRaised)
            canvas.Frame3D(r, clBtnHighlight, clBtnShadow, m_bevelWidth);
        else if (cut == bvLowered)
            canvas.Frame3D(r, clBtnShadow, clBtnHighlight, m_bevelWidth);
        else if (cut == bvSpace)
            r = r.Inflated(-m_bevelWidth, -m_bevelWidth);
    };
    bevel(m_bevelOuter);
    r = r.Inflated(-m_borderWidth, -m_borderWidth);
    bevel(m_bevelInner);
    canvas.Font()->Assign(Font());
    quint32 align = m_alignment == taCenter ? dtCenter : m_alignment == taRightJustify ? dtRight : dtLeft;
    // The title bar replaces the ordinary caption: it ignores Alignment and ShowCaption and is
    // always left-aligned and bold. The font is assigned again afterwards so that an OnPaint
    // handler does not start with the bold style.
    if (m_titleVisible) {
        TRect bar = Rect(r.Left, r.Top, r.Right, r.Top + m_titleHeight);
        paint::Fill(canvas, bar, m_titleColor);
        canvas.Font()->SetStyle(FontStyle(fsBold));
        paint::Caption(canvas, Caption(), bar.Inflated(-4, 0), dtLeft | dtEndEllipsis, m_titleFontColor);
        canvas.Font()->Assign(Font());
    } else if (m_showCaption && !Caption().isEmpty()) {
        paint::Caption(canvas, Caption(), r.Inflated(-2, 0), align, Enabled() ? Font()->Color() : clGrayText);
    }
    if (OnPaint)
        OnPaint(this);
}

// --- TPaintBox ---

const TClassInfo* TPaintBox::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TPaintBox, TGraphicControl>(
        "TPaintBox", [](PropBuilder<TPaintBox>& b) { b.Event("OnPaint", "TNotifyEvent", &TPaintBox::OnPaint); });
    return info;
}

TPaintBox::TPaintBox(TComponent* owner) : TGraphicControl(owner)
{
    SetParentColor(true);
    SetBounds(0, 0, 105, 105);
}

// Canvas() is non-null only while the handler runs, because the canvas belongs to the caller and
// must not be used after this paint.
void TPaintBox::Paint(TCanvas& canvas)
{
    m_canvas = &canvas;
    if (OnPaint)
        OnPaint(this);
    m_canvas = nullptr;
}

// --- TPicture, TImage ---

const TClassInfo* TPicture::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TPicture, TPersistent>("TPicture", [](PropBuilder<TPicture>& b) {
        b.IntRO("Height", &TPicture::Height).IntRO("Width", &TPicture::Width);
    });
    return info;
}

TPicture::TPicture() : m_image(new QImage) {}
// Defined here because the header only forward-declares QImage, and unique_ptr needs the complete
// type to delete it.
TPicture::~TPicture() = default;

// A null source clears the picture. Both handled cases go through SetImage(), so OnChange fires
// for them; a source of another type is left to the base class.
void TPicture::Assign(const TPersistent* source)
{
    if (!source) {
        SetImage(QImage());
        return;
    }
    if (auto* p = dynamic_cast<const TPicture*>(source)) {
        SetImage(*p->m_image);
        return;
    }
    TPersistent::Assign(source);
}

// The image is read completely before SetImage(), so a failed load throws with the old picture
// still in place and no OnChange.
void TPicture::LoadFromFile(const QString& path)
{
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull())
        throw EInOutError(QStringLiteral("Cannot load picture \"%1\": %2").arg(path, reader.errorString()));
    SetImage(image);
}

// QImage picks the format from the file's suffix. It also refuses a null image, so saving an empty
// picture throws.
void TPicture::SaveToFile(const QString& path) const
{
    if (!m_image->save(path))
        throw EInOutError(QStringLiteral("Cannot save picture \"%1\"").arg(path));
}

const QImage& TPicture::Image() const
{
    return *m_image;
}

// The one place where the image is replaced. OnChange fires even when the new image equals the old
// one.
void TPicture::SetImage(const QImage& image)
{
    *m_image = image;
    if (OnChange)
        OnChange(this);
}

int TPicture::Width() const
{
    return m_image->width();
}
int TPicture::Height() const
{
    return m_image->height();
}
bool TPicture::Empty() const
{
    return m_image->isNull();
}

const TClassInfo* TImage::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TImage, TGraphicControl>("TImage", [](PropBuilder<TImage>& b) {
        b.Bool("AutoSize", &TImage::AutoSize, &TImage::SetAutoSize)
            .Bool("Center", &TImage::Center, &TImage::SetCenter)
            .Object("Picture", "TPicture", &TImage::Picture, &TImage::SetPicture)
            .Bool("Proportional", &TImage::Proportional, &TImage::SetProportional)
            .Bool("Stretch", &TImage::Stretch, &TImage::SetStretch)
            .Bool("Transparent", &TImage::Transparent, &TImage::SetTransparent);
    });
    return info;
}

TImage::TImage(TComponent* owner) : TGraphicControl(owner), m_picture(new TPicture)
{
    SetBounds(0, 0, 105, 105);
    // With AutoSize on, the control takes the picture's size before it repaints; an empty picture
    // leaves the bounds alone.
    m_picture->OnChange = [this](TObject*) {
        if (m_autoSize && !m_picture->Empty())
            SetBounds(Left(), Top(), m_picture->Width(), m_picture->Height());
        Invalidate();
    };
}

TImage::~TImage()
{
    Destroying();
    // The handler captures this control, so it is dropped before the members are destroyed.
    m_picture->OnChange = nullptr;
}

void TImage::SetAutoSize(bool on)
{
    m_autoSize = on;
    if (on && !m_picture->Empty())
        SetBounds(Left(), Top(), m_picture->Width(), m_picture->Height());
}

void TImage::Paint(TCanvas& canvas)
{
    const QImage& img = m_picture->Image();
    if (img.isNull())
        return;
    int w = img.width(), h = img.height();
    // Proportional alone only shrinks a picture that is too big; together with Stretch it also
    // enlarges. A 210 by 100 picture in a 105 by 105 control gets the scale min(0.5, 1.05) = 0.5,
    // so it is drawn 105 by 50, and Center puts it at y = 55 / 2 = 27.
    if (m_stretch || (m_proportional && (w > Width() || h > Height()))) {
        if (m_proportional && w > 0 && h > 0) {
            double scale = std::min(double(Width()) / w, double(Height()) / h);
            w = int(w * scale);
            h = int(h * scale);
        } else {
            w = Width();
            h = Height();
        }
    }
    int x = m_center ? (Width() - w) / 2 : 0, y = m_center ? (Height() - h) / 2 : 0;
    if (w == img.width() && h == img.height())
        canvas.Draw(x, y, img);
    else
        canvas.StretchDraw(Bounds(x, y, w, h), img);
}

// --- TSplitter ---

const TClassInfo* TSplitter::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TSplitter, TGraphicControl>("TSplitter", [](PropBuilder<TSplitter>& b) {
        b.Int("MinSize", &TSplitter::MinSize, &TSplitter::SetMinSize, "NaturalNumber")
            .Event("OnMoved", "TNotifyEvent", &TSplitter::OnMoved);
    });
    return info;
}

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner)
{
    SetAlign(alLeft);
    SetBounds(0, 0, 3, 100);
    SetCursor(crHSplit);
}

// Compares edges for exact equality, so a gap of one pixel rules a control out. A left-aligned
// panel at 0 with width 100 matches a splitter whose Left is 100. If several controls touch, the
// last one in the parent's order wins.
TControl* TSplitter::FindControl() const
{
    if (!Parent() || Align() == alNone || Align() == alClient)
        return nullptr;
    // The neighbour touches the splitter on the side it is aligned to.
    TControl* best = nullptr;
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
        TControl* c = Parent()->Controls(i);
        if (c == this || !c->Visible() || c->Align() != Align())
            continue;
        bool touches = false;
        switch (Align()) {
        case alLeft: touches = c->Left() + c->Width() == Left(); break;
        case alRight: touches = c->Left() == Left() + Width(); break;
        case alTop: touches = c->Top() + c->Height() == Top(); break;
        case alBottom: touches = c->Top() == Top() + Height(); break;
        default: break;
        }
        if (touches)
            best = c;
    }
    return best;
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft) {
        m_dragging = true;
        m_downPos = {x, y};
    }
    TGraphicControl::MouseDown(button, shift, x, y);
}

void TSplitter::MouseMove(TShiftState shift, int x, int y)
{
    TGraphicControl::MouseMove(shift, x, y);
    if (!m_dragging)
        return;
    TControl* c = FindControl();
    if (!c)
        return;
    // The offset is measured from the press point in the splitter's own coordinates and added to
    // the neighbour's current size, not its size at the press. This relies on the splitter moving
    // along with the neighbour. Right and bottom neighbours grow the other way, hence the minus. A
    // width of 100 with dx = -90 stops at the default minimum of 30.
    int dx = x - m_downPos.X, dy = y - m_downPos.Y;
    switch (Align()) {
    case alLeft: c->SetWidth(std::max(c->Width() + dx, m_minSize)); break;
    case alRight: c->SetWidth(std::max(c->Width() - dx, m_minSize)); break;
    case alTop: c->SetHeight(std::max(c->Height() + dy, m_minSize)); break;
    case alBottom: c->SetHeight(std::max(c->Height() - dy, m_minSize)); break;
    default: break;
    }
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // The flag is cleared before any handler runs, and the copy decides whether OnMoved fires.
    // Releasing any button ends the drag, and a press without movement reports too.
    bool was = m_dragging;
    m_dragging = false;
    TGraphicControl::MouseUp(button, shift, x, y);
    if (was && OnMoved)
        OnMoved(this);
}

void TSplitter::Paint(TCanvas& canvas)
{
    paint::Fill(canvas, Bounds(0, 0, Width(), Height()), Color());
}

// --- TTimer ---

const TClassInfo* TTimer::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TTimer, TComponent>("TTimer", [](PropBuilder<TTimer>& b) {
        b.Bool("Enabled", &TTimer::Enabled, &TTimer::SetEnabled)
            .Int("Interval", &TTimer::Interval, &TTimer::SetInterval, "Cardinal")
            .Event("OnTimer", "TNotifyEvent", &TTimer::OnTimer);
    });
    return info;
}

// Starts nothing by itself: although Enabled is true and the interval 1000 from the outset, the Qt
// timer is first made when a setter calls update().
TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer()
{
    Destroying();
    m_timer.reset();
}

void TTimer::SetEnabled(bool on)
{
    m_enabled = on;
    update();
}

void TTimer::SetInterval(int ms)
{
    // Negative values become 0, and update() treats 0 as stopped.
    m_interval = std::max(ms, 0);
    update();
}

void TTimer::SetOnTimer(TNotifyEvent handler)
{
    OnTimer = std::move(handler);
    update();
}

// Checks Enabled itself because it can be called directly, not just from a tick of the Qt timer.
void TTimer::Fire()
{
    if (m_enabled && OnTimer)
        OnTimer(this);
}

bool TTimer::IsRunning() const
{
    return m_timer && m_timer->isActive();
}

// Starts, restarts or stops the Qt timer to fit the current state. It runs only with a positive
// interval, on a thread that has an event dispatcher, and not at design time. The QTimer is made
// on the first start and then reused.
void TTimer::update()
{
    bool run = m_enabled && m_interval > 0 && QAbstractEventDispatcher::instance() && !IsDesigning();
    if (!run) {
        if (m_timer)
            m_timer->stop();
        return;
    }
    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { Fire(); });
    }
    // Starting an active QTimer restarts it, so each setter call that gets here begins a full new
    // interval.
    m_timer->start(m_interval);
}

}  // namespace zentra
