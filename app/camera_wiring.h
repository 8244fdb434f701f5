#pragma once
// The camera window in the running program: OpenCameraForm on the machine's cameras
// through Qt Multimedia, or on the simulated camera where there is none, the series' rows read and written on the main
// session, the pictures entered as documents through the document store, the calling
// form found by its address and told "Form_SetupCamera".

namespace zentra {

class ScriptEngine;
class TDAppl;

void RegisterCamera(TDAppl& appl, ScriptEngine& engine);

}  // namespace zentra
