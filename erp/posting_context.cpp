#include "erp/posting_context.h"

#include "core/context/zthread.h"

#include <memory>

namespace zentra::erp {

namespace {

// The save sets these on its session for everything the save's table events run.
void fillFromSave(PostingContext& context, TZThread& session)
{
    context.fiscalUse = GetThrVal(&session, QStringLiteral("__event_year"));
    context.company = GetThrVal(&session, QStringLiteral("__event_company"));
    context.agentName = GetThrVal(&session, QStringLiteral("__event_agent"));
    context.agentId = GetThrVal(&session, QStringLiteral("__event_agent_id"));
    context.processKey = GetThrVal(&session, QStringLiteral("__event_process"));
}

// The slot holds whether a context exists; the context itself is remade per set.
struct PostingSlot {
    std::unique_ptr<PostingContext> context;
};

}  // namespace

PostingContext& OpenPostingContext(TZThread& session)
{
    PostingSlot& slot = session.State<PostingSlot>();
    slot.context = std::make_unique<PostingContext>();
    fillFromSave(*slot.context, session);
    slot.context->inSavedSet = true;
    return *slot.context;
}

PostingContext& PostingContextOf(TZThread& session)
{
    PostingSlot& slot = session.State<PostingSlot>();
    if (!slot.context)
        slot.context = std::make_unique<PostingContext>();
    // Outside a saved set the values are the session's as they are now (a script may
    // have set them just before its write).
    if (!slot.context->inSavedSet)
        fillFromSave(*slot.context, session);
    return *slot.context;
}

void ClosePostingContext(TZThread& session)
{
    session.State<PostingSlot>().context.reset();
}

}  // namespace zentra::erp
