/*
 * Polls every millisecond until the entry count is zero, then swaps it for kShutDown.
 */
#include "audio/stream/ShutdownSync.h"

#include "platform/core/Clock.h"

namespace velora::audio {

void ShutdownSync::prepareShutdown()
{
    while (!QV_PAL_Atomic_TestAndSet_S32(&running_, 0, kShutDown) && QV_PAL_Atomic_Get_S32(&running_) != kShutDown)
        Vantrel_PAL_msleep(1);
}

} // namespace velora::audio
