// The file input: playing one file of the list.
#include "audio/endpoints/AudioInputFromFile.h"
#include "audio/endpoints/ChunkPacer.h"
#include "audio/endpoints/FileInputLog.h"
#include "audio/stream/AudioTools.h"
#include "platform/core/Clock.h"

#include <algorithm>

namespace velora::audio {

using common::ScopedLock;
using common::logging::LogScopeBlock;

// The wrapper's side

ResultCode AudioInputFromFile::open()
{
    return LogScopeBlock(logModule_, FILE_INPUT "open").finish(RC_OK);
}

ResultCode AudioInputFromFile::close()
{
    LogScopeBlock trace(logModule_, FILE_INPUT "close");

    // The wrapper does not stop a capture that has ended by itself, and the next consumer could never start one.
    ScopedLock const lock(mutex_);
    return trace.finish(endStreaming_());
}

ResultCode AudioInputFromFile::startCapture()
{
    LogScopeBlock trace(logModule_, FILE_INPUT "startCapture");
    ScopedLock const lock(mutex_);
    return trace.finish(checkPrepared_(__func__) == RC_OK ? startCapture_() : RC_ERROR);
}

ResultCode AudioInputFromFile::stopCapture()
{
    LogScopeBlock trace(logModule_, FILE_INPUT "stopCapture");
    ScopedLock const lock(mutex_);
    return trace.finish(checkPrepared_(__func__) == RC_OK ? stopCapture_() : RC_ERROR);
}

ResultCode AudioInputFromFile::read(Array<short>& samples, long long& timeStamp)
{
    LogScopeBlock trace(logModule_, FILE_INPUT "read");
    // Set before the checks, so the caller gets a defined value on the error paths as well.
    // Nothing later in read() replaces it.
    timeStamp = kNoTimeStamp;
    ScopedLock const lock(mutex_);
    return trace.finish(checkInstance_(__func__) == RC_OK ? read_(samples) : RC_ERROR);
}

// The test for a non-empty list also protects startCapture_(), which takes a remainder by
// list_.count.
ResultCode AudioInputFromFile::checkPrepared_(char const* operation) const
{
    if (initialised_ && list_.count > 0)
        return RC_OK;
    return LOG_FAILURE(logModule_,
                       FILE_INPUT "%s(): invalid object instantiation or instance not prepared with audio files.",
                       operation);
}

ResultCode AudioInputFromFile::startCapture_()
{
    if (streaming_) {
        LOG_ERROR(logModule_, FILE_INPUT "startCapture(): invalid state, streaming currently active.");
        return RC_OK;
    }

    // The list is played in a circle: with 3 files and currentFile_ at 2, next is (2 + 1) % 3 = 0.
    // currentFile_ moves on only when start() succeeds, so a failed start tries the same file
    // again.
    int const next = (currentFile_ + 1) % list_.count;
    sFile const& file = list_.files[next];
    LOG_INFO(logModule_, FILE_INPUT "startCapture():  using audio data from file \"%s\".", file.path.printable());
    // readPos_ may still point into this buffer, so it is set anew right after. Chunks left over
    // from the previous capture are given up here.
    pBackupBuffer_.reset();
    readPos_ = list_.samples.get() + file.firstSample;
    remainingSamples_ = file.sampleCount;
    // Rounded up, so that a short last chunk is announced too: 1000 samples in chunks of 480 give
    // 2 + 1 = 3. An empty file gives 0. Adding after the division keeps a sample count near
    // INT_MAX from overflowing.
    chunksToAnnounce_ = file.sampleCount / samplesPerChunk_ + (file.sampleCount % samplesPerChunk_ != 0 ? 1 : 0);
    announcedChunks_ = 0;
    startTime_ = Vantrel_PAL_getCurrentTime();

    stopped_.lock();
    // Must precede start(), because run() tests the flag before its first announcement and would
    // return at once.
    streaming_ = true;
    ResultCode const rc = start();
    LOG_IF_FAILED(logModule_, rc, FILE_INPUT "startCapture(): start() failed with result=%s.");
    if (rc == RC_OK)
        currentFile_ = next;
    else
        streaming_ = false;
    return rc;
}

ResultCode AudioInputFromFile::stopCapture_()
{
    if (!streaming_) {
        LOG_ERROR(logModule_, FILE_INPUT "stopCapture(): invalid state, streaming currently inactive.");
        return RC_OK;
    }

    // Divides down to frames first and multiplies in 64 bits: 96000 samples on 2 channels at 48000
    // Hz are 48000 frames, hence 1000 ms.
    auto const toMs = [this](int samples) {
        return static_cast<unsigned int>(std::int64_t{samples / channelCount_} * 1000 / sampleRate_);
    };
    unsigned int const fileMs = toMs(list_.files[currentFile_].sampleCount);
    LOG_INFO(logModule_,
             FILE_INPUT "stopCapture(): read %ums audio data (%ums total in file). %ums elapsed since startCapture().",
             fileMs - toMs(remainingSamples_), fileMs, Vantrel_PAL_getCurrentTime() - startTime_);
    RETURN_IF_FAILED(logModule_, endStreaming_(), FILE_INPUT "stopCapture(): join() failed with result=%s.");
    return RC_OK;
}

// Only the call that clears the flag unlocks stopped_, so close() after stopCapture() does not
// unlock it twice. The flag is cleared first, so that run() finds it false once its wait ends.
// join() is called in either case. Announced chunks and readPos_ stay as they are, which lets
// read() continue after a stop.
ResultCode AudioInputFromFile::endStreaming_()
{
    if (streaming_.exchange(false))
        stopped_.unlock();
    return join();
}

ResultCode AudioInputFromFile::read_(Array<short>& samples)
{
    if (!samples.isEmpty())
        return LOG_FAILURE(logModule_, FILE_INPUT "read(): got invalid or already filled audio data package.");
    if (announcedChunks_ == 0)
        return LOG_FAILURE(logModule_, FILE_INPUT "read(): read called without announcement.");

    // The last chunk may be short: 1000 samples are read as 480, 480 and 40.
    int const count = std::min(samplesPerChunk_, remainingSamples_);
    short const* const first = std::exchange(readPos_, readPos_ + count);
    remainingSamples_ -= count;
    --announcedChunks_;
    if (channelCount_ == 1) {
        samples.appendAll(count, first);
        return toResult(samples.isValid());
    }

    interleaved_.setValid();
    interleaved_.clear();
    interleaved_.appendAll(count, first);
    return AudioTools::deMux(interleaved_, channelCount_, samples);
}

// The announcing thread

void AudioInputFromFile::run()
{
    LogScopeBlock const trace(logModule_, FILE_INPUT "run");
    ChunkPacer pacer(logModule_, sampleRate_, samplesPerChannel_);
    ResultCode announced = RC_OK;
    for (int chunk = 0; chunk < chunksToAnnounce_; ++chunk) {
        // Without simulateDevice_ the chunks are announced as fast as the loop runs.
        if (simulateDevice_)
            pacer.waitForNextChunk(stopped_);
        // Tested after the wait, during which the capture may have been stopped. Returning here
        // also leaves out the end of data.
        if (!streaming_)
            return;
        // Counted before the announcement, since read() may follow at once on another thread and
        // refuses while the count is 0.
        ++announcedChunks_;
        announced = manager_->announceNewData(this);
        LOG_IF_FAILED(logModule_, announced, FILE_INPUT "run(): announceNewData() failed with result=%s.");
    }

    // Also for a file without samples, whose consumer waits for the end like any other.
    if (announced == RC_OK)
        LOG_IF_FAILED(logModule_, manager_->announceEndOfData(this),
                      FILE_INPUT "run(): announceEndOfData() failed with result=%s.");
}

} // namespace velora::audio
