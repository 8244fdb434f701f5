// The commands that change the controls of a run-time form: visibility, positions,
// captions, values and kinds of data-entry fields, labels, pages and pictures.

#include "builtins/forms/form_command_families.h"

#include "builtins/forms/fill_target.h"
#include "builtins/forms/form_access.h"
#include "builtins/system/missing_features.h"
#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "core/command_text.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_interaction.h"
#include "forms/field_source.h"
#include "forms/form_runtime.h"
#include "platform/ui/application.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"
#include "script/builtin_args.h"
#include "script/engine.h"
#include "script/host.h"
#include "script/script_error.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace zentra {

namespace {

// A data-entry field's group and binding as the commands compare them.
bool fieldMatches(TEdit1& field, const QString& group, const QString& table, const QString& name)
{
    const TDSource& source = field.Source();
    // The field name has to match in every case, while an empty table or group sets no condition.
    if (source.FieldName.compare(name, Qt::CaseInsensitive) != 0)
        return false;
    if (!table.isEmpty() && source.TableName.compare(table, Qt::CaseInsensitive) != 0)
        return false;
    if (!group.isEmpty()) {
        // A group name is accepted in two ways: as the table of the field's data group, ignoring
        // case, or as the exact name of the parent panel or of that panel's data group.
        const bool sameGroup = source.Group && source.Group->Table.compare(group, Qt::CaseInsensitive) == 0;
        auto* panel = dynamic_cast<TDPanel*>(field.Parent());
        const bool samePanel = panel && (panel->Name() == group || panel->DataGroupName == group);
        if (!sameGroup && !samePanel)
            return false;
    }
    return true;
}

// Walks the ownership tree depth first, so a field comes before the fields it owns. This order
// decides which field FindBoundField returns when several match.
void collectFields(const TComponent& owner, std::vector<TEdit1*>& fields)
{
    for (int i = 0; i < owner.ComponentCount(); ++i) {
        if (auto* field = dynamic_cast<TEdit1*>(owner.Components(i)))
            fields.push_back(field);
        collectFields(*owner.Components(i), fields);
    }
}

// The panel of a form named by a script: its data group's panel, else a panel of that
// component name.
TDPanel* namedPanel(TDForm& form, const QString& name)
{
    if (TDataPanel* group = GroupNamed(form, name))
        if (auto* panel = dynamic_cast<TDPanel*>(group->View()))
            return panel;
    return dynamic_cast<TDPanel*>(FindOwnedComponent(form, name));
}

// Labels placed directly on the parent are tried before those in nested containers. Nested data
// panels are not entered, so a label of the same name on an inner panel is not mistaken for one of
// this panel. Names are compared with case.
TLabel* labelOn(const TWinControl& parent, const QString& name)
{
    for (int i = 0; i < parent.ControlCount(); ++i)
        if (auto* label = dynamic_cast<TLabel*>(parent.Controls(i)); label && label->Name() == name)
            return label;
    for (int i = 0; i < parent.ControlCount(); ++i)
        if (auto* win = dynamic_cast<TWinControl*>(parent.Controls(i)); win && !dynamic_cast<TDPanel*>(win))
            if (TLabel* label = labelOn(*win, name))
                return label;
    return nullptr;
}

// Arguments are put together without a separator, so "a" and "b" give "ab"; a comma that divided
// them in the script does not come back.
QString joined(const CommandCall& call, int from)
{
    QString text;
    for (int i = from; i < call.count; ++i)
        text += call.args.at(i);
    CheckTextSize(text.size());
    return text;
}

// A missing form, panel or label leaves everything as it is and raises nothing.
void setLabelCaption(TDForm* form, const QString& panelName, const QString& labelName, const QString& caption)
{
    TDPanel* panel = form ? namedPanel(*form, panelName) : nullptr;
    if (TLabel* label = panel ? labelOn(*panel, labelName) : nullptr)
        label->SetCaption(caption);
}

// A position from an option: a text that is no number keeps the current one.
void applyPosition(TControl& control, const QString& key, const QString& value)
{
    bool ok = false;
    const int v = value.toInt(&ok);
    if (!ok)
        return;
    // Any key other than LEFT moves the top edge, so callers must pass only LEFT or TOP.
    if (key == u"LEFT")
        control.SetLeft(v);
    else
        control.SetTop(v);
}

// An unknown option is traced and not raised, so the other options of the same call still take
// effect.
void traceUnknownOption(CommandCall& call, const QString& command, const QString& key)
{
    call.engine.host().WriteTrace(QStringLiteral("%1: the option %2 is not known and is ignored").arg(command, key));
}

// The first of several equal keys wins: "V=1;V=0" gives "1". A missing key and a key without a
// value both give an empty text; hasOption tells them apart.
QString optionValue(const std::vector<std::pair<QString, QString>>& items, const QString& key)
{
    for (const auto& [k, v] : items)
        if (k == key)
            return v;
    return {};
}

bool hasOption(const std::vector<std::pair<QString, QString>>& items, const QString& key)
{
    for (const auto& item : items)
        if (item.first == key)
            return true;
    return false;
}

// The editor and the prompt label are controls of their own and may be absent. They are switched
// together with the field, or a hidden field would leave its prompt or editor on the form.
void setFieldVisible(TEdit1& field, bool visible)
{
    field.SetVisible(visible);
    if (field.Editor())
        field.Editor()->SetVisible(visible);
    if (field.PromptLabel())
        field.PromptLabel()->SetVisible(visible);
}

// The keys SetEditBox applies, in the order it applies them.
const QStringList kEditBoxKeys{"LEFT", "TOP", "VAL", "MF", "EN", "RQ", "TO",     "LL",
                               "LQ",   "LT",  "TYP", "V",  "CP", "SL", "EXPLAIN"};

// Applies a single option; the caller decides which keys arrive and in what order. For the list,
// query, variable, prompt and hint options an empty value means "leave as it is", so those
// settings cannot be emptied this way.
void applyEditBoxOption(CommandCall& call, TEdit1& field, const QString& key, const QString& value)
{
    TDSource& source = field.Source();
    if (key == u"LEFT" || key == u"TOP") {
        applyPosition(field, key, value);
    } else if (key == u"VAL") {
        field.SetEditorText(value);
        // A field bound to a column also gets the text in its source, both as shown and as field
        // value; an unbound field has only its editor text to set.
        if (!source.FieldName.isEmpty()) {
            source.SetShownText(value);
            source.SetFieldText(value);
        }
    } else if (key == u"MF") {
        if (!value.isEmpty())
            source.VariableName = value;
    } else if (key == u"EN") {
        // The source's flag and the field's read-only state change together. Any value other than
        // "0" or "1" changes neither.
        if (value == u"0" || value == u"1") {
            source.Editable = value == u"1" ? 1 : 0;
            field.SetReadOnly(value == u"0");
        }
    } else if (key == u"RQ") {
        // Any value but "1" makes the field optional and its prompt plain. That includes the empty
        // value passed when the option text has no RQ, since SetEditBox applies this key on every
        // call.
        source.Required = value == u"1" ? 1 : 0;
        if (TLabel* prompt = field.PromptLabel()) {
            TFontStyles style = prompt->Font()->Style();
            if (value == u"1")
                style |= FontStyle(fsBold);
            else
                style &= ~FontStyle(fsBold);
            prompt->Font()->SetStyle(style);
        }
    } else if (key == u"TO") {
        // The empty text has to be sorted out before the strict number conversion. A tab number of
        // -1 also disables the editor, and any other number enables it again.
        if (value.isEmpty())
            return;
        field.TabNumber = qint32(StrictInt(value, QStringLiteral("SetEditBox"), 2));
        if (field.Editor())
            field.Editor()->SetEnabled(field.TabNumber != -1);
    } else if (key == u"LL" || key == u"SL") {
        // LL and SL write the same list. SL stands later in the key order, so it wins when a call
        // gives both.
        if (!value.isEmpty())
            source.SelectionList = value;
    } else if (key == u"LQ") {
        if (!value.isEmpty())
            source.SelectionSQL = value;
    } else if (key == u"LT") {
        if (!value.isEmpty())
            source.TblListName = value;
    } else if (key == u"TYP") {
        // The two arrays run in parallel: the position of the word picks the type, so "check" at 2
        // gives etCheck. Additions must go into both at the same place. An unknown word keeps the
        // current type.
        static const QStringList kinds{"edit", "combo", "check", "memo", "code"};
        static const TEdType types[]{TEdType::etEdit, TEdType::etCombo, TEdType::etCheck, TEdType::etMemo,
                                     TEdType::etCode};
        if (const qsizetype at = kinds.indexOf(value); at >= 0)
            field.Typ = types[at];
    } else if (key == u"V") {
        if (value == u"0" || value == u"1")
            setFieldVisible(field, value == u"1");
    } else if (key == u"CP") {
        if (!value.isEmpty())
            field.SetPrompt(value);
    } else if (key == u"EXPLAIN") {
        // The hint belongs to the editor control, so a field that has no editor takes none.
        if (!value.isEmpty() && field.Editor()) {
            field.Editor()->SetHint(value);
            field.Editor()->SetShowHint(true);
        }
    }
    Q_UNUSED(call);
}

// The page control of a form, its pages' panels and the form's current panel.
void selectPage(CommandCall& call, int which)
{
    // The argument is 0 for the first page, 1 for the next, -1 for the previous and 2 for the
    // last.
    try {
        TDForm* form = CallRunForm(call);
        if (!form)
            return;
        TPageControl* pages = nullptr;
        // Only components owned directly by the form are looked at, and the first page control
        // among them is used.
        for (int i = 0; i < form->ComponentCount() && !pages; ++i)
            pages = dynamic_cast<TPageControl*>(form->Components(i));
        if (!pages || pages->PageCount() == 0)
            return;
        const int active = pages->ActivePageIndex();
        // With three pages and page index 2 active, "next" gives 3, which is out of range and
        // raises; the handler at the end swallows it, so the active page stays. "Previous" on
        // index 0 gives -1 and ends the same way.
        const int index = which == 0 ? 0 : which == 1 ? active + 1 : which == -1 ? active - 1 : pages->PageCount() - 1;
        if (index < 0 || index >= pages->PageCount())
            throw ERangeError();
        TTabSheet* page = pages->Pages(index);
        pages->SetActivePage(page);
        for (int i = 0; i < page->ControlCount(); ++i)
            if (auto* panel = dynamic_cast<TDPanel*>(page->Controls(i))) {
                // The first data panel on the new page becomes the runtime's current panel, so
                // that commands working on the current panel follow the page change.
                panel->BringToFront();
                if (form->Runtime())
                    form->Runtime()->SetCurrentPanel(panel);
                break;
            }
    } catch (...) {
        // a page outside the pager leaves the page as it is
    }
}

// Without a session or its application the result is empty, not an error.
QString resourceFolder(const CommandCall& call)
{
    const TZThread* session = call.session;
    return session && session->Application ? session->Application->ResourceFolder : QString();
}

// The demonstration codes and the persons they stand for.
QString demonstrationPerson(const QString& code)
{
    static const QHash<QString, QString> kPersons{
        {QStringLiteral("4711"), QStringLiteral("Maria Papadopoulou")},
        {QStringLiteral("27182"), QStringLiteral("Nikos Georgiou")},
        {QStringLiteral("314159"), QStringLiteral("Eleni Konstantinou")},
    };
    // An unknown code gives an empty text, which PasswordToName takes as "no person".
    return kPersons.value(code);
}

}  // namespace

