#include "audio/stream/PartnerLink.h"

#include "platform/core/Clock.h"

namespace velora::audio {

void CallCounter::waitForOthers() const
{
    int own = 0;
    for (Call const* call = Call::innermost_; call != nullptr; call = call->outer_)
        own += &call->counter_ == this ? 1 : 0;

    // Polled, so that the calls, which happen for every chunk, have nobody to wake.
    while (calls_ > own)
        Vantrel_PAL_msleep(1);
}

} // namespace velora::audio
