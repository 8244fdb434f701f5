/*
 * Runs an editing session on a form: it keeps the selected elements, turns mouse and key input
 * into new bounds, and records whether anything changed. Begin opens the session and lists the
 * elements; End closes it and hands back the changed flag. The selection is a fixed array with its
 * first m_selCount slots in use, and the host keeps handles by slot number, so slots and handles
 * must change together. Drags and handle pulls act on the whole selection, and slot 0 is what the
 * inspector shows after them.
 */
#include "designer/design.h"

#include "platform/base/exception.h"

#include <algorithm>

namespace zentra::design {

namespace {

Exception rangeError()
{
    return Exception(QStringLiteral("Range check error"));
}

// The children of an element's parent (the element's siblings, itself included).
std::vector<DesignElement*> siblingsOf(DesignElement& element)
{
    if (DesignElement* parent = element.Parent())
        return parent->Children();
    return {&element};
}

}  // namespace

Deletion DeletionOf(ElementKind kind)
{
    switch (kind) {
    case ElementKind::Panel: return Deletion::Panel;
    case ElementKind::DataGroup: return Deletion::DataGroup;
    case ElementKind::ReportBand: return Deletion::ReportBand;
    case ElementKind::Form:
    case ElementKind::ReportPage:
    case ElementKind::ListGrid:
    case ElementKind::Toolbar:
    case ElementKind::Other: return Deletion::Keep;
    default: return Deletion::Destroy;
    }
}

QString DeletedEntryText()
{
    return QStringLiteral("<Διεγραμένο>");
}

// DataGroup, ListGrid, Toolbar and Other have no keyword; for them KeyDown passes an empty string
// to ShowHelp.
QString HelpKeyword(ElementKind kind)
{
    switch (kind) {
    case ElementKind::Field: return QStringLiteral("Edit");
    case ElementKind::Label: return QStringLiteral("Label");
    case ElementKind::Splitter: return QStringLiteral("Splitter");
    case ElementKind::MediaPlayer: return QStringLiteral("MediaPlayer");
    case ElementKind::Navigator: return QStringLiteral("Nav");
    case ElementKind::Panel: return QStringLiteral("DPanel");
    case ElementKind::ReportBand: return QStringLiteral("RPanel");
    case ElementKind::CommandButton: return QStringLiteral("CommandBtn");
    case ElementKind::Cell: return QStringLiteral("Cell");
    case ElementKind::Generic: return QStringLiteral("Component");
    case ElementKind::Shape: return QStringLiteral("Shape");
    case ElementKind::NoteFrame: return QStringLiteral("Note");
    case ElementKind::CameraFrame: return QStringLiteral("Camera");
    case ElementKind::SchedulerFrame: return QStringLiteral("Scheduler");
    case ElementKind::MetricChart: return QStringLiteral("Metric Chart");
    case ElementKind::Dashboard: return QStringLiteral("Dashboard");
    case ElementKind::ProgressBar: return QStringLiteral("ProgBar");
    case ElementKind::Form: return QStringLiteral("DForm");
    case ElementKind::ReportPage: return QStringLiteral("RPanel0");
    case ElementKind::ProgressMemo: return QStringLiteral("ProgMemo");
    default: return {};
    }
}

// The handles are numbered counterclockwise from the top left corner, and DragHandle relies on the
// same numbers. Places are relative to the element, with handle 5 ending exactly at its bottom
// right corner.
QPoint HandlePlace(int number, int width, int height)
{
    const int w = width, h = height, s = kHandleSize;
    switch (number) {
    case 1: return {0, 0};
    case 2: return {0, h / 2 - s / 2};
    case 3: return {0, h - s};
    case 4: return {w / 2 - s / 2, h - s};
    case 5: return {w - s, h - s};
    case 6: return {w - s, h / 2 - s / 2};
    case 7: return {w - s, 0};
    case 8: return {w / 2 - s / 2, 0};
    default: throw rangeError();
    }
}

// Takes the handle's new place in the coordinates of bounds and moves only the edges that handle
// owns. Handle 2 of an element at left 10, width 50, dragged to x 30, gives left 30 and width 50 +
// (10 - 30) = 30, so the right edge stays at 60.
QRect DragHandle(int number, const QRect& bounds, int x, int y)
{
    const int l = bounds.left(), t = bounds.top(), w = bounds.width(), h = bounds.height();
    int nl = l, nt = t, nw = w, nh = h;
    switch (number) {
    case 1: nl = x, nt = y, nw = w - (x - l), nh = h - (y - t); break;
    case 2: nl = x, nw = w + (l - x); break;
    case 3: nl = x, nw = w + (l - x), nh = y - t; break;
    case 4: nh = y - t; break;
    case 5: nw = x - l, nh = y - t; break;
    case 6: nw = x - l; break;
    case 7: nt = y, nw = x - l, nh = h + (t - y); break;
    case 8: nt = y, nh = h + (t - y); break;
    default: throw rangeError();
    }
    // Pulled past the opposite edge, the element keeps a size of 1 there instead of
    // turning inside out.
    const bool leftEdge = number == 1 || number == 2 || number == 3;
    const bool topEdge = number == 1 || number == 7 || number == 8;
    // With left 10 and width 50, handle 2 dragged to 80 computes width -20; the result is left 59,
    // width 1, still ending at 60. The right-hand handles leave left alone, so only the width is
    // corrected.
    if (nw < 1) {
        if (leftEdge)
            nl = l + w - 1;
        nw = 1;
    }
    if (nh < 1) {
        if (topEdge)
            nt = t + h - 1;
        nh = 1;
    }
    return {nl, nt, nw, nh};
}

Designer::Designer(DesignHost& host) : m_host(host) {}

void Designer::Begin(DesignElement& form)
{
    if (m_designing)
        return;
    // A design starts unchanged: leaving it without a change writes nothing.
    m_modified = false;
    m_designing = true;
    m_form = &form;
    m_components.clear();
    m_components.push_back({QStringLiteral("Form"), &form});
    // The form goes into slot 0 without raising m_selCount: it is not selected and gets no
    // handles, but inspectFirst already has something to show.
    m_selection[0] = &form;
    // Every element below the form registers itself, parents before their children.
    std::vector<DesignElement*> pending = form.Children();
    // The stack is filled in reverse so that the first child is taken first. For children A and B,
    // with A1 below A, the order is A, A1, B.
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        DesignElement* e = pending.back();
        pending.pop_back();
        Register(*e);
        std::vector<DesignElement*> children = e->Children();
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

bool Designer::End()
{
    // Copies on the clipboard are destroyed only when m_pasted is unset, and before the clear
    // below, which drops the references to them.
    if (!m_pasted) {
        for (ElementRef& copy : m_clipboard)
            if (DesignElement* e = copy.get())
                m_host.Destroy(*e);
    }
    m_clipboard.clear();
    m_pasted = false;
    ClearSelection();
    m_designing = false;
    m_dragControl = nullptr;
    m_handlesIdle = true;
    const bool modified = m_modified;
    m_modified = false;
    return modified;
}

void Designer::Register(DesignElement& element)
{
    m_components.push_back({m_host.EntryText(element), &element});
}

// The index is checked against the capacity, not the count: an unused slot gives null, while a
// negative index or one from kMaxSelection up throws.
DesignElement* Designer::Selected(int index) const
{
    checkIndex(index);
    return index < m_selCount ? m_selection[size_t(index)].get() : nullptr;
}

int Designer::IndexOfSelected(const DesignElement* element) const
{
    // Slots whose element is gone also read as null, so a null argument would otherwise match one
    // of them.
    if (!element)
        return -1;
    for (int i = 0; i < m_selCount; ++i)
        if (m_selection[size_t(i)].get() == element)
            return i;
    return -1;
}

void Designer::checkIndex(int index) const
{
    if (index < 0 || index >= kMaxSelection)
        throw rangeError();
}

void Designer::ClearSelection()
{
    clearAll();
}

void Designer::clearAll()
{
    for (int i = 0; i < m_selCount; ++i)
        m_host.ClearHandles(i);
    m_selCount = 0;
}

// Adds at the end without looking for duplicates; ClickSelect first clears the selection or knows
// the element is not in it. A full selection throws before anything changes, and a handle pull in
// progress is stopped.
void Designer::select(DesignElement& element)
{
    if (m_selCount >= kMaxSelection)
        throw rangeError();
    const int i = m_selCount;
    m_selection[size_t(i)] = &element;
    m_handlesIdle = true;
    if (element.Kind() == ElementKind::Splitter)
        m_host.MarkSplitter(element);
    else
        m_host.MakeHandles(i, element);
    m_selCount = i + 1;
}

void Designer::unselectAt(int index)
{
    // Handles belong to slot numbers, so the slots from index on are cleared, shifted and drawn
    // again. Removing slot 1 of A, B, C, D leaves A, C, D, with the handles of slots 1 and 2 made
    // anew.
    for (int i = index; i < m_selCount; ++i)
        m_host.ClearHandles(i);
    for (int i = index; i + 1 < m_selCount; ++i)
        m_selection[size_t(i)] = m_selection[size_t(i + 1)].get();
    --m_selCount;
    for (int i = index; i < m_selCount; ++i) {
        DesignElement* e = m_selection[size_t(i)].get();
        if (!e)
            continue;
        if (e->Kind() == ElementKind::Splitter)
            m_host.MarkSplitter(*e);
        else
            m_host.MakeHandles(i, *e);
    }
}

void Designer::inspectFirst()
{
    m_host.Inspect(m_selection[0].get());
}

void Designer::placeHandles(int index)
{
    DesignElement* e = m_selection[size_t(index)].get();
    if (e && e->Kind() != ElementKind::Splitter)
        m_host.PlaceHandles(index, *e);
}

void Designer::fitAll()
{
    for (int i = 0; i < m_selCount; ++i) {
        DesignElement* e = m_selection[size_t(i)].get();
        if (e && IsOneOf(e->Kind(), {ElementKind::Cell, ElementKind::Field, ElementKind::Shape}))
            m_host.FitIntoParent(*e);
    }
}

// An unselected element is added with Shift or replaces the selection; Ctrl or F5 on a field, and
// Ctrl with Shift on any element, select a group among its siblings. An element already selected
// is only inspected, which keeps a multiple selection together for a drag, unless Shift takes it
// out.
void Designer::ClickSelect(DesignElement& element, ClickKeys keys)
{
    const int index = IndexOfSelected(&element);
    const bool field = element.Kind() == ElementKind::Field;
    if (index < 0) {
        if (keys.ctrl && keys.shift) {
            clearAll();
            for (DesignElement* e : siblingsOf(element))
                if (IsOneOf(e->Kind(), {ElementKind::Field, ElementKind::Navigator, ElementKind::CommandButton,
                                        ElementKind::Label, ElementKind::Generic, ElementKind::Cell}))
                    select(*e);
            inspectFirst();
        } else if (keys.shift) {
            select(element);
            m_host.Inspect(&element);
        } else if (keys.ctrl && field) {
            const FieldBinding b = element.Binding();
            if (b.line >= 0) {
                clearAll();
                for (DesignElement* e : siblingsOf(element)) {
                    if (e->Kind() != ElementKind::Field)
                        continue;
                    const FieldBinding o = e->Binding();
                    if (o.field == b.field && o.tableIndex == b.tableIndex && o.memoFun == b.memoFun)
                        select(*e);
                }
                inspectFirst();
            }
        } else if (keys.f5 && field) {
            const int line = element.Binding().line;
            if (line >= 0) {
                clearAll();
                for (DesignElement* e : siblingsOf(element))
                    if (e->Kind() == ElementKind::Field && e->Binding().line == line)
                        select(*e);
                inspectFirst();
            }
        } else {
            clearAll();
            select(element);
            m_host.Inspect(&element);
        }
    } else if (m_selCount > 1 && keys.shift) {
        unselectAt(index);
        inspectFirst();
    } else {
        m_host.Inspect(&element);
    }

    if (m_tabOrderMode) {
        // The number goes to slot 0, which after a plain click on an unselected element is the one
        // clicked. The counter advances only when a number is given.
        DesignElement* first = m_selection[0].get();
        if (first && TakesTabNumber(first->Kind()))
            first->SetTabNumber(m_tabCounter++);
        m_modified = true;
    }
}

void Designer::DesignMouse(const MouseMessage& message, DesignElement& element, ClickKeys keys)
{
    const int x = int(quint16(quint32(message.pos) & 0xFFFF));
    const int y = int(quint16(quint32(message.pos) >> 16));
    switch (message.msg) {
    case kButtonDown:
        if (element.Kind() != ElementKind::ReportBand) {
            m_dragControl = &element;
            m_dragMoved = false;
            const QRect b = element.Bounds();
            // The origin is in the parent's coordinates because the element moves with the
            // pointer. Left 100 pressed at x 10 gives 110; a move to x 15 makes 115 and shifts
            // left to 105, where the same spot reads x 10 and again gives 115, so nothing moves
            // twice.
            m_dragOriginX = b.left() + x;
            m_dragOriginY = b.top() + y;
        }
        ClickSelect(element, keys);
        return;
    case kButtonUp: {
        m_dragControl = nullptr;
        fitAll();
        // The inspector shows where the drag left the element.
        const bool moved = m_dragMoved;
        m_dragMoved = false;
        if (moved)
            inspectFirst();
        return;
    }
    case kMouseMove: {
        if (message.keys != kLeftButton || m_dragControl.get() != &element)
            return;
        if (message.pos < 0)  // the pointer above the element
            return;
        try {
            const QRect b = element.Bounds();
            int X = b.left() + x;
            int Y = b.top() + y;
            // The coordinates were read as unsigned, so a pointer 3 left of the element reads x
            // 65533 and falls past 2000. That axis then takes the old origin and gets no movement.
            if (X < 0 || X > 2000)
                X = m_dragOriginX;
            if (Y < 0 || Y > 2000)
                Y = m_dragOriginY;
            const int dx = X - m_dragOriginX, dy = Y - m_dragOriginY;
            if (dx != 0 || dy != 0) {
                for (int i = 0; i < m_selCount; ++i) {
                    DesignElement* e = m_selection[size_t(i)].get();
                    if (!e)
                        continue;
                    e->SetBounds(e->Bounds().translated(dx, dy));
                    m_host.Moved(*e);
                }
                m_modified = true;
                m_dragMoved = true;
            }
            m_dragOriginX = X;
            m_dragOriginY = Y;
        } catch (const std::exception&) {
            // A move that fails is not applied; the origin stays.
        }
        return;
    }
    default: return;
    }
}

// The index only proves that the handle belongs to a selected slot; the pull then resizes the
// whole selection by the handle's number. In translate mode the press is ignored.
void Designer::HandleDown(int index, int number)
{
    checkIndex(index);
    if (number < 1 || number > 8)
        throw rangeError();
    if (m_translateMode || index >= m_selCount)
        return;
    m_activeHandle = number;
    m_handlesIdle = false;
}

void Designer::HandleMove(int x, int y)
{
    if (m_handlesIdle)
        return;
    for (int i = 0; i < m_selCount; ++i) {
        DesignElement* e = m_selection[size_t(i)].get();
        if (!e)
            continue;
        const QRect b = e->Bounds();
        // The pointer comes relative to the handle. For handle 1 of an element at (40, 30), a move
        // of (6, -2) gives (46, 28): 6 narrower and 2 taller.
        const QPoint h = HandlePlace(m_activeHandle, b.width(), b.height());
        e->SetBounds(DragHandle(m_activeHandle, b, b.left() + h.x() + x, b.top() + h.y() + y));
        placeHandles(i);
    }
}

void Designer::HandleUp()
{
    fitAll();
    if (m_handlesIdle)
        return;
    // The change is recorded at release, not at each move, and also for a handle pressed without
    // being moved.
    m_modified = true;
    inspectFirst();
    m_handlesIdle = true;
}

bool Designer::KeyDown(const KeyMessage& key)
{
    if (m_selCount == 0)
        return false;
    constexpr int left = 37, up = 38, right = 39, down = 40, f1 = 112, f2 = 113, f3 = 114;
    const bool arrow = key.key >= left && key.key <= down;
    if (key.down && !arrow && key.key != f1 && key.key != f2 && key.key != f3)
        return false;
    bool handled = false;
    for (int i = 0; i < m_selCount; ++i) {
        DesignElement* e = m_selection[size_t(i)].get();
        if (!e)
            continue;
        if (key.down) {
            const QRect b = e->Bounds();
            // Tested before Shift, so a navigator keeps Ctrl for its buttons: F2 and F3 move one,
            // and the arrows are taken without moving the navigator itself.
            if (e->Kind() == ElementKind::Navigator && key.ctrl) {
                if (key.key == f2 || key.key == f3) {
                    m_host.MoveNavigatorButton(*e, key.key == f2);
                    m_modified = true;  // the buttons' order is written with the form
                }
                handled = true;
            } else if (key.shift) {
                // Shift moves the right or bottom edge by 1 and wins when Ctrl is held too,
                // navigators aside. Width and height stop at 1.
                const int dw = key.key == left ? -1 : key.key == right ? 1 : 0;
                const int dh = key.key == up ? -1 : key.key == down ? 1 : 0;
                if (dw || dh)
                    e->SetBounds({b.left(), b.top(), std::max(1, b.width() + dw), std::max(1, b.height() + dh)});
                placeHandles(i);
                handled = true;
            } else if (key.ctrl) {
                const int dx = key.key == left ? -1 : key.key == right ? 1 : 0;
                const int dy = key.key == up ? -1 : key.key == down ? 1 : 0;
                if (dx || dy)
                    e->SetBounds(b.translated(dx, dy));
                placeHandles(i);
                handled = true;
            }
        } else if (arrow) {
            // The press only changes the bounds; the changed flag and the fit into the parent wait
            // for the release, so a held key repeats without them.
            placeHandles(i);
            m_modified = true;
            if (IsOneOf(e->Kind(), {ElementKind::Cell, ElementKind::Field}))
                m_host.FitIntoParent(*e);
            handled = true;
        }
    }
    // Help is shown for slot 0 alone, and F1 by itself does not count as handled.
    if (key.down && key.key == f1)
        if (DesignElement* first = m_selection[0].get())
            m_host.ShowHelp(HelpKeyword(first->Kind()));
    // The inspector shows the place and size the keys left.
    if (handled && !key.down && arrow)
        inspectFirst();
    return handled;
}

}  // namespace zentra::design