// The result keeps the order of the ownership walk and is empty when nothing matches. The pointers
// are borrowed from the form, so they must not be kept beyond its life.
std::vector<TEdit1*> BoundFields(TDForm& form, const QString& group, const QString& table, const QString& field)
{
    std::vector<TEdit1*> all, matching;
    collectFields(form, all);
    for (TEdit1* edit : all)
        if (fieldMatches(*edit, group, table, field))
            matching.push_back(edit);
    return matching;
}

TEdit1* FindBoundField(TDForm& form, const QString& group, const QString& table, const QString& field)
{
    const std::vector<TEdit1*> fields = BoundFields(form, group, table, field);
    return fields.empty() ? nullptr : fields.front();
}

// Splits at semicolons, then at the first equals sign: "LEFT=10;CP=a=b" gives LEFT with "10" and
// CP with "a=b". Keys are trimmed but values keep their spaces. An item without an equals sign
// becomes a key with an empty value, and a value cannot contain a semicolon.
std::vector<std::pair<QString, QString>> OptionItems(const QString& options)
{
    std::vector<std::pair<QString, QString>> items;
    for (const QString& item : options.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(u'=');
        items.emplace_back(eq < 0 ? item.trimmed() : item.left(eq).trimmed(), eq < 0 ? QString() : item.mid(eq + 1));
    }
    return items;
}

