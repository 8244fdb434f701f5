// Record 10003 of a form file: one data-entry field with its binding. Its schema drives
// the reader and the writer; the loader accepts the tags in any order and skips the ones
// it does not know.

#include "forms/edit_field.h"

#include "forms/field_format.h"
#include "forms/record_tags.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"

#include <QVariant>

#include <optional>

namespace zentra {

namespace {

using FieldTag = RecordTag<TEdit1>;

// Ties a tag to a member of the field's TDSource through a member pointer. M is deduced from that
// member and sets the type the stored value is converted to, so a plain member needs no reader or
// writer of its own.
template <typename M>
FieldTag bound(quint16 tag, M TDSource::*member)
{
    return {tag, [member](const TEdit1& f) { return QVariant::fromValue(f.Source().*member); },
            [member](TEdit1& f, const QVariant& v, int) { f.Source().*member = v.value<M>(); }};
}

// Written after tag 49 as a count, then each column's name and width as a pair.
FieldTag selectionFormat()
{
    // Tag 50 has no getter because its writer function puts out the whole group: the count and the
    // pairs of tags 51 and 52. The entries for 51 and 52 only read.
    return {50, nullptr,
            [](TEdit1& f, const QVariant& v, int) {
                const int n = v.toInt();
                // A count of zero or less, or of 1000 and more, is ignored and leaves both lists
                // as they were.
                if (n > 0 && n < 1000) {
                    // Makes the slots that tags 51 and 52 fill by position, so the count has to be
                    // read before them. A count of 3 gives three empty names and three zero
                    // widths.
                    f.SelectionColumns = QStringList(n, QString());
                    f.SelectionWidths.assign(size_t(n), 0);
                }
            },
            [](const TEdit1& f, TRes& res) {
                const RecordSchema& schema = record_schema::EditField();
                const auto write = [&](quint16 tag, const QVariant& v) {
                    // The kind comes from the schema, so tags 50 to 52 must all be present there:
                    // the result of Find is used without a test.
                    WriteTagValue(res, tag, schema.Find(tag)->kind, v);
                };
                // The number of names is the count for both lists.
                write(50, int(f.SelectionColumns.size()));
                for (int i = 0; i < f.SelectionColumns.size(); ++i) {
                    write(51, f.SelectionColumns[i]);
                    // A name without a width is written with 0, so each name keeps its pair: 3
                    // names and 2 widths give a third pair of width 0.
                    write(52, size_t(i) < f.SelectionWidths.size() ? f.SelectionWidths[size_t(i)] : 0);
                }
            }};
}

const RecordBinding<TEdit1>& fieldRecord()
{
    // Built once, on the first call, and then shared by every field. The functions in it therefore
    // keep no state and work only on the field handed to them.
    static const RecordBinding<TEdit1> binding(
        record_schema::EditField(),
        {
            GeometryTag<TEdit1>(1, 0),
            GeometryTag<TEdit1>(2, 1),
            GeometryTag<TEdit1>(3, 2),
            GeometryTag<TEdit1>(4, 3),
            MemberTag(5, &TEdit1::LCaption),
            bound(6, &TDSource::LookupKind),
            {8, nullptr, [](TEdit1& f, const QVariant& v, int) { f.Source().SavedTableIndex = v.toInt(); }},
            MemberTag(9, &TEdit1::TabNumber),
            MemberTag(10, &TEdit1::FontName),
            MemberTag(11, &TEdit1::FontColor),
            MemberTag(12, &TEdit1::FontSize),
            MemberTag(13, &TEdit1::FontHeight),
            MemberTag(14, &TEdit1::Bold),
            MemberTag(15, &TEdit1::Italic),
            MemberTag(16, &TEdit1::Underline),
            MemberTag(17, &TEdit1::StrikeOut),
            bound(18, &TDSource::EditingForm),
            bound(19, &TDSource::FunctionText),
            ValueTag<TEdit1>(
                21, [](const TEdit1& f) { return f.Source().Decimals; },
                [](TEdit1& f, const QVariant& v) { f.Source().SetDecimals(v.toInt()); }),
            bound(22, &TDSource::VariableName),
            MemberTag(23, &TEdit1::Printed),
            MemberTag(24, &TEdit1::BorderWidth),
            ValueTag<TEdit1>(
                25, [](const TEdit1& f) { return f.Name(); },
                [](TEdit1& f, const QVariant& v) {
                    // An empty stored name leaves the name the field already has.
                    if (!v.toString().isEmpty())
                        f.SetName(v.toString());
                }),
            MemberTag(27, &TEdit1::PromptWidth),
            // A generated lookup query's name is made again at run time, never stored.
            ValueTag<TEdit1>(
                28,
                [](const TEdit1& f) {
                    // A list named "_L12" is stored as an empty text, while "CUST.ID.NAME" is
                    // stored as it is.
                    const QString& list = f.Source().SelectionList;
                    return list.startsWith(QStringLiteral("_L")) ? QString() : list;
                },
                [](TEdit1& f, const QVariant& v) { f.Source().SelectionList = v.toString(); }),
            bound(29, &TDSource::Required),
            ValueTag<TEdit1>(
                30, [](const TEdit1& f) { return int(f.Typ); },
                [](TEdit1& f, const QVariant& v) {
                    // A kind number above the last known one is read as etCode, which keeps it
                    // from passing the end of the enumeration.
                    f.SetEditKind(TEdType(std::min(v.toInt(), int(TEdType::etCode))));
                }),
            MemberTag(31, &TEdit1::Password),
            MemberTag(32, &TEdit1::BeforeExit),
            bound(33, &TDSource::LineNumber),
            MemberTag(34, &TEdit1::AuxNumber),
            MemberTag(35, &TEdit1::PrintCol),
            ValueTag<TEdit1>(
                36, [](const TEdit1& f) { return f.Source().DisplayFormat; },
                [](TEdit1& f, const QVariant& v) { f.Source().SetFormat(v.toString()); }),
            bound(37, &TDSource::FieldName),
            bound(38, &TDSource::TableName),
            bound(39, &TDSource::GroupFieldName),
            {40, nullptr, [](TEdit1& f, const QVariant& v, int) { f.Source().LegacyText1 = v.toString(); }},
            {41, nullptr, [](TEdit1& f, const QVariant& v, int) { f.Source().LegacyText2 = v.toString(); }},
            {42, nullptr, [](TEdit1& f, const QVariant& v, int) { f.Source().LegacyNumber = v.toInt(); }},
            MemberTag(43, &TEdit1::PanelColor),
            MemberTag(44, &TEdit1::BorderColor),
            bound(45, &TDSource::TblListName),
            MemberTag(46, &TEdit1::BevelInner),
            MemberTag(47, &TEdit1::BevelOuter),
            ValueTag<TEdit1>(
                48, [](const TEdit1& f) { return f.BevelWidth; },
                [](TEdit1& f, const QVariant& v) {
                    // Zero is refused as well as negative widths. The error ends the reading of
                    // the record, and LoadFromRes logs it and returns false.
                    if (v.toInt() <= 0)
                        throw EReadError(
                            QStringLiteral("The bevel width of field %1 is %2").arg(f.Name()).arg(v.toInt()));
                    f.BevelWidth = v.toInt();
                }),
            ValueTag<TEdit1>(
                49, [](const TEdit1& f) { return f.BorderWidth; },
                [](TEdit1& f, const QVariant& v) { f.BorderWidth = v.toInt(); }),
            selectionFormat(),
            {51, nullptr,
             [](TEdit1& f, const QVariant& v, int nth) {
                 // `nth` is the position of this name among the names read, from 0. Names beyond
                 // the count of tag 50 are dropped: with a count of 2, the name at position 2 has
                 // no slot.
                 if (nth < f.SelectionColumns.size())
                     f.SelectionColumns[nth] = v.toString();
             }},
            {52, nullptr,
             [](TEdit1& f, const QVariant& v, int nth) {
                 // Widths follow the same rule as names and are counted on their own, so the first
                 // width belongs to the first name.
                 if (size_t(nth) < f.SelectionWidths.size())
                     f.SelectionWidths[size_t(nth)] = v.toInt();
             }},
            MemberTag(53, &TEdit1::EditMask),
            MemberTag(54, &TEdit1::ForeignEdit),
            MemberTag(55, &TEdit1::AlignmentCode),
            bound(56, &TDSource::SelectionSQL),
            MemberTag(58, &TEdit1::NowTime),
            MemberTag(59, &TEdit1::MultiSelectSep),
            MemberTag(60, &TEdit1::ExclZone),
            MemberTag(61, &TEdit1::ExplainValue),
            MemberTag(62, &TEdit1::Hyperlink),
            MemberTag(63, &TEdit1::CallPhone),
        });
    return binding;
}

}  // namespace

bool TEdit1::LoadFromRes(TRes& res)
{
    // Cleared before reading, so that a style left on from earlier does not survive a record that
    // carries no tag for it.
    Bold = Italic = Underline = StrikeOut = false;
    // A value that cannot stand ends the record's reading, and the steps after loading do
    // not run.
    if (const std::optional<EReadError> fault = fieldRecord().Read(res, *this)) {
        // On this path the prompt, the enabled state and the effective format are not derived, so
        // the caller must heed the false result.
        LogError(*fault);
        return false;
    }
    FinishLoading();
    return true;
}

// Derives the state that depends on loaded values. It runs after the whole record because tags may
// come in any order, and a step here may need or override several of them.
void TEdit1::FinishLoading()
{
    SetPrompt(LCaption);
    // A tab number of -1 marks a field that cannot be entered.
    SetEnabled(TabNumber != -1);
    // The derived format is kept apart from DisplayFormat, which tag 36 writes back as it was set.
    m_source.EffectiveFormat = EffectiveFieldFormat(m_source.DisplayFormat);
    // A field bound to a variable belongs to no table, so this overrides an index that tag 8 may
    // have loaded.
    if (!m_source.VariableName.isEmpty())
        m_source.SavedTableIndex = -1;
    // The field itself is hidden once loaded, while its editor is marked visible; showing the
    // field is a separate, later step.
    SetVisible(false);
    SetEditorVisible(true);
    // Holding the right edge as well as the left makes the field's width follow its parent's.
    if (ExclZone == 1)
        SetAnchors(AnchorBit(akLeft) | AnchorBit(akTop) | AnchorBit(akRight));
}

void TEdit1::SaveToRes(TRes& res) const
{
    // A field inside a list column writes nothing at all. The test stands before the kind word, so
    // no empty record is left in the stream.
    if (m_source.InListColumn)
        return;
    // The kind word opens the record and the end tag closes it; the tags must be written between
    // the two.
    res.WriteKindWord(form_kind::EditField);
    fieldRecord().Write(res, *this);
    res.WriteEndTag();
}

}  // namespace zentra
