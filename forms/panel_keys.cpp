// What the navigation keys, the mouse wheel and the focus do inside a form panel: a
// drop-down selection list takes its keys first, a grid moves its rows and cells, a panel
// of record lines moves between its lines, and Tab and Enter step from field to field by
// tab number. The application's message hook calls in here for the keys the form's own
// filter left (shell/appl_hook.cpp).

#include "core/config/appl_settings.h"
#include "forms/command_button.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_runtime.h"
#include "forms/group_list.h"
#include "platform/base/log_sink.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/keys.h"

#include <QCoreApplication>

namespace zentra {

namespace {

constexpr quint8 kMemoFieldType = 16;
constexpr int kDefaultDropDownRows = 10;

// List scroll codes of the paging keys: PageUp, PageDown, End, Home, Up, Down.
int ListScrollCode(quint16 key)
{
    switch (key) {
    case VK_PRIOR: return 2;
    case VK_NEXT: return 3;
    case VK_END: return 7;
    case VK_HOME: return 6;
    case VK_UP: return 0;
    case VK_DOWN: return 1;
    default: return -1;
    }
}

// The keys with which a field steers the list it opened.
bool IsListKey(quint16 key)
{
    return key == VK_RETURN || key == VK_ESCAPE || key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT;
}

bool Held(const TAppMessage& m, TShiftStateBit bit)
{
    return (m.Shift & ShiftBit(bit)) != 0;
}

FormRuntime* RuntimeOf(const TDPanel& panel)
{
    TDForm* form = panel.Form();
    return form ? form->Runtime() : nullptr;
}

bool UiSuppressed(const TDPanel& panel)
{
    const FormRuntime* runtime = RuntimeOf(panel);
    return runtime && runtime->NoUserInterface();
}

// Shift+Tab out of a panel of record lines: the parent's stop that comes last before the
// lines in the order of Tab takes the focus.
bool focusBeforeLines(const TDPanel& lines, TDForm* form)
{
    auto* parent = dynamic_cast<TDPanel*>(lines.Parent());
    if (!parent || !form)
        return false;
    TEdit1* before = nullptr;
    for (int i = 0; i < parent->ControlCount(); ++i)
        if (auto* field = dynamic_cast<TEdit1*>(parent->Controls(i));
            field && field->TabNumber < lines.TabNumber && field->TabStopsHere() && field->Editor()
            && field->Editor()->Visible() && (!before || field->TabNumber > before->TabNumber))
            before = field;
    return before && form->FocusField(*before);
}

}  // namespace

void TDPanel::HandleKeyMessage(TAppMessage& m, bool& handled)
{
    // Ctrl+S saves a form that edits records, from whichever of its fields (the form's
    // "Records" menu names the key; a docked form's menu is a row of buttons that takes
    // no keys).
    if (!handled && m.Kind == TAppMessageKind::KeyDown && m.Key == 'S' && Held(m, ssCtrl) && !Held(m, ssShift)
        && !Held(m, ssAlt)) {
        TDForm* form = Form();
        if (form && form->Runtime() && IsEditingTask(form->Mode()) && form->Mode() != TTask::ptBrowseEdit) {
            handled = true;
            // The save closes the form: it runs once this key, which its panel handles, is
            // done with.
            const TRef<TDForm> target(form);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [target] {
                    if (target && target->Runtime())
                        target->Runtime()->CloseForm(target.get(), FormCloseRequest{.Save = true});
                },
                Qt::QueuedConnection);
            return;
        }
    }
    // Record lines: Insert or Ctrl+N adds a line, Ctrl+Delete deletes the focused one
    // (Delete alone edits the field's text).
    if (!handled && m.Kind == TAppMessageKind::KeyDown && !Held(m, ssShift) && !Held(m, ssAlt) && EditsLines()) {
        const bool ctrl = Held(m, ssCtrl);
        if ((m.Key == VK_INSERT && !ctrl) || (m.Key == 'N' && ctrl)) {
            handled = AddLine();
            return;
        }
        if (m.Key == VK_DELETE && ctrl) {
            DeleteLine();
            handled = true;
            return;
        }
    }
    if (handled || Held(m, ssShift) || Held(m, ssCtrl) || !Group)
        return;
    TDForm* form = Form();
    const TTask task = Group->Task;
    if (m.Key == VK_INSERT && task == TTask::ptBrowse && !Group->UniqueField.isEmpty()) {
        Group->ToggleMark(QString());
        handled = true;
    }
    if (task == TTask::ptSelect) {
        handled = true;
        const int code = ListScrollCode(m.Key);
        if (m.Key == VK_TAB || m.Key == VK_RETURN) {
            if (List) {
                List->RefreshColumnEdits();
                List->ReturnSelection(true);
            }
        } else if (m.Key == VK_ESCAPE) {
            if (List)
                List->ReturnSelection(false);
        } else if (code >= 0) {
            if (List)
                List->Navigate(code);
        } else {
            // Typing goes on in the field the list belongs to.
            handled = false;
            if (form && form->CurrentEdit())
                form->FocusField(*form->CurrentEdit());
        }
        return;
    }
    if (handled)
        return;
    TEdit1* current = form ? form->CurrentEdit() : nullptr;
    // The list a field opened as the user typed into it has no keyboard of its own: Enter,
    // Esc, the arrows and the paging keys are the field's, to steer it and choose from it
    // (rewritten to Tab here, Enter would leave the field and take the first row found).
    if (current && IsListKey(m.Key) && form->FieldUi().ListOpen() && form->FieldUi().LookupField.get() == current)
        return;
    if (m.Key == VK_RETURN && current && current->Typ != TEdType::etMemo)
        m.Key = VK_TAB;
    const quint16 key = m.Key;
    const int code = ListScrollCode(key);
    if (key != VK_TAB && code < 0)
        return;