// The handlers keep no state between calls: each finds its form or control again, by being on top,
// by the call or by an address. Those that look one up here return quietly when it is missing.
void RegisterControlCommands(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();

    // --- Visibility and options by name or address ---
    c.add(QStringLiteral("HideControl"), Takes(Text), [](CommandCall& call) {
        TDForm* form = CallRunForm(call);
        if (!form)
            return;
        const QString& name = call.args.at(0);
        // The list grows while it is walked, which gives a breadth-first search: the match nearest
        // the form is hidden. The loop goes by index because push_back may move the vector's
        // storage and would invalidate iterators.
        std::vector<TComponent*> all{form};
        for (size_t i = 0; i < all.size(); ++i) {
            TComponent* owner = all[i];
            for (int j = 0; j < owner->ComponentCount(); ++j) {
                TComponent* c = owner->Components(j);
                auto* control = dynamic_cast<TControl*>(c);
                // A component of the right name that is neither a window control nor a label is
                // passed over, and the search goes on below it and beside it.
                if (control && c->Name() == name && (control->IsWinControl() || dynamic_cast<TLabel*>(control))) {
                    control->Hide();
                    return;
                }
                all.push_back(c);
            }
        }
    });
    c.add(QStringLiteral("ShowControl"), Takes(Text), [](CommandCall& call) {
        TDForm* form = CallRunForm(call);
        if (auto* control = form ? dynamic_cast<TControl*>(FindOwnedComponent(*form, call.args.at(0))) : nullptr)
            control->Show();
    });
    c.add(QStringLiteral("SetControl"), Takes(Handle).Optional({Text}), [](CommandCall& call) {
        // The converted number is not used; the call is there to check the first argument before
        // it is looked up as an address.
        StrictInt(call.args.at(0), QStringLiteral("SetControl"), 1);
        auto* control = dynamic_cast<TWinControl*>(ComponentAt(call.args.at(0)));
        if (!control)
            return;
        // Options apply in the order written, so the last of several equal keys wins here, whereas
        // SetEditBox takes the first.
        for (const auto& [key, value] : OptionItems(call.args.at(1))) {
            if (key == u"LEFT" || key == u"TOP") {
                applyPosition(*control, key, value);
            } else if (key == u"EN") {
                if (value == u"0" || value == u"1")
                    control->SetEnabled(value == u"1");
            } else if (key == u"V") {
                if (value == u"0" || value == u"1")
                    control->SetVisible(value == u"1");
            } else if (key == u"CP") {
                // Only glow buttons take a caption here; for other controls the option is known
                // but has no effect and is not traced.
                if (auto* glow = dynamic_cast<TGlowButton*>(control))
                    glow->SetCaption(value);
            } else {
                traceUnknownOption(call, QStringLiteral("SetControl"), key);
            }
        }
    });
    // The option text is every argument after the field joined; "VAL" applies also when
    // the text has none, which clears the field.
    c.add(QStringLiteral("SetEditBox"), Takes(Handle).Rest(Text), [](CommandCall& call) {
        StrictInt(call.args.at(0), QStringLiteral("SetEditBox"), 1);
        auto* field = dynamic_cast<TEdit1*>(ComponentAt(call.args.at(0)));
        if (!field)
            return;
        const auto items = OptionItems(joined(call, 1));
        for (const auto& item : items)
            if (!kEditBoxKeys.contains(item.first))
                traceUnknownOption(call, QStringLiteral("SetEditBox"), item.first);
        // The order of kEditBoxKeys counts, not the order in the option text. VAL and RQ run even
        // when the text lacks them, so "V=1" alone also clears the value and makes the field
        // optional.
        for (const QString& key : kEditBoxKeys)
            if (key == u"VAL" || key == u"RQ" || hasOption(items, key))
                applyEditBoxOption(call, *field, key, optionValue(items, key));
    });

    // --- Values of data-entry fields ---
    c.add(QStringLiteral("SetEdit0"), Takes(Handle, Text).Optional({Text}), [](CommandCall& call) {
        // The address may be that of any component, not only a form; fields at every depth below
        // it are searched.
        TComponent* owner = ComponentAt(call.args.at(0));
        if (!owner)
            return;
        std::vector<TEdit1*> fields;
        collectFields(*owner, fields);
        // There is no stop at the first match: every field of that name gets the value. Without a
        // third argument the value is empty and the fields are cleared.
        for (TEdit1* field : fields)
            if (field->Name() == call.args.at(1)) {
                field->Source().SetFieldText(call.args.at(2));
                field->Source().SetShownText(call.args.at(2));
                field->SetEditorText(call.args.at(2));
            }
    });
    c.add(QStringLiteral("SetEdit"), Takes(Text, Text, Text).Optional({Text, Text}), [](CommandCall& call) {
        TDForm* form = TopRunForm();
        if (!form)
            return;
        const QString& value = call.args.at(3);
        const QString& mode = call.args.at(4);
        QList<int> lines;
        for (TEdit1* field : BoundFields(*form, call.args.at(0), call.args.at(1), call.args.at(2))) {
            // "Str" sets the field value, "Text" the shown text and "Str/Text" both. Any other
            // mode, or none, sets neither, but the field is still shown and posted.
            if (mode == u"Str" || mode == u"Str/Text")
                field->Source().SetFieldText(value);
            if (mode == u"Text" || mode == u"Str/Text")
                field->Source().SetShownText(value);
            field->Source().ShowValue();
            field->Source().PostValue();
            // Each line number is kept once, so the computed fields of a line run a single time
            // even when several of its fields were changed.
            if (!lines.contains(field->Source().LineNumber))
                lines.append(field->Source().LineNumber);
        }
        // The form's computed fields follow a posted value, as they follow one the user
        // typed: those of its line, then the record's.
        for (const int line : lines)
            RunFormFunctions(*form, line);
    });

    // --- Labels and buttons ---
    c.add(QStringLiteral("SetLabelCap"), Takes(Text, Text).Rest(Text),
          [](CommandCall& call) { setLabelCaption(TopRunForm(), call.args.at(0), call.args.at(1), joined(call, 2)); });
    // Same as SetLabelCap, but for the form at a given address instead of the top form; the
    // caption therefore starts one argument later.
    c.add(QStringLiteral("SetLabelCap1"), Takes(Handle, Text, Text).Rest(Text), [](CommandCall& call) {
        StrictInt(call.args.at(0), QStringLiteral("SetLabelCap1"), 1);
        setLabelCaption(FormAt(call.args.at(0)), call.args.at(1), call.args.at(2), joined(call, 3));
    });
    c.add(QStringLiteral("LabVisible"), Takes(Text, Text, Flag), [](CommandCall& call) {
        TDForm* form = TopRunForm();
        TDPanel* panel = form ? namedPanel(*form, call.args.at(0)) : nullptr;
        TLabel* label = panel ? labelOn(*panel, call.args.at(1)) : nullptr;
        // Any flag text other than "1" or "0" leaves the label's visibility alone.
        if (label && (call.args.at(2) == u"1" || call.args.at(2) == u"0"))
            label->SetVisible(call.args.at(2) == u"1");
    });
    c.add(QStringLiteral("SetBtnCaption"), Takes(Text, Text), [](CommandCall& call) {
        TDForm* form = TopRunForm();
        if (auto* button = form ? dynamic_cast<TButtonControl*>(FindOwnedComponent(*form, call.args.at(0))) : nullptr)
            button->SetCaption(call.args.at(1));
    });
    // A column caption goes to the list of the form's first data group (columns from 1):
    // kept with the list's columns, so a rebuilt grid shows it too, and written into the
    // header now. (column, caption) names the window form, (form, column, caption) any.
    c.add(QStringLiteral("SetColCaption"), Takes(Text, Text).Optional({Text}), [](CommandCall& call) {
        if (call.count != 2 && call.count != 3)
            return;
        // Index of the column argument: 0 for (column, caption) and 1 for (form, column, caption).
        // The caption follows it in both cases.
        const int at = call.count - 2;
        TDForm* form = call.count == 2 ? WindowRunForm(call) : FormAt(call.args.at(0));
        TDList* list = form ? FirstDataList(*form) : nullptr;
        // Text that is no number converts to 0, which the range check below rejects together with
        // real zeros and negatives.
        const int column = call.args.at(at).trimmed().toInt();
        if (!list || column < 1 || column > list->ColCount())
            return;
        // Script columns count from 1 and the description from 0, so column 1 is entry 0. The grid
        // uses the script's number unchanged, with row 0 as its header.
        list->Desc.Columns[size_t(column - 1)].Caption = call.args.at(at + 1);
        if (TListGrid* grid = list->Grid(); grid && column < grid->ColCount())
            grid->SetCells(column, 0, list->ColumnTitle(column - 1));
    });
    c.add(QStringLiteral("SetCell"), Takes(Text, Text, Text), [](CommandCall&) {
        TDForm* form = TopRunForm();
        if (form && (form->Mode() == TTask::ptReport || form->Mode() == TTask::ptPrint))
            ThrowNeedsMissing(QStringLiteral("SetCell"), QStringLiteral("the report pages"));
    });
    c.add(QStringLiteral("FillEditBox"), Takes(Text), [](CommandCall& call) { FillMarkedEdit(call.args.at(0)); });

    // --- Windows ---
    c.add(QStringLiteral("Repaint"), Takes(Handle), [](CommandCall& call) {
        StrictInt(call.args.at(0), QStringLiteral("Repaint"), 1);
        if (auto* control = dynamic_cast<TControl*>(ComponentAt(call.args.at(0))))
            control->Invalidate();
    });
    c.add(QStringLiteral("BringToFront"), Takes(Handle), [](CommandCall& call) {
        if (TDForm* form = FormAt(call.args.at(0)))
            form->BringToFront();
    });
    c.add(QStringLiteral("SendToBack"), Takes(Handle), [](CommandCall& call) {
        if (TDForm* form = FormAt(call.args.at(0)))
            form->SendToBack();
    });
    c.add(QStringLiteral("FirstPage"), Takes(), [](CommandCall& call) { selectPage(call, 0); });
    c.add(QStringLiteral("NextPage"), Takes(), [](CommandCall& call) { selectPage(call, 1); });
    c.add(QStringLiteral("PriorPage"), Takes(), [](CommandCall& call) { selectPage(call, -1); });
    c.add(QStringLiteral("LastPage"), Takes(), [](CommandCall& call) { selectPage(call, 2); });

    // --- Pictures and combo lists ---
    // A picture element gets a file of the resource folder, or the picture filed for a
    // record ("TABLE;KEY": "TABLE-KEY.*" in the "ALLPIC" folder).
    c.add(QStringLiteral("SetPictBitmap"), Takes(Handle, Text, Text), [](CommandCall& call) {
        TDForm* form = FormAt(call.args.at(0));
        auto* image = form ? dynamic_cast<TImage*>(FindOwnedComponent(*form, call.args.at(1))) : nullptr;
        if (!image)
            return;
        const QString& what = call.args.at(2);
        const QDir folder(resourceFolder(call));
        QString path;
        if (const qsizetype semi = what.indexOf(u';'); semi >= 0) {
            // "ITEM;12" becomes "ITEM-12" and is searched as "ITEM-12.*". Taking only the file
            // name drops any folder part, so the search stays within the picture folder.
            const QString stem = QFileInfo(what.left(semi) + u'-' + what.mid(semi + 1)).fileName();
            const QStringList found =
                QDir(folder.filePath(QStringLiteral("ALLPIC"))).entryList({stem + QStringLiteral(".*")}, QDir::Files);
            // Without a matching file the element keeps the picture it has. With several, the
            // first by name is taken, as entryList sorts by name unless told otherwise.
            if (found.isEmpty())
                return;
            path = folder.filePath(QStringLiteral("ALLPIC/") + found.front());
        } else {
            // An absolute path is used as it is. A relative one loses its folders: "pics/a.bmp" is
            // looked up as "a.bmp" directly in the resource folder.
            path = QDir::isAbsolutePath(what) ? what : folder.filePath(QFileInfo(what).fileName());
        }
        image->Picture()->LoadFromFile(path);
        image->Invalidate();
    });
    // PasswordToName(table, code field, code group, name field, name group): the code
    // typed on the top form is taken (and cleared); a known code fills in its person.
    engine.libRoutines().add(
        QStringLiteral("PasswordToName"), Takes(Text, Text, Text, Text, Text), [](FunctionCall& call) {
            TDForm* form = TopRunForm();
            if (!form)
                return;
            // The script gives table, field, group, while the lookup wants group, table, field;
            // hence the indexes 2, 0, 1 here and 4, 0, 3 for the name field.
            TEdit1* codeField = FindBoundField(*form, call.args.at(2), call.args.at(0), call.args.at(1));
            TEdit1* nameField = FindBoundField(*form, call.args.at(4), call.args.at(0), call.args.at(3));
            // Both fields must exist before anything is changed; if one is missing, the typed code
            // stays where it is.
            if (!codeField || !nameField)
                return;
            // The code has to be read before the editor is emptied. The field value is emptied as
            // well, so the typed code does not stay behind in the source.
            const QString code = codeField->EditorText();
            codeField->SetEditorText(QString());
            codeField->Source().SetFieldText(QString());
            if (TEdit1* current = form->CurrentEdit(); current && current != codeField)
                current->SetEditorText(QString());
            // An unknown code leaves the name field untouched, although the code field has already
            // been cleared.
            if (const QString person = demonstrationPerson(code); !person.isEmpty()) {
                nameField->Source().SetFieldText(person);
                nameField->Source().ShowValue();
            }
        });
    // Asks for a report file and opens it as a report form.
    c.add(QStringLiteral("Protypomeno"), Takes(), [](CommandCall& call) {
        const QString file = UserAtScreen().InputText(QStringLiteral("ΠΡΟΤΥΠΩΜΕΝΑ ΕΝΤΥΠΑ/ΑΝΑΦΟΡΕΣ"),
                                                      QStringLiteral("Oνομα Αρχείου"), QStringLiteral("*.RT"));
        // The form is opened by running a line of script, so both arguments are turned into script
        // literals before they are put into its text.
        call.engine.RunCommandText(QStringLiteral("call OpenFormTop(%1,%2)")
                                       .arg(ScriptLiteral(QStringLiteral("ptReport")), ScriptLiteral(file)),
                                   nullptr, call.session);
    });
}

}  // namespace zentra
