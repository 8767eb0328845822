#include "platform/engine/MicrophoneChannel.h"

namespace velora::engine {
namespace {

constexpr int kNoiseSuppressionDb = -15;
constexpr int kEchoSuppressionDb = -40;

/// While the user talks, suppression would cost more of the voice than it gains on the little echo that is left.
constexpr int kEchoSuppressionInDoubleTalkDb = -1;

} // namespace

bool MicrophoneChannel::init(sSettings const& settings)
{
    settings_ = settings;
    preprocessor_.reset(speex_preprocess_state_init(settings.frameShift, settings.sampleRate));
    if (!preprocessor_ || !frame_.allocate(settings.frameShift))
        return false;
    setPreprocessor_(SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, kNoiseSuppressionDb);
    return settings.refIn == 0 || initEchoStages_();
}

bool MicrophoneChannel::initEchoStages_()
{
    int const frameShift = settings_.frameShift;
    canceller_.reset(speex_echo_state_init_mc(frameShift, settings_.tailFrames() * frameShift, 1, settings_.refIn));
    if (!canceller_ || !pathFilter_.init(settings_) || !interleavedReferences_.allocate(settings_.refIn * frameShift))
        return false;

    speex_echo_ctl(canceller_.get(), SPEEX_ECHO_SET_SAMPLING_RATE, &settings_.sampleRate);
    speex_preprocess_ctl(preprocessor_.get(), SPEEX_PREPROCESS_SET_ECHO_STATE, canceller_.get());
    setPreprocessor_(SPEEX_PREPROCESS_SET_ECHO_SUPPRESS, kEchoSuppressionDb);
    setPreprocessor_(SPEEX_PREPROCESS_SET_ECHO_SUPPRESS_ACTIVE, kEchoSuppressionInDoubleTalkDb);
    return true;
}

void MicrophoneChannel::setPreprocessor_(int request, spx_int32_t value)
{
    speex_preprocess_ctl(preprocessor_.get(), request, &value);
}

void MicrophoneChannel::process(short const* microphone, short const* const* references, short* out)
{
    if (canceller_) {
        for (int speaker = 0; speaker < settings_.refIn; ++speaker) {
            for (int n = 0; n < settings_.frameShift; ++n)
                interleavedReferences_[n * settings_.refIn + speaker] = references[speaker][n];
        }
        pathFilter_.process(microphone, references, frame_.data());
        speex_echo_cancellation(canceller_.get(), frame_.data(), interleavedReferences_.data(), out);
    } else {
        std::copy_n(microphone, settings_.frameShift, out);
    }
    speex_preprocess_run(preprocessor_.get(), out);
}

void MicrophoneChannel::forgetAudio()
{
    pathFilter_.forgetAudio();

    // The preprocessor has no reset; silence pushes out the frame that it holds back.
    frame_.zero();
    speex_preprocess_run(preprocessor_.get(), frame_.data());
}

int MicrophoneChannel::speechProbability() const
{
    spx_int32_t percent = 0;
    speex_preprocess_ctl(preprocessor_.get(), SPEEX_PREPROCESS_GET_PROB, &percent);
    return percent;
}

} // namespace velora::engine
