#pragma once
// The signature a new mail starts with: the page template named by the organisation unit of
// the user's default position, run with the unit's picture and the social icons of the
// project folder, and written there as "_SIGNMAIL.HTM".

#include <QString>

namespace zentra {

class ScriptEngine;
class TZThread;

// The path of the written signature page; empty when the unit names no template. A template
// that fails leaves what it wrote before failing: a signature is never worth a refused mail.
QString WriteMailSignaturePage(ScriptEngine& engine, TZThread& session);

}  // namespace zentra
