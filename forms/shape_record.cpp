// Record 10007 of a form file: one shape element. One table of tags drives the reader
// and the writer; the reader accepts the tags in any order and skips the ones it does not
// know.

#include "forms/shape.h"

#include "core/zthread.h"
#include "forms/form_elements.h"
#include "forms/record_tags.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/ui/graphics.h"
#include "storage/path_macros.h"
#include "storage/project_resources.h"
#include "storage/res_reader.h"
#include "storage/res_stream.h"

#include <optional>

namespace zentra {

namespace {

using ShapeTag = RecordTag<TShape1>;

ShapeTag fontStyle(quint16 tag, TFontStyle style)
{
    return {tag, TagKind::Byte, [style](const TShape1& s) { return QVariant(int((s.Font()->Style() & FontStyle(style)) != 0)); },
            [style](TShape1& s, const QVariant& v) {
                if (v.toInt() != 0)
                    s.Font()->SetStyle(s.Font()->Style() | FontStyle(style));
            }};
}

// The element is read before it knows its form's session when a test builds it bare;
// then the picture's name is kept as stored.
QString collapsed(const TShape1& s)
{
    const TZThread* session = s.Session();
    return session ? CollapsePathMacros(s.PictureFile, *session) : s.PictureFile;
}

const std::vector<ShapeTag>& shapeTags()
{
    static const std::vector<ShapeTag> tags{
        GeometryTag<TShape1>(1, 0),
        GeometryTag<TShape1>(2, 1),
        GeometryTag<TShape1>(3, 2),
        GeometryTag<TShape1>(4, 3),
        MemberTag(5, TagKind::Int, &TShape1::PenWidth),
        {6, TagKind::Long, [](const TShape1& s) { return QVariant(s.Color()); },
         [](TShape1& s, const QVariant& v) { s.SetColor(TColor(v.toInt())); }},
        MemberTag(7, TagKind::Byte, &TShape1::ShapeType),
        {8, TagKind::Str, [](const TShape1& s) { return QVariant(s.Text()); },
         [](TShape1& s, const QVariant& v) { s.SetText(v.toString()); }},
        {9, TagKind::Str, [](const TShape1& s) { return QVariant(collapsed(s)); },
         [](TShape1& s, const QVariant& v) { s.PictureFile = v.toString(); }},
        MemberTag(10, TagKind::Str, &TShape1::ElementName),
        MemberTag(11, TagKind::Long, &TShape1::PenColor),
        // "System" keeps the form's font.
        {12, TagKind::Str, [](const TShape1& s) { return QVariant(s.Font()->Name()); },
         [](TShape1& s, const QVariant& v) {
             if (v.toString() != u"System")
                 s.Font()->SetName(v.toString());
         }},
        {13, TagKind::Long, [](const TShape1& s) { return QVariant(s.Font()->Color()); },
         [](TShape1& s, const QVariant& v) { s.Font()->SetColor(TColor(v.toInt())); }},
        {14, TagKind::Int, [](const TShape1& s) { return QVariant(s.Font()->Size()); },
         [](TShape1& s, const QVariant& v) { s.Font()->SetSize(v.toInt()); }},
        {15, TagKind::Int, [](const TShape1& s) { return QVariant(s.Font()->Height()); },
         [](TShape1& s, const QVariant& v) { s.Font()->SetHeight(v.toInt()); }},
        fontStyle(16, fsBold),
        fontStyle(17, fsItalic),
        fontStyle(18, fsUnderline),
        fontStyle(19, fsStrikeOut),
        MemberTag(20, TagKind::Long, &TShape1::FillColor),
        MemberTag(21, TagKind::Byte, &TShape1::Stretched),
        {22, TagKind::Byte, [](const TShape1& s) { return QVariant(int(s.BevelInner())); },
         [](TShape1& s, const QVariant& v) { s.SetBevelInner(TBevelCut(std::clamp(v.toInt(), 0, 3))); }},
        {23, TagKind::Byte, [](const TShape1& s) { return QVariant(int(s.BevelOuter())); },
         [](TShape1& s, const QVariant& v) { s.SetBevelOuter(TBevelCut(std::clamp(v.toInt(), 0, 3))); }},
        {24, TagKind::Int, [](const TShape1& s) { return QVariant(s.BevelWidth()); },
         [](TShape1& s, const QVariant& v) {
             if (v.toInt() < 1)
                 throw EReadError(QStringLiteral("The bevel width of shape %1 is %2").arg(s.ElementName).arg(v.toInt()));
             s.SetBevelWidth(v.toInt());
         }},
        {25, TagKind::Byte, [](const TShape1& s) { return QVariant(s.BorderWidth()); },
         [](TShape1& s, const QVariant& v) { s.SetBorderWidth(v.toInt()); }},
        MemberTag(26, TagKind::Str, &TShape1::TopText),
        {27, TagKind::Byte, [](const TShape1& s) { return QVariant(int(s.Align())); },
         [](TShape1& s, const QVariant& v) { s.SetAlign(TAlign(std::clamp(v.toInt(), 0, int(alClient)))); }},
    };
    return tags;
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
    std::optional<EReadError> fault;
    ReadResObject(res, {[&](quint16 tag, qint32 size) {
                            const ShapeTag* known = fault ? nullptr : FindRecordTag(shapeTags(), tag);
                            if (!known)
                                return false;
                            const QVariant value = ReadTagValue(res, known->kind, size);
                            try {
                                known->set(*this, value);
                            } catch (const EReadError& error) {
                                fault = error;
                            }
                            return true;
                        },
                        nullptr});
    if (fault)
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
    res.WriteKindWord(10007);
    for (const ShapeTag& t : shapeTags())
        WriteTagValue(res, t.tag, t.kind, t.get(*this));
    res.WriteEndTag();
}

void AddShapeElements(FormElementKinds& kinds)
{
    kinds.Add(form_kind::Shape,
              {[](TComponent* owner) -> TControl* { return new TShape1(owner); },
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
