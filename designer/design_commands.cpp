// The designer's editing commands: insert, duplicate, spacing, copy and paste, delete and
// the tab order. Each works on the first selected element (position 0, read even when no
// element is counted) and does nothing when that element is gone.

#include "designer/design.h"

#include "platform/base/exception.h"

#include <algorithm>
#include <limits>

namespace zentra::design {

namespace {

using K = ElementKind;

// A cancelled box keeps the proposed value, so cancelling "Count" gives 1. Text that doesn't parse
// as a whole number gives 0, and a parsed number outside the 32-bit range, such as 3000000000,
// throws, which ends the calling command at that point.
int askNumber(DesignHost& host, const QString& prompt, const QString& value)
{
    const QString text = host.AskText(prompt, value).value_or(value);
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok)
        return 0;
    if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
        throw Exception(QStringLiteral("Range check error"));
    return int(n);
}

// Looks only at the form's direct children, in child order, and takes the first report page; null
// when there is none.
DesignElement* reportPageOf(DesignElement& form)
{
    for (DesignElement* e : form.Children())
        if (e->Kind() == K::ReportPage)
            return e;
    return nullptr;
}

}  // namespace

// The kind's rule picks the parent and the first bounds, or returns early when the selected
// element can't hold that kind. The host then makes the element, and a successful one gets its
// entry in the component list.
void Designer::InsertComponent(int kind)
{
    DesignElement* first = m_selection[0].get();
    DesignElement* form = m_form.get();
    if (!first || !form || kind < 1 || kind > 20)
        return;
    const K k = first->Kind();
    const bool panel = k == K::Panel;
    DesignElement* parent = first;
    QRect bounds(0, 0, 100, 18);
    int variant = 0;
    switch (kind) {
    case 1: parent = panel ? first : form; break;
    case 2:
    case 16:
        // Set here because this branch returns before the shared assignment below, and the wizard
        // reports no result.
        m_modified = true;
        m_host.RunWizard(kind, *first);
        return;
    case 3:
    case 11:
    case 13:
    case 14:
        if (!panel)
            return;
        if (kind == 11 || kind == 13)
            bounds = {0, 0, 100, 100};
        if (kind == 14)
            bounds = {0, 0, 150, 20};
        break;
    case 4:
        parent = reportPageOf(*form);
        if (!parent)
            return;
        // A null rectangle: the report page starts without a position or size from here.
        bounds = {};
        break;
    case 5:
        if (k != K::ReportBand)
            return;
        break;
    case 7: {
        if (!IsOneOf(k, {K::Form, K::Panel, K::ReportPage}))
            return;
        const std::optional<QString> answer =
            m_host.AskText(QStringLiteral("1=Browse.,2=Edit.,3=Rprt.,4=Page.,5=Br.Edit,6=Edit-Vers"), QString());
        // Stays false when the box is cancelled, since nothing is parsed then; the test below
        // therefore rejects a cancelled box and unreadable text alike.
        bool ok = false;
        variant = answer ? answer->trimmed().toInt(&ok) : 0;
        if (!ok || !((variant >= 1 && variant <= 6) || variant == 20))
            return;
        break;
    }
    case 8:
        if (!IsOneOf(k, {K::Panel, K::Form}))
            return;
        break;
    case 12:
        m_modified = true;  // even when nothing is made
        if (!IsOneOf(k, {K::Panel, K::SchedulerFrame}))
            return;
        // The new element goes on the form itself, while the selected panel or frame still reaches
        // the host as `first`.
        parent = form;
        bounds = {0, 0, 10, 10};
        break;
    default:  // 6, 9, 10, 15, 17 to 20: anything, into the first selected element
        break;
    }
    m_modified = true;
    if (DesignElement* made = m_host.Create(kind, *parent, *first, bounds, variant))
        Register(*made);
}

// Makes one copy of each counted element per pass: count 2 with three elements selected asks the
// host for six. Passes start at 1, and the host gets the pass number together with the distance. A
// count of 0 or less makes nothing but still marks the design modified.
void Designer::DuplicateSelection()
{
    const int count = askNumber(m_host, QStringLiteral("Count"), QStringLiteral("1"));
    const int distance = askNumber(m_host, QStringLiteral("Distance"), QStringLiteral("0"));
    m_modified = true;
    const int selected = m_selCount;
    for (int pass = 1; pass <= count; ++pass)
        for (int i = 0; i < selected; ++i)
            if (DesignElement* e = m_selection[size_t(i)].get())
                if (DesignElement* copy = m_host.Duplicate(*e, pass, distance))
                    Register(*copy);
}

namespace {

// Places the selected elements one after the other along one axis, `distance` apart.
void spaceOut(const std::vector<DesignElement*>& elements, int distance, bool horizontal)
{
    // Sorting a copy leaves the caller's order alone; the stable sort keeps that order for
    // elements with equal positions.
    std::vector<DesignElement*> sorted = elements;
    std::stable_sort(sorted.begin(), sorted.end(), [&](DesignElement* a, DesignElement* b) {
        return horizontal ? a->Bounds().left() < b->Bounds().left() : a->Bounds().top() < b->Bounds().top();
    });
    // The first element stays put and anchors the row or column.
    for (size_t i = 1; i < sorted.size(); ++i) {
        // Read after the previous element was moved, so shifts add up. With lefts 10, 50, 60,
        // widths 30, 20, 20 and distance 5, the second lands at 45 and the third at 70. Left plus
        // width is used because QRect::right() is one less.
        const QRect prev = sorted[i - 1]->Bounds();
        QRect b = sorted[i]->Bounds();
        if (horizontal)
            b.moveLeft(prev.left() + prev.width() + distance);
        else
            b.moveTop(prev.top() + prev.height() + distance);
        sorted[i]->SetBounds(b);
    }
}

}  // namespace

