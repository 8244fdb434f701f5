/*
 * Implements a form button that runs a script command and can be stored in and read from a form
 * resource. A click and the Return key both lead to runCommand, which hands the command text to
 * the script engine of the owning form's host. Session and host are reached through the owner, so
 * a button whose owner is not a TDForm runs no command and loads no picture. One table of tags,
 * built in record(), serves both loading and saving.
 */
#include "forms/command_button.h"

#include "core/context/gui_mode.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "forms/dform.h"
#include "forms/form_elements.h"
#include "forms/form_host.h"
#include "forms/record_tags.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "script/engine.h"
#include "storage/resources/project_resources.h"

#include <QDir>
#include <QIcon>
#include <QPixmap>

namespace zentra {

namespace {

// The length to which the reader of tag 7 below cuts a shortcut text.
constexpr int kShortcutLength = 20;

}  // namespace

const TClassInfo* TCommandBtn::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TCommandBtn, TGlowButton>("TCommandBtn", [](PropBuilder<TCommandBtn>&) {});
    return info;
}

TCommandBtn::TCommandBtn(TComponent* owner) : TGlowButton(owner)
{
    SetTabStop(false);
    SetVisible(true);
}

TZThread* TCommandBtn::session() const
{
    auto* form = dynamic_cast<TDForm*>(Owner());
    return form ? form->Session() : nullptr;
}

void TCommandBtn::SetDesignCaption(const QString& caption)
{
    m_designCaption = caption;
    showCaption();
}

// m_designCaption is the stored text and the visible caption is derived from it, so a translation
// is not written back on saving.
void TCommandBtn::showCaption()
{
    SetCaption(m_designing ? m_designCaption : TranslateText(session(), m_designCaption));
}

void TCommandBtn::SetBitmapName(const QString& name)
{
    BitmapName = name;
    loadBitmap();
}

void TCommandBtn::SetDesigning(bool on)
{
    m_designing = on;
    showCaption();
}

void TCommandBtn::Click()
{
    // The command may close the form and free this button, so the base class is called just when
    // the reference still holds.
    TRef<TCommandBtn> alive(this);
    runCommand();
    if (alive)
        TGlowButton::Click();
}

void TCommandBtn::KeyDown(quint16& key, TShiftState shift)
{
    TGlowButton::KeyDown(key, shift);
    if (key != VK_RETURN)
        return;
    // Marks the key as handled. This is done before the command, after which nothing here may
    // touch the button, since it may be gone.
    key = 0;
    runCommand();
}

void TCommandBtn::runCommand()
{
    auto* form = dynamic_cast<TDForm*>(Owner());
    if (m_designing || !IsGuiMode() || ComStr.isEmpty() || !form || !form->Host() || !form->Session())
        return;
    // A copy: the command may free the button (closing its form).
    const QString command = ComStr;
    form->Host()->Engine().RunCommandText(command, form, form->Session());
}

void TCommandBtn::loadBitmap()
{
    // The old picture goes first, so every early return below leaves the button without one.
    SetIcon(QIcon());
    TZThread* buttonSession = session();
    const TZServer* application = buttonSession ? buttonSession->Application : nullptr;
    if (BitmapName.isEmpty() || !application || application->ResourceFolder.isEmpty())
        return;
    // A plain name inside the resource folder: a stored path cannot leave it.
    const QString name = QDir::fromNativeSeparators(QString(BitmapName).replace(u'\\', u'/')).section(u'/', -1);
    // By now a stored path such as pics/save.bmp has been reduced to save.bmp, which is looked up
    // as a project file.
    const QString path = ProjectFileToRead(name, *buttonSession);
    QPixmap picture;
    if (path.isEmpty() || !picture.load(path))
        return;  // a picture that does not load leaves the button without one
    // The picture's bottom-left pixel is its transparent colour, as bitmaps on buttons have.
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    // Pixels of exactly this value are cleared over the whole picture, not just around the edge.
    // The conversion to a format with alpha is what lets them become transparent.
    const QRgb transparent = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == transparent)
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
    SetIcon(QIcon(QPixmap::fromImage(image)));
}

