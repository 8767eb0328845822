#include "audio/processing/RecordingFile.h"

#include "audio/stream/AudioTools.h"
#include "common/logging/Log.h"

#include <algorithm>
#include <cstddef>

namespace velora::audio {
namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "headers and samples are written as they lie in memory");

struct sWavHeader
{
    std::array<char, 4> riffId{'R', 'I', 'F', 'F'};
    std::uint32_t riffSize = 0; ///< of all that follows it
    std::array<char, 4> waveId{'W', 'A', 'V', 'E'};
    std::array<char, 4> formatId{'f', 'm', 't', ' '};
    std::uint32_t formatSize = 16;
    std::uint16_t formatTag = 1; ///< PCM
    std::uint16_t channelCount = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t byteRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 16;
    std::array<char, 4> dataId{'d', 'a', 't', 'a'};
    std::uint32_t dataSize = 0;
};

constexpr int kHeaderSize = 44;
constexpr std::uint32_t kRiffOverhead = kHeaderSize - offsetof(sWavHeader, waveId);
static_assert(sizeof(sWavHeader) == kHeaderSize);

} // namespace

// Opening

ResultCode RecordingFile::open(String const& name, FileType type, FileMode mode, AudioFormat const& format)
{
    if (mode != FM_OVERWRITE && mode != FM_APPEND)
        return LOG_FAILURE(log_, "start(): unsupported file mode");
    name_ = name;
    type_ = type;
    format_ = format;
    channelCount_ = std::max(format.getChannelCount(), 1);
    frames_ = 0;
    full_ = false;

    bool const exists = mode == FM_APPEND && openAs_("r+b");
    ResultCode const rc = exists ? continue_() : create_(mode == FM_APPEND);
    if (rc != RC_OK && isOpen()) {
        logClosing_();
        file_.close();
    }
    return rc;
}

bool RecordingFile::openAs_(char const* mode)
{
    if (file_.open(name_, mode) == RC_OK)
        file_.setBuffer(buffer_.data(), buffer_.size());
    return isOpen();
}

ResultCode RecordingFile::create_(bool forAppending)
{
    char const* const name = name_.printable();
    if (!openAs_("wb"))
        return LOG_FAILURE(log_, "start(): cannot open file \"%s\" for writing", name);
    if (forAppending)
        LOG_INFO(log_, "start(): created file \"%s\" in append mode, did not exist", name);
    else
        LOG_INFO(log_, "start(): opened file \"%s\" for writing", name);

    if (isWav() && writeAudioFileHeader(type_, &file_, format_, 0) != RC_OK)
        return LOG_FAILURE(log_, "start(): error when writing wav header to file \"%s\"", name);
    return RC_OK;
}

ResultCode RecordingFile::continue_()
{
    LOG_INFO(log_, "start(): opened file \"%s\" for appending", name_.printable());
    if (seek_(0, VANTREL_PAL_SEEK_SET) != RC_OK)
        return RC_ERROR;

    ParamSet<int> rate;
    ParamSet<int> channels;
    ParamSet<int> samples;
    if (AudioTools::readAudioFileHeader(log_, &file_, rate, channels, samples) != RC_OK)
        return LOG_FAILURE(log_, "start(): invalid wav header in file");
    if (isWav()) {
        return rate.isSet && channels.isSet && samples.isSet
                   ? continueWav_(rate.value, channels.value, samples.value)
                   : LOG_FAILURE(log_, "start(): invalid or incomplete wav header");
    }
    if (rate.isSet || channels.isSet)
        return LOG_FAILURE(log_, "start(): append of raw data type to existing wav file \"%s\" not allowed",
                           name_.printable());
    return seek_(0, VANTREL_PAL_SEEK_END);
}

ResultCode RecordingFile::continueWav_(int sampleRate, int channelCount, int sampleCount)
{
    char const* const name = name_.printable();
    if (sampleRate != format_.getFrequency())
        return LOG_FAILURE(log_, "start(): append to wav file \"%s\" not allowed since sample rates differ. (%i != %i)",
                           name, sampleRate, format_.getFrequency());
    if (channelCount != channelCount_)
        return LOG_FAILURE(log_,
                           "start(): append to wav file \"%s\" not allowed since channel counts differ. (%i != %i)",
                           name, channelCount, channelCount_);
    if (file_.size() - std::int64_t{sampleCount} * std::int64_t{sizeof(short)} != kHeaderSize)
        return LOG_FAILURE(
            log_, "start(): append to wav file \"%s\" not allowed since base file has an unsupported wav header.",
            name);

    // Behind the last whole frame: a broken one would swap the channels of all that follows.
    frames_ = sampleCount / channelCount;
    return seek_(kHeaderSize + frames_ * frameSize_(), VANTREL_PAL_SEEK_SET);
}

