#pragma once
// The form designer's state and rules: the selection of up to 300 elements with its click
// rules, the eight handles, moving with the mouse, sizing with a handle, nudging and sizing
// with the keys, and the editing commands (insert, duplicate, spacing, copy and paste,
// delete, tab order). It works on DesignElement and asks DesignHost for everything else.

#include "designer/design_element.h"
#include "designer/design_host.h"

#include <QPoint>
#include <QString>

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace zentra::design {

constexpr int kMaxSelection = 300;
constexpr int kHandleSize = 6;

// The physical state of the keys a click reads.
struct ClickKeys {
    bool ctrl = false;
    bool shift = false;
    bool f5 = false;
};

// A mouse message as the designable controls pass it: the message number (512 move, 513
// button down, 514 button up), the key-state word (1 = left button, 4 = Shift, 8 = Ctrl)
// and the position in the control's client area, x in the low 16 bits, y in the high.
struct MouseMessage {
    int msg = 0;
    quint32 keys = 0;
    qint32 pos = 0;
    static MouseMessage Make(int msg, quint32 keys, int x, int y)
    {
        return {msg, keys, qint32((quint32(quint16(y)) << 16) | quint16(x))};
    }
};
constexpr int kMouseMove = 512;
constexpr int kButtonDown = 513;
constexpr int kButtonUp = 514;
constexpr quint32 kLeftButton = 1;

// A key message: down or up, the virtual key (37 to 40 arrows, 112 to 114 F1 to F3) and
// the modifiers held.
struct KeyMessage {
    bool down = true;
    int key = 0;
    bool shift = false;
    bool ctrl = false;
};

// Where handle `number` (1 to 8) of an element of this size sits in its client area.
QPoint HandlePlace(int number, int width, int height);
// The bounds a handle drag gives: handle `number` brought to (x, y) in the parent's client
// coordinates. No width or height goes below 1: the opposite edge stays where it is.
QRect DragHandle(int number, const QRect& bounds, int x, int y);

class Designer {
public:
    explicit Designer(DesignHost& host);

    // Design mode of a form: the form becomes the first selected element without being
    // counted, the component list starts with "Form".
    void Begin(DesignElement& form);
    // Leaves design mode: the clipboard's never-pasted copies are destroyed, the selection
    // is cleared. Returns whether the design was modified.
    bool End();
    bool Designing() const { return m_designing; }
    DesignElement* Form() const { return m_form.get(); }
    bool Modified() const { return m_modified; }
    void SetModified(bool on = true) { m_modified = on; }

    // The selection: SelCount entries; entry 0 is read even when none is counted.
    int SelCount() const { return m_selCount; }
    DesignElement* Selected(int index) const;
    DesignElement* First() const { return m_selection[0].get(); }
    int IndexOfSelected(const DesignElement* element) const;
    void ClearSelection();

    // A click on an element (the selection step). Throws "Range check error" when it would
    // select a 301st element; the first 300 stay selected.
    void ClickSelect(DesignElement& element, ClickKeys keys);
    // The designable-control protocol: mouse messages of an element in design mode.
    void DesignMouse(const MouseMessage& message, DesignElement& element, ClickKeys keys = {});
    // A press on handle `number` of selection position `index`; moves while pressed resize.
    void HandleDown(int index, int number);
    // The pointer at (x, y) relative to the pressed handle's own top-left, of position `index`
    // (each selected element reads it relative to its own handle of the same number).
    void HandleMove(int x, int y);
    void HandleUp();
    bool HandlesIdle() const { return m_handlesIdle; }
    int ActiveHandle() const { return m_activeHandle; }
    DesignElement* DragControl() const { return m_dragControl.get(); }
    // The designer's keys; true when consumed.
    bool KeyDown(const KeyMessage& key);

    // Editing commands.
    void InsertComponent(int kind);
    void DuplicateSelection();
    void SpaceHorizontally();
    void SpaceVertically();
    void CopySelection();
    void PasteSelection();
    void DeleteSelection();
    // Returns whether the mode switched (the menu check flips only then).
    bool ToggleTabOrderMode();
    void SortTabOrder();
    bool TabOrderMode() const { return m_tabOrderMode; }
    bool TranslateMode() const { return m_translateMode; }
    void ToggleTranslateMode() { m_translateMode = !m_translateMode; }

    // The component list: entry texts with their elements (none once deleted).
    struct Entry {
        QString text;
        ElementRef element;
    };
    const std::vector<Entry>& ComponentList() const { return m_components; }
    void Register(DesignElement& element);
    int ClipCount() const;
    DesignElement* Clip(int index) const { return m_clipboard.at(size_t(index)).get(); }
    bool Pasted() const { return m_pasted; }

private:
    void select(DesignElement& element);
    void clearAll();
    void unselectAt(int index);
    void inspectFirst();
    void placeHandles(int index);
    void fitAll();
    void checkIndex(int index) const;

    DesignHost& m_host;
    ElementRef m_form;
    bool m_designing = false;
    bool m_modified = false;
    int m_selCount = 0;
    std::array<ElementRef, kMaxSelection> m_selection;
    int m_activeHandle = 1;
    bool m_handlesIdle = true;
    std::vector<ElementRef> m_clipboard;
    bool m_pasted = false;
    bool m_tabOrderMode = false;
    int m_tabCounter = 0;
    bool m_translateMode = false;
    int m_dragOriginX = 0;
    int m_dragOriginY = 0;
    ElementRef m_dragControl;
    bool m_dragMoved = false;
    std::vector<Entry> m_components;
};

// The text of a deleted element's entry in the component list.
QString DeletedEntryText();
// The developers' help keyword of a kind, as the designer's F1 asks it.
QString HelpKeyword(ElementKind kind);

}  // namespace zentra::design
