// Record 10007 of a form file: one shape element. Its schema drives the reader and the
// writer; the reader accepts the tags in any order and skips the ones it does not
// know.

#include "forms/shape.h"

#include "core/context/zthread.h"
#include "forms/form_elements.h"
#include "forms/record_tags.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/ui/graphics.h"
#include "storage/resources/path_macros.h"
#include "storage/resources/project_resources.h"

#include <optional>

namespace zentra {

namespace {

using ShapeTag = RecordTag<TShape1>;

ShapeTag fontStyle(quint16 tag, TFontStyle style)
{
    return ValueTag<TShape1>(
        tag, [style](const TShape1& s) { return int((s.Font()->Style() & FontStyle(style)) != 0); },
        [style](TShape1& s, const QVariant& v) {
            if (v.toInt() != 0)
                s.Font()->SetStyle(s.Font()->Style() | FontStyle(style));
        });
}

// The element is read before it knows its form's session when a test builds it bare;
// then the picture's name is kept as stored.
QString collapsed(const TShape1& s)
{
    const TZThread* session = s.Session();
    return session ? CollapsePathMacros(s.PictureFile, *session) : s.PictureFile;
}

const RecordBinding<TShape1>& shapeRecord()
{
    using S = TShape1;
    static const RecordBinding<TShape1> binding(
        record_schema::Shape(),
        {
            GeometryTag<S>(1, 0),
            GeometryTag<S>(2, 1),
            GeometryTag<S>(3, 2),
            GeometryTag<S>(4, 3),
            MemberTag(5, &S::PenWidth),
            ValueTag<S>(
                6, [](const S& s) { return s.Color(); },
                [](S& s, const QVariant& v) { s.SetColor(TColor(v.toInt())); }),
            MemberTag(7, &S::ShapeType),
            ValueTag<S>(
                8, [](const S& s) { return s.Text(); }, [](S& s, const QVariant& v) { s.SetText(v.toString()); }),
            ValueTag<S>(9, collapsed, [](S& s, const QVariant& v) { s.PictureFile = v.toString(); }),
            MemberTag(10, &S::ElementName),
            MemberTag(11, &S::PenColor),
            // "System" keeps the form's font.
            ValueTag<S>(
                12, [](const S& s) { return s.Font()->Name(); },
                [](S& s, const QVariant& v) {
                    if (v.toString() != u"System")
                        s.Font()->SetName(v.toString());
                }),
            ValueTag<S>(
                13, [](const S& s) { return s.Font()->Color(); },
                [](S& s, const QVariant& v) { s.Font()->SetColor(TColor(v.toInt())); }),
            ValueTag<S>(
                14, [](const S& s) { return s.Font()->Size(); },
                [](S& s, const QVariant& v) { s.Font()->SetSize(v.toInt()); }),
            ValueTag<S>(
                15, [](const S& s) { return s.Font()->Height(); },
                [](S& s, const QVariant& v) { s.Font()->SetHeight(v.toInt()); }),
            fontStyle(16, fsBold),
            fontStyle(17, fsItalic),
            fontStyle(18, fsUnderline),
            fontStyle(19, fsStrikeOut),
            MemberTag(20, &S::FillColor),
            MemberTag(21, &S::Stretched),
            ValueTag<S>(
                22, [](const S& s) { return int(s.BevelInner()); },
                [](S& s, const QVariant& v) { s.SetBevelInner(TBevelCut(std::clamp(v.toInt(), 0, 3))); }),
            ValueTag<S>(
                23, [](const S& s) { return int(s.BevelOuter()); },
                [](S& s, const QVariant& v) { s.SetBevelOuter(TBevelCut(std::clamp(v.toInt(), 0, 3))); }),
            ValueTag<S>(
                24, [](const S& s) { return s.BevelWidth(); },
                [](S& s, const QVariant& v) {
                    if (v.toInt() < 1)
                        throw EReadError(
                            QStringLiteral("The bevel width of shape %1 is %2").arg(s.ElementName).arg(v.toInt()));
                    s.SetBevelWidth(v.toInt());
                }),
            ValueTag<S>(
                25, [](const S& s) { return s.BorderWidth(); },
                [](S& s, const QVariant& v) { s.SetBorderWidth(v.toInt()); }),
            MemberTag(26, &S::TopText),
            ValueTag<S>(
                27, [](const S& s) { return int(s.Align()); },
                [](S& s, const QVariant& v) { s.SetAlign(TAlign(std::clamp(v.toInt(), 0, int(alClient)))); }),
        });
    return binding;
}

}  // namespace

void TShape1::LoadFromRes(TRes& res)
{
    if (Parent()) {
        SetColor(Parent()->Color());
        FillColor = Parent()->Color();
    }
    Font()->SetStyle(0);
    // A value that cannot stand ends the reading of the element: the rest of its record is
    // skipped so the panel reading on stays in step, then the fault is raised.
    if (const std::optional<EReadError> fault = shapeRecord().Read(res, *this))
        throw *fault;
    ShapeType = std::clamp(ShapeType, 0, shape_type::Count - 1);
    // A picture's plain name is looked up among the project's resources first (fetched
    // from the server when this session has not yet), which leaves its bare name.
    if (ShapeType == shape_type::Picture && !PictureFile.isEmpty() && !PictureFile.contains(u'['))
        if (TZThread* session = Session()) {
            QString name = PictureFile;
            if (ResourceFileExists(name, *session))
                PictureFile = name;
        }
    MakeInnerControls();
}

void TShape1::SaveToRes(TRes& res) const
{
    res.WriteKindWord(form_kind::Shape);
    shapeRecord().Write(res, *this);
    res.WriteEndTag();
}

void AddShapeElements(FormElementKinds& kinds)
{
    kinds.Add(form_kind::Shape, {[](TComponent* owner) -> TControl* { return new TShape1(owner); },
                                 // A record that cannot stand ends its element's reading only: the fault is
                                 // logged and the panel reads on, as it does after a field's.
                                 [](TControl& element, TRes& res) {
                                     try {
                                         static_cast<TShape1&>(element).LoadFromRes(res);
                                     } catch (const EReadError& error) {
                                         LogError(error);
                                     }
                                     element.SendToBack();
                                 },
                                 [](const TControl& element, TRes& res) {
                                     const auto* shape = dynamic_cast<const TShape1*>(&element);
                                     if (shape)
                                         shape->SaveToRes(res);
                                     return shape != nullptr;
                                 },
                                 ElementOwner::Form, false, false});
}

}  // namespace zentra
