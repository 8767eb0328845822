/*
 * Runs a subclass's run() on a platform thread, with one flag that start() sets and join() clears,
 * so that runs cannot overlap.
 */
#include "common/threads/Thread.h"

#include "platform/core/Text.h"

namespace velora::common {

Thread::Thread(char const* prefix, char const* instanceName)
{
    Vantrel_PAL_snprintf(name_.data(), name_.size(), "%s%s", prefix != nullptr ? prefix : "",
                         instanceName != nullptr ? instanceName : "");
}

ResultCode Thread::start()
{
    if (started_)
        return RC_ERROR;

    // Set first, so that the new thread never sees it change.
    started_ = true;
    auto const body = [](void* self) { static_cast<Thread*>(self)->run(); };
    if (Vantrel_PAL_ThreadStart(&native_, name_.data(), body, this) == 0)
        return RC_OK;
    // Without this, join() would wait for a thread that never began, and start() could not be
    // tried again.
    started_ = false;
    return RC_ERROR;
}

ResultCode Thread::join()
{
    if (started_ && Vantrel_PAL_ThreadJoin(&native_) != 0)
        return RC_ERROR;
    started_ = false;
    return RC_OK;
}

} // namespace velora::common
