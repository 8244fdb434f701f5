#pragma once
// dynamic_cast decided once per dynamic type (per thread): a failed cast compares class names
// all along the object's class chain, and the walks over a form's controls that each opening
// makes asked it of every control several times. The answer is the same for every object of
// one type, so it is kept by the type's identity.

#include <type_traits>
#include <typeinfo>

namespace zentra {

constexpr int kCastTypesKept = 64;  // types kept for each pair of classes cast between

// What dynamic_cast<T*>(object) gives, for a T derived from From (a downcast) along a single
// inheritance chain, as the controls' and the datasets' classes are.
template <class T, class From>
T* CastByType(From* object)
{
    static_assert(std::is_polymorphic_v<From> && std::is_base_of_v<From, T>, "a downcast of a polymorphic class");
    if (!object)
        return nullptr;
    struct Known {
        const std::type_info* type;
        bool is;
    };
    // Plain storage, never destroyed: objects destroyed at exit still ask. The types past its
    // room are cast each time.
    thread_local Known known[kCastTypesKept];
    thread_local int count = 0;
    const std::type_info* type = &typeid(*object);
    for (int i = 0; i < count; ++i)
        if (known[i].type == type)
            return known[i].is ? static_cast<T*>(object) : nullptr;
    T* cast = dynamic_cast<T*>(object);
    if (count < kCastTypesKept)
        known[count++] = {type, cast != nullptr};
    return cast;
}

}  // namespace zentra
