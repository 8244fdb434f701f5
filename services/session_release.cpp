/*
 * Gives back what a session used: open schema tables are closed, and the parameters and
 * translations are let go.
 */
#include "services/session_release.h"

#include "core/config/parameters.h"
#include "core/config/translations.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "storage/schema/schema_model.h"
#include "storage/schema/schema_table_rows.h"

namespace zentra {

void CloseSchemaTables(TZServer& application)
{
    // A reference of its own keeps the schema alive through the loop, even if the application's is
    // replaced meanwhile.
    const std::shared_ptr<TRdb> schema = application.Schema;
    if (!schema)
        return;
    for (const std::unique_ptr<TSTable>& table : schema->tables)
        if (table && rows::IsOpen(*table))
            rows::Activate(*table, false);
}

void FreeParameters(TZServer& application)
{
    application.Parameters.Set(nullptr);
}

void FreeTranslations(TZThread& session)
{
    session.Translations.reset();
}

}  // namespace zentra
