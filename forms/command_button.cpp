#include "forms/command_button.h"

#include "core/appl.h"
#include "core/gui_mode.h"
#include "core/zserver.h"
#include "core/zthread.h"
#include "forms/dform.h"
#include "forms/form_elements.h"
#include "forms/form_runtime.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "storage/res_reader.h"
#include "storage/res_stream.h"

#include <QDir>
#include <QIcon>
#include <QPixmap>

namespace zentra {

namespace {

constexpr int kShortcutLength = 20;

// The font style bits in record order: bold, italic, underline, strike-out (tags 12 to 15).
constexpr TFontStyle kStyleOrder[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};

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

TDAppl* TCommandBtn::appl() const
{
    if (auto* form = dynamic_cast<TDForm*>(Owner()); form && form->Runtime())
        return &form->Runtime()->Appl();
    return TDAppl::Instance();
}

void TCommandBtn::SetDesignCaption(const QString& caption)
{
    m_designCaption = caption;
    showCaption();
}

void TCommandBtn::showCaption()
{
    TDAppl* a = appl();
    SetCaption(m_designing || !a ? m_designCaption : TranslateText(a->MainContext, m_designCaption));
}

void TCommandBtn::SetDesigning(bool on)
{
    m_designing = on;
    showCaption();
}

void TCommandBtn::Click()
{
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
    key = 0;
    runCommand();
}

void TCommandBtn::runCommand()
{
    TDAppl* a = appl();
    if (m_designing || !IsGuiMode() || ComStr.isEmpty() || !a || !a->MainContext)
        return;
    if (!a->HasService(a->Services.RunScript, "TCommandBtn.Click", "the script engine"))
        return;
    // A copy: the command may free the button (closing its form).
    const QString command = ComStr;
    a->Services.RunScript(command, *a->MainContext, dynamic_cast<TDForm*>(Owner()));
}

void TCommandBtn::loadBitmap()
{
    SetIcon(QIcon());
    TDAppl* a = appl();
    const TZServer* application = a && a->MainContext ? a->MainContext->Application : nullptr;
    if (BitmapName.isEmpty() || !application || application->ResourceFolder.isEmpty())
        return;
    // A plain name inside the resource folder: a stored path cannot leave it.
    const QString name = QDir::fromNativeSeparators(QString(BitmapName).replace(u'\\', u'/')).section(u'/', -1);
    const QString path = ResolvePath(JoinPath(application->ResourceFolder, name));
    QPixmap picture;
    if (path.isEmpty() || !picture.load(path))
        return;  // a picture that does not load leaves the button without one
    // The picture's bottom-left pixel is its transparent colour, as bitmaps on buttons have.
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == transparent)
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
    SetIcon(QIcon(QPixmap::fromImage(image)));
}

void TCommandBtn::LoadFromRes(TRes& res)
{
    TFont* font = Font();
    font->SetStyle(0);
    int bounds[4] = {Top(), Left(), Width(), Height()};
    ReadResObject(res, {[&](quint16 tag, qint32 size) {
                            switch (tag) {
                            case 1:
                            case 2:
                            case 3:
                            case 4: bounds[tag - 1] = res.ReadInt(); return true;
                            case 5: ComStr = res.ReadString(size); return true;
                            case 6: m_designCaption = res.ReadString(size); return true;
                            case 7: ShortcutText = res.ReadString(size).left(kShortcutLength); return true;
                            case 8: {
                                const QString name = res.ReadString(size);
                                // "System" stands for the main window's own font.
                                TCustomForm* main = Application()->MainForm();
                                if (name.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0 && main)
                                    font->Assign(main->Font());
                                else
                                    font->SetName(name);
                                return true;
                            }
                            case 9: font->SetColor(TColor(res.ReadLongint())); return true;
                            case 10: font->SetSize(res.ReadInt()); return true;
                            case 11: font->SetHeight(res.ReadInt()); return true;
                            case 12:
                            case 13:
                            case 14:
                            case 15:
                                if (res.ReadByte() != 0)
                                    font->SetStyle(font->Style() | FontStyle(kStyleOrder[tag - 12]));
                                return true;
                            case 20:
                                BitmapName = res.ReadString(size);
                                loadBitmap();
                                return true;
                            case 21: TabNumber = res.ReadInt(); return true;
                            case 22: {
                                const QString name = res.ReadString(size);
                                try {
                                    if (!name.isEmpty())
                                        SetName(name);
                                } catch (const std::exception& e) {
                                    LogTrace(QStringLiteral("TCommandBtn: the name \"%1\" is not taken: %2")
                                                 .arg(name, ExceptionMessage(e)));
                                }
                                return true;
                            }
                            default: return false;
                            }
                        },
                        {}});
    SetBounds(bounds[1], bounds[0], bounds[2], bounds[3]);
    showCaption();
    SetVisible(true);
}

void TCommandBtn::SaveToRes(TRes& res) const
{
    const TFont* font = Font();
    res.WriteKindWord(form_kind::CommandButton);
    res.WriteInt(1, Top());
    res.WriteInt(2, Left());
    res.WriteInt(3, Width());
    res.WriteInt(4, Height());
    res.WriteString(5, ComStr);
    res.WriteString(6, m_designCaption);
    res.WriteString(7, ShortcutText);
    res.WriteString(8, font->Name());
    res.WriteLongint(9, qint32(font->Color()));
    res.WriteInt(10, font->Size());
    res.WriteInt(11, font->Height());
    for (int i = 0; i < 4; ++i)
        res.WriteByte(quint16(12 + i), (font->Style() & FontStyle(kStyleOrder[i])) ? 1 : 0);
    res.WriteString(20, BitmapName);
    res.WriteInt(21, TabNumber);
    res.WriteString(22, Name());
    res.WriteEndTag();
}

TCommandBtn* TCommandBtn::Duplicate() const
{
    auto* copy = new TCommandBtn(Owner());
    copy->SetParent(Parent());
    copy->ComStr = ComStr;
    copy->ShortcutText = ShortcutText;
    copy->BitmapName = BitmapName;
    copy->SetIcon(Icon());
    copy->Font()->Assign(Font());
    copy->SetBounds(Left() + 5, Top() + 5, Width(), Height());
    copy->SetDesignCaption(m_designCaption + QStringLiteral(" (New)"));
    copy->SetDesigning(m_designing);
    return copy;
}

}  // namespace zentra
