/*
 * Stores the application's name in upper case; the destructor stands here because it needs
 * TZThread complete.
 */
#include "core/context/zserver.h"

#include "core/context/zthread.h"

namespace zentra {

TZServer::TZServer(const QString& name) : Name(name.toUpper()) {}

TZServer::~TZServer() = default;

}  // namespace zentra
