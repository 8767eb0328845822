#include "platform/audio/Audio.h"

#include <alsa/asoundlib.h>
#include <atomic>

namespace {

std::atomic<int> gUsers{0};

} // namespace

int Vantrel_PAL_Audio_Initialize()
{
    snd_config_t* configuration = nullptr;
    if (snd_config_update_ref(&configuration) < 0)
        return 0;
    snd_config_unref(configuration);
    ++gUsers;
    return 1;
}

int Vantrel_PAL_Audio_Uninitialize()
{
    // ALSA's cached configuration stays: it belongs to the process, and the host may be using it.
    int users = gUsers;
    while (users > 0 && !gUsers.compare_exchange_weak(users, users - 1)) {
    }
    return users > 0 ? 1 : 0;
}
