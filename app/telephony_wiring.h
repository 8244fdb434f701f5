#pragma once
// The telephony built-ins in the running program: lines open on the simulated provider
// with eight line devices (no telephone system is reachable from here; a real provider
// plugs in at the same place), logs in the resource folder's LOG, the users' lines read
// from OV_USER through the main session, and script lines run in the main session; the
// simulated telephone ("OpenCallSimulator") calls the attendant on them.

namespace zentra {

class FormRuntime;
class ScriptEngine;
class TDAppl;

void RegisterTelephony(TDAppl& appl, ScriptEngine& engine, FormRuntime& forms);

}  // namespace zentra
