/*
 * Implements ownership, naming and mutual destruction notices for components. The private insert
 * and remove keep the owner's list, its name index and the child's owner pointer in step, while
 * InsertComponent and RemoveComponent put checks and notices around them. Destruction has a fixed
 * order: Destroying expires the alive token and tells the linked components, then owned components
 * are deleted, and last the component leaves its own owner.
 */
#include "platform/ui/component.h"

#include <algorithm>

namespace zentra {

const TClassInfo* TComponent::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TComponent, TPersistent>("TComponent", [](PropBuilder<TComponent>& b) {
        b.Str("Name", &TComponent::Name, &TComponent::SetName, "TComponentName")
            .Int("Tag", &TComponent::Tag, &TComponent::SetTag, "NativeInt");
    });
    return info;
}

bool IsValidIdent(QStringView name)
{
    if (name.isEmpty())
        return false;
    // ASCII letters and underscore anywhere, digits only after the first character: "Edit1"
    // passes, "1Edit" does not.
    for (qsizetype i = 0; i < name.size(); ++i) {
        QChar c = name[i];
        bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        bool digit = c >= u'0' && c <= u'9';
        if (!(letter || (i > 0 && digit)))
            return false;
    }
    return true;
}

TComponent::TComponent(TComponent* owner)
{
    // The owner's Notification runs inside this call, before the constructors of derived classes,
    // so an opInsert handler may treat the newcomer only as a TComponent.
    if (owner)
        owner->InsertComponent(this);
}

void TComponent::Destroying()
{
    if (m_destroying)
        return;
    m_destroying = true;
    m_alive.reset();
    // Tell everyone holding a reference to us; they drop it and forget us.
    while (!m_freeNotifies.empty()) {
        // The link leaves both lists before the call, and the list is read afresh each round
        // because Notification may change it. FreeNotification refuses a component that is being
        // destroyed, so the list can only shrink.
        TComponent* other = m_freeNotifies.back();
        m_freeNotifies.pop_back();
        other->removeNotification(this);
        other->Notification(this, opRemove);
    }
}

TComponent::~TComponent()
{
    Destroying();
    // Owned components go last-created first.
    while (!m_components.empty()) {
        TComponent* c = m_components.back();
        // Clears the child's owner first, so the child's destructor does not call back into
        // RemoveComponent.
        remove(c);
        delete c;
    }
    if (m_owner)
        m_owner->RemoveComponent(this);
}

int TComponent::ComponentIndex() const
{
    if (!m_owner)
        return -1;
    auto& list = m_owner->m_components;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : int(it - list.begin());
}

TComponent* TComponent::FindComponent(QStringView name) const
{
    if (name.isEmpty())
        return nullptr;
    return m_byName.value(name.toString().toLower(), nullptr);
}

void TComponent::InsertComponent(TComponent* component)
{
    if (!component || component->m_owner == this)
        return;
    // Checked before the old owner is left, so a throw leaves the component where it was.
    if (!component->m_name.isEmpty() && FindComponent(component->m_name))
        throw EComponentError(QStringLiteral("A component named %1 already exists").arg(component->m_name));
    if (component->m_owner)
        component->m_owner->RemoveComponent(component);
    insert(component);
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component)
{
    if (!component || component->m_owner != this)
        return;
    remove(component);
    // Every sibling may hold a reference to the leaving component.
    if (!m_destroying) {
        Notification(component, opRemove);
        // Walked by index, since a Notification override may change the list.
        for (size_t i = 0; i < m_components.size(); ++i)
            m_components[i]->Notification(component, opRemove);
    }
}

void TComponent::insert(TComponent* c)
{
    m_components.push_back(c);
    c->m_owner = this;
    // A component made while its owner is being read is being read too.
    if (m_loading)
        c->m_loading = true;
    if (!c->m_name.isEmpty())
        m_byName.insert(c->m_name.toLower(), c);
}

void TComponent::remove(TComponent* c)
{
    auto it = std::find(m_components.begin(), m_components.end(), c);
    if (it != m_components.end())
        m_components.erase(it);
    if (!c->m_name.isEmpty())
        m_byName.remove(c->m_name.toLower());
    c->m_owner = nullptr;
}

void TComponent::SetName(const QString& name)
{
    if (name == m_name)
        return;
    if (!name.isEmpty() && !IsValidIdent(name))
        throw EComponentError(QStringLiteral("'%1' is not a valid component name").arg(name));
    if (m_owner && !name.isEmpty()) {
        TComponent* other = m_owner->FindComponent(name);
        if (other && other != this)
            throw EComponentError(QStringLiteral("A component named %1 already exists").arg(name));
    }
    // The old key goes before the new one is added. Renaming edit1 to Edit1 gives the same key
    // twice, and the other order would erase the new entry.
    if (m_owner && !m_name.isEmpty())
        m_owner->m_byName.remove(m_name.toLower());
    m_name = name;
    if (m_owner && !m_name.isEmpty())
        m_owner->m_byName.insert(m_name.toLower(), this);
}

void TComponent::FreeNotification(TComponent* other)
{
    if (!other || other == this || other->m_destroying || m_destroying)
        return;
    if (std::find(m_freeNotifies.begin(), m_freeNotifies.end(), other) == m_freeNotifies.end())
        m_freeNotifies.push_back(other);
    if (std::find(other->m_freeNotifies.begin(), other->m_freeNotifies.end(), this) == other->m_freeNotifies.end())
        other->m_freeNotifies.push_back(this);
}

// Ends the link in both directions. Links are not counted, so one call is enough however often
// FreeNotification was called.
void TComponent::RemoveFreeNotification(TComponent* other)
{
    if (!other)
        return;
    removeNotification(other);
    other->removeNotification(this);
}

void TComponent::removeNotification(TComponent* c)
{
    auto it = std::find(m_freeNotifies.begin(), m_freeNotifies.end(), c);
    if (it != m_freeNotifies.end())
        m_freeNotifies.erase(it);
}

void TComponent::Notification(TComponent*, TOperation) {}

void TComponent::SetLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    // Owned components run Loaded before their owner does. The flag is already cleared by then, so
    // work that waits on IsLoading can go ahead.
    for (TComponent* c : m_components)
        c->SetLoading(loading);
    if (!loading)
        Loaded();
}

}  // namespace zentra