void Designer::SpaceHorizontally()
{
    const int distance = askNumber(m_host, QStringLiteral("Distance"), QStringLiteral("0"));
    std::vector<DesignElement*> elements;
    for (int i = 0; i < m_selCount; ++i)
        if (DesignElement* e = m_selection[size_t(i)].get())
            elements.push_back(e);
    spaceOut(elements, distance, true);
    // The elements have new bounds by now, so their handles are placed again.
    for (int i = 0; i < m_selCount; ++i)
        placeHandles(i);
    m_modified = true;
}

void Designer::SpaceVertically()
{
    const int distance = askNumber(m_host, QStringLiteral("Distance"), QStringLiteral("0"));
    std::vector<DesignElement*> elements;
    for (int i = 0; i < m_selCount; ++i)
        if (DesignElement* e = m_selection[size_t(i)].get())
            elements.push_back(e);
    spaceOut(elements, distance, false);
    for (int i = 0; i < m_selCount; ++i)
        placeHandles(i);
    m_modified = true;
}

int Designer::ClipCount() const
{
    return int(m_clipboard.size());
}

void Designer::CopySelection()
{
    // Copies never pasted belong to the clipboard alone and must be destroyed before the
    // references are dropped. Once pasted they are part of the design, and clearing the list only
    // forgets them.
    if (!m_pasted)
        for (ElementRef& copy : m_clipboard)
            if (DesignElement* e = copy.get())
                m_host.Destroy(*e);
    m_clipboard.clear();
    for (int i = 0; i < m_selCount; ++i) {
        DesignElement* e = m_selection[size_t(i)].get();
        // Shapes too: a report band's are copied (a form's have no copy to make).
        if (!e || !IsOneOf(e->Kind(), {K::Cell, K::Shape, K::Generic, K::Field, K::Label, K::CommandButton}))
            continue;
        if (DesignElement* copy = m_host.CloneForClipboard(*e))
            m_clipboard.push_back(copy);
    }
    m_pasted = false;
}

void Designer::PasteSelection()
{
    DesignElement* target = m_selection[0].get();
    if (!target || !IsOneOf(target->Kind(), {K::Form, K::Panel, K::ReportBand}))
        return;
    for (ElementRef& copy : m_clipboard)
        if (DesignElement* e = copy.get()) {
            // The clipboard copy itself is placed, not a clone of it. A second paste hands the
            // same element to the host again, hence the check that keeps it from getting a second
            // list entry.
            m_host.PasteInto(*e, *target);
            if (std::none_of(m_components.begin(), m_components.end(),
                             [&](const Entry& entry) { return entry.element.get() == e; }))
                Register(*e);
            // A design starts unchanged; what was pasted into it is a change to keep.
            m_modified = true;
        }
    m_pasted = true;
}

void Designer::DeleteSelection()
{
    const int count = m_selCount;
    for (int i = 0; i < count; ++i) {
        m_host.ClearHandles(i);
        DesignElement* e = m_selection[size_t(i)].get();
        if (!e)
            continue;
        // The element's entries let go of it before it is destroyed.
        auto forget = [&] {
            // Must run while the element is alive: its references read as null afterwards and
            // would no longer match `e`.
            for (Entry& entry : m_components)
                if (entry.element.get() == e) {
                    entry.text = DeletedEntryText();
                    entry.element = nullptr;
                }
        };
        switch (DeletionOf(e->Kind())) {
        case Deletion::Destroy:
        case Deletion::ReportBand:
            forget();
            m_host.Destroy(*e);
            break;
        case Deletion::DataGroup:
            // A data group that has a place on the form's tab pages is left alone.
            if (e->GroupIndex() == -1) {
                forget();
                m_host.Destroy(*e);
            }
            break;
        case Deletion::Panel:
            m_host.DeletePanel(*e);  // its entries read as deleted below
            break;
        case Deletion::Keep: break;
        }
    }
    // Entries whose element went with a deleted panel or group.
    for (Entry& entry : m_components)
        if (!entry.element && entry.text != DeletedEntryText())
            entry.text = DeletedEntryText();
    m_modified = true;
    // Only the count drops; the references stay in the array, and those to destroyed elements read
    // as null.
    m_selCount = 0;
    m_host.Inspect(m_form.get());
}

// Switching off works whatever is selected; switching on needs a panel in position 0.
bool Designer::ToggleTabOrderMode()
{
    if (m_tabOrderMode) {
        m_tabOrderMode = false;
        return true;
    }
    DesignElement* first = m_selection[0].get();
    if (!first || first->Kind() != K::Panel)
        return false;
    // Clears earlier numbers to -1, which lies outside the numbering from 0.
    for (DesignElement* child : first->Children())
        if (TakesTabNumber(child->Kind()))
            child->SetTabNumber(-1);
    m_tabOrderMode = true;
    m_tabCounter = 0;
    return true;
}

// Numbers the panel's direct children from 0 in reading order, top first and then left. Tops are
// compared exactly: an element at top 10, left 200 comes before one at top 11, left 0.
void Designer::SortTabOrder()
{
    m_modified = true;
    DesignElement* first = m_selection[0].get();
    if (!first || first->Kind() != K::Panel)
        return;
    std::vector<DesignElement*> children;
    for (DesignElement* child : first->Children())
        if (TakesTabNumber(child->Kind()))
            children.push_back(child);
    std::stable_sort(children.begin(), children.end(), [](DesignElement* a, DesignElement* b) {
        const QRect x = a->Bounds(), y = b->Bounds();
        return x.top() != y.top() ? x.top() < y.top() : x.left() < y.left();
    });
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->SetTabNumber(int(i));
}

}  // namespace zentra::design