    if (Group->BrowseLike() && List) {
        handled = true;
        if (code >= 0) {
            List->Navigate(code);
            return;
        }
        // Tab walks the grid's cells, row after row, once the cell's value is accepted.
        TEdit1* cell = List->InPlaceField();
        if (cell && !cell->Source().AcceptEdit()) {
            handled = false;
            return;
        }
        bool leave = !cell;
        if (cell && cell->Source().InListColumn)
            return;
        if (cell) {
            if (List->Col() + 1 < List->ColCount()) {
                List->SetCol(List->Col() + 1);
            } else if (List->RowShowsRecord(List->Row())) {
                List->Navigate(1);
                List->SetCol(0);
                if (Group->Eof()) {
                    List->Navigate(7);
                    List->SetRow(List->Row() + 1);
                }
            } else {
                leave = true;
            }
        }
        if (leave) {
            handled = false;
            // The focus leaves the grid for the field after the current one.
            if (m.Kind == TAppMessageKind::KeyDown) {
                if (current)
                    FocusNextField(static_cast<TEdit1*>(nullptr), 0, handled, current->TabNumber + 1);
            } else {
                handled = true;
            }
        }
        return;
    }

    if (!List && task == TTask::ptBrowseEdit) {
        if (key == VK_END || key == VK_HOME)
            return;
        handled = true;
        if (key == VK_TAB) {
            NextLineOnTab(handled);
        } else if (key == VK_PRIOR || key == VK_NEXT) {
            if (auto* parent = dynamic_cast<TDPanel*>(Parent())) {
                const int step = parent->Height() / 5;
                parent->ScrollVertTo(parent->VOffset() + (key == VK_PRIOR ? -step : step));
            }
        } else {
            FocusFieldOnLine(key, handled, key == VK_UP ? -1 : 1, current);
        }
    }
}

void TDPanel::FocusNextField(HookFieldPort* field, quint16 key, bool& handled, int tabNumber)
{
    // The port shows the field's editor; the form knows the field behind it.
    TDForm* form = Form();
    TEdit1* current = form && field && form->CurrentEdit() && form->CurrentEdit()->Editor() == field->FieldControl()
                          ? form->CurrentEdit()
                          : nullptr;
    FocusNextField(current, key, handled, tabNumber);
}

