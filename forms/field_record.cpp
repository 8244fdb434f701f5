// Record 10003 of a form file: one data-entry field with its binding. One table of tags
// drives the reader and the writer; the loader accepts the tags in any order and skips
// the ones it does not know.

#include "forms/edit_field.h"

#include "forms/field_format.h"
#include "forms/record_tags.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "storage/res_reader.h"
#include "storage/res_stream.h"

#include <QVariant>

#include <functional>
#include <optional>

namespace zentra {

namespace {

using Kind = TagKind;

// One tag of the record: how it is stored and the member it fills. The order is the
// order the writer follows.
using FieldTag = RecordTag<TEdit1>;

template <typename M>
FieldTag own(quint16 tag, Kind kind, M TEdit1::*member)
{
    return {tag, kind, [member](const TEdit1& f) { return QVariant::fromValue(f.*member); },
            [member](TEdit1& f, const QVariant& v) { f.*member = v.value<M>(); }};
}

template <typename M>
FieldTag bound(quint16 tag, Kind kind, M TDSource::*member)
{
    return {tag, kind, [member](const TEdit1& f) { return QVariant::fromValue(f.Source().*member); },
            [member](TEdit1& f, const QVariant& v) { f.Source().*member = v.value<M>(); }};
}

FieldTag flag(quint16 tag, bool TEdit1::*member)
{
    return {tag, Kind::Byte, [member](const TEdit1& f) { return QVariant(int(f.*member ? 1 : 0)); },
            [member](TEdit1& f, const QVariant& v) { f.*member = v.toInt() != 0; }};
}

const std::vector<FieldTag>& fieldTags()
{
    static const std::vector<FieldTag> tags{
        GeometryTag<TEdit1>(1, 0),
        GeometryTag<TEdit1>(2, 1),
        GeometryTag<TEdit1>(3, 2),
        GeometryTag<TEdit1>(4, 3),
        own(5, Kind::Str, &TEdit1::LCaption),
        bound(6, Kind::Byte, &TDSource::LookupKind),
        own(9, Kind::Int, &TEdit1::TabNumber),
        own(10, Kind::Str, &TEdit1::FontName),
        own(11, Kind::Long, &TEdit1::FontColor),
        own(12, Kind::Int, &TEdit1::FontSize),
        own(13, Kind::Int, &TEdit1::FontHeight),
        flag(14, &TEdit1::Bold),
        flag(15, &TEdit1::Italic),
        flag(16, &TEdit1::Underline),
        flag(17, &TEdit1::StrikeOut),
        bound(18, Kind::Str, &TDSource::EditingForm),
        bound(19, Kind::Str, &TDSource::FunctionText),
        {21, Kind::Int, [](const TEdit1& f) { return QVariant(f.Source().Decimals); },
         [](TEdit1& f, const QVariant& v) { f.Source().SetDecimals(v.toInt()); }},
        bound(22, Kind::Str, &TDSource::VariableName),
        own(23, Kind::Int, &TEdit1::Printed),
        own(24, Kind::Int, &TEdit1::BorderWidth),
        {25, Kind::Str, [](const TEdit1& f) { return QVariant(f.Name()); },
         [](TEdit1& f, const QVariant& v) {
             if (!v.toString().isEmpty())
                 f.SetName(v.toString());
         }},
        own(27, Kind::Int, &TEdit1::PromptWidth),
        // A generated lookup query's name is made again at run time, never stored.
        {28, Kind::Str,
         [](const TEdit1& f) {
             const QString& list = f.Source().SelectionList;
             return QVariant(list.startsWith(QStringLiteral("_L")) ? QString() : list);
         },
         [](TEdit1& f, const QVariant& v) { f.Source().SelectionList = v.toString(); }},
        bound(29, Kind::Byte, &TDSource::Required),
        {30, Kind::Byte, [](const TEdit1& f) { return QVariant(int(f.Typ)); },
         [](TEdit1& f, const QVariant& v) { f.SetEditKind(TEdType(std::min(v.toInt(), int(TEdType::etCode)))); }},
        own(31, Kind::Int, &TEdit1::Password),
        own(32, Kind::Str, &TEdit1::BeforeExit),
        bound(33, Kind::Int, &TDSource::LineNumber),
        own(34, Kind::Int, &TEdit1::AuxNumber),
        own(35, Kind::Int, &TEdit1::PrintCol),
        {36, Kind::Str, [](const TEdit1& f) { return QVariant(f.Source().DisplayFormat); },
         [](TEdit1& f, const QVariant& v) { f.Source().SetFormat(v.toString()); }},
        bound(37, Kind::Str, &TDSource::FieldName),
        bound(38, Kind::Str, &TDSource::TableName),
        bound(39, Kind::Str, &TDSource::GroupFieldName),
        own(43, Kind::Int, &TEdit1::PanelColor),
        own(44, Kind::Int, &TEdit1::BorderColor),
        bound(45, Kind::Str, &TDSource::TblListName),
        own(46, Kind::Byte, &TEdit1::BevelInner),
        own(47, Kind::Byte, &TEdit1::BevelOuter),
        {48, Kind::Int, [](const TEdit1& f) { return QVariant(f.BevelWidth); },
         [](TEdit1& f, const QVariant& v) {
             if (v.toInt() <= 0)
                 throw EReadError(QStringLiteral("The bevel width of field %1 is %2").arg(f.Name()).arg(v.toInt()));
             f.BevelWidth = v.toInt();
         }},
        {49, Kind::Byte, [](const TEdit1& f) { return QVariant(f.BorderWidth); },
         [](TEdit1& f, const QVariant& v) { f.BorderWidth = v.toInt(); }},
        // 50 to 52, the selection list format, are written apart (pairs).
        own(53, Kind::Str, &TEdit1::EditMask),
        own(54, Kind::Int, &TEdit1::ForeignEdit),
        own(55, Kind::Byte, &TEdit1::AlignmentCode),
        bound(56, Kind::Str, &TDSource::SelectionSQL),
        own(58, Kind::Int, &TEdit1::NowTime),
        own(59, Kind::Str, &TEdit1::MultiSelectSep),
        own(60, Kind::Int, &TEdit1::ExclZone),
        own(61, Kind::Int, &TEdit1::ExplainValue),
        own(62, Kind::Int, &TEdit1::Hyperlink),
        own(63, Kind::Int, &TEdit1::CallPhone),
    };
    return tags;
}

const FieldTag* findTag(quint16 tag)
{
    for (const FieldTag& t : fieldTags())
        if (t.tag == tag)
            return &t;
    return nullptr;
}

}  // namespace

bool TEdit1::LoadFromRes(TRes& res)
{
    Bold = Italic = Underline = StrikeOut = false;
    int pair = 0;
    // A value that cannot stand ends the record's reading: the rest of its tags are
    // skipped so the stream stays in step with the panel that reads on, and the steps
    // after loading do not run.
    std::optional<EReadError> fault;
    const auto record = [&](quint16 tag, qint32 size) -> bool {
        if (fault)
            return false;
        if (const FieldTag* known = findTag(tag)) {
            const QVariant value = ReadTagValue(res, known->kind, size);
            try {
                known->set(*this, value);
            } catch (const EReadError& error) {
                fault = error;
            }
            return true;
        }
        switch (tag) {
        case 8: m_source.SavedTableIndex = res.ReadInt(); return true;
        case 40: m_source.LegacyText1 = res.ReadString(size); return true;
        case 41: m_source.LegacyText2 = res.ReadString(size); return true;
        case 42: m_source.LegacyNumber = res.ReadInt(); return true;
        case 50: {
            const int n = res.ReadInt();
            if (n > 0 && n < 1000) {
                SelectionColumns = QStringList(n, QString());
                SelectionWidths.assign(size_t(n), 0);
                pair = 0;
            }
            return true;
        }
        case 51: {
            const QString name = res.ReadString(size);
            if (pair < SelectionColumns.size())
                SelectionColumns[pair] = name;
            return true;
        }
        case 52: {
            const int width = res.ReadInt();
            if (size_t(pair) < SelectionWidths.size())
                SelectionWidths[size_t(pair++)] = width;
            return true;
        }
        default: return false;
        }
    };
    ReadResObject(res, {record, nullptr});
    if (fault) {
        LogError(*fault);
        return false;
    }
    FinishLoading();
    return true;
}

void TEdit1::FinishLoading()
{
    SetPrompt(LCaption);
    SetEnabled(TabNumber != -1);
    m_source.EffectiveFormat = EffectiveFieldFormat(m_source.DisplayFormat);
    if (!m_source.VariableName.isEmpty())
        m_source.SavedTableIndex = -1;
    SetVisible(false);
    SetEditorVisible(true);
    if (ExclZone == 1)
        SetAnchors(AnchorBit(akLeft) | AnchorBit(akTop) | AnchorBit(akRight));
}

void TEdit1::SaveToRes(TRes& res) const
{
    if (m_source.InListColumn)
        return;
    res.WriteKindWord(10003);
    for (const FieldTag& t : fieldTags()) {
        WriteTagValue(res, t.tag, t.kind, t.get(*this));
        if (t.tag == 49) {
            res.WriteInt(50, int(SelectionColumns.size()));
            for (int i = 0; i < SelectionColumns.size(); ++i) {
                res.WriteString(51, SelectionColumns[i]);
                res.WriteInt(52, size_t(i) < SelectionWidths.size() ? SelectionWidths[size_t(i)] : 0);
            }
        }
    }
    res.WriteEndTag();
}

}  // namespace zentra
