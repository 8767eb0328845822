/*
 * Feeds a microphone and its reference, frame by frame, through either the library's engine or
 * SpeexDSP. Both ways share runFrames, which pads the input, times the loop and takes out the
 * canceller's delay, so their outputs and costs can be compared directly. frameAndTailOf reads the
 * frame, tail and rate from the engine's settings; handing the same shape to cancelWithSpeex makes
 * both work on equal terms.
 */
#include "bench/bargein/Cancellers.h"

#include "platform/engine/Qve.h"
#include "platform/engine/Settings.h"

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <sys/resource.h>

namespace velora::bench {
namespace {

// User and system time of the calling thread alone, so jobs that run on other threads at the same
// time do not add to the figure.
double threadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto const seconds = [](timeval const& time) {
        return static_cast<double>(time.tv_sec) + 1e-6 * static_cast<double>(time.tv_usec);
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// runFrames walks both signals with one index and sizes its output by the microphone, so unequal
// lengths or rates would pair the wrong samples.
void requireSameShape(sSound const& microphone, sSound const& reference, int rate)
{
    if (microphone.rate != rate || reference.rate != rate || microphone.samples.size() != reference.samples.size())
        throw std::invalid_argument("the microphone and its reference differ in rate or length");
}

/// Runs `process(mic, ref, out)` on whole frames; the last frame is filled up with silence.
template <class Process>
sCancelled runFrames(int frame, int latency, sSound const& microphone, sSound const& reference, Process&& process)
{
    std::size_t const length = microphone.samples.size();
    // Leaves room for the delay and rounds up, with at least one frame even for empty input. With
    // 1000 samples, a frame of 160 and a latency of 160, 1160 / 160 + 1 gives 8 frames, or 1280
    // samples. Dropping the first 160 leaves 1120, enough to cut back to 1000.
    std::size_t const frames = (length + latency) / frame + 1;
    Samples mic = microphone.samples;
    Samples ref = reference.samples;
    mic.resize(frames * frame);
    ref.resize(frames * frame);
    Samples out(frames * frame);

    // The copying and padding above stay outside the measured time.
    double const before = threadCpuSeconds();
    for (std::size_t first = 0; first < out.size(); first += frame)
        process(&mic[first], &ref[first], &out[first]);
    double const spent = threadCpuSeconds() - before;

    // Removing the delay first and cutting the length second keeps the output in step with the
    // microphone, and as long.
    out.erase(out.begin(), out.begin() + latency);
    out.resize(length);
    return {{microphone.rate, std::move(out)}, 1e6 * spent / static_cast<double>(frames)};
}

} // namespace

sFrameAndTail frameAndTailOf(std::string const& engineSettings)
{
    std::optional<engine::sSettings> const settings = engine::parseSettings(engineSettings);
    if (!settings)
        throw std::invalid_argument("not valid settings of the engine");
    // The tail is set in milliseconds and returned in samples: 200 ms at 16000 Hz are 3200.
    return {settings->sampleRate, settings->frameShift, settings->echoTailMs * settings->sampleRate / 1000};
}

sCancelled cancelWithEngine(std::string const& engineSettings, sSound const& microphone, sSound const& reference)
{
    sFrameAndTail const shape = frameAndTailOf(engineSettings);
    requireSameShape(microphone, reference, shape.rate);

    tqveHandle handle = nullptr;
    tqveInitParams const params{1, engineSettings.data(), {}, static_cast<std::int32_t>(engineSettings.size()), {}};
    // Initialising is tried only when creating succeeded. Until the owner below takes the handle,
    // this branch has to destroy it by hand.
    if (qveCreate(&handle, 0, 0) != qve_Ok || qveInitialize(handle, &params) != qve_Ok) {
        qveDestroy(&handle);
        throw std::runtime_error("cannot initialise the engine");
    }
    std::unique_ptr<qveEngine, void (*)(qveEngine*)> const owner(handle,
                                                                 [](qveEngine* engine) { qveDestroy(&engine); });

    // Its output is one frame late.
    int failures = 0;
    sCancelled cancelled =
        runFrames(shape.frame, shape.frame, microphone, reference, [&](short* mic, short* ref, short* out) {
            // The engine takes arrays of pointers, so each mono block is wrapped in an array of
            // one.
            short const* const micIn[] = {mic};
            short const* const refIn[] = {ref};
            short* const micOut[] = {out};
            // Failures are only counted inside the timed loop. One failed frame is enough to
            // discard the whole output afterwards.
            failures += qveProcess(handle, micIn, nullptr, refIn, micOut, nullptr, nullptr) != qve_Ok ? 1 : 0;
        });
    if (failures > 0)
        throw std::runtime_error("the engine failed to process a frame");
    return cancelled;
}

sCancelled cancelWithSpeex(sFrameAndTail const& shape, sSound const& microphone, sSound const& reference)
{
    requireSameShape(microphone, reference, shape.rate);
    std::unique_ptr<SpeexEchoState, void (*)(SpeexEchoState*)> const echo(
        speex_echo_state_init(shape.frame, shape.tail), speex_echo_state_destroy);
    // Declared after the echo state and therefore destroyed before it, which matters because the
    // preprocessor is given a pointer to that state below.
    std::unique_ptr<SpeexPreprocessState, void (*)(SpeexPreprocessState*)> const preprocess(
        speex_preprocess_state_init(shape.frame, shape.rate), speex_preprocess_state_destroy);
    if (!echo || !preprocess)
        throw std::runtime_error("cannot make SpeexDSP's states");
    int rate = shape.rate;
    // The echo state starts out assuming 8000 Hz, so it has to be told the real rate.
    speex_echo_ctl(echo.get(), SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
    speex_preprocess_ctl(preprocess.get(), SPEEX_PREPROCESS_SET_ECHO_STATE, echo.get());

    return runFrames(shape.frame, 0, microphone, reference, [&](short* mic, short* ref, short* out) {
        // The order matters: the canceller writes the output block, and the preprocessor then
        // works on it in place, using what the echo state has just learned about the echo that is
        // left.
        speex_echo_cancellation(echo.get(), mic, ref, out);
        speex_preprocess_run(preprocess.get(), out);
    });
}

} // namespace velora::bench