void TDPanel::FocusNextField(TEdit1* current, quint16 key, bool& handled, int target)
{
    if (UiSuppressed(*this))
        return;
    if (current && current->Source().FieldType == kMemoFieldType
        && (key == VK_RETURN || key == VK_UP || key == VK_DOWN))
        return;  // a memo keeps these keys for its lines
    handled = true;
    TDForm* form = Form();
    const bool back = current && target < current->TabNumber;
    const int line = current ? current->Source().LineNumber : -1;
    // Shift+Tab from a record line's first field: the previous line's last, and from the
    // first line out of the lines to the field before them, as Tab came in.
    if (back && line >= 0 && Group && current == lineEnd(line, false)) {
        TEdit1* previous = line > 0 ? lineEnd(line - 1, true) : nullptr;
        try {
            if (previous)
                handled = form && form->FocusField(*previous);
            else
                handled = focusBeforeLines(*this, form);
        } catch (const std::exception& e) {
            LogError(e);
            handled = false;
        }
        return;
    }
    // On a record line the next field is the one of the same line.
    if (line >= 0)
        for (TEdit1* field : Fields())
            if (field->Source().LineNumber == line && field->TabNumber == target && field->TabStopsHere()
                && field->Editor()) {
                try {
                    handled = form && form->FocusField(*field);
                } catch (const std::exception& e) {
                    LogError(e);
                    handled = false;
                }
                return;
            }
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* child = Controls(i);
        if (auto* button = dynamic_cast<TCommandBtn*>(child); button && button->TabNumber == target) {
            // A button in the order takes the focus; Enter on it then runs its command.
            if (button->CanFocus())
                button->SetFocus();
            else
                handled = false;
            return;
        }
        if (auto* field = dynamic_cast<TEdit1*>(child)) {
            if (field->TabNumber != target)
                continue;
            if (!field->TabStopsHere() && current && target != current->TabNumber) {
                // A field Tab passes by (a computed one): the next in the same direction.
                FocusNextField(current, key, handled, target + (target < current->TabNumber ? -1 : 1));
                return;
            }
            // A field whose editor does not show takes no focus, and the key goes no further:
            // the window's own Tab order would carry the focus off to whatever comes next.
            try {
                if (form)
                    form->FocusField(*field);
            } catch (const std::exception& e) {
                LogError(e);
                handled = false;
            }
            return;
        }
        auto* nested = dynamic_cast<TDPanel*>(child);
        if (!nested || !nested->Group || nested->Group->Task != TTask::ptBrowseEdit)
            continue;
        try {
            if (nested->List && nested->List->TabPosition() == target) {
                nested->List->FocusList();
                return;
            }
            if (!nested->List && nested->TabNumber == target) {
                if (form)
                    form->FocusFirstField(*nested, handled);
                return;
            }
        } catch (const std::exception& e) {
            LogError(e);
            handled = false;
            return;
        }
    }
    // Past a nested panel's last field: the field after the nested panel on its parent.
    // Past the last field of all the focus stays where it is, the key taken.
    if (List)
        return;
    auto* parent = dynamic_cast<TDPanel*>(Parent());
    if (!parent || !form)
        return;
    for (int i = 0; i < parent->ControlCount(); ++i)
        if (auto* field = dynamic_cast<TEdit1*>(parent->Controls(i));
            field && field->TabNumber == TabNumber + 1 && field->Editor() && field->Editor()->Visible()) {
            try {
                form->FocusField(*field);
            } catch (const std::exception& e) {
                LogError(e);
                handled = false;
            }
            return;
        }
}

void TDPanel::FocusFieldOnLine(quint16 key, bool& handled, int delta, TEdit1* current)
{
    if (!current || !Group)
        return;
    const TDSource& from = current->Source();
    const int line = from.LineNumber;
    if (line < 0)
        return;
    for (TEdit1* field : Fields()) {
        const TDSource& s = field->Source();
        if (s.LineNumber == line + delta && s.FieldName == from.FieldName && s.TableEntry == from.TableEntry
            && s.VariableName == from.VariableName) {
            if (TDForm* form = Form()) {
                try {
                    form->FocusField(*field);
                } catch (const std::exception& e) {
                    LogError(e);
                }
            }
            return;
        }
    }
    // No such line on the panel: the records move under the lines instead. The arrow is
    // the lines' even when there is nothing more to show, so the focus stays on its line.
    Group->HandleLineKey(key, handled, line + delta);
    handled = true;
}

// The field of `line` that Tab reaches first (lowest) or last (highest).
TEdit1* TDPanel::lineEnd(int line, bool last)
{
    TEdit1* end = nullptr;
    for (TEdit1* field : Fields())
        if (field->Source().LineNumber == line && field->TabStopsHere() && field->Editor()
            && (!end || (last == (field->TabNumber > end->TabNumber))))
            end = field;
    return end;
}

