#pragma once

#include "audio/api/IAudioInput.h"
#include "audio/api/IAudioInputFromFile.h"
#include "audio/framework/ManagerAccess.h"
#include "common/files/File.h"
#include "common/logging/LogModule.h"
#include "common/threads/Mutex.h"
#include "common/threads/Thread.h"
#include "common/threads/WaitCondition.h"

#include <atomic>
#include <cstdlib>
#include <memory>

namespace velora::audio {

/// Plays files from memory. For each capture a thread announces the chunks of one file, at once or at a device's pace,
/// and the wrapper reads them as it has room. That thread takes no lock of this object, so it is joined under the lock.
class AudioInputFromFile final : public IAudioInputFromFile, public IAudioInput, private common::Thread
{
public:
    static ResultCode create(char const* name, IAudioInputFromFile*& input);

    /// From the module configuration of that name.
    AudioInputFromFile(char const* name, ResultCode& result, bool fileListOptional);

    /// Without a configuration; the file names are used as they are. A null `manager` means the one of the process.
    AudioInputFromFile(char const* name, char const* file, ResultCode& result, int sampleRate, int samplesPerChannel,
                       int channelCount, bool simulateDevice, IAudioManagerInternal* manager);
    AudioInputFromFile(char const* name, Array<String> const& files, ResultCode& result, int sampleRate,
                       int samplesPerChannel, int channelCount, bool simulateDevice, IAudioManagerInternal* manager);

    ResultCode setRootPath(char const* rootPath) override;
    ResultCode setFile(char const* file) override;
    ResultCode setFileList(Array<String> const& files) override;
    void destroy() override { delete this; }
    ~AudioInputFromFile() override;

    ResultCode getAudioFormat(IAudioFormat*& format) override;
    ResultCode open() override;
    ResultCode close() override;
    ResultCode startCapture() override;
    ResultCode stopCapture() override;
    ResultCode read(Array<short>& samples, long long& timeStamp) override;

private:
    struct sFree
    {
        void operator()(short* samples) const { std::free(samples); }
    };

    /// From the system's allocator, so that whole files do not count against the platform heap, which is measured.
    using SampleBlock = std::unique_ptr<short[], sFree>;

    struct sFile
    {
        String path;
        common::File handle;
        int firstSample = 0;
        int sampleCount = 0; ///< of all channels together
    };

    struct sFileList
    {
        std::unique_ptr<sFile[]> files;
        int count = 0;
        SampleBlock samples; ///< file after file, interleaved
    };

    static SampleBlock allocateSamples_(int count);

    void run() override;

    // Construction
    template <class Build>
    void construct_(ResultCode& result, Build build);
    ResultCode configure_();
    ResultCode initAndLog_(Array<String> const& files, int sampleRate, int samplesPerChannel, int channelCount);
    ResultCode init_(Array<String> const& files);
    ResultCode checkInstance_(char const* operation) const;

    // The list
    ResultCode checkChangeable_(char const* operation) const ZQ_REQUIRES(mutex_);
    ResultCode setRootPath_(char const* rootPath) ZQ_REQUIRES(mutex_);
    ResultCode setValidatedRootPath_(String const& rootPath) ZQ_REQUIRES(mutex_);
    ResultCode getFullFilePath_(String const& filePath, String& fullPath) const ZQ_REQUIRES(mutex_);
    ResultCode replaceList_(char const* operation, Array<String> const& files) ZQ_REQUIRES(mutex_);
    ResultCode prepareFileList_(Array<String> const& fileNames) ZQ_REQUIRES(mutex_);
    ResultCode prepareAnnouncedDataBackup_() ZQ_REQUIRES(mutex_);
    ResultCode openFile_(String const& name, sFile& file) const ZQ_REQUIRES(mutex_);
    ResultCode loadSamples_(sFileList& list) const;

    // The capture
    ResultCode checkPrepared_(char const* operation) const ZQ_REQUIRES(mutex_);
    ResultCode startCapture_() ZQ_REQUIRES(mutex_);
    ResultCode stopCapture_() ZQ_REQUIRES(mutex_);
    ResultCode endStreaming_() ZQ_REQUIRES(mutex_);
    ResultCode read_(Array<short>& samples) ZQ_REQUIRES(mutex_);

    /// Written by the construction and only read afterwards.
    String const instanceName_;
    common::logging::LogModule const logModule_;
    IAudioManagerInternal* const manager_;
    bool const fileListOptional_ = false;
    bool const pathsAsGiven_ = false;
    bool simulateDevice_ = false;
    int sampleRate_ = 0;
    int samplesPerChannel_ = 0;
    int channelCount_ = 0;
    int samplesPerChunk_ = 0;
    bool initialised_ = false;
    bool registered_ = false;

    mutable common::Mutex mutex_;
    String fullRootPath_ ZQ_GUARDED_BY(mutex_);
    sFileList list_ ZQ_GUARDED_BY(mutex_);
    int currentFile_ ZQ_GUARDED_BY(mutex_) = -1;
    std::uint32_t startTime_ ZQ_GUARDED_BY(mutex_) = 0;

    /// What is left of the current file. It lies in the list, or in the backup once the list has been replaced.
    short const* readPos_ ZQ_GUARDED_BY(mutex_) = nullptr;
    int remainingSamples_ ZQ_GUARDED_BY(mutex_) = 0;
    SampleBlock pBackupBuffer_ ZQ_GUARDED_BY(mutex_);
    Array<short> interleaved_ ZQ_GUARDED_BY(mutex_);

    /// Shared with the announcing thread.
    std::atomic<bool> streaming_{false};
    common::WaitCondition stopped_;       ///< cuts a paced thread's sleep short
    int chunksToAnnounce_ = 0;            ///< set before the thread starts
    std::atomic<int> announcedChunks_{0}; ///< and not read yet
};

} // namespace velora::audio
