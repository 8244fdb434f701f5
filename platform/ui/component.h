#pragma once
// Components: an Owner frees and lists its Components in creation order; names are unique
// per owner; a component that holds a reference to another asks for a free notification
// so the reference is cleared when the other is destroyed.

#include "platform/ui/object.h"

#include <QHash>

#include <memory>
#include <vector>

namespace zentra {

enum TOperation { opInsert, opRemove };

// Duplicate or invalid component name, bad owner.
class EComponentError : public Exception {
public:
    using Exception::Exception;
};

class TComponent : public TPersistent {
    ZENTRA_CLASS
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return m_owner; }
    int ComponentCount() const { return int(m_components.size()); }
    TComponent* Components(int index) const { return m_components.at(size_t(index)); }
    int ComponentIndex() const;
    // Case-insensitive, among the directly owned components; null when none.
    TComponent* FindComponent(QStringView name) const;
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    const QString& Name() const { return m_name; }
    // Throws EComponentError for a text that is not an identifier or a name another
    // component of the same owner has.
    virtual void SetName(const QString& name);
    qint64 Tag() const { return m_tag; }
    void SetTag(qint64 tag) { m_tag = tag; }

    // `other` is told (Notification opRemove) when this component is destroyed, and this
    // one is told when `other` is. Both directions, as references often go both ways.
    void FreeNotification(TComponent* other);
    void RemoveFreeNotification(TComponent* other);
    // Told when a component of the same owner is inserted or removed, and when a component
    // this one asked a free notification of is destroyed. Override to drop references.
    virtual void Notification(TComponent* component, TOperation operation);

    bool IsDestroying() const { return m_destroying; }
    // While a form file is read: layout waits; leaving the state runs Loaded on this
    // component and on every component it owns.
    bool IsLoading() const { return m_loading; }
    void SetLoading(bool loading);
    bool IsDesigning() const { return m_designing; }
    void SetDesigning(bool designing) { m_designing = designing; }

    // Token a TRef watches; expires when destruction starts.
    std::weak_ptr<void> AliveToken() const { return m_alive; }

protected:
    // Runs once the component's properties have all been read.
    virtual void Loaded() {}
    // Starts destruction: reference holders are notified while the object is still whole.
    // Called by the destructors of the main bases; runs once.
    void Destroying();

private:
    void insert(TComponent* c);
    void remove(TComponent* c);
    void removeNotification(TComponent* c);

    TComponent* m_owner = nullptr;
    std::vector<TComponent*> m_components;
    QHash<QString, TComponent*> m_byName;  // lower-case name
    std::vector<TComponent*> m_freeNotifies;
    QString m_name;
    qint64 m_tag = 0;
    std::shared_ptr<char> m_alive = std::make_shared<char>();
    bool m_destroying = false;
    bool m_loading = false;
    bool m_designing = false;
};

// A reference that becomes null once the component starts being destroyed: for holders
// that are not components themselves (a selection, the form opened last, a clipboard).
template <class T>
class TRef {
public:
    TRef() = default;
    TRef(T* p) { reset(p); }  // NOLINT: converts like a pointer
    TRef& operator=(T* p)
    {
        reset(p);
        return *this;
    }
    T* get() const { return m_token.expired() ? nullptr : m_ptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }  // NOLINT

private:
    void reset(T* p)
    {
        m_ptr = p;
        m_token = p ? static_cast<const TComponent*>(p)->AliveToken() : std::weak_ptr<void>();
    }
    T* m_ptr = nullptr;
    std::weak_ptr<void> m_token;
};

bool IsValidIdent(QStringView name);

}  // namespace zentra
