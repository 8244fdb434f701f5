/*
 * Saves the values of a form's fields to a default file and puts them back when the file is read.
 * Saving walks the form's groups, writes one run of tags per field and stores the bytes in the
 * resource folder under a name the user confirms. Reading turns the bytes into a flat list of
 * values first and only then touches the form, so a file that fails to parse changes no field. The
 * tag order is the contract between the two halves: the parser emits a value when certain tags
 * arrive, so what belongs to it must come earlier in the run.
 */
#include "forms/default_file.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_file.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/com_controls.h"
#include "storage/resources/res_reader.h"
#include "storage/resources/res_stream.h"

#include <QFile>
#include <QFileInfo>

namespace zentra {

namespace {

constexpr int kMaxDefaultsNameLength = 30;

// The group that a file of that index fills: its panel's fields.
std::vector<TEdit1*> GroupFields(TDForm& form, int index)
{
    // No panel comes back for an index outside the form's groups or for a group whose view is no
    // TDPanel. The empty list then makes the loops skip that group, so a file naming group 5 of a
    // two-group form does no harm.
    if (auto* panel = form.GroupPanel(index))
        return panel->Fields();
    return {};
}

// Sets both texts before posting and shows last, so the display step runs after the post. A throw
// skips the remaining steps for this field only.
void PutValue(TEdit1& field, const FormDefaultValue& value)
{
    TDSource& source = field.Source();
    try {
        source.SetFieldText(value.Value);
        source.SetShownText(value.Shown);
        source.PostValue();
        source.ShowValue();
    } catch (const std::exception& e) {
        // One field that cannot take its value does not keep the others from theirs.
        LogTrace(QStringLiteral("Default value of %1 not applied: %2").arg(source.FieldName, ExceptionMessage(e)));
    }
}

// The tags of one version: what each does to the run being read.
struct Run {
    // Outlives the run: the reset at tag 7 carries it over, while the names and texts start empty
    // again.
    int group = 0;
    QString fieldName, groupFieldName, tableName, value, shown;
};

}  // namespace

std::vector<FormDefaultValue> ParseFormDefaults(const QByteArray& bytes)
{
    // The limit is 1 << 20, so 1048576 bytes still pass and one more is refused.
    if (bytes.size() > kMaxDefaultsFileBytes)
        throw EReadError(QStringLiteral("a default file of %1 bytes is too large").arg(bytes.size()));
    TRes res(bytes);
    const quint8 version = res.ReadVersionByte();
    const quint16 kind = res.ReadKindWord();
    if (kind != kDefaultsFileKind)
        throw EReadError(QStringLiteral("the file is no default file (kind %1)").arg(kind));
    if (version < 1)
        throw EReadError(QStringLiteral("a default file cannot be of version 0"));
    std::vector<FormDefaultValue> values;
    Run run;
    auto readInt = [&res](qint32 size, int& into) {
        if (size != 4)
            return false;  // skipped by its size
        into = res.ReadInt();
        return true;
    };
    // Copies the run as read so far, so one run can give two values: one by binding at tag 6 and
    // one by variable at tag 7.
    auto add = [&](bool byVariable, const QString& variable) {
        FormDefaultValue v;
        v.Group = run.group;
        v.ByVariable = byVariable;
        v.FieldName = run.fieldName;
        v.GroupFieldName = run.groupFieldName;
        v.TableName = run.tableName;
        v.Variable = variable;
        v.Value = run.value;
        v.Shown = run.shown;
        values.push_back(std::move(v));
    };
    // The handlers hold references to this function's locals and must not be used after it
    // returns. Returning false leaves a tag unread, to be skipped.
    ResItemHandlers handlers;
    handlers.object = [](quint16) { return false; };
    if (version > kDefaultsFileVersion) {
        // A later version: its tags are not ours to interpret.
        handlers.record = [](quint16, qint32) { return false; };
    } else if (version == kDefaultsFileVersion) {
        handlers.record = [&](quint16 tag, qint32 size) {
            switch (tag) {
            case 1: return readInt(size, run.group);
            case 2: run.fieldName = res.ReadString(size); return true;
            case 3: run.groupFieldName = res.ReadString(size); return true;
            case 4: run.tableName = res.ReadString(size); return true;
            case 5: run.value = res.ReadString(size); return true;
            case 6:
                run.shown = res.ReadString(size);
                // An empty saved value leaves the field as it is.
                if (!run.value.isEmpty())
                    add(false, QString());
                return true;
            // Tag 7 closes the run. A variable's value is added even when its text is empty,
            // unlike the binding value at tag 6. The reset matters because tags 2 and 3 are
            // written only for fields with a schema field; without it the next field would inherit
            // the previous one's names.
            case 7: {
                const QString variable = res.ReadString(size);
                if (!variable.isEmpty())
                    add(true, variable);
                const int group = run.group;
                run = Run();
                run.group = group;
                return true;
            }
            default: return false;
            }
        };
    } else {
        // Runs of versions 1 to 3 carry no binding names here, so their values can be put back by
        // variable only.
        handlers.record = [&](quint16 tag, qint32 size) {
            switch (tag) {
            case 1:
                if (version == 3)
                    return readInt(size, run.group);
                run.group = 0;
                return false;
            case 4: run.value = res.ReadString(size); return true;
            case 5: run.shown = res.ReadString(size); return true;
            case 6: {
                const QString variable = res.ReadString(size);
                if (!variable.isEmpty())
                    add(true, variable);
                return true;
            }
            default: return false;  // 2 and 3 are skipped
            }
        };
    }
    ReadResObject(res, handlers);
    return values;
}

QByteArray FormDefaultsBytes(TDForm& form)
{
    // Takes in the text still being typed, which the loop below would otherwise miss.
    if (TEdit1* current = form.CurrentEdit())
        current->Source().AcceptEdit();
    TRes res;
    res.WriteVersionByte(kDefaultsFileVersion);
    res.WriteKindWord(kDefaultsFileKind);
    for (int group = 0; group < form.GroupCount(); ++group) {
        for (TEdit1* field : GroupFields(form, group)) {
            const TDSource& source = field->Source();
            res.WriteInt(1, group);
            if (source.SchemaField) {
                res.WriteString(2, source.FieldName);
                res.WriteString(3, source.GroupFieldName);
            }
            // The value must precede tag 6 and the variable must come last, because the parser
            // adds the binding value at 6 and clears the run at 7.
            res.WriteString(4, source.TableName);
            res.WriteString(5, source.GetFieldText());
            res.WriteString(6, source.GetShownText());
            res.WriteString(7, source.VariableName);
        }
    }
    res.WriteEndTag();
    return res.Memory();
}

void WriteFormDefaultsFile(TDForm& form, const QString& path)
{
    TRes res(FormDefaultsBytes(form));
    res.SaveToFile(path);
}

void ReadFormDefaultsFile(TDForm& form, const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return;
    // Checked before readAll so that an oversized file is never loaded; the parser repeats the
    // check for bytes that come from elsewhere.
    if (file.size() > kMaxDefaultsFileBytes)
        throw EReadError(QStringLiteral("a default file of %1 bytes is too large").arg(file.size()));
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const std::vector<FormDefaultValue> values = ParseFormDefaults(file.readAll());
    if (form.NoUserInterface())
        return;
    // Values go in file order and every matching field of the group takes them. When two values
    // match one field, the later one stays.
    for (const FormDefaultValue& value : values) {
        for (TEdit1* field : GroupFields(form, value.Group)) {
            const TDSource& s = field->Source();
            const bool match = value.ByVariable
                                   ? s.VariableName == value.Variable
                                   : s.FieldName == value.FieldName && s.GroupFieldName == value.GroupFieldName
                                         && s.TableName == value.TableName;
            if (match)
                PutValue(*field, value);
        }
    }
    // Done after all values are in, since the loop may have changed the field being edited. A
    // failure here is logged and does not reach the caller.
    if (TEdit1* current = form.CurrentEdit()) {
        try {
            current->Source().ShowValue();
            current->Source().PostValue();
        } catch (const std::exception& e) {
            LogError(e);
        }
    }
}

QString DefaultsFilePath(TDForm& form, const QString& name)
{
    const QString plain = name.trimmed();
    // Both separators are refused on every platform. "SUB/A.DF" gives an empty path, while " A.DF
    // " passes as "A.DF".
    if (plain.isEmpty() || plain.contains(u'/') || plain.contains(u'\\') || plain == u"." || plain == u"..")
        return {};
    const TZThread* session = form.Session();
    const QString folder = session && session->Application ? session->Application->ResourceFolder : QString();
    if (folder.isEmpty())
        return {};
    return ResolvePath(JoinPath(folder, plain));
}

// The form's mode is not checked here, so the caller must call this only when defaults are wanted.
void ApplyFormDefaults(TDForm& form)
{
    if (form.NoUserInterface() || form.DataGroups().empty())
        return;
    const QString name = form.DataGroups().front()->DefaultValues;
    if (name.isEmpty())
        return;
    const QString path = DefaultsFilePath(form, name);
    if (path.isEmpty()) {
        LogTrace(QStringLiteral("The default file \"%1\" of %2 is not a plain file name; not read")
                     .arg(name, form.ResourceName()));
        return;
    }
    try {
        ReadFormDefaultsFile(form, path);
    } catch (const std::exception& e) {
        // The form opens without its defaults; the log says why.
        LogTrace(QStringLiteral("The default file %1 of %2 is ignored: %3")
                     .arg(path, form.ResourceName(), ExceptionMessage(e)));
    }
}

// The chosen group decides only the proposed name and where a new name is stored; the file itself
// holds the fields of all the form's groups.
bool SaveFormDefaults(TDForm& form)
{
    if (form.DataGroups().empty())
        return false;
    int page = 0;
    TDataPanel* group = form.DataGroups().front();
    // The active page's index doubles as a group index. A page without a group falls back to the
    // first group and number 0.
    if (TPageControl* pager = form.TabPager(); pager && pager->ActivePageIndex() >= 0) {
        page = pager->ActivePageIndex();
        if (TDataPanel* paged = form.Group(page))
            group = paged;
        else
            page = 0;
    }
    QString name = group->DefaultValues;
    // Fixed before the prompt, because the answer overwrites the name.
    const bool isNew = name.isEmpty();
    if (isNew) {
        const QString file = form.ResourceName();
        // Cuts at the first dot: "A.B.FM" on the first page proposes "A0.DF", and a name without a
        // dot is kept whole.
        const qsizetype dot = file.indexOf(u'.');
        name = (dot < 0 ? file : file.left(dot)) + QString::number(page) + QStringLiteral(".DF");
    }
    name = UserAtScreen().InputText(QStringLiteral("Save in a DF file"), QStringLiteral("File Name"), name);
    const QString path = DefaultsFilePath(form, name);
    if (path.isEmpty())
        return false;  // cancelled, or a name that would leave the resource folder
    WriteFormDefaultsFile(form, path);
    if (isNew) {
        group->DefaultValues = name.trimmed().left(kMaxDefaultsNameLength);
        // Written back where it was read: a client's form is its copy of the server's.
        const QString formPath = SessionFormLocation(form.Session(), form.ResourceName()).FormPath();
        // Without a form path the new name lives only in the open group, though the default file
        // is already written.
        if (!formPath.isEmpty())
            SaveFormResource(form, formPath, false);
    }
    return true;
}

}  // namespace zentra
