#pragma once

#include "audio/api/Common.h"
#include "audio/stream/ParamSet.h"
#include "common/files/File.h"
#include "common/logging/LogModule.h"

#include <cstdint>

namespace velora::audio {

/// Separates a provider's name from the name of one of its sources or sinks, so no name may contain it.
inline constexpr char const* AudioModuleDelimiter = ":";

enum _FadeDirection : int // NOLINT(bugprone-reserved-identifier)
{
    FADE_IN,
    FADE_OUT
};

struct _Vantrel_Wav_ChunkHeader; // NOLINT(bugprone-reserved-identifier)

/// The small routines that several modules share and, as an object, a stopwatch. Any thread may call anything.
///
/// Samples are planar, one block per channel, unless a routine says otherwise; those beyond the last whole frame are
/// ignored. A routine that fills an array keeps that array's body if it is large enough and not shared, so a caller
/// who keeps the array allocates nothing per chunk. It fails when the array is invalid, which is how it leaves the
/// array when memory runs out. `in` and `out` may be the same array.
class AudioTools
{
public:
    using LogModule = common::logging::LogModule;

    /// The number of values that `biquadFilter` carries from call to call.
    static constexpr int kFilterStateSize = 4;

    /// As a window length: all frames.
    static constexpr int kWholeBlock = -1;

    /// The stopwatch counts in units of 10 µs.
    static constexpr std::uint32_t kTimeUnitsPerSecond = 100'000;

    /// True when the text is valid and free of the delimiter.
    static bool isValidName(String const& name);

    /// True when no text contains the delimiter.
    static bool isValidName(Array<String> const& names);

    /// Planar to interleaved, and back. With one channel `out` shares the body of `in`: clear it after use, or the
    /// next change to `in` allocates. With more, reordering an array into itself takes a new body.
    static ResultCode mux(Array<short> const& in, int channels, Array<short>& out);
    static ResultCode deMux(Array<short> const& in, int channels, Array<short>& out);

    /// A linear ramp over the whole of each channel, from silence or to silence.
    static ResultCode fade(Array<short> const& in, int channels, _FadeDirection direction, Array<short>& out);

    /// A first-order high-pass that removes the DC part; its output wraps instead of saturating. `state` starts as
    /// zeros and holds the last two inputs and the last two outputs, the newer one first.
    static ResultCode biquadFilter(Array<short> const& in, int* state, Array<short>& out);
    static Array<short> biquadFilter(Array<short> data, int* state);

    /// reference × 10^(dB / 20), truncated; saturates where that does not fit.
    static int calcLog2Lin(int dB, int reference);

    /// Relative to full scale, which they never exceed.
    static int calcLog2LinForS16(int dB);
    static int calcLog2LinForU16(int dB);

    /// Uniform noise whose peaks lie at `dB` relative to full scale; fails above 0 dB.
    static ResultCode generateWhiteNoise(Array<short>& out, int count, int dB);

    /// The level of each channel of interleaved samples; empty without a whole frame.
    static Array<int> getRMSi(Array<short> const& data, int channels);

    /// The level of each channel over `windowLength` frames from frame `offset` on; empty without data or channels.
    /// Each square is divided by the window's length before it is added, so very quiet signals read low.
    ///
    /// Refused, with a logged error, is a window that is empty or ends beyond the last frame. The
    /// second form allocates its result and marks a failure by an invalid array.
    static ResultCode getRMS(LogModule const& log, Array<short> const& data, int channels, int windowLength,
                             unsigned int offset, Array<int>& levels);
    static Array<int> getRMS(LogModule const& log, Array<short> const& data, int channels, int windowLength,
                             unsigned int offset);

    /// Reads the header of a file that stands at its start, and leaves the file at its first sample. It knows RIFF
    /// WAVE and NIST_1A with 16-bit PCM, and takes anything else for bare samples. What the file does not tell stays
    /// unset. `sampleCount` counts all channels together and is never more than the file holds.
    static ResultCode readAudioFileHeader(LogModule const& log, common::File* file, ParamSet<int>& sampleRate,
                                          ParamSet<int>& channelCount, ParamSet<int>& sampleCount);

    /// Starts the stopwatch.
    AudioTools();

    /// Since construction, and since an arbitrary moment. Both wrap after about 11.9 hours.
    std::uint32_t getElapsedTime() const;
    std::uint32_t getCurrentTime() const;

private:
    class HeaderReader;

    static unsigned int isqrt_(unsigned int n);

    /// Skips chunks until one is named `id`, and leaves the file at that chunk's data.
    static ResultCode getWaveChunkFromFile_(common::File& file, char const* id, _Vantrel_Wav_ChunkHeader& header);

    /// The number between `key` and the next delimiter; fails when there is none or it is 0.
    static ResultCode getNistAttribute_(String const& header, char const* key, char delimiter, int& value);

    std::uint32_t ticksToTime_(std::int64_t ticks) const;

    std::int64_t tickResolution_;
    bool tickMode_; ///< false when the tick counter is too coarse, and the millisecond clock serves instead
    std::int64_t startTicks_;
    std::uint32_t startTime_;
};

} // namespace velora::audio