// The button record's schema bound to the button.
const RecordBinding<TCommandBtn>& TCommandBtn::record()
{
    using C = TCommandBtn;
    // Reading a style tag just adds its bit, and a 0 leaves the style as it is, which is why
    // LoadFromRes clears the style first. The bit is captured by value because the inner lambdas
    // outlive this call.
    const auto style = [](quint16 tag, TFontStyle bit) {
        return ValueTag<C>(
            tag, [bit](const C& c) { return (c.Font()->Style() & FontStyle(bit)) ? 1 : 0; },
            [bit](C& c, const QVariant& v) {
                if (v.toInt() != 0)
                    c.Font()->SetStyle(c.Font()->Style() | FontStyle(bit));
            });
    };
    // Built once and shared by the buttons, so the lambdas take the button as an argument. The tag
    // numbers belong to the stored format: renumbering one would misread records already saved.
    static const RecordBinding<TCommandBtn> binding(
        record_schema::CommandButton(),
        {
            GeometryTag<C>(1, 0),
            GeometryTag<C>(2, 1),
            GeometryTag<C>(3, 2),
            GeometryTag<C>(4, 3),
            MemberTag(5, &C::ComStr),
            MemberTag(6, &C::m_designCaption),
            ValueTag<C>(
                7, [](const C& c) { return c.ShortcutText; },
                [](C& c, const QVariant& v) { c.ShortcutText = v.toString().left(kShortcutLength); }),
            // "System" stands for the main window's own font.
            ValueTag<C>(
                8, [](const C& c) { return c.Font()->Name(); },
                [](C& c, const QVariant& v) {
                    // Assign takes over the whole font, not just its name. Without a main window
                    // the name is set as given.
                    TCustomForm* main = Application()->MainForm();
                    if (v.toString().compare(QLatin1String("System"), Qt::CaseInsensitive) == 0 && main)
                        c.Font()->Assign(main->Font());
                    else
                        c.Font()->SetName(v.toString());
                }),
            ValueTag<C>(
                9, [](const C& c) { return qint32(c.Font()->Color()); },
                [](C& c, const QVariant& v) { c.Font()->SetColor(TColor(v.toInt())); }),
            ValueTag<C>(
                10, [](const C& c) { return c.Font()->Size(); },
                [](C& c, const QVariant& v) { c.Font()->SetSize(v.toInt()); }),
            ValueTag<C>(
                11, [](const C& c) { return c.Font()->Height(); },
                [](C& c, const QVariant& v) { c.Font()->SetHeight(v.toInt()); }),
            style(12, fsBold),
            style(13, fsItalic),
            style(14, fsUnderline),
            style(15, fsStrikeOut),
            ValueTag<C>(
                20, [](const C& c) { return c.BitmapName; },
                [](C& c, const QVariant& v) {
                    c.BitmapName = v.toString();
                    c.loadBitmap();
                }),
            MemberTag(21, &C::TabNumber),
            ValueTag<C>(
                22, [](const C& c) { return c.Name(); },
                [](C& c, const QVariant& v) {
                    const QString name = v.toString();
                    // A name that SetName refuses with an exception is logged and passed over, so
                    // it does not stop the rest of the form from loading.
                    try {
                        if (!name.isEmpty())
                            c.SetName(name);
                    } catch (const std::exception& e) {
                        LogTrace(QStringLiteral("TCommandBtn: the name \"%1\" is not taken: %2")
                                     .arg(name, ExceptionMessage(e)));
                    }
                }),
        });
    return binding;
}

void TCommandBtn::LoadFromRes(TRes& res)
{
    Font()->SetStyle(0);
    record().Read(res, *this);
    // Reading tag 6 sets m_designCaption directly, so the visible caption has to be refreshed
    // here.
    showCaption();
    SetVisible(true);
}

void TCommandBtn::SaveToRes(TRes& res) const
{
    res.WriteKindWord(form_kind::CommandButton);
    record().Write(res, *this);
    res.WriteEndTag();
}

TCommandBtn* TCommandBtn::Duplicate() const
{
    auto* copy = new TCommandBtn(Owner());
    copy->SetParent(Parent());
    copy->ComStr = ComStr;
    copy->ShortcutText = ShortcutText;
    // Set directly rather than through SetBitmapName: the icon is copied on the next line, so the
    // picture need not be loaded again.
    copy->BitmapName = BitmapName;
    copy->SetIcon(Icon());
    copy->Font()->Assign(Font());
    // Shifted so that the copy does not cover the original exactly: a button at 100, 40 gives one
    // at 105, 45.
    copy->SetBounds(Left() + 5, Top() + 5, Width(), Height());
    copy->SetDesignCaption(m_designCaption + QStringLiteral(" (New)"));
    copy->SetDesigning(m_designing);
    return copy;
}

}  // namespace zentra
