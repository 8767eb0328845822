// The file input: finding the files and reading them into memory.
#include "audio/endpoints/AudioInputFromFile.h"
#include "audio/endpoints/FileInputLog.h"
#include "audio/stream/AudioTools.h"
#include "common/files/Directory.h"
#include "common/files/Path.h"
#include "platform/core/Memory.h"

#include <algorithm>
#include <climits>

namespace velora::audio {

using common::Path;
using common::ScopedLock;
using common::logging::LogScopeBlock;

// The host's side

ResultCode AudioInputFromFile::setRootPath(char const* rootPath)
{
    LogScopeBlock trace(logModule_, FILE_INPUT "setRootPath");
    ScopedLock const lock(mutex_);
    return trace.finish(checkChangeable_(__func__) == RC_OK ? setRootPath_(rootPath) : RC_ERROR);
}

ResultCode AudioInputFromFile::setFile(char const* file)
{
    LogScopeBlock trace(logModule_, FILE_INPUT "setFile");
    ScopedLock const lock(mutex_);
    if (checkChangeable_(__func__) != RC_OK)
        return trace.finish(RC_ERROR);
    if (file == nullptr)
        return trace.finish(LOG_FAILURE(logModule_, FILE_INPUT "setFile(): invalid parameter \"file\"."));
    // One file is handled as a list of one, with the same loading and the same failures.
    return trace.finish(replaceList_(__func__, Array<String>::of({file})));
}

ResultCode AudioInputFromFile::setFileList(Array<String> const& files)
{
    LogScopeBlock trace(logModule_, FILE_INPUT "setFileList");
    ScopedLock const lock(mutex_);
    return trace.finish(checkChangeable_(__func__) == RC_OK ? replaceList_(__func__, files) : RC_ERROR);
}

// A capture reads from the memory of the current list, so the list must not change under it. The
// flag stays set after run() has announced its last chunk, until stopCapture() or close() clears
// it. Both join the thread under mutex_, which the host's calls hold too.
ResultCode AudioInputFromFile::checkChangeable_(char const* operation) const
{
    if (streaming_)
        return LOG_FAILURE(logModule_, FILE_INPUT "%s(): invalid state, streaming currently active.", operation);
    return checkInstance_(operation);
}

// Paths

ResultCode AudioInputFromFile::setRootPath_(char const* rootPath)
{
    if (rootPath == nullptr)
        return LOG_FAILURE(logModule_, FILE_INPUT "setRootPath(): invalid parameter \"rootPath\".");
    RETURN_IF_FAILED(logModule_, TRACED(setValidatedRootPath_, (rootPath)),
                     FILE_INPUT "setRootPath(): setValidatedRootPath_(\"%s\") failed with result=%s.", rootPath);
    LOG_INFO(logModule_,
             FILE_INPUT "setRootPath(): full root path set to  \"%s\", but not valid before next set file list.",
             fullRootPath_.printable());
    return RC_OK;
}

// The manager resolves the path first, and the canonical form is what gets tested and stored.
// fullRootPath_ is assigned last, so a rejected path leaves the previous root in force. Files that
// are already loaded are not touched.
ResultCode AudioInputFromFile::setValidatedRootPath_(String const& rootPath)
{
    if (!rootPath.isValid())
        return LOG_FAILURE(logModule_, FILE_INPUT "setValidatedRootPath_(): invalid parameter \"rootPath\".");
    String const fullPath = Path::getCanonicPath(manager_->getFullPath(rootPath));
    if (!common::Directory::exists(fullPath))
        return LOG_FAILURE(logModule_,
                           FILE_INPUT
                           "setValidatedRootPath_(): set root path \"%s\" (full root path \"%s\") does not exist.",
                           rootPath.printable(), fullPath.printable());
    fullRootPath_ = fullPath;
    return RC_OK;
}

ResultCode AudioInputFromFile::getFullFilePath_(String const& filePath, String& fullPath) const
{
    if (filePath.isEmpty())
        return LOG_FAILURE(logModule_, FILE_INPUT "getFullFilePath_(): invalid parameter \"filePath\".");

    // A configured input always has a root path: the configuration's folder, unless it names another.
    String joined = filePath;
    // With pathsAsGiven_ the name is used without the root path and is only brought into canonical
    // form below.
    if (!pathsAsGiven_)
        RETURN_IF_FAILED(logModule_, Path::getFullFilePath(fullRootPath_, filePath, joined),
                         FILE_INPUT "getFullFilePath_(): getFullFilePath() of root path \"%s\" and file \"%s\" failed "
                                    "with result=%s.",
                         fullRootPath_.printable(), filePath.printable());
    fullPath = Path::getCanonicPath(joined);
    return toResult(fullPath.isValid());
}

// Loading

ResultCode AudioInputFromFile::replaceList_(char const* operation, Array<String> const& files)
{
    RETURN_IF_FAILED(logModule_, TRACED(prepareFileList_, (files)),
                     FILE_INPUT "%s(): prepareFileList_() failed with result=%s.", operation);
    return RC_OK;
}

// The order matters: announced samples are saved, the old list is dropped, and the new one is
// built in a local variable that replaces list_ only when everything has loaded. An empty name
// array or a failed backup leaves the old list in place. Any later failure leaves an empty list,
// which startCapture() refuses.
ResultCode AudioInputFromFile::prepareFileList_(Array<String> const& fileNames)
{
    if (fileNames.count() == 0)
        return LOG_FAILURE(logModule_, FILE_INPUT "prepareFileList_(): invalid parameter \"fileNames\".");
    RETURN_IF_FAILED(logModule_, TRACED(prepareAnnouncedDataBackup_, ()),
                     FILE_INPUT "prepareFileList_(): prepareAnnouncedDataBackup_() failed with result=%s.");

    // The old samples go first, so that two lists are never in memory together.
    list_ = {};
    sFileList list;
    list.count = fileNames.count();
    list.files.reset(new (std::nothrow) sFile[list.count]);
    if (!list.files)
        return LOG_FAILURE(logModule_, FILE_INPUT "prepareFileList_(): no memory available.");

    ResultCode rc = RC_OK;
    // Stops at the first file that cannot be used; a list is taken over completely or not at all.
    for (int index = 0; index < list.count && rc == RC_OK; ++index)
        rc = openFile_(fileNames[index], list.files[index]);
    if (rc == RC_OK)
        rc = loadSamples_(list);
    if (rc == RC_OK)
        list_ = std::move(list);
    return rc;
}

/// The wrapper may still read chunks that were announced before the capture stopped.
ResultCode AudioInputFromFile::prepareAnnouncedDataBackup_()
{
    // A second list change before the next capture. readPos_ already points into the backup, which
    // does not depend on list_, so there is nothing left to save.
    if (pBackupBuffer_) {
        LOG_INFO(logModule_, FILE_INPUT "prepareAnnouncedDataBackup_(): backup is already prepared.");
        return RC_OK;
    }
    if (announcedChunks_ == 0)
        return RC_OK;

    // The last announced chunk may be short, so the remaining samples limit the copy: 3 chunks of
    // 480 make 1440, but with 1000 samples remaining only 1000 are copied. The product is formed
    // in 64 bits because it may exceed an int.
    std::int64_t const announced = std::int64_t{announcedChunks_} * samplesPerChunk_;
    auto const count = static_cast<int>(std::min<std::int64_t>(announced, remainingSamples_));
    pBackupBuffer_ = allocateSamples_(count);
    if (!pBackupBuffer_)
        return LOG_FAILURE(logModule_, FILE_INPUT "prepareAnnouncedDataBackup_(): no memory available.");
    std::copy_n(readPos_, count, pBackupBuffer_.get());
    // read_() carries on from here without knowing about the change. remainingSamples_ may be
    // larger than the backup, but announcedChunks_ ends the reading in time: with 1 chunk
    // announced and 1000 samples remaining, 480 are copied, one read takes them, and the next is
    // refused.
    readPos_ = pBackupBuffer_.get();
    return RC_OK;
}

/// Leaves the file at its first sample.
ResultCode AudioInputFromFile::openFile_(String const& name, sFile& file) const
{
    RETURN_IF_FAILED(logModule_, TRACED(getFullFilePath_, (name, file.path)),
                     FILE_INPUT "prepareFileList_(): getFullFilePath_() of file \"%s\" failed with result=%s.",
                     name.printable());
    char const* const path = file.path.printable();
    RETURN_IF_FAILED(logModule_, file.handle.open(file.path, "rb"),
                     FILE_INPUT "prepareFileList_(): failed to open file \"%s\" with result=%s.", path);

    ParamSet<int> rate;
    ParamSet<int> channels;
    ParamSet<int> samples;
    RETURN_IF_FAILED(logModule_, AudioTools::readAudioFileHeader(logModule_, &file.handle, rate, channels, samples),
                     FILE_INPUT "prepareFileList_(): readAudioFileHeader() of file \"%s\" failed with result=%s.",
                     path);
    // The sample count is the one value the header must supply. Rate and channel count are
    // compared only if the header sets them, so a file without them is taken to have the
    // configured format.
    if (!samples.isSet)
        return LOG_FAILURE(logModule_, FILE_INPUT "prepareFileList_(): no data in file \"%s\"", path);
    if ((rate.isSet && rate.value != sampleRate_) || (channels.isSet && channels.value != channelCount_))
        return LOG_FAILURE(logModule_,
                           FILE_INPUT "prepareFileList_(): format of audio file \"%s\" does not match given format.",
                           path);

    // The header reader has checked the count against the file's size. A partial frame would end the capture in a
    // chunk without a single frame.
    int const partialFrame = samples.value % channelCount_;
    if (partialFrame != 0)
        LOG_WARNING(logModule_,
                    FILE_INPUT "prepareFileList_(): file \"%s\" ends in a partial frame of %d sample(s), which is "
                               "left out.",
                    path, partialFrame);
    // With 2 channels, 1001 samples leave a remainder of 1 and 1000 are kept. Whole frames in
    // every file also mean that each file starts on a frame boundary in the common block.
    file.sampleCount = samples.value - partialFrame;
    return RC_OK;
}

// Works in two passes: the first gives each file its place in one common block, the second reads
// the files into it. Files of 1000, 500 and 200 samples start at 0, 1000 and 1500, and the block
// holds 1700.
ResultCode AudioInputFromFile::loadSamples_(sFileList& list) const
{
    std::int64_t total = 0;
    // The loop ends as soon as the total exceeds INT_MAX, so the cast of an offset cannot lose
    // anything. The 64-bit total has room for the one addition that goes past the limit.
    for (int index = 0; index < list.count && total <= INT_MAX; ++index) {
        list.files[index].firstSample = static_cast<int>(total);
        total += list.files[index].sampleCount;
    }
    if (total <= INT_MAX)
        list.samples = allocateSamples_(static_cast<int>(total));
    // Also reached when the total is too large for an int: nothing was allocated then, and the
    // block is still null.
    if (!list.samples)
        return LOG_FAILURE(logModule_, FILE_INPUT "prepareFileList_(): no memory available.");
    LOG_INFO(logModule_,
             FILE_INPUT "prepareFileList_(): NOTE: This version of AudioInputFromFile reads the whole audio "
                        "file list into a heap buffer. It uses explicitly a system calloc since the metric "
                        "measurement of ZQ would otherwise be falsified!");

    // openFile_() has left each handle at its first sample, so no seek is needed. The bytes go
    // into the block without conversion.
    for (int index = 0; index < list.count; ++index) {
        sFile& file = list.files[index];
        std::size_t const bytes = file.sampleCount * sizeof(short);
        // Fewer bytes than expected count as a failure, since the rest of the file's range would
        // otherwise play as the zeros that calloc put there.
        if (file.handle.read(list.samples.get() + file.firstSample, bytes) != bytes)
            return LOG_FAILURE(logModule_, FILE_INPUT "prepareFileList_(): unable to read the whole file \"%s\".",
                               file.path.printable());
    }
    return RC_OK;
}

// Returns a null block when memory runs out, which both callers test for. The memory is zeroed.
AudioInputFromFile::SampleBlock AudioInputFromFile::allocateSamples_(int count)
{
    // A request for nothing may be answered with null, which would look like a failure.
    SampleBlock block(static_cast<short*>(std::calloc(std::max(count, 1), sizeof(short))));
    if (block)
        Vantrel_PAL_AdviseFilling(block.get(), count * sizeof(short));
    return block;
}

} // namespace velora::audio
