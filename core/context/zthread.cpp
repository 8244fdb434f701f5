/*
 * Implements the session context's event dispatch, named values and lookups of texts and
 * parameters. The lookups accept a null context or application, so code that runs before login can
 * call them.
 */
#include "core/context/zthread.h"

#include "core/config/parameters.h"
#include "core/config/translations.h"
#include "core/context/zserver.h"
#include "platform/db/connection.h"

namespace zentra {

TZThread::TZThread(QString callerType) : CallerType(std::move(callerType)) {}

// Defined here because the header only forward-declares db::Connection, and unique_ptr needs the
// complete type to delete it.
TZThread::~TZThread() = default;

void RunSessionEvent(TZThread& session, SessionEvent event)
{
    // The application's hooks run before the session's own; a session without an application runs
    // just its own.
    if (session.Application)
        session.Application->Slots().Run(event, session);
    session.Slots().Run(event, session);
}

void SetThrVal(TZThread* context, const QString& name, const QString& value)
{
    if (context)
        context->m_values.insert(name.toUpper(), value);
}

QString GetThrVal(const TZThread* context, const QString& name)
{
    if (!context)
        return {};
    return context->m_values.value(name.toUpper());
}

QString TranslateText(const TZThread* context, const QString& text)
{
    if (text.isEmpty())
        return {};
    if (!context || !context->Translations)
        return text;
    return TranslateWith(context->Translations->Get().get(), text);
}

QString GetAppParam(const TZServer* application, const QString& code)
{
    if (!application)
        return {};
    return AppParamValue(application->Parameters.Get().get(), code);
}

int GetAppParamInt(const TZServer* application, const QString& code)
{
    // Still asks AppParamInt, so the built-in defaults of some codes apply without an application.
    if (!application)
        return AppParamInt(nullptr, code);
    return AppParamInt(application->Parameters.Get().get(), code);
}

}  // namespace zentra
