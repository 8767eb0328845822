// Whatever a file holds, the header reader returns, and the samples that it promises lie inside the file.
#include "audio/stream/AudioTools.h"

#include <sys/mman.h>

#include <cstdlib>

using namespace velora::audio;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    static int const descriptor = memfd_create("audio", 0);
    static String const path = String::format("/proc/self/fd/%d", descriptor);

    velora::common::File file;
    require(file.open(path, "w+b") == RC_OK && file.write(data, size) == size && file.seek(0) == RC_OK);

    ParamSet<int> sampleRate;
    ParamSet<int> channelCount;
    ParamSet<int> sampleCount;
    AudioTools::LogModule const log("fuzz");
    if (AudioTools::readAudioFileHeader(log, &file, sampleRate, channelCount, sampleCount) == RC_OK)
        require(sampleCount.isSet && sampleCount.value >= 0 && file.tell() + 2LL * sampleCount.value <= file.size());
    return 0;
}
