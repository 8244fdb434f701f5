/*
 * Creates an installed application's entry, its name put in upper case.
 */
#include "core/zserver.h"

#include "core/zthread.h"

namespace zentra {

TZServer::TZServer(const QString& name) : Name(name.toUpper()) {}

// Defined here because unique_ptr can delete only a complete TZThread.
TZServer::~TZServer() = default;

}  // namespace zentra
