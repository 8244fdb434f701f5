#pragma once
// GMime for the mail's MIME reader and builder, included past Qt's "signals" keyword (GLib's
// headers name a member so), and started once per process before its first use.

#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

namespace zentra {

void InitGMime();

}  // namespace zentra