void TDPanel::NextLineOnTab(bool& handled)
{
    handled = false;
    TDForm* form = Form();
    TEdit1* current = form ? form->CurrentEdit() : nullptr;
    if (!current || !Group)
        return;
    const int line = current->Source().LineNumber;
    // From a line's last field Tab goes on to the next line's first, as the eye reads.
    if (line >= 0 && line < Group->MaxLine() && current == lineEnd(line, true)) {
        if (TEdit1* next = lineEnd(line + 1, false)) {
            try {
                handled = form->FocusField(*next);
            } catch (const std::exception& e) {
                LogError(e);
            }
        }
        return;
    }
    if (line != Group->MaxLine() || current->TabNumber != LastTabNumber)
        return;
    const int oldTop = Group->TopLine();
    Group->SetTopLine(oldTop + 1);
    Group->ShiftLines(oldTop, Group->TopLine());
    Group->ShowLine(current->Source().LineNumber);
    handled = true;
    // The first field of the line that now holds the next record.
    TEdit1* first = nullptr;
    for (TEdit1* field : Fields())
        if (field->Source().LineNumber == Group->MaxLine() && field->TabNumber >= 0
            && (!first || field->TabNumber < first->TabNumber))
            first = field;
    if (first) {
        try {
            form->FocusField(*first);
        } catch (const std::exception& e) {
            LogError(e);
        }
    }
}

bool TDPanel::MouseWheelScroll(int wheelDelta)
{
    const FormRuntime* runtime = RuntimeOf(*this);
    if (runtime && !runtime->WheelScrolling())
        return true;
    if (Group && Group->Task == TTask::ptBrowseEdit)
        return false;
    if (VertBar) {
        int position = VertBar->Position();
        VertBar->Scroll(wheelDelta < 0 ? 3 : 2, position);
    }
    return true;
}

void TDPanel::PlaceDropDownList(TEdit1& field, TWinControl& container, int width)
{
    TDForm* form = dynamic_cast<TDForm*>(container.Owner());
    if (!form)
        form = Form();
    if (!form)
        return;
    const FormRuntime* runtime = RuntimeOf(*this);
    const int rows = runtime && runtime->Settings().GridRows > 0 ? runtime->Settings().GridRows : kDefaultDropDownRows;
    int height = field.Font()->Size() * 2 * rows;

    // The container's place on the form.
    const TPageControl* pager = form->TabPager();
    int x = container.Left(), y = container.Top();
    if (auto* parent = dynamic_cast<TDPanel*>(container.Parent())) {
        x += parent->Left();
        y += parent->Top() + (pager ? 55 : 0);
    } else if (pager) {
        x += pager->Left();
        y += pager->Top();
    }
    x += field.Left();
    y += field.Top();

    const int formWidth = form->Width(), formHeight = form->Height();
    int left = 0;
    if (formWidth < width - 5) {
        width = formWidth - 10;
        left = 1;
    } else if (x + width < formWidth - 5) {
        left = x;
    } else {
        left = formWidth - 10 - width;
    }
    const int bottom = y + field.Height();
    const int room = formHeight - bottom;
    int top = 0;
    if (room > y) {
        top = bottom;
        if (room - 5 < height)
            height = room - 40;
    } else if (y - 5 > height) {
        top = y - height;
    } else {
        top = 1;
        height = y - 1;
    }
    height -= 30;
    width = std::max(width, field.Width());
    SetBounds(left, top, width, height);

    if (!List)
        return;
    if (!field.SelectionColumns.isEmpty()) {
        for (int i = 0; i < List->ColumnCount(); ++i) {
            const qsizetype at = field.SelectionColumns.indexOf(List->ColumnFieldName(i));
            const int percent =
                at >= 0 && at < qsizetype(field.SelectionWidths.size()) ? field.SelectionWidths[std::size_t(at)] : -1;
            List->SetColumnWidth(i, percent >= 0 ? width * percent / 100 : 0);
        }
        return;
    }
    // The first time, the list's own widths become the field's format.
    field.SelectionWidths.clear();
    for (int i = 0; i < List->ColumnCount(); ++i) {
        field.SelectionColumns << List->ColumnFieldName(i);
        field.SelectionWidths.push_back(width > 0 ? List->ColumnWidth(i) * 100 / width : 0);
    }
}

}  // namespace zentra
