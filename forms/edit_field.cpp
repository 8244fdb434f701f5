#include "forms/edit_field.h"

#include "platform/ui/std_controls.h"
#include "storage/res_reader.h"
#include "storage/res_stream.h"

#include <array>

namespace zentra {

const TClassInfo* TEdit1::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TEdit1, TCustomControl>("TEdit1", [](PropBuilder<TEdit1>&) {});
    return info;
}

TEdit1::TEdit1(TComponent* owner) : TCustomControl(owner)
{
    SetVisible(false);
    // The editor belongs to the field's owner, as the field's other parts do, and lies on
    // the field's parent; its Tag leads handlers back to the field.
    m_editor = new TEdit(owner);
    m_editor->SetTag(qint64(reinterpret_cast<quintptr>(this)));
    m_editor->SetVisible(false);
}

TEdit1::~TEdit1()
{
    Destroying();
    // The editor and the prompt go with the field when the field goes first, or when the
    // field has no owner that would free them.
    if (!Owner() || !Owner()->IsDestroying()) {
        delete m_editor.get();
        delete m_prompt.get();
    }
}

void TEdit1::ShowText(const QString& text)
{
    m_shown = text;
    SetCaption(text);
}

QString TEdit1::EditorText() const
{
    return m_editor ? m_editor->Text() : QString();
}

void TEdit1::SetEditorText(const QString& text)
{
    if (m_editor)
        m_editor->SetText(text);
}

void TEdit1::SetReadOnly(bool on)
{
    m_readOnly = on;
    if (m_editor)
        m_editor->SetReadOnly(on);
}

void TEdit1::SetPrompt(const QString& prompt)
{
    LCaption = prompt;
    if (prompt.isEmpty() && !m_prompt)
        return;
    if (!m_prompt) {
        m_prompt = new TLabel(Owner());
        m_prompt->SetParent(Parent());
    }
    m_prompt->SetCaption(prompt);
    placeEditor();
}

void TEdit1::SetParent(TWinControl* parent)
{
    TCustomControl::SetParent(parent);
    if (m_editor)
        m_editor->SetParent(parent);
    if (m_prompt)
        m_prompt->SetParent(parent);
}

void TEdit1::SetBounds(int left, int top, int width, int height)
{
    TCustomControl::SetBounds(left, top, width, height);
    placeEditor();
}

void TEdit1::placeEditor()
{
    if (m_editor)
        m_editor->SetBounds(Left(), Top(), Width(), Height());
    if (m_prompt) {
        const int width = PromptWidth > 0 ? PromptWidth : m_prompt->Width();
        m_prompt->SetBounds(Left() - width - 4, Top() + 2, width, m_prompt->Height());
    }
}

// --- Record 10003 ---

namespace {

enum class Kind { Int, Long, Byte, Str };

// One tag of the record: how it is stored and the member it fills. The order is the
// order the writer follows.
struct FieldTag {
    quint16 tag;
    Kind kind;
    std::function<QVariant(const TEdit1&)> get;
    std::function<void(TEdit1&, const QVariant&)> set;
};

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

FieldTag geometry(quint16 tag, int which)
{
    return {tag, Kind::Int,
            [which](const TEdit1& f) {
                const std::array<int, 4> values{f.Top(), f.Left(), f.Width(), f.Height()};
                return QVariant(values[size_t(which)]);
            },
            [which](TEdit1& f, const QVariant& v) {
                std::array<int, 4> values{f.Top(), f.Left(), f.Width(), f.Height()};
                values[size_t(which)] = v.toInt();
                f.SetBounds(values[1], values[0], values[2], values[3]);
            }};
}

FieldTag flag(quint16 tag, bool TEdit1::*member)
{
    return {tag, Kind::Byte, [member](const TEdit1& f) { return QVariant(int(f.*member ? 1 : 0)); },
            [member](TEdit1& f, const QVariant& v) { f.*member = v.toInt() != 0; }};
}

const std::vector<FieldTag>& fieldTags()
{
    static const std::vector<FieldTag> tags{
        geometry(1, 0),
        geometry(2, 1),
        geometry(3, 2),
        geometry(4, 3),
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
        bound(21, Kind::Int, &TDSource::Decimals),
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
         [](TEdit1& f, const QVariant& v) { f.Typ = TEdType(std::min(v.toInt(), int(TEdType::etCode))); }},
        own(31, Kind::Int, &TEdit1::Password),
        own(32, Kind::Str, &TEdit1::BeforeExit),
        bound(33, Kind::Int, &TDSource::LineNumber),
        own(34, Kind::Int, &TEdit1::AuxNumber),
        own(35, Kind::Int, &TEdit1::PrintCol),
        bound(36, Kind::Str, &TDSource::DisplayFormat),
        bound(37, Kind::Str, &TDSource::FieldName),
        bound(38, Kind::Str, &TDSource::TableName),
        bound(39, Kind::Str, &TDSource::GroupFieldName),
        own(43, Kind::Int, &TEdit1::PanelColor),
        own(44, Kind::Int, &TEdit1::BorderColor),
        bound(45, Kind::Str, &TDSource::TblListName),
        own(46, Kind::Byte, &TEdit1::BevelInner),
        own(47, Kind::Byte, &TEdit1::BevelOuter),
        own(48, Kind::Int, &TEdit1::BevelWidth),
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

QVariant readValue(TRes& res, Kind kind, qint32 size)
{
    switch (kind) {
    case Kind::Int: return res.ReadInt();
    case Kind::Long: return res.ReadLongint();
    case Kind::Byte: return int(res.ReadByte());
    case Kind::Str: return res.ReadString(size);
    }
    return {};
}

void writeValue(TRes& res, quint16 tag, Kind kind, const QVariant& value)
{
    switch (kind) {
    case Kind::Int: res.WriteInt(tag, value.toInt()); break;
    case Kind::Long: res.WriteLongint(tag, value.toInt()); break;
    case Kind::Byte: res.WriteByte(tag, quint8(value.toInt())); break;
    case Kind::Str: res.WriteString(tag, value.toString()); break;
    }
}

}  // namespace

void TEdit1::LoadFromRes(TRes& res)
{
    Bold = Italic = Underline = StrikeOut = false;
    int pair = 0;
    ReadResObject(res, {[&](quint16 tag, qint32 size) {
                            if (const FieldTag* known = findTag(tag)) {
                                known->set(*this, readValue(res, known->kind, size));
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
                        },
                        nullptr});
    SetPrompt(LCaption);
    m_source.EffectiveFormat = m_source.DisplayFormat;
    if (!m_source.VariableName.isEmpty())
        m_source.SavedTableIndex = -1;
    SetEnabled(TabNumber != -1);
    SetVisible(false);
    if (m_editor)
        m_editor->SetVisible(true);
    if (ExclZone == 1)
        SetAnchors(AnchorBit(akLeft) | AnchorBit(akTop) | AnchorBit(akRight));
}

void TEdit1::SaveToRes(TRes& res) const
{
    if (m_source.InListColumn)
        return;
    res.WriteKindWord(10003);
    for (const FieldTag& t : fieldTags()) {
        writeValue(res, t.tag, t.kind, t.get(*this));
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
