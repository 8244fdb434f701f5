#pragma once
// The administrators' tools in the running program: the server agent's schema read and
// upgrade actions.

namespace zentra {

class TDAppl;

void RegisterAdministration(TDAppl& appl);

}  // namespace zentra
