#pragma once
// Signatures of built-ins that forward a fixed number of trailing texts as one array
// ("name, then up to 14 texts"): the call may give any of them or none.

#include "script/builtin_signature.h"

namespace zentra {

// `signature` followed by up to `count` further arguments of one kind.
inline Signature UpTo(Signature signature, ArgKind kind, int count)
{
    for (int i = 0; i < count; ++i)
        signature.Optional({kind});
    return signature;
}

}  // namespace zentra
