#pragma once
// What the designer sees of an element of the form being designed: its kind, its place in
// its parent's client area, its parent and children, its tab number and, for a field, its
// binding. The designer's selection, handles, drags, insertion and deletion work on this
// alone, so they run the same on a live form and on a test's plain elements.

#include <QRect>
#include <QString>

#include <initializer_list>
#include <memory>
#include <vector>

namespace zentra::design {

enum class ElementKind {
    Form,
    Panel,
    DataGroup,
    Field,
    Label,
    Navigator,
    CommandButton,
    Generic,
    Cell,
    ReportBand,
    ReportPage,
    ListGrid,
    Shape,
    Splitter,
    MediaPlayer,
    Toolbar,
    NoteFrame,
    CameraFrame,
    SchedulerFrame,
    MetricChart,
    Dashboard,
    ProgressBar,
    ProgressMemo,
    Other,
};

inline bool IsOneOf(ElementKind kind, std::initializer_list<ElementKind> kinds)
{
    for (ElementKind k : kinds)
        if (k == kind)
            return true;
    return false;
}
// Fields, panels and command buttons take part in the tab order.
inline bool TakesTabNumber(ElementKind kind)
{
    return IsOneOf(kind, {ElementKind::Field, ElementKind::Panel, ElementKind::CommandButton});
}

// A field's binding as the selection rules compare it; `line` is -1 outside grid lines.
struct FieldBinding {
    QString field;
    int tableIndex = 0;
    QString memoFun;
    int line = -1;
};

class DesignElement {
public:
    virtual ~DesignElement() = default;

    virtual ElementKind Kind() const = 0;
    virtual QString Name() const = 0;
    // In the parent's client coordinates.
    virtual QRect Bounds() const = 0;
    virtual void SetBounds(const QRect& bounds) = 0;
    virtual DesignElement* Parent() const = 0;
    // In child order.
    virtual std::vector<DesignElement*> Children() const = 0;
    virtual int TabNumber() const = 0;
    virtual void SetTabNumber(int number) = 0;
    virtual FieldBinding Binding() const { return {}; }
    // A data group's place on the form's tab pages; -1 when it has none.
    virtual int GroupIndex() const { return -1; }
    // Expires when the element starts being destroyed: the designer's references watch it.
    virtual std::weak_ptr<void> AliveToken() const = 0;
};

// A reference that reads as null once its element is being destroyed: the selection, the
// clipboard, the inspected and the dragged element are held by these.
class ElementRef {
public:
    ElementRef() = default;
    ElementRef(DesignElement* e) { reset(e); }  // NOLINT: converts like a pointer
    ElementRef& operator=(DesignElement* e)
    {
        reset(e);
        return *this;
    }
    DesignElement* get() const { return m_token.expired() ? nullptr : m_element; }
    DesignElement* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    void reset(DesignElement* e)
    {
        m_element = e;
        m_token = e ? e->AliveToken() : std::weak_ptr<void>();
    }
    DesignElement* m_element = nullptr;
    std::weak_ptr<void> m_token;
};

}  // namespace zentra::design
