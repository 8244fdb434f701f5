#pragma once
// TDPanel: the form panel, the container in which a run-time form shows the fields,
// buttons, labels and other elements of one data group. Panels nest. A panel reads and
// writes its form-file record (kind 11002) with its children, scrolls when its content is
// larger than itself (TBrowseBar) and shows several records at once when its fields sit on
// record lines.

#include "forms/data_group_host.h"
#include "forms/form_elements.h"
#include "forms/hook_ports.h"
#include "forms/panel1.h"

namespace zentra {

template <class T>
class RecordBinding;
class TDataPanel;
class TDForm;
class TDPanel;
class TEdit1;
class TGroupList;

// The scroll bar of a form panel: it scrolls the panel's pixels, or, on a panel of record
// lines, steps the group's records.
class TBrowseBar : public TZScrollBar {
    ZENTRA_CLASS
public:
    explicit TBrowseBar(TComponent* owner) : TZScrollBar(owner) {}
    // Scroll codes: 0 line up, 1 line down, 2 page up, 3 page down, 4 position, 5 track,
    // 6 top, 7 bottom, 8 end of scroll. `position` is in and out.
    void Scroll(int code, int& position);
};

class TDPanel : public TPanel1, public HookPanelPort, public TDataGroupView {
    ZENTRA_CLASS
public:
    explicit TDPanel(TComponent* owner);
    ~TDPanel() override;

    // --- The record (kind 11002) and its children ---
    void LoadFromRes(TRes& res);
    void SaveToRes(TRes& res) const;
    // The old group record (kind 10001, read only): this panel's settings and those of its
    // group, which the form has made and linked already, with the group's children.
    void LoadGroupRecord(TRes& res);
    // Puts the panel and its children (nested panels of the same group included) into or
    // out of design mode; both offsets go back to 0.
    void SetDesigning(bool on);

    // --- Scrolling and record lines ---
    void UpdateScrollBars();

    // The form that owns the panel (its owner), when it is one.
    TDForm* Form() const;

    QString DataGroupName;
    qint32 PrintPercent = 0;
    QString Title;
    quint8 ShowTitle = 0;
    QString PictureFile;
    qint32 TabNumber = 0;
    qint32 LastTabNumber = -1;
    TBrowseBar* VertBar = nullptr;  // owned by the form
    TBrowseBar* HorzBar = nullptr;
    qint32 ContentWidth = 0;
    qint32 ContentHeight = 0;
    quint8 DetailZone = 0;
    qint32 LineExtraHeight = 0;
    TDataPanel* Group = nullptr;  // not owned: the form owns its groups
    TPanel* TitleBar = nullptr;   // owned by the panel

    // --- TDataGroupView ---
    QString Caption() const override { return Title; }
    void SetCaption(const QString& caption) override;
    void SetSourceName(const QString& name) override { DataGroupName = name; }
    std::vector<TEdit1*> Fields() override;
    TDataPanel* ParentPanelGroup() override;
    void PrepareLines(int expand) override;
    void LoadLines(int line) override;
    void SetRowRange(int maximum) override;

    // --- HookPanelPort ---
    TWinControl* PanelControl() override { return this; }
    int GroupMode() const override;
    int GroupShowType() const override { return 0; }
    HookListPort* GroupList() override { return nullptr; }
    void HandleKeyMessage(TAppMessage& message, bool& handled) override;
    void FocusNextField(HookFieldPort* field, quint16 key, bool& handled, int tabNumber) override;

    // --- Keys and focus (panel_keys.cpp) ---
    // Focuses the element whose tab number is `target`: a field, or a nested panel of
    // record lines (its first field) or its list; past the last one, the parent panel's
    // field after this panel. `current` is the field the key came from, or none.
    void FocusNextField(TEdit1* current, quint16 key, bool& handled, int target);
    // Focuses the field on the line `delta` lines away from `current`'s that shows the
    // same value; without one, the group's line keys page the records.
    void FocusFieldOnLine(quint16 key, bool& handled, int delta, TEdit1* current);
    // Tab on the last field of a line: the next line's first field; on the last line
    // the lines move up by one record.
    void NextLineOnTab(bool& handled);
    // --- Adding and deleting record lines (dpanel_lines.cpp) ---
    // Whether the panel shows an editing group's records on lines the user can add to and
    // delete from (a ptBrowseEdit group without a grid).
    bool EditsLines() const;
    // A new empty record after the last one, shown on the lowest line with its first
    // field focused; saved with the form.
    bool AddLine();
    // The record on the focused field's line, once the user confirms, taken out; the
    // form's save deletes it. False when nothing was deleted.
    bool DeleteLine();
    // The wheel turned (negative: towards the user); false leaves it to the control.
    bool MouseWheelScroll(int wheelDelta);
    // Places this panel, a field's drop-down selection list, on the form around the
    // field, and fits the list's columns to the field's "Selection List Format".
    void PlaceDropDownList(TEdit1& field, TWinControl& container, int width);
    // The group's list (a grid, or the rows of a drop-down selection list); none while
    // the group shows only fields. The list sets and clears it.
    TGroupList* List = nullptr;

protected:
    void PlaceScrollBars() override;

private:
    void addLinesMenu();
    static const RecordBinding<TDPanel>& record();
    void readChild(TRes& res, quint16 kind);
    void bindGroup();
    void addTitleBar();
    TEdit1* lineEnd(int line, bool last);
};

}  // namespace zentra
