/*
 * Checks the numbers of an audio format once, in the constructors, and records the outcome in
 * `valid_`, on which the getters and the comparison rely. Side-band information is accepted only
 * with 16-bit PCM and only after its size and entries have been checked. The two factory functions
 * build such a value and hand out a copy on the heap, which the receiver releases with `destroy`.
 */
#include "audio/stream/AudioFormat.h"

#include <cstdint>

namespace velora::audio {
namespace {

std::uint32_t readLittleEndian(Array<signed char> const& bytes, int offset, int size)
{
    std::uint32_t value = 0;
    // Starts at the highest byte, so the bytes 8, 0 give 0 and then 8. The cast keeps a negative
    // byte from setting the higher bits of the result.
    for (int index = offset + size - 1; index >= offset; --index)
        value = value << 8 | static_cast<unsigned char>(bytes[index]);
    return value;
}

/// The only part of the engine's block that we know: a count and that many entries, each beginning with 8 and 2.
bool hasValidEntries(Array<signed char> const& info)
{
    // Entries begin at 16, 22, 28 and 34, so four of them end exactly at 40, `kQVEInfoSize`. The
    // caller checks that size first, and the limit on the count then keeps all reads inside the
    // array.
    constexpr int kCountOffset = 12;
    constexpr int kEntriesOffset = 16;
    constexpr int kEntrySize = 6;
    constexpr std::uint32_t kMaxEntries = 4;

    std::uint32_t const count = readLittleEndian(info, kCountOffset, 4);
    if (count > kMaxEntries)
        return false;
    for (int entry = 0; entry < static_cast<int>(count); ++entry) {
        int const offset = kEntriesOffset + entry * kEntrySize;
        if (readLittleEndian(info, offset, 2) != 8 || readLittleEndian(info, offset + 2, 2) != 2)
            return false;
    }
    return true;
}

AudioFormat::eSampleType toSampleType(AudioSampleType type)
{
    // Any other type becomes SAMPLES_NONE, which the constructor rejects.
    return type == ST_PCM_16BIT ? AudioFormat::SAMPLES_PCM16 : AudioFormat::SAMPLES_NONE;
}

ResultCode handOut(AudioFormat const& value, IAudioFormat*& format)
{
    // An invalid value is still handed out, together with an error; `format` is null only when
    // memory ran out.
    format = new (std::nothrow) AudioFormat(value);
    return toResult(format != nullptr && value.isValid());
}

} // namespace

// The limit on `samplesPerChannel` keeps the product in `getSamplesPerBuffer` within an int: with
// 2 channels it is 1073741823. `channelCount` is tested first, so the division never sees zero.
AudioFormat::AudioFormat(eSampleType type, int frequency, int samplesPerChannel, int channelCount, bool* ok)
    : valid_((type == SAMPLES_PCM16 || type == SAMPLES_BYTES) && frequency >= 1 && samplesPerChannel >= 1 &&
             channelCount >= 1 && samplesPerChannel <= INT_MAX / channelCount),
      sampleType_(type),
      frequency_(frequency),
      samplesPerChannel_(samplesPerChannel),
      channelCount_(channelCount)
{
    if (!valid_)
        common::reportFailure(ok);
}

AudioFormat::AudioFormat(eSampleType type, int frequency, int samplesPerChannel, int channelCount,
                         Array<signed char> info, bool* ok)
    : AudioFormat(type, frequency, samplesPerChannel, channelCount)
{
    qveInfo_ = std::move(info);
    // The size must be tested before `hasValidEntries` reads at fixed offsets. The delegated
    // constructor got no `ok`, so a failure is reported once, below.
    valid_ = valid_ && type == SAMPLES_PCM16 && qveInfo_.count() == kQVEInfoSize;
    if (valid_ && !hasValidEntries(qveInfo_)) {
        valid_ = false;
        qveInfo_ = Array<signed char>::sharedInvalid();
    }
    if (!valid_)
        common::reportFailure(ok);
}

AudioFormat::eSideBandInfoType AudioFormat::getSideBandInfoType() const
{
    // An invalid format may still hold a block of the wrong size; testing `valid_` hides it.
    return valid_ && !qveInfo_.isEmpty() ? SIDE_BAND_QVE : SIDE_BAND_NONE;
}

Array<signed char> AudioFormat::getQVEDecodingInfo() const
{
    return getSideBandInfoType() == SIDE_BAND_QVE ? qveInfo_ : Array<signed char>::sharedInvalid();
}

bool AudioFormat::operator==(AudioFormat const& other) const
{
    return valid_ && sampleType_ == other.sampleType_ && frequency_ == other.frequency_ &&
           samplesPerChannel_ == other.samplesPerChannel_ && channelCount_ == other.channelCount_ &&
           qveInfo_ == other.qveInfo_;
}

ResultCode IAudioFormat::create(AudioSampleType type, int frequency, int samplesPerChannel, int channelCount,
                                IAudioFormat*& format)
{
    return handOut({toSampleType(type), frequency, samplesPerChannel, channelCount}, format);
}

ResultCode IAudioFormat::createWithQVEInfo(AudioSampleType type, int frequency, int samplesPerChannel, int channelCount,
                                           Array<signed char> const& info, IAudioFormat*& format)
{
    return handOut({toSampleType(type), frequency, samplesPerChannel, channelCount, info}, format);
}

} // namespace velora::audio
