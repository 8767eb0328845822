/*
 * Turns JSON text into engine settings, or into nothing if any part of it fails. The text is
 * parsed whole, then each row of a table finds its member by exact name and checks it, and rules
 * that span values come last. Members that no row names are ignored.
 */
#include "platform/engine/Settings.h"

#include "platform/engine/Qve.h"

#include <cjson/cJSON.h>

#include <memory>

namespace velora::engine {
namespace {

struct sKey
{
    char const* name;
    int sSettings::*value;
    int minimum;
    int maximum;
};

// A field of sSettings without a row here would stay zero, whatever the text says.
constexpr sKey kKeys[] = {
    {"sample_rate", &sSettings::sampleRate, 8000, 48000},
    {"frame_shift", &sSettings::frameShift, 32, 2048},
    {"mic_in", &sSettings::micIn, 1, kQveMaxGroupChannels},
    {"recv_in", &sSettings::recvIn, 0, kQveMaxGroupChannels},
    {"ref_in", &sSettings::refIn, 0, kQveMaxGroupChannels},
    {"mic_out", &sSettings::micOut, 1, kQveMaxGroupChannels},
    {"recv_out", &sSettings::recvOut, 0, kQveMaxGroupChannels},
    {"asr_mode", &sSettings::asrMode, qveAudioOnly, qveSpeechProbLSB},
    {"echo_tail_ms", &sSettings::echoTailMs, 10, 1000},
};

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

/// Null unless the text is one JSON value and nothing else.
Json parseJson(std::string_view text)
{
    char const* end = nullptr;
    Json json(cJSON_ParseWithLengthOpts(text.data(), text.size(), &end, 0), &cJSON_Delete);
    // The parser stops after the first value, so `{} x` would pass without this look beyond `end`.
    if (json && text.find_first_not_of(" \t\r\n", end - text.data()) != std::string_view::npos)
        json.reset();
    return json;
}

bool isWholeNumberInRange(cJSON const* item, sKey const& key)
{
    // A missing item is null and fails the first test, before it is read. For 480.5 valueint is
    // 480, so the comparison refuses it.
    return cJSON_IsNumber(item) != 0 && item->valuedouble == item->valueint && item->valueint >= key.minimum &&
           item->valueint <= key.maximum;
}

bool isConsistent(sSettings const& settings)
{
    // The range of asr_mode lets 2 through; it is refused here.
    return settings.micOut <= settings.micIn && settings.recvOut <= settings.recvIn &&
           (settings.asrMode == qveAudioOnly || settings.asrMode == qveSpeechProbLSB);
}

} // namespace

std::optional<sSettings> parseSettings(std::string_view text)
{
    Json const json = parseJson(text);
    if (cJSON_IsObject(json.get()) == 0)
        return std::nullopt;

    sSettings settings{};
    for (sKey const& key : kKeys) {
        cJSON const* const item = cJSON_GetObjectItemCaseSensitive(json.get(), key.name);
        if (!isWholeNumberInRange(item, key))
            return std::nullopt;
        settings.*key.value = item->valueint;
    }
    return isConsistent(settings) ? std::optional(settings) : std::nullopt;
}

} // namespace velora::engine
