/*
 * Defines the audio graphs that the churn switches on and off, and what it takes to run them: JSON
 * entries for configured modules, and actors for devices and host modules. Names tie these
 * together, so a module in a graph's row must be configured or added under exactly that name.
 * `configureModules` writes the input files, so it runs before `createHostModules`, which hands
 * `numbers.raw` to an actor.
 */
#include "tests/system/churn/Graphs.h"

#include "tests/support/EchoScene.h"
#include "tests/support/ManagerFixture.h"

namespace velora::test {
namespace {

constexpr sShape kNarrowStereo{kNarrow.rate, kNarrow.frames, 2};
// The shape in which `call_out` takes the stream of `call_enhancer`, as no converter stands
// between them.
constexpr sShape kEnhanced{16000, 256};

std::string format(sShape shape)
{
    return formatJson(shape.rate, shape.frames, shape.channels);
}

// A comma is written before `keys`, so these must not be empty, nor end in a comma. Nothing is
// escaped.
std::string module(std::string const& name, std::string const& type, std::string const& keys)
{
    return R"({"name": ")" + name + R"(", "type": ")" + type + R"(", )" + keys + '}';
}

// The module's name doubles as the device's name, so `createDevices` must use the same one. Here
// `keys` may be empty, but otherwise must end in a comma, since the format follows at once.
std::string device(std::string const& name, std::string const& type, std::string const& keys)
{
    return module(name, type, R"("device_name": ")" + name + R"(", )" + keys + format(kWide));
}

std::string converter(std::string const& name, sShape output)
{
    return module(name, "SampleRateConverter",
                  R"("filter_scope": "SRC_FILTER_SCOPE_RECOGNITION", "ring_buffer_size": 8, )" + format(output));
}

// Graph rows put these two source names after the colon, as in `split:master`, so renaming one
// here breaks those rows.
std::string distributor(std::string const& name)
{
    return module(name, "AudioStreamDistributor",
                  R"("input_channel_count": 1, "buffer_length_ms": 200, "master_output": "master",
                     "source_config": [{"name": "master"}, {"name": "slave"}])");
}

std::string segmentation(std::string const& name)
{
    return module(name, "AudioSegmentationModule",
                  R"("min_trailing_silence": 500, "min_speech_length": 20, "jump_back_time": 30,
                     "fast_adaption_length": 0)");
}

template <class Type, class... Arguments>
void add(Actors& actors, std::string const& name, Arguments... arguments)
{
    actors[name] = std::make_unique<Type>(name, arguments...);
}

} // namespace

// Joins neighbours within a row only: {a, b, c} gives (a, b) and (b, c), and a row of one name
// gives nothing. The test numbers its one-path scenarios by position in this list, so the order
// must stay the same from call to call.
std::vector<std::pair<std::string, std::string>> sGraph::paths() const
{
    std::vector<std::pair<std::string, std::string>> result;
    for (auto const& row : rows) {
        for (std::size_t sink = 1; sink < row.size(); ++sink)
            result.emplace_back(row[sink - 1], row[sink]);
    }
    return result;
}

// Lists each module once, by first appearance: `ref:mic` and `ref:spk` both count as `ref`, and a
// name without a colon is kept whole. The test draws actors by index from this order, so changing
// it changes what a seed replays.
std::vector<std::string> sGraph::modules() const
{
    std::vector<std::string> result;
    for (auto const& row : rows) {
        for (std::string const& end : row) {
            std::string const module = end.substr(0, end.find(':'));
            if (std::find(result.begin(), result.end(), module) == result.end())
                result.push_back(module);
        }
    }
    return result;
}

// An entry holds a name, rows of endpoints, and the witnesses that must hear audio. A witness must
// be an actor, since the test asks it what it has heard. A graph needs at least one path and one
// actor, since random picks are taken modulo their counts. The list is built once and is const, so
// threads may share references into it.
std::vector<sGraph> const& graphs()
{
    // clang-format off
    static std::vector<sGraph> const all{
        {"barge_in", {{"mic", "ref:mic", "to_narrow_stereo", "enhancer", "clean_recorder"},
                      {"prompt", "prompt_volume", "ref:spk", "speaker"}}, {"clean_recorder", "speaker"}},
        {"monitor", {{"mic", "ref:mic", "raw_recorder"},
                     {"prompt", "prompt_volume", "ref:spk"}}, {"raw_recorder"}},
        {"answer", {{"headset", "sync:mic", "split"},
                    {"split:master", "answer_meter", "segmenter", "answer_recorder"},
                    {"split:slave", "all_meter", "wide_file"},
                    {"question", "sync:spk", "earphone"}}, {"answer_recorder", "all_meter", "earphone"}},
        {"dictation", {{"headset", "sync:mic", "split"},
                       {"split:master", "dictation_out"},
                       {"split:slave", "dictation_recorder"}}, {"dictation_out"}},
        // Together, each of the two modules is before the other on one path.
        {"crossed", {{"input", "inner_sync:mic", "inner_ref:mic", "crossed_recorder"}}, {"crossed_recorder"}},
        {"jingle", {{"jingle", "inner_ref:spk", "inner_sync:spk", "jingle_out"}}, {"jingle_out"}},
        {"relay", {{"input", "timing:a", "relay_volume", "relay_out"}}, {"relay_out"}},
        {"transcode", {{"file", "timing:b", "to_narrow", "file_volume", "file_meter", "narrow_file"}}, {"file_meter"}},
        {"playlist", {{"list", "file_volume", "list_recorder"}}, {"list_recorder"}},
        {"announce", {{"alert", "alert_split"},
                      {"alert_split:master", "alert_volume", "to_wide", "horn"},
                      {"alert_split:slave", "alert_segmenter", "alert_recorder"}}, {"horn"}},
        {"call", {{"far_end", "call_enhancer", "call_out"}}, {"call_out"}},
        {"tap_call", {{"far_end", "call_enhancer", "call_recorder"}}, {"call_recorder"}},
        {"tap_alert", {{"alert", "alert_split"},
                       {"alert_split:master", "to_wide", "master_recorder"}}, {"master_recorder"}},
    };
    // clang-format on
    return all;
}

std::vector<std::string> configureModules(TempDir const& folder)
{
    folder.write("engine.json", engineSettings(R"("echo_tail_ms": 16)"));
    // The 7 extra samples leave a short remainder, so the file does not end on a multiple of the
    // frame count.
    folder.write("numbers.raw", toBytes(numbered(40 * kWide.frames + 7)));
    // The fragments differ in their commas: `shortRing` ends in one because more keys follow it,
    // while `twoPaths` and `engine` do not, so whatever is added to them starts with one.
    std::string const twoPaths = R"("sink_names": ["mic", "spk"], "source_names": ["mic", "spk"])";
    std::string const shortRing = R"("iw_buffer_time": 500, )";
    std::string const numbers = shortRing + R"("audio_file": "numbers.raw", )" + format(kWide);
    std::string const engine = R"("bsd_file": "engine.json", "ring_buffer_size": 8)";
    return {
        device("mic", "DefaultAudioInput", shortRing),
        device("headset", "DefaultAudioInput", shortRing + R"("open_close_for_each_capture": true, )"),
        device("speaker", "DefaultAudioOutput", R"("buffer_count": 4, )"),
        device("horn", "DefaultAudioOutput", R"("buffer_count": 2, "open_close_for_each_playback": true, )"),
        module("file", "AudioInputFromFile", numbers),
        module("list", "AudioInputFromFile", R"("simulate_device": true, )" + numbers),
        module("wide_file", "AudioOutputToFile", R"("audio_file": "wide.raw", )" + format(kWide)),
        module("narrow_file", "AudioOutputToFile", R"("audio_file": "narrow.raw", )" + format(kNarrow)),
        module("input", "AudioInputWrapper", R"("iw_buffer_time": 500)"),
        module("relay_out", "AudioOutputWrapper", R"("ow_always_use_thread": true)"),
        module("ref", "AudioRefChannelModule", twoPaths + R"(, "num_pkt_to_wait": 2)"),
        module("inner_ref", "AudioRefChannelModule", twoPaths + R"(, "num_pkt_to_wait": 2)"),
        module("sync", "PromptSyncedInputModule", twoPaths),
        module("inner_sync", "PromptSyncedInputModule", twoPaths),
        module("enhancer", "SpeechSignalEnhancement", engine),
        module("call_enhancer", "SpeechSignalEnhancement", engine + R"(, "adapt_on_connect": true)"),
        module("timing", "AudioTimingMeasure",
               R"("sink_names": ["a", "b"], "source_names": ["a", "b"], "log_file": "timing.txt")"),
        converter("to_narrow", kNarrow),
        converter("to_narrow_stereo", kNarrowStereo),
        converter("to_wide", kWide),
        distributor("split"),
        distributor("alert_split"),
        segmentation("segmenter"),
        segmentation("alert_segmenter"),
    };
}

Actors createDevices()
{
    Actors actors;
    // This must be the shape that `device` writes into the entries of these two modules.
    for (char const* name : {"mic", "headset"})
        add<Microphone>(actors, name, kWide);
    for (char const* name : {"speaker", "horn"})
        add<Speaker>(actors, name);
    return actors;
}

Actors createHostModules(TempDir const& folder)
{
    Actors actors;
    add<NumberedInput>(actors, "input", kWide);
    add<FileInput>(actors, "list", folder.file("numbers.raw"));
    for (char const* name : {"prompt", "question", "jingle"})
        add<Player>(actors, name, kWide);
    add<Player>(actors, "alert", kNarrow);
    // Feeds `call_enhancer` directly, so it already has the shape that `to_narrow_stereo` produces
    // for `enhancer`.
    add<Player>(actors, "far_end", kNarrowStereo);
    for (char const* name : {"prompt_volume", "relay_volume", "file_volume", "alert_volume"})
        add<Volume>(actors, name);
    for (char const* name : {"answer_meter", "all_meter", "file_meter"})
        add<Meter>(actors, name);
    // The loop variable is a string, not a pointer, so that + can join it: `clean` gives the actor
    // `clean_recorder` and the file `clean.rec`.
    for (std::string const name : {"clean", "raw", "answer", "dictation", "crossed", "list", "alert", "call", "master"})
        add<Recorder>(actors, name + "_recorder", folder.file(name + ".rec"));
    for (char const* name : {"earphone", "jingle_out", "relay_out"})
        add<CheckingOutput>(actors, name, kWide, CheckingOutput::Ticking);
    // Announces from inside `write`, so unlike the outputs above it needs no tick to finish a
    // chunk.
    add<CheckingOutput>(actors, "dictation_out", kWide, CheckingOutput::Immediate);
    add<CheckingOutput>(actors, "call_out", kEnhanced, CheckingOutput::Ticking);
    return actors;
}

} // namespace velora::test
