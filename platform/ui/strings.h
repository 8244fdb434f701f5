#pragma once
// Lists of texts (memo lines, combo and list box items) with an object per line.

#include "platform/ui/object.h"

#include <vector>

namespace zentra {

class TStrings : public TPersistent {
    ZENTRA_CLASS
public:
    void Assign(const TPersistent* source) override;

    int Count() const { return int(m_list.size()); }
    const QString& Strings(int index) const;  // throws EPropertyError out of range
    void SetStrings(int index, const QString& text);
    TObject* Objects(int index) const;
    void SetObjects(int index, TObject* object);
    int Add(const QString& text, TObject* object = nullptr);
    void Insert(int index, const QString& text, TObject* object = nullptr);
    void Delete(int index);
    void Clear();
    int IndexOf(const QString& text) const;  // case-insensitive
    void Move(int from, int to);
    // Lines joined with "\r\n" (each line ends with it); setting splits at CR, LF or CRLF.
    QString Text() const;
    void SetText(const QString& text);
    const QStringList& List() const { return m_list; }
    void SetList(const QStringList& list);
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool on);
    void BeginUpdate() { ++m_updating; }
    void EndUpdate();

    std::function<void(TObject* sender)> OnChange;

private:
    void changed();
    void checkIndex(int index) const;
    QStringList m_list;
    std::vector<TObject*> m_objects;
    bool m_sorted = false;
    int m_updating = 0;
    bool m_pending = false;
};

class TStringList : public TStrings {
    ZENTRA_CLASS
};

}  // namespace zentra
