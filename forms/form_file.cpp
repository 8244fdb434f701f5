#include "forms/form_file.h"

#include "core/context/zthread.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/form_file_cache.h"
#include "forms/form_host.h"
#include "forms/record_tags.h"
#include "platform/base/exception_message.h"
#include "platform/base/folder_index.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "storage/resources/project_resources.h"
#include "storage/resources/res_reader.h"
#include "storage/resources/res_stream.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <optional>

namespace zentra {

EFormFileError::EFormFileError(QString file, QString fault)
    : Exception(QStringLiteral("The form file %1 cannot be read: %2").arg(file, fault)), m_file(std::move(file)),
      m_fault(std::move(fault))
{}

namespace {

// The form record (kind 10000): its schema's tags bound to the form. Code and help lines
// are one record per line; code read from a file of version 3 or later is the form's code,
// older files kept the start and end code apart.
const RecordBinding<TDForm>& formRecord()
{
    using F = TDForm;
    static const RecordBinding<TDForm> binding(
        record_schema::Form(),
        {
            ValueTag<F>(
                1, [](const F& f) { return f.Top(); }, [](F& f, const QVariant& v) { f.SetTop(v.toInt()); }),
            ValueTag<F>(
                2, [](const F& f) { return f.Left(); }, [](F& f, const QVariant& v) { f.SetLeft(v.toInt()); }),
            ValueTag<F>(
                3, [](const F& f) { return f.Width(); }, [](F& f, const QVariant& v) { f.SetWidth(v.toInt()); }),
            ValueTag<F>(
                4, [](const F& f) { return f.Height(); }, [](F& f, const QVariant& v) { f.SetHeight(v.toInt()); }),
            ValueTag<F>(
                5, [](const F& f) { return qint32(f.Color()); },
                [](F& f, const QVariant& v) { f.SetColor(TColor(v.toInt())); }),
            MemberTag(6, &F::Desc, &TFormDescription::TabTop),
            MemberTag(7, &F::Desc, &TFormDescription::TabLeft),
            MemberTag(8, &F::Desc, &TFormDescription::TabWidth),
            MemberTag(9, &F::Desc, &TFormDescription::TabHeight),
            ValueTag<F>(
                10, [](const F& f) { return int(f.Desc.TabAlign); },
                [](F& f, const QVariant& v) {
                    f.Desc.TabAlign = quint8(v.toInt());
                    f.Desc.HasTabPager = true;
                }),
            MemberTag(11, &F::Desc, &TFormDescription::OlderPagerValue),
            MemberTag(12, &F::Desc, &TFormDescription::FormTitle),
            MemberTag(14, &F::Desc, &TFormDescription::HelpContext),
            {15, [](const F& f) { return QVariant(f.Desc.CodeLines); },
             [](F& f, const QVariant& v, int) {
                 (f.Desc.FileVersion >= 3 ? f.Desc.CodeLines : f.Desc.OldStartLines) << v.toString();
             }},
            LinesTag(16, &F::Desc, &TFormDescription::OldEndLines),
            MemberTag(17, &F::Desc, &TFormDescription::ActiveModal),
            IgnoredTag<F>(18),
            LinesTag(19, &F::Desc, &TFormDescription::HelpToUser),
            LinesTag(20, &F::Desc, &TFormDescription::HelpToDeveloper),
            MemberTag(21, &F::Desc, &TFormDescription::Center),
            MemberTag(22, &F::Desc, &TFormDescription::AgentName),
        });
    return binding;
}

// The code as it stands at the first data-group record of any pass is what the open
// compiles (FormRuntime's open steps); reading only marks the place.
void MarkCodeAtFirstGroup(TDForm& form)
{
    if (!form.Desc.CodeCut)
        form.Desc.CodeCut =
            TFormDescription::CodeAtFirstGroup{form.Desc.CodeLines.size(), form.Desc.OldStartLines.size(),
                                               form.Desc.OldEndLines.size(), form.Desc.FileVersion};
}

// A data-group record.
void ReadGroup(TDForm& form, TRes& res)
{
    MarkCodeAtFirstGroup(form);
    auto* group = new TDataPanel(&form, form, form.GroupCount());
    form.AddDataGroup(group);
    group->SetVisible(false);
    group->LoadFromRes(res);
}

// An old group record: a panel and its group in one record.
void ReadOldGroup(TDForm& form, TRes& res)
{
    MarkCodeAtFirstGroup(form);
    auto* panel = new TDPanel(&form);
    panel->SetVisible(false);
    panel->SetParent(&form);
    auto* group = new TDataPanel(&form, form, form.GroupCount());
    group->SetVisible(false);
    form.AddDataGroup(group);
    panel->Group = group;
    group->SetView(panel);
    panel->LoadGroupRecord(res);
}

// A panel record: the panel of the group read last.
void ReadPanel(TDForm& form, TRes& res)
{
    auto* panel = new TDPanel(&form);
    panel->SetVisible(false);
    panel->SetParent(&form);
    if (!form.DataGroups().empty()) {
        panel->Group = form.DataGroups().back();
        panel->Group->SetView(panel);
    }
    panel->LoadFromRes(res);
}

bool ReadFormLevelElement(TDForm& form, TRes& res, quint16 kind)
{
    const FormElementKinds::Entry* entry = form.Host() ? form.Host()->Elements.Find(kind) : nullptr;
    if (kind == form_kind::ReportPage && !entry)
        LogNotice(QStringLiteral("%1 holds a report page; report pages, and the cells and data fields their scripts "
                                 "read, are not part of this system yet, so the page is left out")
                      .arg(form.ResourceName()));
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

void ReadFile(TDForm& form, const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    try {
        TRes res(FormFileBytes(path));
        res.FileName = path;
        res.Version = 2;
        ReadFormStream(form, res);
    } catch (const EFormFileError&) {
        throw;
    } catch (const std::exception& e) {
        throw EFormFileError(name, FaultText(e));
    }
}

}  // namespace

namespace {

// The files `names` of `folder`, each in the letter case written, else in another; empty
// for one the folder lacks. A form opens with a look at its file and at each overlay it
// may have, most of which do not exist: plain names are answered from the folder's kept
// listing under one look at its stamp. A name with a folder part, or a folder itself
// written in another letter case, is walked.
QStringList filesOfFolder(const QString& folder, const QStringList& names)
{
    const bool plain = std::none_of(names.begin(), names.end(),
                                    [](const QString& name) { return name.contains(u'/') || name.contains(u'\\'); });
    const std::optional<QStringList> entries = plain ? FindEntriesIgnoringCase(folder, names) : std::nullopt;
    QStringList paths;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString joined = JoinPath(folder, names[i]);
        if (!entries) {
            const QString path = ResolvePath(joined);
            paths << (QFileInfo(path).isFile() ? path : QString());
        } else if (const QString& found = entries->at(i); found.isEmpty()) {
            paths << QString();
        } else {
            // Two entries differing only in case: the one written as asked wins.
            paths << (found == names[i] || QFileInfo(joined).isFile() ? joined : JoinPath(folder, found));
        }
    }
    return paths;
}

}  // namespace

QStringList FormFileLocation::FileNames() const
{
    if (ResourceName.isEmpty())
        return {};
    QStringList names{ResourceName};
    if (const qsizetype at = ResourceName.indexOf(QStringLiteral(".FM"), 0, Qt::CaseInsensitive); at > 0)
        for (const QString& prefix : {QStringLiteral("E_"), QStringLiteral("EE_")})
            names << prefix + ResourceName.left(at) + QStringLiteral(".FR");
    return names;
}

FormFileLocation::Files FormFileLocation::Find() const
{
    if (ResourceName.isEmpty())
        return {};
    QStringList paths = filesOfFolder(Folder, FileNames());
    Files files{paths.takeFirst(), {}};
    for (const QString& path : paths)
        if (!path.isEmpty())
            files.Overlays << path;
    return files;
}

FormFileLocation SessionFormLocation(TZThread* session, const QString& resourceName)
{
    FormFileLocation location;
    location.ResourceName = resourceName;
    if (session && session->Application)
        location.Folder = ProjectFolderToRead(location.FileNames(), *session);
    return location;
}

QString FormFileLocation::FormPath() const
{
    return Find().Form;
}

QStringList FormFileLocation::OverlayPaths() const
{
    return Find().Overlays;
}

void ReadFormStream(TDForm& form, TRes& res)
{
    const quint8 version = res.ReadVersionByte();
    res.Version = version;
    form.Desc.FileVersion = version;
    const quint16 kind = res.ReadKindWord();
    if (kind != form_kind::Form)
        throw EFormFileError(QFileInfo(res.FileName).fileName(),
                             QStringLiteral("it holds a resource of kind %1, not a form").arg(kind));
    const std::optional<EReadError> fault = formRecord().Read(res, form, [&](quint16 childKind) {
        switch (childKind) {
        case form_kind::DataGroup: ReadGroup(form, res); return true;
        case form_kind::OldGroup: ReadOldGroup(form, res); return true;
        case form_kind::Panel: ReadPanel(form, res); return true;
        default: return ReadFormLevelElement(form, res, childKind);
        }
    });
    if (fault)
        throw *fault;
}

void LoadFormResource(TDForm& form, const FormFileLocation& location)
{
    LoadFormResource(form, location, location.Find());
}

void LoadFormResource(TDForm& form, const FormFileLocation& location, const FormFileLocation::Files& files)
{
    form.SetResourceName(location.ResourceName);
    form.Desc.OldStartLines.clear();
    form.Desc.OldEndLines.clear();
    form.Desc.CodeCut.reset();
    if (files.Form.isEmpty())
        throw EFormFileError(location.ResourceName, QStringLiteral("the file is missing"));
    ReadFile(form, files.Form);
    for (const QString& overlay : files.Overlays)
        ReadFile(form, overlay);
    const QString upper = location.ResourceName.toUpper();
    if (upper == u"USERPASS.FM" || upper == u"ETXRPER.FM")
        form.SetPosition(poScreenCenter);
}

void LinkReadGroups(TDForm& form, const QString& linkExpression, const QStringList& openArguments)
{
    for (TDataPanel* group : form.DataGroups())
        group->TakeOpenRequest(linkExpression, openArguments);
}

namespace {

// A docked form shows its menu as a row of buttons along its top (the main window's
// "MainMenuPanel"); the form's own contents moved down by the row's height when it came.
// The file keeps them where the form placed them, without the row: what is read is
// written back at the same place, however often the form is designed and saved.
class ContentsWithoutMenuRow {
public:
    explicit ContentsWithoutMenuRow(const TDForm& form) : m_form(const_cast<TDForm&>(form))
    {
        const auto* row = dynamic_cast<const TControl*>(form.FindComponent(u"MainMenuPanel"));
        if (row && row->Parent() == &form && row->Align() == alTop && row->Visible()) {
            m_row = row;
            m_shift = row->Height();
        }
        move(-m_shift);
    }
    ~ContentsWithoutMenuRow() { move(m_shift); }
    ContentsWithoutMenuRow(const ContentsWithoutMenuRow&) = delete;
    ContentsWithoutMenuRow& operator=(const ContentsWithoutMenuRow&) = delete;

private:
    void move(int dy)
    {
        if (dy == 0)
            return;
        for (int i = 0; i < m_form.ControlCount(); ++i)
            if (TControl* c = m_form.Controls(i); c != m_row && c->Align() == alNone)
                c->SetTop(c->Top() + dy);
    }
    TDForm& m_form;
    const TControl* m_row = nullptr;
    int m_shift = 0;
};

}  // namespace

void WriteFormStream(const TDForm& form, TRes& res, bool contentsOnly)
{
    const ContentsWithoutMenuRow placed(form);
    res.WriteVersionByte(kFormFileVersion);
    res.WriteKindWord(form_kind::Form);
    formRecord().Write(res, form, [&](const RecordField& field) {
        return !(contentsOnly && field.Has(record_flag::Layout))
               && (!field.Has(record_flag::TabPager) || form.Desc.HasTabPager);
    });
    if (form.Mode() != TTask::ptGeneral) {
        for (const TDataPanel* group : form.DataGroups()) {
            group->SaveToRes(res);
            if (const auto* panel = dynamic_cast<const TDPanel*>(group->View()))
                panel->SaveToRes(res);
        }
    }
    if (!contentsOnly && form.Host()) {
        for (int i = 0; i < form.ControlCount(); ++i) {
            const TControl* child = form.Controls(i);
            if (dynamic_cast<const TDPanel*>(child) || dynamic_cast<const TDataPanel*>(child))
                continue;
            // In the form's control order, splitters among the rest: on a form they come
            // after the panels they separate, which the form writes first.
            if (!form.Host()->Elements.Save(*child, res, false))
                form.Host()->Elements.Save(*child, res, true);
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