ResultCode RecordingFile::seek_(std::int64_t offset, eVantrel_PAL_SeekOrigin origin)
{
    return file_.seek(offset, origin) == RC_OK ? RC_OK : LOG_FAILURE(log_, "start(): unable to seek in file");
}

// Writing

bool RecordingFile::takes(AudioFormat const& format) const
{
    return format.getFrequency() == format_.getFrequency() && format.getChannelCount() == channelCount_;
}

ResultCode RecordingFile::append(Array<short> const& samples)
{
    if (full_)
        return RC_ERROR;
    if (channelCount_ == 1)
        return write_(samples);

    interleaved_.setValid();
    if (AudioTools::mux(samples, channelCount_, interleaved_) != RC_OK || interleaved_.count() != samples.count())
        return LOG_FAILURE(log_, "run(): muxing data returned inconsistent sample count");
    return write_(interleaved_);
}

ResultCode RecordingFile::write_(Array<short> const& interleaved)
{
    std::int64_t const offered = interleaved.count() / channelCount_;
    std::int64_t const frames = isWav() ? std::clamp<std::int64_t>(maxWavFrames_() - frames_, 0, offered) : offered;
    if (frames < offered)
        LOG_ERROR(log_, "run(): the wav file has reached its limit of 4 GiB");

    auto const bytes = static_cast<std::size_t>(frames * frameSize_());
    full_ = file_.write(interleaved.data(), bytes) != bytes || frames < offered;
    frames_ += frames;
    return full_ ? LOG_FAILURE(log_, "run(): writing to file failed") : RC_OK;
}

std::int64_t RecordingFile::maxWavFrames_() const
{
    return (UINT32_MAX - kRiffOverhead) / static_cast<std::uint32_t>(frameSize_());
}

// Closing

ResultCode RecordingFile::finish()
{
    // After a failure only the file's size tells how much of what was buffered has arrived. The file is cut back to
    // whole frames, so that a recording that continues it lines up.
    bool const samplesWritten = file_.flush() == RC_OK && !full_;
    if (!samplesWritten) {
        std::int64_t const start = isWav() ? kHeaderSize : 0;
        std::int64_t const size = file_.size();
        frames_ = std::max<std::int64_t>(size - start, 0) / frameSize_();
        if (size > start)
            file_.truncate(start + frames_ * frameSize_());
    }

    auto const frames = static_cast<std::uint32_t>(std::clamp<std::int64_t>(frames_, 0, maxWavFrames_()));
    bool const headerWritten = !isWav() || writeAudioFileHeader(type_, &file_, format_, frames) == RC_OK;
    if (!headerWritten)
        LOG_ERROR(log_, "stop(): failed to write wav header");

    if (file_.close() != RC_OK || !samplesWritten)
        return LOG_FAILURE(log_, "stop(): not all samples could be written to file \"%s\"", name_.printable());
    return toResult(headerWritten);
}

void RecordingFile::abandon()
{
    logClosing_();
    finish();
}

void RecordingFile::logClosing_() const
{
    LOG_INFO(log_, "start(): closing file \"%s\" after an error", name_.printable());
}

ResultCode RecordingFile::writeAudioFileHeader(FileType type, common::File* file, AudioFormat const& format,
                                               std::uint32_t frames) const
{
    if (file == nullptr || !file->isValid() || type != FT_WAV)
        return LOG_FAILURE(log_, "writeAudioFileHeader(): param check failed.");

    sWavHeader header;
    header.channelCount = static_cast<std::uint16_t>(format.getChannelCount());
    header.sampleRate = format.getFrequency();
    header.blockAlign = static_cast<std::uint16_t>(header.channelCount * sizeof(short));
    header.byteRate = header.sampleRate * header.blockAlign;
    header.dataSize = frames * header.blockAlign;
    header.riffSize = header.dataSize + kRiffOverhead;

    if (file->seek(0) != RC_OK)
        return LOG_FAILURE(log_, "writeAudioFileHeader(): unable to seek in file");
    if (file->write(&header, sizeof header) != sizeof header || file->flush() != RC_OK)
        return LOG_FAILURE(log_, "writeAudioFileHeader(): error when writing to file");
    return RC_OK;
}

} // namespace velora::audio
