#pragma once
// The elements a form file creates by record kind, and the table that says which class
// reads each kind. The table belongs to the form runtime (FormRuntime::Elements): each
// layer that adds a kind of element (data-entry fields, lists, buttons) adds its line, and
// a kind nobody added is skipped whole when a form file is read.

#include "storage/schema/form_record_schema.h"  // the record kinds (form_kind)

#include <QtGlobal>

#include <functional>
#include <map>

namespace zentra {

class TComponent;
class TControl;
class TRes;

// Who owns an element a panel record creates: the form or the panel itself.
enum class ElementOwner { Form, Panel };

class FormElementKinds {
public:
    struct Entry {
        std::function<TControl*(TComponent* owner)> create;
        // Reads the record's items, from after its kind word up to and including its end tag.
        std::function<void(TControl& element, TRes& res)> load;
        // Writes the element's record (kind word to end tag) when it is of this entry's
        // class; false for any other control.
        std::function<bool(const TControl& element, TRes& res)> save;
        ElementOwner owner = ElementOwner::Form;
        bool formLevel = false;  // may also stand directly in the form record
        bool savedLast = false;  // splitters follow every other child of a panel
    };

    void Add(quint16 kind, Entry entry);
    // A class with a constructor from its owner and LoadFromRes / SaveToRes of its record.
    template <class T>
    void AddClass(quint16 kind, ElementOwner owner, bool formLevel)
    {
        Add(kind, Entry{[](TComponent* o) -> TControl* { return new T(o); },
                        [](TControl& c, TRes& res) { static_cast<T&>(c).LoadFromRes(res); },
                        [](const TControl& c, TRes& res) {
                            const auto* element = dynamic_cast<const T*>(&c);
                            if (element)
                                element->SaveToRes(res);
                            return element != nullptr;
                        },
                        owner, formLevel, false});
    }
    // The entry of a kind; none for a kind no layer reads (its record is skipped).
    const Entry* Find(quint16 kind) const;
    // Writes a control's record through the entry of its class; false when none has it.
    bool Save(const TControl& element, TRes& res, bool lastOnes) const;

private:
    std::map<quint16, Entry> m_entries;
};

}  // namespace zentra
