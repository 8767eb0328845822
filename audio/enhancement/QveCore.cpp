/*
 * Creates an engine instance from a BSD file, reads back the layout it was configured with, and
 * runs planar frames through it. The set-up has to run in order, `init` and then
 * `pullConfigDetails`, because the channel counts, frame shift and sample rate are zero until
 * then. Those numbers then shape both audio formats and tell `process` how to split a frame into
 * channel pointers. The ASR mode decides whether decoding info is fetched and whether the output
 * gets a second engine pass.
 */
#include "audio/enhancement/QveCore.h"

#include "common/files/File.h"
#include "common/logging/Log.h"

#include <array>
#include <climits>

namespace velora::audio {
namespace {

/// Far beyond any real frame, and small enough that no buffer size overflows.
constexpr int kMaxFrameShift = 1 << 20;

/// The pointers of one group's channels, null beyond its count. `next` moves on to the following group.
template <class Sample>
std::array<Sample*, kQveMaxGroupChannels> takeGroup(Sample* base, int stride, int& next, int count)
{
    std::array<Sample*, kQveMaxGroupChannels> group{};
    // With a stride of 160, two microphones get `base` and `base + 160` and leave `next` at 2, so
    // the first receive channel gets `base + 320`. `count` must not exceed the array, which the
    // limits in `pullNumbers_` ensure.
    for (int channel = 0; channel < count; ++channel)
        group[channel] = base + static_cast<std::ptrdiff_t>(next++) * stride;
    return group;
}

} // namespace

QveCore::sVersion QveCore::version()
{
    int major = 0;
    int minor = 0;
    sVersion version;
    qveGetVersion(&major, &minor, &version.text, &version.comment);
    return version;
}

QveCore::~QveCore()
{
    // An `init` that fails after qveCreate() leaves the handle set, so its error paths need no
    // clean-up of their own.
    if (qveHandle_ != nullptr)
        qveDestroy(&qveHandle_);
}

ResultCode QveCore::init(String const& bsdFile)
{
    if (int const error = qveCreate(&qveHandle_, 0, 0); error != qve_Ok)
        return LOG_FAILURE(log_, "initQveCore(): qveCreate() failed with error \"%d\"", error);

    common::File file;
    if (ResultCode const rc = file.open(bsdFile, "rb"); rc != RC_OK) {
        LOG_ERROR(log_, "initQveCore(): bsdFile.open(%s) failed with error \"%d\"", bsdFile.printable(), rc);
        return rc;
    }
    Array<signed char> content;
    if (file.readAllData(content) != RC_OK)
        return LOG_FAILURE(log_, "initQveCore(): failed to read contend of bsd file \"%s\"", bsdFile.printable());

    LOG_INFO(log_, "initQveCore(): using bsd file \"%s\"", bsdFile.printable());
    // `params` points into `content`, which therefore has to outlive the qveInitialize() call.
    tqveInitParams const params{1, content.data(), {}, content.count(), {}};
    if (int const error = qveInitialize(qveHandle_, &params); error != qve_Ok)
        return LOG_FAILURE(log_, "initQveCore(): qveInitialize() failed with error \"%d\"", error);
    return RC_OK;
}

ResultCode QveCore::pullConfigDetails()
{
    // The numbers must be pulled before the mode is tested: `asrMode_` starts as qveAudioOnly, and
    // the test would see that default instead of the engine's answer.
    if (pullSummary_() != RC_OK || pullNumbers_() != RC_OK)
        return RC_ERROR;
    if (asrMode_ == qveSpeechProbLSB)
        return pullDecodingInfo_();
    if (asrMode_ == qveAudioOnly)
        return RC_OK;
    return LOG_FAILURE(log_,
                       "pullConfigDetailsFromQVECore(): unsupported ASR mode found: \"%d\". Please configure "
                       "qveAudioOnly, or qveSpeechProbLSB.",
                       asrMode_);
}

ResultCode QveCore::checkQuery_(char const* item, int result, int expected) const
{
    if (result == expected)
        return RC_OK;
    return LOG_FAILURE(log_, "pullConfigDetailsFromQVECore(): qveGetData(%s) failed with error \"%d\"", item, result);
}

ResultCode QveCore::pullSummary_()
{
    std::array<char, 128> text{};
    int size = static_cast<int>(text.size());
    if (checkQuery_("qve_BSDInfoStr", qveGetData(qveHandle_, qve_BSDInfoStr, 0, &size, text.data())) != RC_OK)
        return RC_ERROR;
    // Ends the text even if the engine fills all 128 bytes without a terminator.
    text.back() = '\0';
    LOG_INFO(log_, "pullConfigDetailsFromQVECore(): qveGetData(qve_BSDInfoStr) = \"%s\"", text.data());
    return RC_OK;
}

ResultCode QveCore::pullNumbers_()
{
    // `value` refers to the member itself, so the engine writes straight into it and a number that
    // fails the range check stays there. The channel limits match the arrays that `takeGroup`
    // fills.
    struct sItem
    {
        eqveDataId id;
        char const* name;
        int& value;
        int minimum;
        int maximum;
    };
    sItem const items[] = {
        {qve_OpMode, "qve_OpMode", opMode_, INT_MIN, INT_MAX},
        {qve_ASRMode, "qve_ASRMode", asrMode_, INT_MIN, INT_MAX},
        {qve_FrameShift, "qve_FrameShift", frameShift_, 1, kMaxFrameShift},
        {qve_SampleRate, "qve_SampleRate", sampleRate_, 1, INT_MAX},
        {qve_MicInCnt, "qve_MicInCnt", micInCount_, 0, kQveMaxGroupChannels},
        {qve_RecvInCnt, "qve_RecvInCnt", recvInCount_, 0, kQveMaxGroupChannels},
        {qve_RefInCnt, "qve_RefInCnt", refInCount_, 0, kQveMaxGroupChannels},
        {qve_MicOutCnt, "qve_MicOutCnt", micOutCount_, 0, kQveMaxGroupChannels},
        {qve_RecvOutCnt, "qve_RecvOutCnt", recvOutCount_, 0, kQveMaxGroupChannels},
    };

    for (sItem const& item : items) {
        int size = sizeof item.value;
        if (checkQuery_(item.name, qveGetData(qveHandle_, item.id, 0, &size, &item.value)) != RC_OK)
            return RC_ERROR;
        LOG_INFO(log_, "pullConfigDetailsFromQVECore(): qveGetData(%s) = \"%d\"", item.name, item.value);
        if (item.value < item.minimum || item.value > item.maximum)
            return LOG_FAILURE(log_, "pullConfigDetailsFromQVECore(): %s is %d, outside the range %d to %d.", item.name,
                               item.value, item.minimum, item.maximum);
    }
    return RC_OK;
}

ResultCode QveCore::pullDecodingInfo_()
{
    constexpr char const* kItem = "qve_AudioTypeForASR";
    int size = 0;
    // Asks for the size alone, with no buffer and a size of 0. qve_BufferTooSmall is the one good
    // answer here; even qve_Ok counts as a failure.
    if (checkQuery_(kItem, qveGetData(qveHandle_, qve_AudioTypeForASR, 0, &size, nullptr), qve_BufferTooSmall) != RC_OK)
        return RC_ERROR;

    qveDecodingInfo_.resize(size);
    if (!qveDecodingInfo_.isValid() || qveDecodingInfo_.count() != size)
        return LOG_FAILURE(log_, "pullConfigDetailsFromQVECore(): qveDecodingInfo_.resize() failed.");
    return checkQuery_(kItem, qveGetData(qveHandle_, qve_AudioTypeForASR, 0, &size, qveDecodingInfo_.writableData()));
}

AudioFormat QveCore::inFormat() const
{
    return {AudioFormat::SAMPLES_PCM16, sampleRate_, frameShift_, inChannels()};
}

AudioFormat QveCore::outFormat() const
{
    // The decoding info is attached in this mode alone, since `pullConfigDetails` fetches it in no
    // other.
    if (asrMode_ == qveSpeechProbLSB)
        return {AudioFormat::SAMPLES_PCM16, sampleRate_, frameShift_, outChannels(), qveDecodingInfo_};
    return {AudioFormat::SAMPLES_PCM16, sampleRate_, frameShift_, outChannels()};
}

int QveCore::process(sFrame const& in, short* out, tqveDebug* debug)
{
    int nextIn = 0;
    auto const micIn = takeGroup(in.base, in.stride, nextIn, micInCount_);
    auto const recvIn = takeGroup(in.base, in.stride, nextIn, recvInCount_);
    auto const refIn = takeGroup(in.base, in.stride, nextIn, refInCount_);
    int nextOut = 0;
    auto const micOut = takeGroup(out, frameShift_, nextOut, micOutCount_);
    auto const recvOut = takeGroup(out, frameShift_, nextOut, recvOutCount_);

    int const result =
        qveProcess(qveHandle_, micIn.data(), recvIn.data(), refIn.data(), micOut.data(), recvOut.data(), debug);
    // The microphone outputs lie back to back from `micOut[0]`, so two channels of 160 samples go
    // in as one run of 320, and the receive outputs behind them are left out. The result of this
    // step and the probability are not passed on; the caller sees what qveProcess() returned.
    if (result == qve_Ok && asrMode_ == qveSpeechProbLSB) {
        int probability = 0;
        qvePrepareDataForASR(qveHandle_, micOut[0], frameShift_ * micOutCount_, 0, 0, &probability);
    }
    return result;
}

} // namespace velora::audio
