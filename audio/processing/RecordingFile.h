#pragma once

#include "audio/stream/AudioFormat.h"
#include "common/files/File.h"
#include "common/logging/LogModule.h"

#include <array>
#include <cstdint>

namespace velora::audio {

/// The recorder's file, WAV or headerless. Whatever goes wrong, it holds an unbroken beginning of the stream in whole
/// frames, and the header says how much. It logs in the name of the recorder's operations. Not synchronised.
class RecordingFile
{
public:
    explicit RecordingFile(common::logging::LogModule const& log) : log_(log) {}

    /// A failure leaves the file closed.
    ResultCode open(String const& name, FileType type, FileMode mode, AudioFormat const& format);
    bool isOpen() const { return file_.isValid(); }
    bool isWav() const { return type_ == FT_WAV; }

    /// True for the rate and the channel count that the file was opened with.
    bool takes(AudioFormat const& format) const;

    /// Appends planar samples. Once the disk or the WAV file is full, all later calls fail without a message.
    ResultCode append(Array<short> const& samples);

    /// Brings the header up to date and closes the file. Fails when either the header or a sample is not in it.
    ResultCode finish();

    /// The same, for a recording that did not get started.
    void abandon();

    /// Leaves the file behind the header.
    ResultCode writeAudioFileHeader(FileType type, common::File* file, AudioFormat const& format,
                                    std::uint32_t frames) const;

private:
    /// A second of speech for each system call.
    static constexpr std::size_t kBufferSize = 32768;

    bool openAs_(char const* mode);
    ResultCode create_(bool forAppending);
    ResultCode continue_();
    ResultCode continueWav_(int sampleRate, int channelCount, int sampleCount);
    ResultCode seek_(std::int64_t offset, eVantrel_PAL_SeekOrigin origin);
    ResultCode write_(Array<short> const& interleaved);
    void logClosing_() const;

    int frameSize_() const { return channelCount_ * static_cast<int>(sizeof(short)); }
    std::int64_t maxWavFrames_() const;

    common::logging::LogModule const& log_;
    std::array<char, kBufferSize> buffer_{}; ///< ahead of the file, which must go first
    common::File file_;
    String name_;
    FileType type_ = FT_RAW;
    AudioFormat format_;
    int channelCount_ = 1;    ///< at least 1, even if a source has offered an invalid format
    std::int64_t frames_ = 0; ///< with those that a continued WAV file began with
    bool full_ = false;
    Array<short> interleaved_;
};

} // namespace velora::audio
