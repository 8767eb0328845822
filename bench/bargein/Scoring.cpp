#include "bench/bargein/Scoring.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace velora::bench {
namespace {

/// The configuration model's defaults.
constexpr int kMinSpeechLength = 120;
constexpr int kJumpBackTime = 200;
constexpr int kMinTrailingSilence = 2000;

constexpr double kShortestQuiet = 1;

/// Where a stretch is cut decides much of what one decoding pass makes of it: moved by a millisecond, the recogniser's
/// frames of 10 ms fall elsewhere on the speech. The five utterances of one recording, their cuts moved by 0 to 10 ms
/// a millisecond at a time, gave from 39 to 51 errors in 71 words. A segmentation cuts anywhere within its chunk, so
/// each stretch is decoded from this many starts, a step apart within one of the recogniser's frames, and the figures
/// are the mean of the passes.
constexpr int kCutPlaces = 5;
constexpr double kCutStepSeconds = 0.002;

int intOf(cJSON const* module, char const* key, int fallback)
{
    cJSON const* const value = cJSON_GetObjectItemCaseSensitive(module, key);
    return cJSON_IsNumber(value) ? value->valueint : fallback;
}

} // namespace

sCutting cuttingOf(std::string const& graphText, double chunkSeconds)
{
    std::unique_ptr<cJSON, void (*)(cJSON*)> const graph(cJSON_Parse(graphText.c_str()), cJSON_Delete);
    cJSON const* module = nullptr;
    cJSON const* item = nullptr;
    cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(graph.get(), "module_config"))
    {
        cJSON const* const name = cJSON_GetObjectItemCaseSensitive(item, "name");
        if (cJSON_IsString(name) && std::string(name->valuestring) == "segmentation")
            module = item;
    }
    if (module == nullptr)
        throw std::runtime_error("the graph has no module \"segmentation\"");
    int const minSpeech = intOf(module, "min_speech_length", kMinSpeechLength);
    int const jumpBack = intOf(module, "jump_back_time", kJumpBackTime);
    int const trailing = intOf(module, "min_trailing_silence", kMinTrailingSilence);

    // Speech is confirmed on the chunk that brings it to "min_speech_length"; the module then hands on what it held
    // back, at most min_speech_length / D + jump_back_time / D chunks of D, each quotient truncated, and that chunk.
    double const chunkMs = 1000 * chunkSeconds;
    double const confirming = std::ceil(minSpeech / chunkMs);
    double const held = std::floor(minSpeech / chunkMs) + std::floor(jumpBack / chunkMs);
    return {(held - (confirming - 1)) * chunkSeconds, (minSpeech + trailing) / 1000.0};
}

std::vector<sSpan> utterances(sSpeech const& speech, double userAt, sCutting const& cutting)
{
    double const rate = speech.atSixteen.rate;
    std::vector<sSpan> spans;
    for (sSentence const& sentence : speech.sentences) {
        double const from = std::max(0.0, userAt + static_cast<double>(sentence.begin) / rate - cutting.leadIn);
        if (!spans.empty())
            spans.back().to = std::min(spans.back().to, from);
        spans.push_back({from, userAt + static_cast<double>(sentence.end) / rate + cutting.trailing});
    }
    return spans;
}

std::vector<sSpan> promptOnly(std::vector<sSpan> const& utterances, double promptFrom, double promptTo)
{
    std::vector<sSpan> quiet;
    if (utterances.empty())
        return {{promptFrom, promptTo}};
    for (sSpan const span : {sSpan{promptFrom, utterances.front().from}, sSpan{utterances.back().to, promptTo}}) {
        if (span.to - span.from >= kShortestQuiet)
            quiet.push_back(span);
    }
    return quiet;
}

sSound cut(sSound const& sound, sSpan span)
{
    auto const at = [&sound](double seconds) {
        return std::clamp<std::ptrdiff_t>(std::lround(seconds * sound.rate), 0,
                                          static_cast<std::ptrdiff_t>(sound.samples.size()));
    };
    return {sound.rate, Samples(sound.samples.begin() + at(span.from), sound.samples.begin() + at(span.to))};
}

void scoreLater(Pool& pool, std::shared_ptr<sSound const> const& track, sSpeech const& speech,
                std::vector<sSpan> const& spans, std::vector<sSpan> const& quiet, sScore& into)
{
    if (spans.size() != speech.sentences.size())
        throw std::invalid_argument("one utterance for each sentence");
    static std::mutex adding;
    auto const add = [&into](double sScore::*figure, int count) {
        std::lock_guard const lock(adding);
        into.*figure += static_cast<double>(count) / kCutPlaces;
    };
    auto const moved = [](sSpan span, int place) {
        double const by = place * kCutStepSeconds;
        return sSpan{span.from + by, span.to + by};
    };
    double const end = static_cast<double>(track->samples.size()) / track->rate;
    // The longest passes first, so that they do not keep a thread busy at the end.
    for (int place = 0; place < kCutPlaces; ++place) {
        pool.submit([track, span = moved({0, end}, place), &transcript = speech.transcript, add] {
            Recogniser heard;
            add(&sScore::wholeErrors, wordErrors(transcript, heard.transcribe(cut(*track, span))));
        });
    }
    for (int place = 0; place < kCutPlaces; ++place) {
        for (std::size_t n = 0; n < spans.size(); ++n) {
            pool.submit([track, span = moved(spans[n], place), &transcript = speech.sentences[n].transcript, add] {
                Recogniser heard;
                add(&sScore::utteranceErrors, wordErrors(transcript, heard.transcribe(cut(*track, span))));
            });
        }
        for (sSpan const span : quiet) {
            pool.submit([track, span = moved(span, place), add] {
                Recogniser heard;
                add(&sScore::falseWords, wordCount(heard.transcribe(cut(*track, span))));
            });
        }
    }
}

} // namespace velora::bench
