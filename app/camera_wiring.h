#pragma once
// The camera in the running program: OpenCameraForm and the camera element of forms on
// the machine's cameras through Qt Multimedia, or on the simulated camera where there is
// none, the series' rows read and written on the main session, the pictures entered as
// documents through the document store, the calling form found by its address and told
// "Form_SetupCamera".

namespace zentra {

class FormRuntime;
class ScriptEngine;
class TDAppl;

void RegisterCamera(TDAppl& appl, ScriptEngine& engine, FormRuntime& forms);

}  // namespace zentra
