/*
 * Lays the prompt and the user on one time line as whole arrays, lets the room's acoustics turn
 * them into echo and microphone, and resamples the tracks for the recogniser. hearTurn builds its
 * own capture and passes it through tracksOf, which also takes captures made elsewhere.
 */
#include "bench/bargein/Offline.h"

#include "bench/bargein/Recogniser.h"
#include "bench/bargein/Signals.h"

#include <algorithm>

namespace velora::bench {
namespace {

constexpr double kPromptAt = 0.5;
constexpr double kAfterwards = 1;

std::size_t samplesOf(double seconds)
{
    return static_cast<std::size_t>(seconds * kRoomRate);
}

} // namespace

sTracks hearTurn(sSound const& prompt, std::vector<dialogue::sReflection> const& echoPath, Samples const& noise,
                 sUserSpeech const* user)
{
    std::size_t const promptFrom = samplesOf(kPromptAt);
    // An empty prompt ends where it would have begun, so promptEnd equals promptAt.
    std::size_t const promptTo = prompt.samples.empty() ? promptFrom : promptFrom + prompt.samples.size();
    // Without a user both bounds are 0, and the prompt alone decides the length.
    std::size_t const userFrom = user == nullptr ? 0 : promptFrom + samplesOf(user->delay);
    std::size_t const userTo = user == nullptr ? 0 : userFrom + user->voice->samples.size();
    std::size_t length = std::max(promptTo, userTo) + samplesOf(kAfterwards);
    // Rounds up to whole chunks and adds one even to an exact multiple: with chunks of 160, 1000
    // samples become 1120 and 960 also become 1120.
    length = (length / kRoomChunk + 1) * kRoomChunk;

    Samples played(length);
    Samples const louder = scaled(prompt.samples, kVolume / 100.0);
    std::copy(louder.begin(), louder.end(), played.begin() + static_cast<std::ptrdiff_t>(promptFrom));
    Samples said(length);
    if (user != nullptr) {
        Samples const voice = scaled(user->voice->samples, dialogue::Room::kUserGain);
        std::copy(voice.begin(), voice.end(), said.begin() + static_cast<std::ptrdiff_t>(userFrom));
    }

    dialogue::Acoustics room(echoPath, noise);
    Samples echo = room.echoOf(played);
    Samples heard = room.hear(echo, said);
    // The arrays are moved only now, after the room has read them.
    dialogue::sCapture const capture{{kRoomRate, std::move(played)},
                                     {kRoomRate, std::move(echo)},
                                     {kRoomRate, std::move(said)},
                                     {kRoomRate, std::move(heard)}};
    return tracksOf(capture, kPromptAt, static_cast<double>(promptTo) / kRoomRate);
}

sTracks tracksOf(dialogue::sCapture const& capture, double promptAt, double promptEnd)
{
    // The order differs from the capture's: what was played becomes the reference. The times are
    // in seconds, so resampling leaves them alone.
    return {resample(capture.user, Recogniser::kRate),
            resample(capture.microphone, Recogniser::kRate),
            resample(capture.played, Recogniser::kRate),
            resample(capture.echo, Recogniser::kRate),
            promptAt,
            promptEnd};
}

} // namespace velora::bench
