#pragma once
// A small run-time form for the message hook's tests, on the platform/ui component model:
// data-entry fields with tab numbers on a data-group panel, a list grid on the same
// panel and a command button, each with the view the hook reads.

#include "forms/hook_ports.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/grids.h"
#include "platform/ui/std_controls.h"

#include <QList>

#include <vector>

namespace zentra::test {

class HookField : public TEdit, public HookFieldPort {
public:
    HookField(TComponent* owner, int tabNumber, bool memo = false) : TEdit(owner), m_tabNumber(tabNumber), m_memo(memo)
    {}
    TWinControl* FieldControl() override { return this; }
    int TabNumber() const override { return m_tabNumber; }
    bool HasMemoEditor() const override { return m_memo; }
    bool HasCodeEditor() const override { return false; }
    void HandleEditKey(TAppMessage& m, bool&) override { editKeys << m.Key; }
    void HandleKeyPress(TAppMessage& m, bool&) override { keyUps << m.Key; }
    QList<quint16> editKeys, keyUps;

private:
    int m_tabNumber;
    bool m_memo;
};

class HookPanel;

class HookList : public HookListPort {
public:
    HookList(HookPanel* panel, TWinControl* grid) : m_panel(panel), m_grid(grid) {}
    TWinControl* Grid() override { return m_grid; }
    HookPanelPort* ListPanel() override;
    HookFieldPort* CellEditor() override { return cellEditor; }
    void PrepareCellEditor() override { ++preparedEditors; }
    HookFieldPort* cellEditor = nullptr;
    int preparedEditors = 0;

private:
    HookPanel* m_panel;
    TWinControl* m_grid;
};

class HookPanel : public TPanel, public HookPanelPort {
public:
    using TPanel::TPanel;
    TWinControl* PanelControl() override { return this; }
    int GroupMode() const override { return mode; }
    int GroupShowType() const override { return showType; }
    HookListPort* GroupList() override { return list; }
    void HandleKeyMessage(TAppMessage& m, bool& handled) override
    {
        keys << m.Key;
        targets << m.Target;
        if (swallow.contains(m.Key))
            handled = true;
    }
    // Focuses the field of that tab number; past the ends nothing (the caller goes on).
    void FocusNextField(HookFieldPort*, quint16, bool& handled, int tabNumber) override
    {
        asked << tabNumber;
        for (int i = 0; i < ControlCount(); ++i)
            if (auto* f = dynamic_cast<HookField*>(Controls(i)); f && f->TabNumber() == tabNumber) {
                GetParentForm()->FocusControl(f);
                handled = true;
                return;
            }
    }
    int mode = 1;
    int showType = 0;
    HookListPort* list = nullptr;
    QList<int> asked;
    QList<quint16> keys, swallow;
    QList<TControl*> targets;
};

inline HookPanelPort* HookList::ListPanel()
{
    return m_panel;
}

class HookGrid : public TStringGrid, public HookListGridPort {
public:
    using TStringGrid::TStringGrid;
    HookListPort* GridList() override { return list; }
    int GridRowCount() const override { return RowCount(); }
    HookListPort* list = nullptr;
};

class HookCommandButton : public TButton, public HookCommandButtonPort {
public:
    using TButton::TButton;
};

class HookForm : public TForm, public HookFormPort {
public:
    using TForm::TForm;
    TCustomForm* FormWindow() override { return this; }
    TDForm* RunForm() override { return runForm; }
    QString ResourceName() const override { return QStringLiteral("ORDERS.FM"); }
    int Mode() const override { return mode; }
    bool DesignMode() const override { return designing; }
    HookPanelPort* FirstGroupPanel() override { return firstPanel; }
    // The field that last had the focus; the focused field unless a test sets it.
    HookFieldPort* CurrentField() override
    {
        return currentField ? currentField : dynamic_cast<HookFieldPort*>(ActiveControl());
    }
    HookPanelPort* OpenSelectionList() override { return selectionList; }
    bool HasDataList() const override { return hasList; }
    QString FirstGroupSourceName() const override { return source; }
    void SetKeywordHelp(const QString& file) override { helpFile = file; }
    void HandleKeyMessage(TAppMessage& m, bool&) override { formKeys << m.Key; }
    int mode = 1;
    bool designing = false;
    bool hasList = false;
    HookPanelPort* firstPanel = nullptr;
    HookFieldPort* currentField = nullptr;
    TDForm* runForm = nullptr;  // what the application object would keep
    QString source;             // of the first data group
    HookPanelPort* selectionList = nullptr;
    QString helpFile;
    QList<quint16> formKeys;
};

}  // namespace zentra::test
