#pragma once
// The two kinds of slot a lower layer declares for a higher one to fill. A required slot
// belongs to a layer that exists: the program's start fails, naming it, while it is
// empty. An optional slot belongs to a layer not written yet; it carries that layer's
// name, so the trace of a call that finds it empty says who will fill it. When the layer
// lands, its slots become required.

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace zentra {

// The required slots of one table of services, in the order they are declared. A table
// derives from it so that each of its Required slots can enter itself here.
class RequiredSlots {
public:
    RequiredSlots() = default;
    RequiredSlots(const RequiredSlots&) = delete;
    RequiredSlots& operator=(const RequiredSlots&) = delete;

    // The names of the required slots nobody has registered, in declaration order.
    QStringList MissingRequired() const
    {
        QStringList names;
        for (const auto& [name, filled] : m_slots)
            if (!filled())
                names << QString::fromLatin1(name);
        return names;
    }
    QStringList RequiredNames() const
    {
        QStringList names;
        for (const auto& entry : m_slots)
            names << QString::fromLatin1(entry.first);
        return names;
    }

    void Enter(const char* name, std::function<bool()> filled) { m_slots.emplace_back(name, std::move(filled)); }

private:
    std::vector<std::pair<const char*, std::function<bool()>>> m_slots;
};

template <typename F>
class Required : public std::function<F> {
public:
    Required(RequiredSlots* table, const char* name)
    {
        table->Enter(name, [this] { return static_cast<bool>(*this); });
    }
    Required(const Required&) = delete;
    Required& operator=(const Required&) = delete;
    using std::function<F>::operator=;
};

template <typename F>
class Optional : public std::function<F> {
public:
    // `layer`: who will fill the slot, as the trace names it ("the form runtime").
    explicit Optional(const char* layer) : m_layer(layer) {}
    Optional(const Optional&) = delete;
    Optional& operator=(const Optional&) = delete;
    using std::function<F>::operator=;
    const char* Layer() const { return m_layer; }

private:
    const char* m_layer;
};

// The trace of a call that finds its service missing: "<routine>: <service> is not
// available", with "until <layer> exists" for an optional slot.
template <typename F>
QString ServiceMissingText(const std::function<F>&, const char* routine, const char* name)
{
    return QStringLiteral("%1: %2 is not available").arg(QLatin1String(routine), QLatin1String(name));
}
template <typename F>
QString ServiceMissingText(const Optional<F>& slot, const char* routine, const char* name)
{
    return QStringLiteral("%1: %2 is not available until %3 exists")
        .arg(QLatin1String(routine), QLatin1String(name), QLatin1String(slot.Layer()));
}

}  // namespace zentra
