#include "tools/verbs/demo_install_forms.h"

#include "controls/dlist.h"
#include "controls/register_controls.h"
#include "core/appl.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/form_file.h"
#include "forms/form_builder.h"
#include "forms/form_runtime.h"
#include "platform/base/exception.h"
#include "script/engine.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace zentra::demo {

namespace {

[[noreturn]] void fail(const QString& fault)
{
    throw Exception(QStringLiteral("forms.json: %1").arg(fault));
}

// A group's fields, repeated on its record lines when it has them.
std::vector<FormFieldSpec> fieldsOf(const QJsonObject& group)
{
    const int lines = group.value(QStringLiteral("lines")).toInt(0);
    const int lineHeight = group.value(QStringLiteral("lineHeight")).toInt(28);
    std::vector<FormFieldSpec> fields;
    for (int line = lines > 0 ? 0 : -1; line < std::max(lines, 0); ++line) {
        int tab = 0;
        for (const QJsonValue& value : group.value(QStringLiteral("fields")).toArray()) {
            const QJsonObject f = value.toObject();
            FormFieldSpec field;
            field.Field = f.value(QStringLiteral("field")).toString();
            if (field.Field.isEmpty())
                fail(QStringLiteral("a field of %1 has no \"field\"").arg(group.value(QStringLiteral("table")).toString()));
            field.Via = f.value(QStringLiteral("via")).toString();
            field.Table = f.value(QStringLiteral("table")).toString();
            field.Prompt = f.value(QStringLiteral("prompt")).toString();
            field.PromptWidth = field.Prompt.isEmpty() ? 0 : 90;
            field.Line = line;
            field.Left = f.value(QStringLiteral("left")).toInt();
            field.Top = f.value(QStringLiteral("top")).toInt() + std::max(line, 0) * lineHeight;
            field.Width = f.value(QStringLiteral("width")).toInt(160);
            field.TabNumber = std::max(line, 0) * 100 + tab++;
            field.Kind = f.value(QStringLiteral("type")).toString();
            fields.push_back(field);
        }
    }
    return fields;
}

FormGroupSpec groupOf(const QJsonObject& g)
{
    FormGroupSpec group;
    group.Table = g.value(QStringLiteral("table")).toString();
    group.Key = g.value(QStringLiteral("key")).toString();
    const std::optional<TTask> mode = TaskFromModeWord(g.value(QStringLiteral("mode")).toString());
    if (group.Table.isEmpty() || group.Key.isEmpty() || !mode)
        fail(QStringLiteral("a group needs a \"table\", its \"key\" and a \"mode\" word (\"%1\")").arg(group.Table));
    group.Mode = *mode;
    group.Link = g.value(QStringLiteral("link")).toString();
    group.Title = g.value(QStringLiteral("title")).toString();
    group.Left = g.value(QStringLiteral("left")).toInt();
    group.Top = g.value(QStringLiteral("top")).toInt();
    group.Width = g.value(QStringLiteral("width")).toInt(600);
    group.Height = g.value(QStringLiteral("height")).toInt(300);
    group.DetailZone = g.value(QStringLiteral("detailZone")).toBool();
    group.Fields = fieldsOf(g);
    for (const QJsonValue& value : g.value(QStringLiteral("buttons")).toArray()) {
        const QJsonObject b = value.toObject();
        FormButtonSpec button;
        button.Caption = b.value(QStringLiteral("caption")).toString();
        button.Command = b.value(QStringLiteral("command")).toString();
        if (button.Command.isEmpty())
            fail(QStringLiteral("a button of %1 has no \"command\"").arg(group.Table));
        button.Name = b.value(QStringLiteral("name")).toString();
        button.Left = b.value(QStringLiteral("left")).toInt();
        button.Top = b.value(QStringLiteral("top")).toInt();
        button.Width = b.value(QStringLiteral("width")).toInt(100);
        button.Height = b.value(QStringLiteral("height")).toInt(25);
        button.TabNumber = b.value(QStringLiteral("tab")).toInt();
        group.Buttons.push_back(button);
    }
    if (g.contains(QStringLiteral("list")))
        group.DisplayType = 1;
    for (const QJsonValue& child : g.value(QStringLiteral("children")).toArray())
        group.Children.push_back(groupOf(child.toObject()));
    return group;
}

// A group shown as a grid gets its list with the described columns.
void addLists(TDForm& form, FormRuntime& runtime, const QJsonArray& groups)
{
    for (int i = 0; i < int(form.DataGroups.size()) && i < groups.size(); ++i) {
        const QJsonArray columns = groups[i].toObject().value(QStringLiteral("list")).toArray();
        auto* panel = dynamic_cast<TDPanel*>(form.DataGroups[size_t(i)]->View());
        if (columns.isEmpty() || !panel || !runtime.Lists)
            continue;
        auto* list = dynamic_cast<TDList*>(runtime.Lists(*form.DataGroups[size_t(i)], *panel));
        if (!list)
            continue;
        list->SetName(QStringLiteral("List%1").arg(i + 1));
        for (const QJsonValue& value : columns) {
            const QJsonObject c = value.toObject();
            TListColumn column;
            column.DataField = c.value(QStringLiteral("field")).toString();
            column.Caption = c.value(QStringLiteral("caption")).toString(column.DataField);
            column.Width = c.value(QStringLiteral("width")).toInt(100);
            column.Format = c.value(QStringLiteral("format")).toString();
            column.Alignment = quint8(c.value(QStringLiteral("alignment")).toInt());
            list->Columns.push_back(column);
        }
    }
}

}  // namespace

QStringList WriteDemoForms(const QString& descriptionFolder, const QString& resourceFolder, bool rewrite)
{
    QFile file(QDir(descriptionFolder).filePath(QStringLiteral("forms.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};  // a description without forms
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (document.isNull())
        fail(error.errorString());
    // The writer needs the form runtime, which needs an application object and an engine.
    TDAppl appl;
    ScriptEngine engine(nullptr);
    FormRuntime runtime(appl, engine);
    RegisterFormControls(runtime);
    QStringList written;
    for (const QJsonValue& value : document.object().value(QStringLiteral("forms")).toArray()) {
        const QJsonObject f = value.toObject();
        const QString name = f.value(QStringLiteral("file")).toString();
        if (!name.endsWith(QStringLiteral(".FM")))
            fail(QStringLiteral("a form's \"file\" must end with .FM (\"%1\")").arg(name));
        const QString path = QDir(resourceFolder).filePath(name);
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
        const std::unique_ptr<TDForm> form(BuildForm(runtime, spec));
        addLists(*form, runtime, f.value(QStringLiteral("groups")).toArray());
        SaveFormResource(*form, path, false);
        written << name;
    }
    return written;
}

}  // namespace zentra::demo
