/*
 * Two save handlers of one shape: each fills a fresh object through a row source on the saving
 * session, then hands it to the shared holder. The saved row is never looked at, so one change
 * reads the whole list again.
 */
#include "erp/configuration_reloads.h"

#include "core/config/parameters.h"
#include "core/config/translations.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/log_sink.h"
#include "storage/query/zquery_services.h"

#include <memory>

namespace zentra::erp {

void ReloadParameters(TSTable&, TZThread& session)
{
    // Without an application there is no holder to swap into.
    if (!session.Application)
        return;
    auto parameters = std::make_shared<TZParameters>();
    try {
        TZQueryRowSource rows(&session);
        parameters->Load(rows, session.LoginName);
    } catch (const std::exception& e) {
        // The error stops here, so the caller that saved the row does not see the reload fail.
        LogError(e);
        return;
    }
    session.Application->Parameters.Set(std::move(parameters));
}

void ReloadTranslations(TSTable&, TZThread& session)
{
    if (!session.Translations)
        return;
    auto messages = std::make_shared<TUMessages>();
    try {
        TZQueryRowSource rows(&session);
        // Without an application the resource folder is passed as an empty string.
        messages->Load(rows, session.Language, session.Application ? session.Application->ResourceFolder : QString());
    } catch (const std::exception& e) {
        LogError(e);
        return;
    }
    session.Translations->Set(std::move(messages));
}

}  // namespace zentra::erp
