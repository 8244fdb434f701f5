// The navigator bar's predefined kinds and its inspector rows.

#include "controls/element_nav.h"

#include "forms/data_panel.h"
#include "forms/dform.h"
#include "platform/format/number_text.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/menus.h"  // before glow_button.h: its menu reference needs the class
#include "storage/schema/schema_model.h"

namespace zentra {

namespace {

// One predefined button as plain data, which SetKind copies into the Slot numbered by `slot`. The
// number is given, not taken from the place in a list, so a kind may leave gaps, as kind 1 does by
// starting at slot 4.
struct KindButton {
    int slot;
    const char* command;  // %F the form file, %T the table, %K "?=" + key field, %L the link
    const char* hint;
    const char* picture;
    const char* key;
    const char* caption = "";
};

// Both lists carry the same commands, pictures and keys and differ in their hints alone. The
// reference points at a static list shared by later calls, so callers copy it before adding
// buttons.
const std::vector<KindButton>& pageButtons(bool records)
{
    static const std::vector<KindButton> pages{
        {0, "call BrowseFirst", "First page", "dbn_first.bmp", "Ctrl+Home"},
        {1, "call BrowsePrior", "Previous page", "dbn_prior.bmp", "Up"},
        {2, "call BrowseNext", "Next page", "dbn_next.bmp", "Down"},
        {3, "call BrowseLast", "Last page", "dbn_last.bmp", "Ctrl+End"},
    };
    static const std::vector<KindButton> rows{
        {0, "call BrowseFirst", "First record", "dbn_first.bmp", "Ctrl+Home"},
        {1, "call BrowsePrior", "Previous record", "dbn_prior.bmp", "Up"},
        {2, "call BrowseNext", "Next record", "dbn_next.bmp", "Down"},
        {3, "call BrowseLast", "Last record", "dbn_last.bmp", "Ctrl+End"},
    };
    return records ? rows : pages;
}

// Post and cancel call the same CloseForm and differ in its argument. They hold slots 0 and 14, so
// a kind listing kPost has no room for a paging button in slot 0.
const KindButton kPost{0, "call CloseForm(True)", "form_post", "bbok.bmp", "End", "form_post"};
const KindButton kCancel{14, "call CloseForm(False)", "form_cancel", "bbcancel.bmp", "Esc", "form_cancel"};
const KindButton kFilter{9, "call BrowseFilter()", "Apply filter", "query.bmp", "F4"};
const KindButton kPrint{10, "call Print()", "Print Form", "rt_print.bmp", "F10"};
const KindButton kExcel{11, "call CreateSheet()", "Send to Excel", "smexcel.bmp", "F11"};

// A kind without a case gives an empty list, and SetKind then leaves slots 0 to 14 cleared and
// hidden. Slot numbers must stay below 15, the range SetKind clears, and below the button count it
// sets: kind 5 gets 10 buttons and its highest slot is 6.
std::vector<KindButton> kindButtons(int kind)
{
    switch (kind) {
    case 1:
        return {
            {4, "call OpenFormTop(\"ptAppend\",\"%F\",\"%T\",1,\"%K\")", "New record", "dbn_insert.bmp", "Ctrl+N"},
            {5, "call OpenFormTop(\"ptEdit\",\"%F\",\"%T\",1,\"%K\")", "Modify record", "dbn_edit.bmp", "Ctrl+Enter"},
            {6, "call OpenFormTop(\"ptDelete\",\"%F\",\"%T\",1,\"%K\")", "Delete record", "dbn_delete.bmp", "Ctrl+Del"},
            kFilter,
            kPrint,
            kExcel};
    case 2: return {kPost, kCancel};
    case 3: {
        // Print and Excel are written out here because this kind calls CreateRepSheet where kExcel
        // calls CreateSheet, and the print hint is spelled differently.
        std::vector<KindButton> b = pageButtons(false);
        b.push_back({10, "call Print()", "Print form", "rt_print.bmp", "F10"});
        b.push_back({11, "call CreateRepSheet()", "Send to Excel", "smexcel.bmp", "F11"});
        b.push_back({14, "call CloseForm(False)", "Close report", "bbcancel.bmp", "Esc"});
        return b;
    }
    case 4:
        return {{0, "call FirstPage", "First page", "dbn_first.bmp", "Ctrl+Home"},
                {1, "call PriorPage", "Previous page", "dbn_prior.bmp", "Up"},
                {2, "call NextPage", "Next page", "dbn_next.bmp", "Down"},
                {3, "call LastPage", "Last page", "dbn_last.bmp", "Ctrl+End"},
                {5, "call OpenFormTop(\"ptEdit\",\"\",\"%T\",1,\"%L\")", "Modify more elements", "dbn_edit.bmp", "F2"},
                kPrint,
                {11, "call SendToExcel(\"form\")", "Send to Excel", "smexcel.bmp", "F11"},
                {13, "call CloseForm(True)", "Save changes", "bbok.bmp", "Ctrl+End"},
                {14, "call CloseForm(False)", "Drop changes", "bbcancel.bmp", "Esc"}};
    case 5:
        return {{0, "call BrowseEditInsert()", "Insert Line Above", "dbn_insert.bmp", ""},
                {1, "call BrowseEditUp()", "Line Up", "arrowup_blue24.bmp", ""},
                {2, "call BrowseEditDown()", "Line Down", "arrowdown_blue24.bmp", ""},
                {6, "call BrowseEditDelete()", "Delete record", "dbn_delete.bmp", ""}};
    case 6:
        // The new-version button gets no key of its own: "End" already posts.
        return {
            kPost, {1, "call CreateNewVersion(True)", "form_newversion", "bbok.bmp", "", "form_newversion"}, kCancel};
    case 11: {
        std::vector<KindButton> b = pageButtons(true);
        b.push_back({5, "call my_new_record()", "New record", "dbn_insert.bmp", "Ctrl+N"});
        b.push_back({6, "call my_del_record()", "Delete record", "dbn_delete.bmp", "Ctrl+Del"});
        b.push_back(kFilter);
        b.push_back(kPrint);
        b.push_back(kExcel);
        return b;
    }
    case 20: return {kPost, kCancel, {8, "call FormForward()", "", "fast_forward.bmp", "", "Forward it"}};
    default: return {};
    }
}

// The row functions receive a plain TControl. The cast is unchecked, so these rows may be used
// with a TNav and nothing else.
TNav& nav(TControl& c)
{
    return static_cast<TNav&>(c);
}
const TNav& nav(const TControl& c)
{
    return static_cast<const TNav&>(c);
}

// A row on the current button's slot.
ElementRow slotRow(const RecordField& field, QString TNav::Slot::*member)
{
    // Both functions read Current when called, not when the row is built, so one row follows the
    // selection: with Current at 3, an edit of the Hint row lands in Slots[3].Hint. The index is
    // not checked, so Current must stay within 0 to 18.
    return FieldRow(
        field, [member](const TControl& c) { return nav(c).Slots[size_t(nav(c).Current)].*member; },
        [member](TControl& c, const QString& text) {
            nav(c).Slots[size_t(nav(c).Current)].*member = text;
            nav(c).RefreshButtons();
        });
}

// Width (`which` 0) or height (`which` 1) of the current button. It is read from and written to
// the button itself, because Slot has no field for a size, and the bar is laid out again
// afterwards.
ElementRow buttonRow(const RecordField& field, int which)
{
    return FieldRow(
        field,
        [which](const TControl& c) {
            const TGlowButton* b = nav(c).Button(nav(c).Current);
            return QString::number(which == 0 ? b->Width() : b->Height());
        },
        [which](TControl& c, const QString& text) {
            TGlowButton* b = nav(c).Button(nav(c).Current);
            const int size = int(StrToInt64Safe(text, which == 0 ? b->Width() : b->Height()));
            which == 0 ? b->SetWidth(size) : b->SetHeight(size);
            nav(c).AdjustButtons();
        });
}

}  // namespace

void TNav::SetKind(int kind, const QString& table, const QString& formFile)
{
    QString tableName = table, keyText;
    const TDForm* form = Form();
    const TDataPanel* group = form && !form->DataGroups().empty() ? form->DataGroups().front() : nullptr;
    // The form's first data group takes precedence over the `table` argument. Without a group
    // table, the argument also stands in as the key field: "ORDERS" gives "?=ORDERS". With
    // neither, WORK.TABLENAME and UNIQUEFIELDNAME go into the commands.
    if (group && group->TableAt(0)) {
        tableName = group->TableAt(0)->name;
        keyText = QStringLiteral("?=") + GroupKeyField(*group);
    } else if (table.isEmpty()) {
        tableName = QStringLiteral("WORK.TABLENAME");
        keyText = QStringLiteral("?=UNIQUEFIELDNAME");
    } else {
        keyText = QStringLiteral("?=") + table;
    }
    const QString file = formFile.isEmpty() ? tableName + QStringLiteral("*_E*.FM") : formFile;
    const QString key = group ? GroupKeyField(*group) : QString();
    // arg() replaces every %1 at once, so the key field ORDERS gives
    // "ORDERS.ORDERS.ORDERS=ORDERS". Without a data group the key is empty and just the dots and
    // the equals sign remain.
    const QString link = QStringLiteral("%1.%1.%1=%1").arg(key);
    Horizontal = true;
    SetAlign(kind == 5 ? alBottom : alTop);
    SetHeight(kind == 5 ? 23 : 29);
    ButtonCount = kind == 5 ? 10 : 15;
    // Resets 15 slots even for kind 5 with its count of 10, so no button of the former kind
    // survives there. Slots 15 to 18 lie outside the loop and keep their contents.
    for (int i = 0; i < 15; ++i)
        Slots[size_t(i)] = Slot{};
    for (const KindButton& b : kindButtons(kind)) {
        Slot& slot = Slots[size_t(b.slot)];
        // The replacements run one after another over the same text, so a placeholder inside a
        // form file name would be replaced too. With ORDERS as table and key field and no form
        // file, the first button of kind 1 gets call
        // OpenFormTop("ptAppend","ORDERS*_E*.FM","ORDERS",1,"?=ORDERS").
        slot.Command = QString::fromUtf8(b.command)
                           .replace(QStringLiteral("%F"), file)
                           .replace(QStringLiteral("%T"), tableName)
                           .replace(QStringLiteral("%K"), keyText)
                           .replace(QStringLiteral("%L"), link);
        slot.Hint = QString::fromUtf8(b.hint);
        slot.Picture = QString::fromUtf8(b.picture);
        slot.Key = QString::fromUtf8(b.key);
        slot.Caption = QString::fromUtf8(b.caption);
        slot.Visible = 1;
    }
    AdjustButtons();
    RefreshButtons();
}

// The rows are built on the first call and shared by all bars, which works because the row
// functions take the control as an argument and capture none. Color and font name pass an empty
// function where the other rows have a setter.
const ElementInspector& TNav::Inspector() const
{
    static const ElementInspector inspector = [] {
        const RecordSchema& s = record_schema::Navigator();
        std::vector<ElementRow> rows{
            FieldRow(
                s.Row(40), [](const TControl& c) { return nav(c).Button(nav(c).Current)->Name(); },
                [](TControl& c, const QString& text) { nav(c).Button(nav(c).Current)->SetName(text); }),
            slotRow(s.Row(12), &Slot::Caption),
            slotRow(s.Row(5), &Slot::Command),
            ChoiceRow(
                s.Row(6), {QStringLiteral("No"), QStringLiteral("Yes")},
                [](const TControl& c) { return nav(c).Slots[size_t(nav(c).Current)].Visible != 0 ? 1 : 0; },
                [](TControl& c, int v) {
                    nav(c).Slots[size_t(nav(c).Current)].Visible = v;
                    nav(c).RefreshButtons();
                }),
            slotRow(s.Row(7), &Slot::Picture),
            slotRow(s.Row(8), &Slot::Hint),
            FieldRow(
                s.Row(9), [](const TControl& c) { return nav(c).Slots[size_t(nav(c).Current)].Key; },
                [](TControl& c, const QString& text) {
                    // Cuts the shortcut to 10 characters: "Ctrl+Enter" just fits, "Ctrl+Shift+F5"
                    // becomes "Ctrl+Shift".
                    nav(c).Slots[size_t(nav(c).Current)].Key = text.left(10);
                    nav(c).RefreshButtons();
                }),
            buttonRow(s.Row(41), 0),
            buttonRow(s.Row(42), 1),
            ChoiceRow(
                s.Row(43), AlignChoices(),
                [](const TControl& c) { return int(nav(c).Button(nav(c).Current)->Align()); },
                [](TControl& c, int v) { nav(c).Button(nav(c).Current)->SetAlign(TAlign(v)); }),
            HeadingRow(QStringLiteral("Button")),
            NameRow(s.Row(28)),
            GeometryRow(s.Row(1), 0),
            GeometryRow(s.Row(2), 1),
            GeometryRow(s.Row(3), 2),
            GeometryRow(s.Row(4), 3),
            ChoiceRow(
                s.Row(10), AlignChoices(), [](const TControl& c) { return int(c.Align()); },
                [](TControl& c, int v) { c.SetAlign(TAlign(v)); }),
            ChoiceRow(
                s.Row(11), {QStringLiteral("Vertical"), QStringLiteral("Horizontal")},
                [](const TControl& c) { return nav(c).Horizontal ? 1 : 0; },
                [](TControl& c, int v) {
                    nav(c).Horizontal = v == 1;
                    nav(c).AdjustButtons();
                }),
            FieldRow(
                s.Row(13), [](const TControl& c) { return QString::number(nav(c).Slots[size_t(nav(c).Current)].Web); },
                [](TControl& c, const QString& text) {
                    int& web = nav(c).Slots[size_t(nav(c).Current)].Web;
                    web = int(StrToInt64Safe(text, web));
                }),
            ChoiceRow(
                s.Row(14), BevelChoices(), [](const TControl& c) { return int(nav(c).BevelInner()); },
                [](TControl& c, int v) { nav(c).SetBevelInner(TBevelCut(v)); }),
            ChoiceRow(
                s.Row(15), BevelChoices(), [](const TControl& c) { return int(nav(c).BevelOuter()); },
                [](TControl& c, int v) { nav(c).SetBevelOuter(TBevelCut(v)); }),
            FieldRow(
                s.Row(16), [](const TControl& c) { return QString::number(nav(c).BevelWidth()); },
                [](TControl& c, const QString& text) {
                    nav(c).SetBevelWidth(std::max(1, int(StrToInt64Safe(text, 1))));
                }),
            FieldRow(
                s.Row(17), [](const TControl& c) { return QString::number(nav(c).BorderWidth()); },
                [](TControl& c, const QString& text) { nav(c).SetBorderWidth(int(StrToInt64Safe(text, 1))); }),
            FieldRow(s.Row(18), [](const TControl& c) { return ColorToString(c.Color()); }, {}),
            FieldRow(
                s.Row(19), [](const TControl& c) { return QString::number(nav(c).ButtonCount); },
                [](TControl& c, const QString& text) {
                    // Keeps the count within the slots that exist: 0 becomes 1 and 40 becomes 19.
                    // A lower count leaves the slots beyond it filled, so raising it again finds
                    // their texts.
                    nav(c).ButtonCount = std::clamp(int(StrToInt64Safe(text, 1)), 1, int(kSlots));
                    nav(c).AdjustButtons();
                    nav(c).RefreshButtons();
                }),
            FieldRow(s.Row(20), [](const TControl& c) { return c.Font()->Name(); }, {}),
            HeadingRow(QStringLiteral("Toolbar")),
        };
        // Headings stand above the rows they name.
        std::vector<int> order{10};
        // The literals follow the order of `rows`: 0 to 9 are the button rows, 10 the Button
        // heading, 11 to 25 the rows below it and 26 the Toolbar heading. The result is 10, 0 to
        // 9, 26, 11 to 25. A row added before the Button heading shifts it, so the 10s and the 11
        // must change too; one added between the headings needs no change.
        for (int i = 0; i < 10; ++i)
            order.push_back(i);
        order.push_back(int(rows.size()) - 1);
        for (int i = 11; i < int(rows.size()) - 1; ++i)
            order.push_back(i);
        return ElementInspector{rows, order};
    }();
    return inspector;
}

}  // namespace zentra
