#include "core/zserver.h"

#include "core/zthread.h"

#include <mutex>

namespace zentra {

namespace {

std::mutex factoryMutex;
SchemaFactory& schemaFactory()
{
    static SchemaFactory factory;
    return factory;
}

}  // namespace

void RegisterSchemaFactory(SchemaFactory factory)
{
    std::lock_guard lock(factoryMutex);
    schemaFactory() = std::move(factory);
}

TZServer::TZServer(const QString& name) : Name(name.toUpper())
{
    SchemaFactory factory;
    {
        std::lock_guard lock(factoryMutex);
        factory = schemaFactory();
    }
    if (factory)
        Schema = factory(*this);
}

TZServer::~TZServer() = default;

}  // namespace zentra
