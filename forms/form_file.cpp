#include "forms/form_file.h"

#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/form_runtime.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "storage/res_reader.h"
#include "storage/res_stream.h"

#include <QFileInfo>

#include <functional>
#include <memory>

namespace zentra {

EFormFileError::EFormFileError(QString file, QString fault)
    : Exception(QStringLiteral("The form file %1 cannot be read: %2").arg(file, fault)),
      m_file(std::move(file)),
      m_fault(std::move(fault))
{
}

namespace {

enum class ValueKind { Byte, Int, Long, Text };

// One tag of the form record (kind 10000). The table drives the reader and the writer;
// `written` tells whether the writer stores it and whether a "contents only" save keeps it.
struct FormTag {
    quint16 tag;
    ValueKind kind;
    std::function<qint64(const TDForm&)> get;
    std::function<void(TDForm&, qint64)> set;
    std::function<QString(const TDForm&)> getText;
    std::function<void(TDForm&, const QString&)> setText;
    bool geometry = false;  // left out of a "contents only" save
    bool tabPager = false;  // written only for a form with a tab pager
};

FormTag num(quint16 tag, ValueKind kind, std::function<qint64(const TDForm&)> get,
            std::function<void(TDForm&, qint64)> set, bool geometry = true, bool tabPager = false)
{
    return FormTag{tag, kind, std::move(get), std::move(set), {}, {}, geometry, tabPager};
}

FormTag text(quint16 tag, std::function<QString(const TDForm&)> get, std::function<void(TDForm&, const QString&)> set,
             bool geometry)
{
    return FormTag{tag, ValueKind::Text, {}, {}, std::move(get), std::move(set), geometry, false};
}

// The single-valued tags, in the order the writer writes them (the multi-line tags 15, 19
// and 20 are written between 14 and 17, 17 and 21).
const std::vector<FormTag>& FormTags()
{
    static const std::vector<FormTag> tags = {
        num(1, ValueKind::Int, [](const TDForm& f) { return f.Top(); }, [](TDForm& f, qint64 v) { f.SetTop(int(v)); }),
        num(2, ValueKind::Int, [](const TDForm& f) { return f.Left(); }, [](TDForm& f, qint64 v) { f.SetLeft(int(v)); }),
        num(3, ValueKind::Int, [](const TDForm& f) { return f.Width(); },
            [](TDForm& f, qint64 v) { f.SetWidth(int(v)); }),
        num(4, ValueKind::Int, [](const TDForm& f) { return f.Height(); },
            [](TDForm& f, qint64 v) { f.SetHeight(int(v)); }),
        num(5, ValueKind::Long, [](const TDForm& f) { return qint64(f.Color()); },
            [](TDForm& f, qint64 v) { f.SetColor(TColor(v)); }),
        num(6, ValueKind::Int, [](const TDForm& f) { return f.TabTop; },
            [](TDForm& f, qint64 v) { f.TabTop = qint32(v); }, true, true),
        num(7, ValueKind::Int, [](const TDForm& f) { return f.TabLeft; },
            [](TDForm& f, qint64 v) { f.TabLeft = qint32(v); }, true, true),
        num(8, ValueKind::Int, [](const TDForm& f) { return f.TabWidth; },
            [](TDForm& f, qint64 v) { f.TabWidth = qint32(v); }, true, true),
        num(9, ValueKind::Int, [](const TDForm& f) { return f.TabHeight; },
            [](TDForm& f, qint64 v) { f.TabHeight = qint32(v); }, true, true),
        num(10, ValueKind::Byte, [](const TDForm& f) { return f.TabAlign; },
            [](TDForm& f, qint64 v) {
                f.TabAlign = quint8(v);
                f.HasTabPager = true;
            },
            true, true),
        text(12, [](const TDForm& f) { return f.FormTitle; }, [](TDForm& f, const QString& t) { f.FormTitle = t; },
             true),
        num(14, ValueKind::Int, [](const TDForm& f) { return f.HelpContext; },
            [](TDForm& f, qint64 v) { f.HelpContext = qint32(v); }),
        num(17, ValueKind::Int, [](const TDForm& f) { return f.ActiveModal; },
            [](TDForm& f, qint64 v) { f.ActiveModal = qint32(v); }, false),
        num(21, ValueKind::Int, [](const TDForm& f) { return f.Center; },
            [](TDForm& f, qint64 v) { f.Center = qint32(v); }, false),
        text(22, [](const TDForm& f) { return f.AgentName; }, [](TDForm& f, const QString& t) { f.AgentName = t; },
             false),
    };
    return tags;
}

const FormTag* FindFormTag(quint16 tag)
{
    for (const FormTag& t : FormTags())
        if (t.tag == tag)
            return &t;
    return nullptr;
}

void WriteTag(const TDForm& form, TRes& res, const FormTag& t)
{
    switch (t.kind) {
    case ValueKind::Byte: res.WriteByte(t.tag, quint8(t.get(form))); break;
    case ValueKind::Int: res.WriteInt(t.tag, qint32(t.get(form))); break;
    case ValueKind::Long: res.WriteLongint(t.tag, qint32(t.get(form))); break;
    case ValueKind::Text: res.WriteString(t.tag, t.getText(form)); break;
    }
}

void WriteLines(TRes& res, quint16 tag, const QStringList& lines)
{
    for (const QString& line : lines)
        res.WriteString(tag, line);
}

// A data-group record: the code is compiled at the first one of any pass.
void ReadGroup(TDForm& form, TRes& res, const QStringList& openArguments, const QString& linkExpression,
               bool& compiled)
{
    if (!compiled) {
        form.CompileFormCode(form.FileVersion);
        compiled = true;
        form.FireFormEvent(QStringLiteral("Panels_Start"));
    }
    auto* group = new TDataPanel(&form, form, form.GroupCount());
    form.AddDataGroup(group);
    group->SetVisible(false);
    group->LoadFromRes(res, linkExpression, openArguments);
}

// An old group record: a panel and its group in one record.
void ReadOldGroup(TDForm& form, TRes& res, const QStringList& openArguments, const QString& linkExpression,
                  bool& compiled)
{
    if (!compiled) {
        form.CompileFormCode(form.FileVersion);
        compiled = true;
        form.FireFormEvent(QStringLiteral("Panels_Start"));
    }
    auto* panel = new TDPanel(&form);
    panel->SetVisible(false);
    panel->SetParent(&form);
    auto* group = new TDataPanel(&form, form, form.GroupCount());
    group->SetVisible(false);
    form.AddDataGroup(group);
    panel->Group = group;
    group->SetView(panel);
    panel->LoadGroupRecord(res, linkExpression, openArguments);
}

// A panel record: the panel of the group read last.
void ReadPanel(TDForm& form, TRes& res)
{
    auto* panel = new TDPanel(&form);
    panel->SetVisible(false);
    panel->SetParent(&form);
    if (!form.DataGroups.empty()) {
        panel->Group = form.DataGroups.back();
        panel->Group->SetView(panel);
    }
    panel->LoadFromRes(res);
}

bool ReadFormLevelElement(TDForm& form, TRes& res, quint16 kind)
{
    const FormElementKinds::Entry* entry = form.Runtime() ? form.Runtime()->Elements.Find(kind) : nullptr;
    if (kind == form_kind::ReportPage && !entry)
        LogNotice(QStringLiteral("%1 holds a report page; report pages, and the cells and data fields their scripts "
                                 "read, are not part of this system yet, so the page is left out")
                      .arg(form.ResName));
    if (!entry || !entry->formLevel)
        return false;
    TControl* element = entry->create(&form);
    element->SetVisible(false);
    element->SetParent(&form);
    entry->load(*element, res);
    return true;
}

QString FaultText(const std::exception& e)
{
    if (dynamic_cast<const EReadError*>(&e)) {
        const QString text = ExceptionMessage(e);
        return text == u"Stream read error" ? QStringLiteral("the file ends before its last record") : text;
    }
    return ExceptionMessage(e);
}

void ReadFile(TDForm& form, const QString& path, TTask mode, const QStringList& openArguments,
              const QString& linkExpression, bool& compiled)
{
    const QString name = QFileInfo(path).fileName();
    try {
        const std::unique_ptr<TRes> res = TRes::OpenFile(path);
        ReadFormStream(form, *res, mode, openArguments, linkExpression, compiled);
    } catch (const EFormFileError&) {
        throw;
    } catch (const std::exception& e) {
        throw EFormFileError(name, FaultText(e));
    }
}

}  // namespace

QString FormFileLocation::FormPath() const
{
    if (ResourceName.isEmpty())
        return {};
    const QString path = ResolvePath(JoinPath(Folder, ResourceName));
    return QFileInfo(path).isFile() ? path : QString();
}

QStringList FormFileLocation::OverlayPaths() const
{
    const qsizetype at = ResourceName.indexOf(QStringLiteral(".FM"), 0, Qt::CaseInsensitive);
    if (at <= 0)
        return {};
    const QString base = ResourceName.left(at);
    QStringList paths;
    for (const QString& prefix : {QStringLiteral("E_"), QStringLiteral("EE_")}) {
        const QString path = ResolvePath(JoinPath(Folder, prefix + base + QStringLiteral(".FR")));
        if (QFileInfo(path).isFile())
            paths << path;
    }
    return paths;
}

void ReadFormStream(TDForm& form, TRes& res, TTask mode, const QStringList& openArguments,
                    const QString& linkExpression, bool& compiled)
{
    Q_UNUSED(mode);  // the groups read the form's mode from the form
    const quint8 version = res.ReadVersionByte();
    res.Version = version;
    form.FileVersion = version;
    const quint16 kind = res.ReadKindWord();
    if (kind != form_kind::Form)
        throw EFormFileError(QFileInfo(res.FileName).fileName(),
                             QStringLiteral("it holds a resource of kind %1, not a form").arg(kind));
    ReadResObject(res, ResItemHandlers{
                           [&](quint16 tag, qint32 size) {
                               switch (tag) {
                               case 11: form.OlderPagerValue = res.ReadInt(); return true;
                               case 15:
                                   (version >= 3 ? form.CodeLines : form.OldStartLines) << res.ReadString(size);
                                   return true;
                               case 16: form.OldEndLines << res.ReadString(size); return true;
                               case 18: res.ReadByte(); return true;
                               case 19: form.HelpToUser << res.ReadString(size); return true;
                               case 20: form.HelpToDeveloper << res.ReadString(size); return true;
                               default: break;
                               }
                               const FormTag* t = FindFormTag(tag);
                               if (!t)
                                   return false;
                               switch (t->kind) {
                               case ValueKind::Byte: t->set(form, res.ReadByte()); break;
                               case ValueKind::Int: t->set(form, res.ReadInt()); break;
                               case ValueKind::Long: t->set(form, res.ReadLongint()); break;
                               case ValueKind::Text: t->setText(form, res.ReadString(size)); break;
                               }
                               return true;
                           },
                           [&](quint16 childKind) {
                               switch (childKind) {
                               case form_kind::DataGroup:
                                   ReadGroup(form, res, openArguments, linkExpression, compiled);
                                   return true;
                               case form_kind::OldGroup:
                                   ReadOldGroup(form, res, openArguments, linkExpression, compiled);
                                   return true;
                               case form_kind::Panel: ReadPanel(form, res); return true;
                               default: return ReadFormLevelElement(form, res, childKind);
                               }
                           }});
}

void LoadFormResource(TDForm& form, TTask mode, const FormFileLocation& location, const QStringList& openArguments,
                      const QString& linkExpression)
{
    form.ResName = location.ResourceName;
    form.OldStartLines.clear();
    form.OldEndLines.clear();
    bool compiled = false;
    const QString path = location.FormPath();
    if (path.isEmpty())
        throw EFormFileError(location.ResourceName, QStringLiteral("the file is missing"));
    ReadFile(form, path, mode, openArguments, linkExpression, compiled);
    for (const QString& overlay : location.OverlayPaths())
        ReadFile(form, overlay, mode, openArguments, linkExpression, compiled);
    if (!compiled)
        form.CompileFormCode(form.FileVersion);
    const QString upper = location.ResourceName.toUpper();
    if (upper == u"USERPASS.FM" || upper == u"ETXRPER.FM")
        form.SetPosition(poScreenCenter);
}

void WriteFormStream(const TDForm& form, TRes& res, bool contentsOnly)
{
    res.WriteVersionByte(kFormFileVersion);
    res.WriteKindWord(form_kind::Form);
    auto writeTags = [&](bool geometry) {
        for (const FormTag& t : FormTags())
            if (t.geometry == geometry && !(contentsOnly && t.geometry) && (!t.tabPager || form.HasTabPager))
                WriteTag(form, res, t);
    };
    writeTags(true);
    WriteLines(res, 15, form.CodeLines);
    for (const quint16 tag : {quint16(17)})
        WriteTag(form, res, *FindFormTag(tag));
    WriteLines(res, 19, form.HelpToUser);
    WriteLines(res, 20, form.HelpToDeveloper);
    for (const quint16 tag : {quint16(21), quint16(22)})
        WriteTag(form, res, *FindFormTag(tag));
    if (form.Task != TTask::ptGeneral) {
        for (const TDataPanel* group : form.DataGroups) {
            group->SaveToRes(res);
            if (const auto* panel = dynamic_cast<const TDPanel*>(group->View()))
                panel->SaveToRes(res);
        }
    }
    if (!contentsOnly && form.Runtime()) {
        for (int i = 0; i < form.ControlCount(); ++i) {
            const TControl* child = form.Controls(i);
            if (dynamic_cast<const TDPanel*>(child) || dynamic_cast<const TDataPanel*>(child))
                continue;
            // In the form's control order, splitters among the rest: on a form they come
            // after the panels they separate, which the form writes first.
            if (!form.Runtime()->Elements.Save(*child, res, false))
                form.Runtime()->Elements.Save(*child, res, true);
        }
    }
    res.WriteEndTag();
}

void SaveFormResource(const TDForm& form, const QString& path, bool contentsOnly)
{
    TRes res;
    WriteFormStream(form, res, contentsOnly);
    res.SaveToFile(path);
}

}  // namespace zentra
