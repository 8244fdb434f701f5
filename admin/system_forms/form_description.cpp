/*
 * Turns a JSON description into form files. For each form, WriteDescribedForms fills a FormSpec
 * through groupOf, fieldsOf and buttonOf, has BuildForm make a form object of it, lets the add
 * functions complete that object from the same JSON, and saves it last. The add functions match
 * the built form's data groups to the "groups" array by position, so both must keep one order.
 * Faults detected here are raised through failDescription, which reads a per-thread source name
 * that has to be set before parsing starts.
 */
#include "admin/system_forms/form_description.h"

#include "controls/dlist.h"
#include "controls/element_browser.h"
#include "controls/element_nav.h"
#include "controls/element_progress.h"
#include "forms/command_button.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/form_builder.h"
#include "forms/form_elements.h"
#include "forms/form_file.h"
#include "forms/form_runtime.h"
#include "forms/shape.h"
#include "platform/base/codepage.h"
#include "platform/base/exception.h"
#include "platform/ui/graphics.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <memory>

namespace zentra {

namespace {

// The description being written, named in a fault (one writer runs on one thread at a time
// per description; the name is only read while throwing).
thread_local QString t_source;

// Being noreturn, it lets callers use a checked value right after the test, with no return of
// their own. A fault reads like: forms.json: a button of ORDERS has no "command".
[[noreturn]] void failDescription(const QString& fault)
{
    // Both texts go into a single arg call, so a "%1" or "%2" occurring inside the source name or
    // the fault is not taken for a place marker, as it would be with chained calls.
    throw Exception(QStringLiteral("%1: %2").arg(t_source, fault));
}

// A group's fields, repeated on its record lines when it has them.
std::vector<FormFieldSpec> fieldsOf(const QJsonObject& group)
{
    const int lines = group.value(QStringLiteral("lines")).toInt(0);
    const int lineHeight = group.value(QStringLiteral("lineHeight")).toInt(28);
    std::vector<FormFieldSpec> fields;
    // With record lines the loop runs from 0 to lines - 1. Without them (0, negative or absent) it
    // starts at -1 and runs exactly once, so the fields are made a single time and carry Line -1,
    // which marks them as outside any record line.
    for (int line = lines > 0 ? 0 : -1; line < std::max(lines, 0); ++line) {
        int tab = 0;
        for (const QJsonValue& value : group.value(QStringLiteral("fields")).toArray()) {
            const QJsonObject f = value.toObject();
            FormFieldSpec field;
            field.Field = f.value(QStringLiteral("field")).toString();
            field.Function = f.value(QStringLiteral("function")).toString();
            // A field may name a function instead of a column; only one that has neither is
            // refused.
            if (field.Field.isEmpty() && field.Function.isEmpty())
                failDescription(QStringLiteral("a field of %1 has no \"field\"")
                                    .arg(group.value(QStringLiteral("table")).toString()));
            field.Via = f.value(QStringLiteral("via")).toString();
            field.Table = f.value(QStringLiteral("table")).toString();
            field.Prompt = f.value(QStringLiteral("prompt")).toString();
            field.PromptWidth = field.Prompt.isEmpty() ? 0 : 90;
            field.Line = line;
            field.Left = f.value(QStringLiteral("left")).toInt();
            field.Top = f.value(QStringLiteral("top")).toInt() + std::max(line, 0) * lineHeight;
            field.Width = f.value(QStringLiteral("width")).toInt(160);
            // An absent height keeps the default that FormFieldSpec itself gives, so that default
            // is stated in one place.
            field.Height = f.value(QStringLiteral("height")).toInt(field.Height);
            field.TabNumber = std::max(line, 0) * 100 + tab++;
            field.Kind = f.value(QStringLiteral("type")).toString();
            field.EditingForm = f.value(QStringLiteral("editingForm")).toString();
            // Only a JSON true counts; toBool reads 1 or "true" as false.
            field.Required = f.value(QStringLiteral("required")).toBool();
            fields.push_back(field);
        }
    }
    return fields;
}

// A command button; `owner` names its group or form in a fault.
FormButtonSpec buttonOf(const QJsonObject& b, const QString& owner)
{
    FormButtonSpec button;
    button.Caption = b.value(QStringLiteral("caption")).toString();
    button.Command = b.value(QStringLiteral("command")).toString();
    // The command is the one mandatory entry. Anything else may be left out: position and tab
    // number fall to 0, the size to 100 by 25.
    if (button.Command.isEmpty())
        failDescription(QStringLiteral("a button of %1 has no \"command\"").arg(owner));
    button.Name = b.value(QStringLiteral("name")).toString();
    button.Left = b.value(QStringLiteral("left")).toInt();
    button.Top = b.value(QStringLiteral("top")).toInt();
    button.Width = b.value(QStringLiteral("width")).toInt(100);
    button.Height = b.value(QStringLiteral("height")).toInt(25);
    button.TabNumber = b.value(QStringLiteral("tab")).toInt();
    button.Shortcut = b.value(QStringLiteral("shortcut")).toString();
    return button;
}

// Reads one group and, by calling itself, the groups nested in it to any depth. Nested groups obey
// the same rules, so a child without table, key or mode word fails the whole form.
FormGroupSpec groupOf(const QJsonObject& g)
{
    FormGroupSpec group;
    group.Table = g.value(QStringLiteral("table")).toString();
    group.Key = g.value(QStringLiteral("key")).toString();
    const std::optional<TTask> mode = TaskFromModeWord(g.value(QStringLiteral("mode")).toString());
    // The mode is tested here because it is dereferenced just below; an unknown word leaves the
    // optional empty.
    if (group.Table.isEmpty() || group.Key.isEmpty() || !mode)
        failDescription(
            QStringLiteral("a group needs a \"table\", its \"key\" and a \"mode\" word (\"%1\")").arg(group.Table));
    group.Mode = *mode;
    group.Link = g.value(QStringLiteral("link")).toString();
    group.Title = g.value(QStringLiteral("title")).toString();
    group.Left = g.value(QStringLiteral("left")).toInt();
    group.Top = g.value(QStringLiteral("top")).toInt();
    group.Width = g.value(QStringLiteral("width")).toInt(600);
    group.Height = g.value(QStringLiteral("height")).toInt(300);
    group.DetailZone = g.value(QStringLiteral("detailZone")).toBool();
    group.TabNumber = g.value(QStringLiteral("tab")).toInt();
    group.Fields = fieldsOf(g);
    for (const QJsonValue& value : g.value(QStringLiteral("buttons")).toArray())
        group.Buttons.push_back(buttonOf(value.toObject(), group.Table));
    // The mere presence of "list" switches the display type, even when the array is empty; the
    // columns themselves are added by addLists once the form exists.
    if (g.contains(QStringLiteral("list")))
        group.DisplayType = 1;
    for (const QJsonValue& child : g.value(QStringLiteral("children")).toArray())
        group.Children.push_back(groupOf(child.toObject()));
    return group;
}

// A group shown as a grid gets its list with the described columns.
void addLists(TDForm& form, FormRuntime& runtime, const QJsonArray& groups)
{
    // The built group at index i is taken to be entry i of the description. Stopping at the
    // shorter of the two keeps both lookups in range; only top-level entries are walked.
    for (int i = 0; i < int(form.DataGroups().size()) && i < groups.size(); ++i) {
        const QJsonArray columns = groups[i].toObject().value(QStringLiteral("list")).toArray();
        auto* panel = dynamic_cast<TDPanel*>(form.DataGroups()[size_t(i)]->View());
        // The list factory is optional in the runtime: without one, or without columns or a panel
        // to stand on, the group is passed over silently.
        if (columns.isEmpty() || !panel || !runtime.Lists)
            continue;
        auto* list = dynamic_cast<TDList*>(runtime.Lists(*form.DataGroups()[size_t(i)], *panel));
        if (!list)
            continue;
        // The number is the group's position, not a count of lists: if only the first and third
        // groups have one, they are List1 and List3.
        list->SetName(QStringLiteral("List%1").arg(i + 1));
        for (const QJsonValue& value : columns) {
            const QJsonObject c = value.toObject();
            TListColumn column;
            column.DataField = c.value(QStringLiteral("field")).toString();
            // A column without a caption shows its field name.
            column.Caption = c.value(QStringLiteral("caption")).toString(column.DataField);
            column.Width = c.value(QStringLiteral("width")).toInt(100);
            column.Format = c.value(QStringLiteral("format")).toString();
            column.Alignment = quint8(c.value(QStringLiteral("alignment")).toInt());
            column.Decimals = c.value(QStringLiteral("decimals")).toInt();
            list->Desc.Columns.push_back(column);
        }
    }
}

// A group with "localData" holds its rows in memory ("Local Data"): they are filtered and
// sorted there. A group's "query" is the saved query its table names, written beside the
// form as <table>.qr.
void addLocalData(TDForm& form, const QJsonArray& groups, const QString& resourceFolder)
{
    for (int i = 0; i < int(form.DataGroups().size()) && i < groups.size(); ++i) {
        const QJsonObject g = groups[i].toObject();
        // The flag is set on the built group, so it must happen before the form is saved to reach
        // the file.
        if (g.value(QStringLiteral("localData")).toBool())
            form.DataGroups()[size_t(i)]->LocalData = 1;
        const QJsonArray lines = g.value(QStringLiteral("query")).toArray();
        if (lines.isEmpty())
            continue;
        const QString table = g.value(QStringLiteral("table")).toString();
        // The file name depends on the table alone. Two groups with queries on the same table
        // write the same file, and the later one replaces the earlier.
        QFile query(QDir(resourceFolder).filePath(table + QStringLiteral(".qr")));
        if (!query.open(QIODevice::WriteOnly | QIODevice::Truncate))
            failDescription(QStringLiteral("the query %1.qr cannot be written").arg(table));
        // The file is opened without text mode, so the CR LF written here lands unchanged on every
        // platform. The last line gets one too.
        for (const QJsonValue& line : lines)
            query.write(cp1253::encode(line.toString()) + "\r\n");
    }
}

// A group's shapes stand on its panel: each names its type as the inspector does.
void addShapes(TDForm& form, const QJsonArray& groups)
{
    for (int i = 0; i < int(form.DataGroups().size()) && i < groups.size(); ++i) {
        auto* panel = dynamic_cast<TDPanel*>(form.DataGroups()[size_t(i)]->View());
        for (const QJsonValue& value : groups[i].toObject().value(QStringLiteral("shapes")).toArray()) {
            const QJsonObject s = value.toObject();
            // The position in the inspector's list of names is the type's number, so the
            // description must spell the name exactly as that list does; an unknown one gives -1.
            const int type = int(ShapeTypeNames().indexOf(s.value(QStringLiteral("type")).toString()));
            if (type < 0)
                failDescription(
                    QStringLiteral("unknown shape type \"%1\"").arg(s.value(QStringLiteral("type")).toString()));
            // This comes after the type test, so a misspelt type is reported even for a group that
            // has no panel.
            if (!panel)
                continue;
            const int left = s.value(QStringLiteral("left")).toInt(), top = s.value(QStringLiteral("top")).toInt();
            const int width = s.value(QStringLiteral("width")).toInt(100),
                      height = s.value(QStringLiteral("height")).toInt(50);
            auto* shape = new TShape1(&form);
            shape->ShapeType = type;
            shape->ElementName = s.value(QStringLiteral("name")).toString();
            if (type == shape_type::ChartBar || type == shape_type::ChartPie || type == shape_type::ChartGantt) {
                // A chart fills the panel it stands on: it gets a panel of its own at its place,
                // beside the group's other elements rather than over them.
                auto* holder = new TDPanel(&form);
                holder->SetParent(panel);
                holder->SetBounds(left, top, width, height);
                holder->SetVisible(true);
                shape->SetParent(holder);
                // The coordinates are now relative to the holder, which already stands at the
                // described place; repeating left and top would shift the chart twice.
                shape->SetBounds(0, 0, width, height);
            } else {
                shape->SetParent(panel);
                shape->SetBounds(left, top, width, height);
            }
            shape->SetText(s.value(QStringLiteral("text")).toString());
            shape->TopText = s.value(QStringLiteral("topText")).toString();
            shape->PenWidth = s.value(QStringLiteral("penWidth")).toInt(1);
            // Colours are given by name; an absent one falls back to a black pen, a white fill and
            // the button face colour.
            shape->PenColor = StringToColor(s.value(QStringLiteral("pen")).toString(QStringLiteral("clBlack")));
            shape->FillColor = StringToColor(s.value(QStringLiteral("fill")).toString(QStringLiteral("clWhite")));
            shape->SetColor(StringToColor(s.value(QStringLiteral("color")).toString(QStringLiteral("clBtnFace"))));
        }
    }
}

// The designable elements a form places: on a group's panel ("group": its index, and
// "child": the index of a group nested in it) or on the form, each set through its inspector rows by caption, as a developer would.
void addElements(TDForm& form, FormRuntime& runtime, const QJsonArray& elements)
{
    static const std::map<QString, quint16> kinds{
        {QStringLiteral("navigator"), form_kind::Navigator},
        {QStringLiteral("label"), form_kind::Label},
        {QStringLiteral("progressBar"), form_kind::ProgressBar},
        {QStringLiteral("progressMemo"), form_kind::ProgressMemo},
        {QStringLiteral("component"), form_kind::Component},
        {QStringLiteral("notes"), form_kind::Notes},
        {QStringLiteral("splitter"), form_kind::Splitter},
        {QStringLiteral("toolbar"), form_kind::ToolBar},
        {QStringLiteral("mediaPlayer"), form_kind::MediaPlayer},
        {QStringLiteral("browser"), form_kind::Browser},
        {QStringLiteral("scheduler"), form_kind::Scheduler},
    };
    for (const QJsonValue& value : elements) {
        const QJsonObject e = value.toObject();
        const QString word = e.value(QStringLiteral("kind")).toString();
        const auto kind = kinds.find(word);
        // The word must pass two lookups: it has to be in the table above, and its kind has to be
        // registered in this runtime. Either miss ends in the same fault, so a missing
        // registration also reads as an unknown "kind".
        const FormElementKinds::Entry* entry = kind == kinds.end() ? nullptr : runtime.Elements.Find(kind->second);
        if (!entry)
            failDescription(QStringLiteral("an element of unknown \"kind\" (\"%1\")").arg(word));
        // An element without "group" stands directly on the form.
        TWinControl* parent = &form;
        if (e.contains(QStringLiteral("group"))) {
            const int group = e.value(QStringLiteral("group")).toInt();
            TDataPanel* data =
                group >= 0 && group < int(form.DataGroups().size()) ? form.DataGroups()[size_t(group)] : nullptr;
            // "child": a group nested in that one (the record lines of its detail zone).
            if (data && e.contains(QStringLiteral("child"))) {
                const int child = e.value(QStringLiteral("child")).toInt();
                // An index out of range turns into null rather than raising here; the panel test
                // below reports bad groups and bad children together.
                data = child >= 0 && child < int(data->Children().size()) ? data->Children()[size_t(child)] : nullptr;
            }
            auto* panel = data ? dynamic_cast<TDPanel*>(data->View()) : nullptr;
            if (!panel)
                failDescription(QStringLiteral("a %1 names a group the form does not have").arg(word));
            parent = panel;
        }
        // The registered entry decides who owns the element, its panel or the form. The visual
        // parent is set separately on the next line.
        TControl* element =
            entry->create(entry->owner == ElementOwner::Panel ? static_cast<TComponent*>(parent) : &form);
        element->SetParent(parent);
        auto* designable = AsDesignable(element);
        auto* nav = dynamic_cast<TNav*>(element);
        // The kind is set before the properties and the slots, since slot entries left out of the
        // description keep what the slot holds at that point.
        if (nav)
            nav->SetKind(e.value(QStringLiteral("navKind")).toInt(11));
        const QJsonObject props = e.value(QStringLiteral("props")).toObject();
        // QJsonObject iterates in key order, not in the order written, so a property cannot count
        // on another being set before it because of its place in the description.
        for (auto it = props.begin(); it != props.end(); ++it) {
            const int row = designable->InspectorRow(it.key());
            if (row < 0)
                failDescription(QStringLiteral("a %1 has no property \"%2\"").arg(word, it.key()));
            // Values must be written as JSON strings: "12" arrives as text, while a bare 12 would
            // become an empty text through toString.
            TDesignable::SetInspectorValue({designable}, row, it.value().toString());
        }
        for (const QJsonValue& b : e.value(QStringLiteral("buttons")).toArray()) {
            const QJsonObject button = b.toObject();
            const int slot = button.value(QStringLiteral("slot")).toInt(-1);
            // An absent slot reads as -1 and is refused like one out of range, and so are buttons
            // given to an element that is not a navigator.
            if (!nav || slot < 0 || slot >= TNav::kSlots)
                failDescription(QStringLiteral("a button slot outside a navigator's 0 to 18"));
            TNav::Slot& s = nav->Slots[size_t(slot)];
            s.Command = button.value(QStringLiteral("command")).toString(s.Command);
            s.Caption = button.value(QStringLiteral("caption")).toString(s.Caption);
            s.Hint = button.value(QStringLiteral("hint")).toString(s.Hint);
            s.Key = button.value(QStringLiteral("key")).toString(s.Key);
            // Unlike the four texts, this does not keep the slot's own value: a slot that is
            // mentioned becomes visible unless "visible" is the number 0. A JSON false is not a
            // number and gives 1.
            s.Visible = button.value(QStringLiteral("visible")).toInt(1);
        }
        // Slots are written directly, so the buttons are refreshed once after the last change.
        if (nav)
            nav->RefreshButtons();
    }
}

}  // namespace

QStringList WriteDescribedForms(const QByteArray& description, const QString& source, FormRuntime& runtime,
                                const QString& resourceFolder, bool rewrite)
{
    // Set before anything can fail, as failDescription puts it in front of each fault.
    t_source = source;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(description, &error);
    // Only text that does not parse is refused here. Valid JSON without a "forms" array yields no
    // forms and an empty result.
    if (document.isNull())
        failDescription(error.errorString());
    QStringList written;
    for (const QJsonValue& value : document.object().value(QStringLiteral("forms")).toArray()) {
        const QJsonObject f = value.toObject();
        const QString name = f.value(QStringLiteral("file")).toString();
        // The comparison is case-sensitive, so "LIST.fm" is refused. It runs before the test for
        // an existing file, so a bad name raises even when nothing would be written.
        if (!name.endsWith(QStringLiteral(".FM")))
            failDescription(QStringLiteral("a form's \"file\" must end with .FM (\"%1\")").arg(name));
        const QString path = QDir(resourceFolder).filePath(name);
        // A form that is skipped is not read further, so faults in its groups or elements show
        // only when it is missing or rewritten. Its query files are left alone as well.
        if (!rewrite && QFile::exists(path))
            continue;
        FormSpec spec;
        spec.Title = f.value(QStringLiteral("title")).toString();
        spec.Width = f.value(QStringLiteral("width")).toInt(800);
        spec.Height = f.value(QStringLiteral("height")).toInt(600);
        for (const QJsonValue& line : f.value(QStringLiteral("code")).toArray())
            spec.Code << line.toString();
        for (const QJsonValue& group : f.value(QStringLiteral("groups")).toArray())
            spec.Groups.push_back(groupOf(group.toObject()));
        for (const QJsonValue& button : f.value(QStringLiteral("buttons")).toArray())
            spec.Buttons.push_back(buttonOf(button.toObject(), name));
        // The form object lives for this one pass of the loop and is released even when a later
        // step raises.
        const std::unique_ptr<TDForm> form(BuildForm(runtime, spec));
        addLists(*form, runtime, f.value(QStringLiteral("groups")).toArray());
        addShapes(*form, f.value(QStringLiteral("groups")).toArray());
        addLocalData(*form, f.value(QStringLiteral("groups")).toArray(), resourceFolder);
        addElements(*form, runtime, f.value(QStringLiteral("elements")).toArray());
        // Saving comes last because the file holds what the form has at this moment. A fault in an
        // earlier step therefore leaves this form unwritten, but forms already saved in the same
        // run, and query files already written, stay on disk.
        SaveFormResource(*form, path, false);
        written << name;
    }
    return written;
}

QStringList DescribedFormNames(const QByteArray& description)
{
    // Nothing is validated here: a description that does not parse gives an empty list, and names
    // are returned without the .FM test.
    QStringList names;
    for (const QJsonValue& value :
         QJsonDocument::fromJson(description).object().value(QStringLiteral("forms")).toArray())
        names << value.toObject().value(QStringLiteral("file")).toString();
    return names;
}

}  // namespace zentra
