#include "tools/verbs/script_run_session.h"

#include "application/appl.h"
#include "core/session_pool.h"
#include "core/zserver.h"
#include "core/zthread.h"
#include "platform/base/exception_message.h"
#include "platform/base/path_resolver.h"
#include "platform/db/connection.h"
#include "storage/schema_file.h"
#include "storage/schema_model.h"

#include <QFileInfo>

namespace zentra {

HeadlessSession::HeadlessSession(TDAppl& appl, TSessionPool& pool) : m_appl(appl), m_pool(pool) {}

HeadlessSession::~HeadlessSession()
{
    m_appl.MainContext = nullptr;
}

QString HeadlessSession::Open(const QString& applicationName)
{
    try {
        m_appl.LoadApplications(applicationName);
        TZServer* server = m_appl.FindServer(applicationName);
        if (!server)
            return QStringLiteral("no application \"%1\" is installed").arg(applicationName);
        m_context = server->MainContext.get();
        m_appl.MainContext = m_context;
        m_appl.procGetConfiguration(*m_context);
        if (!server->HostedHere)
            return QStringLiteral("\"%1\" is served by %2: only an application hosted here opens headless")
                .arg(applicationName, server->ServerAddress);
        m_pool.AcquireSessionContext(server->Name, QStringLiteral("exe"), m_context);
        if (!m_context->Connection || !m_context->Connection->isConnected())
            return QStringLiteral("the database of \"%1\" did not open").arg(applicationName);
        const QString schemaFile = ResolvePath(JoinPath(server->ResourceFolder, QStringLiteral("data.db")));
        if (QFileInfo::exists(schemaFile)) {
            auto schema = std::make_shared<TRdb>();
            LoadSchemaFile(*schema, schemaFile);
            server->Schema = std::move(schema);
        }
        if (m_context->UserName.isEmpty())
            m_context->UserName = QStringLiteral("script-run");
        return {};
    } catch (const std::exception& error) {
        return ExceptionMessage(error);
    }
}

}  // namespace zentra
