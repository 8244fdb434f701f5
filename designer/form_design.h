#pragma once
// A live form in design mode: the designer's rules on the form's controls, handles as
// small black child widgets of each selected control, the mouse of the form's widgets
// caught by an event filter and turned into the designer's messages, the keys handed in
// by the application's message hook, and the saving of the form file.

#include "designer/control_element.h"
#include "designer/design.h"

#include "platform/ui/component.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

class QWidget;

namespace zentra {
class TControl;
class TDForm;
struct TAppMessage;
}  // namespace zentra

namespace zentra::reports {
class TReportPageView;
}

namespace zentra::design {

class HandleFrame;

// The file a design is saved to, and what it was when design mode began.
struct DesignedFile {
    QString path;
    QDateTime modified;
    qint64 size = -1;
};

// The data-frame wizards (insert kinds 2 and 16) belong to the developers' tools, which
// register them: the kind, the form under design and its first selected control; the
// added frame's panel, none when nothing was added.
using DataFrameWizard = std::function<TControl*(int kind, TDForm& form, TControl* first)>;
void SetDataFrameWizard(DataFrameWizard wizard);

// The inspector's "OrvoScript" opens the form's code in the developers' code editor, which
// the developers' tools register; true when the developer changed the code.
using FormCodeEditor = std::function<bool(TDForm& form)>;
void SetFormCodeEditor(FormCodeEditor editor);
// Edits the code of the form under design; false (and a beep) without a registered editor.
bool EditFormCode(TDForm& form);

class FormDesign : public QObject, public DesignHost {
    Q_OBJECT
public:
    // `inspect` shows an element (or none) in the property inspector.
    FormDesign(TDForm& form, QString formPath, std::function<void(ControlElement*)> inspect = {});
    ~FormDesign() override;

    // Switches the form and its elements into design mode.
    void Begin();
    // Leaves design mode; returns whether the design changed.
    bool End();
    TDForm* Form() const { return m_form.get(); }
    Designer& Rules() { return m_designer; }
    ControlElements& Elements() { return m_elements; }
    // The first selected element, as the inspector shows it; null when none.
    ControlElement* Inspected() const;

    // A key message of the form (from the application's hook); true when consumed.
    bool Key(const TAppMessage& message);
    // Writes the form file: the old file is first copied into "BACKUP" beside it, and a
    // file changed on disk since design mode began is overwritten only when the developer
    // says so. False when nothing was written; raises when writing failed (the old file
    // stays as it was).
    bool Save();
    const DesignedFile& File() const { return m_file; }
    // "Column" and "Delete Column" on the selected list grid: the list's column after the
    // grid's current one becomes a copy of it, or the current column goes. False when the
    // first selected element is no list grid.
    bool InsertListColumn();
    bool DeleteListColumn();
    // A generic component the scripts ask for ("TStringGrid", "TPanel" or "TMemo"): 40 by 40
    // at the top left of the first selected container (the form when the first selected
    // element holds no others), in design mode and selectable like an inserted element.
    // Null when the class is none of the three.
    DesignElement* AddComponent(const QString& innerClass);
    // Where F1's keyword goes: the developers' help.
    void SetHelp(std::function<void(const QString& keyword)> help) { m_help = std::move(help); }

    // The handles of a selection position (one widget drawing all eight), for tests and
    // the event filter; and the middle of handle `number` (1 to 8) in that widget.
    std::vector<QWidget*> HandlesOf(int index) const;
    QPoint HandleCenter(int index, int number) const;

    // --- DesignHost ---
    void MakeHandles(int index, DesignElement& element) override;
    void PlaceHandles(int index, DesignElement& element) override;
    void ClearHandles(int index) override;
    void MarkSplitter(DesignElement& element) override;
    void Inspect(DesignElement* element) override;
    void FitIntoParent(DesignElement& element) override;
    void Moved(DesignElement& element) override;
    DesignElement* Create(int kind, DesignElement& parent, DesignElement& first, const QRect& bounds,
                          int variant) override;
    DesignElement* Duplicate(DesignElement& element, int pass, int distance) override;
    DesignElement* CloneForClipboard(DesignElement& element) override;
    void PasteInto(DesignElement& copy, DesignElement& target) override;
    void Destroy(DesignElement& element) override;
    bool DeletePanel(DesignElement& panel) override;
    QString EntryText(DesignElement& element) override;
    void RunWizard(int kind, DesignElement& first) override;
    std::optional<QString> AskText(const QString& prompt, const QString& value) override;
    void ShowHelp(const QString& keyword) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class HandleFrame;
    void switchElements(bool on);
    // An element of any class into or out of design mode.
    static void designOn(TControl& control, bool on);
    QWidget* widgetOf(DesignElement& element) const;
    QWidget* handleHost(DesignElement& element) const;

    // The report page laid out for design; none on a form without a report.
    void beginReport();
    void endReport();

    TRef<TDForm> m_form;
    TRef<reports::TReportPageView> m_report;
    Designer m_designer{*this};
    ControlElements m_elements;
    std::function<void(ControlElement*)> m_inspect;
    std::function<void(const QString&)> m_help;
    std::map<int, QPointer<HandleFrame>> m_handles;
    DesignedFile m_file;
    bool m_f5Down = false;
    bool m_active = false;
};

// The designer's help keyword of the element's class, for F1.
QString DesignHelpKeyword(const DesignElement& element);

}  // namespace zentra::design
