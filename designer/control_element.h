#pragma once
// The designer's element over a control of a live form: its kind from its class, its
// bounds, its designable children, its tab number and a field's binding. One element per
// control, made when the designer first meets the control and kept by `ControlElements`;
// it expires with its control.

#include "designer/design_element.h"

#include <memory>
#include <optional>
#include <unordered_map>

namespace zentra {
class TControl;
}

namespace zentra::design {

// The kind a control's class is; Other for controls the designer does not handle (a
// field's own editor and prompt, the form's tab pager, plain panels).
ElementKind KindOfControl(const TControl* control);

class ControlElement : public DesignElement {
public:
    ControlElement(TControl& control, class ControlElements& all) : m_control(control), m_all(all) {}
    TControl& Control() const { return m_control; }

    ElementKind Kind() const override;
    QString Name() const override;
    QRect Bounds() const override;
    void SetBounds(const QRect& bounds) override;
    DesignElement* Parent() const override;
    std::vector<DesignElement*> Children() const override;
    int TabNumber() const override;
    void SetTabNumber(int number) override;
    FieldBinding Binding() const override;
    int GroupIndex() const override;
    std::weak_ptr<void> AliveToken() const override;

private:
    TControl& m_control;
    ControlElements& m_all;
    // A control's class never changes, and finding its kind takes up to twenty casts: a
    // drag asks it of every selected element at each step.
    mutable std::optional<ElementKind> m_kind;
};

// The elements of the controls met so far; an element whose control is gone is dropped
// at the next lookup.
class ControlElements {
public:
    // The element of a control, made on first use; null for none.
    ControlElement* Of(TControl* control);
    // The nearest control at or above `control` (by parent) that is an element of a kind
    // the designer handles, below or at `root`; null outside `root`.
    ControlElement* DesignableAt(TControl* control, TControl* root);
    void Clear() { m_elements.clear(); }

private:
    std::unordered_map<TControl*, std::unique_ptr<ControlElement>> m_elements;
};

}  // namespace zentra::design
