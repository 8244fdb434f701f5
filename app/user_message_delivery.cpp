/*
 * Builds the set of callbacks that decides where a user message goes: shown here, or sent on as a
 * pop-up.
 */
#include "app/user_message_delivery.h"

#include "agents/agent_messages.h"
#include "application/appl.h"
#include "core/context/zthread.h"
#include "shell/shared_dialogs.h"

namespace zentra {

UserMessageDelivery MainUserMessageDelivery(TDAppl& appl)
{
    UserMessageDelivery delivery;
    // Copied now, so a delivery built before the main session exists keeps a null session.
    delivery.main = appl.MainContext;
    // The server keeps local pop-ups back when the application's parameter says so.
    if (appl.ServerRole)
        delivery.keptFromServer = [&appl](TZThread& main) {
            // Only the exact text "FALSE" keeps pop-ups back; an unset service or any other value
            // lets them through.
            return appl.Services.GetAppParam
                   && appl.Services.GetAppParam(main, QStringLiteral("OV_SHOWPOPUPS_TO_SERVER")) == u"FALSE";
        };
    delivery.showHere = [](const QString& shown) { ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), shown); };
    delivery.sendToServer = [](const QString& caller, const QString& shown, TZThread& main) {
        SendPopupMessage(caller, shown, &main);
    };
    return delivery;
}

}  // namespace zentra
