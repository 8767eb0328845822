/*
 * Feeds JSON texts to a configuration pool and compares what comes back, as one line of text, with
 * what is expected. `outcome` does this for a single object: `makePool` parses the text and
 * registers the prototypes, the pool builds the object, and the answer is its description or the
 * one logged error. The table `kTypes` holds required members and expected descriptions per module
 * type; several tests loop over it or take valid objects from it. Others call the pool or a
 * builder directly, for callbacks, failed allocations and the documented example.
 */
#include "audio/config/AudioScenarioConfig.h"
#include "audio/config/DefaultAudioInputModuleConfig.h"
#include "common/config/JsonConfiguration.h"
#include "tests/audio/config/Describe.h"
#include "tests/support/Containers.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/LogCapture.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

namespace velora::audio {
namespace {

using common::IConfigPool;
using common::ITopLevelConfig;
using std::string;
using testing::StartsWith;
using namespace std::string_literals;

constexpr char const* kModules = "module_config";
constexpr char const* kScenarios = "audio_scenario";

/// The JSON of these tests is written with single quotes.
String json(string text)
{
    // Single quotes are replaced everywhere, so a test value cannot contain an apostrophe; double
    // quotes pass through unchanged.
    std::replace(text.begin(), text.end(), '\'', '"');
    return String(text);
}

template <class Prototype>
bool registerPrototype(IConfigPool& pool, char const* key)
{
    return pool.registerPrototype("test", key, SharedPtr<ITopLevelConfig>(new Prototype)) == RC_OK;
}

template <class ModulePrototype = AudioModuleConfig>
SharedPtr<IConfigPool> makePool(string const& text, common::IApplicationCallback* callback = nullptr)
{
    // The folder "/etc" is what the expected paths show in front of relative file names: 'q.bsd'
    // is described as /etc/q.bsd, while '/var/o.raw' stays as it is.
    SharedPtr<IConfigPool> const pool =
        common::JsonConfiguration::fromText(json(text), common::StringConst("/etc"), callback).getConfigPool();
    // The pool is tested first because registering dereferences it. A caller gets a pool with both
    // prototypes or an empty pointer.
    bool const ok = pool && registerPrototype<ModulePrototype>(*pool, kModules) &&
                    registerPrototype<AudioScenarioConfig>(*pool, kScenarios);
    return ok ? pool : SharedPtr<IConfigPool>();
}

/// The object's description, or what was logged about it, with "@" for the object's own path.
template <class ModulePrototype = AudioModuleConfig>
string outcome(string const& object, string const& key = kModules)
{
    test::LogCapture const log;
    // The 0 in front is no valid object. It moves the tested one to index 1, and because a success
    // requires an empty log, it also shows that a bad neighbour is not reported.
    SharedPtr<IConfigPool> const pool = makePool<ModulePrototype>("{'" + key + "': [0, " + object + "]}");
    SharedPtr<ITopLevelConfig> config;
    if (pool && pool->getConfigByIndex("test", key.c_str(), 1, config) == RC_OK) {
        EXPECT_TRUE(log.lines().empty());
        // The casts are unchecked: the key alone decides which interface the object has, so it
        // must be one of the two registered keys.
        return key == kModules ? test::describe(static_cast<IAudioModuleConfig&>(*config))
                               : test::describe(static_cast<IAudioScenarioConfig&>(*config));
    }

    EXPECT_FALSE(config);
    // Nested faults arrive joined by "; " in one text, so a single error is expected even for a
    // fault deep in the object.
    EXPECT_EQ(log.errors().size(), 1U);
    string text = log.errors().at(0);
    string const path = key + "[1]";
    // Searching from the start again comes to an end because each round removes one occurrence and
    // "@" cannot form a new one. "module_config[1].wrong: Unknown key" becomes "@.wrong: Unknown
    // key".
    for (std::size_t at = text.find(path); at != string::npos; at = text.find(path))
        text.replace(at, path.size(), "@");
    return text;
}

// `members` goes in as written, after `name` and `type`, so it may repeat those keys. The fixed
// name is the "m" that the descriptions start with.
string module(string const& type, string const& members = "")
{
    return "{'name': 'm', 'type': '" + type + "'" + (members.empty() ? "" : ", " + members) + "}";
}

// Described as (- 16000 256 2), the dash standing for the name it lacks. It must be defined before
// `kTypes`, whose initialisation copies it.
string const kFormat = "'audio_format': {'sample_rate': 16000, 'samples_per_channel': 256, 'channel_count': 2}";

struct sType
{
    string name;
    std::vector<string> required; ///< members, in the order in which they are missed
    string defaults;
    string optional; ///< members that change every other value
    string changed;

    string with(string const& members) const
    {
        // The required members come first, so a key that `members` repeats gets the later value:
        // AudioOutputToFile is given 'o.raw' and then '/var/o.raw', and ends up with the second.
        string all;
        for (string const& member : required)
            all += member + ", ";
        // Each required member leaves a trailing comma, so something has to follow; 'comment' is a
        // key that parsing ignores.
        return module(name, all + (members.empty() ? "'comment': 0" : members));
    }
};

// Entry 0 must stay DefaultAudioInput, because a test below picks it by index. The rows also pin
// down conversions: a single string counts as a list of one ('i' gives [i]), a fraction is cut off
// (8000.5 gives 8000, 9.9 gives 9), a dash marks a value that was not given, and an empty list
// differs from a missing one ([] against -).
std::vector<sType> const kTypes = {
    {"DefaultAudioInput",
     {kFormat},
     "m DeviceIn((- 16000 256 2) default 10 0 - 0 1200) InputWrapper(30000)",
     "'device_name': 'hw:1', 'buffer_count': 3, 'open_close_for_each_capture': true, 'iw_buffer_time': -5,"
     "'qve_sideband_decoding_info_file': 'q.bsd', 'pal_audio_platform_bitmask': 12, 'start_capture_time_out': -1",
     "m DeviceIn((- 16000 256 2) hw:1 3 1 /etc/q.bsd 12 -1) InputWrapper(-5)"},
    {"DefaultAudioOutput",
     {kFormat},
     "m DeviceOut((- 16000 256 2) default 10 0 0) OutputWrapper(0 50)",
     "'device_name': 'hw:2', 'buffer_count': 4, 'open_close_for_each_playback': true,"
     "'pal_audio_platform_bitmask': 5, 'ow_always_use_thread': true, 'ow_start_burst': 80",
     "m DeviceOut((- 16000 256 2) hw:2 4 1 5) OutputWrapper(1 80)"},
    {"AudioInputFromFile",
     {kFormat},
     "m FileIn((- 16000 256 2) - - 0) InputWrapper(30000)",
     "'root_path': 'wav', 'audio_file': ['a.wav', 'b.wav'], 'simulate_device': true, 'iw_buffer_time': 9",
     "m FileIn((- 16000 256 2) wav [a.wav,b.wav] 1) InputWrapper(9)"},
    {"AudioOutputToFile",
     {kFormat, "'audio_file': 'o.raw'"},
     "m FileOut((- 16000 256 2) /etc/o.raw) OutputWrapper(0 50)",
     "'audio_file': '/var/o.raw', 'ow_start_burst': 7",
     "m FileOut((- 16000 256 2) /var/o.raw) OutputWrapper(0 7)"},
    {"AudioInputWrapper", {}, "m InputWrapper(30000)", "'iw_buffer_time': 0", "m InputWrapper(0)"},
    {"AudioOutputWrapper",
     {},
     "m OutputWrapper(0 50)",
     "'ow_always_use_thread': 1, 'ow_start_burst': 2",
     "m OutputWrapper(1 2)"},
    {"AudioRefChannelModule",
     {"'sink_names': 'i'", "'source_names': ['o', 'p']"},
     "m Ref([i] [o,p] 0 6 4)",
     "'sink_names': [], 'reference_shift': -20, 'num_pkt_to_wait': 2, 'num_pkt_to_abort': 3",
     "m Ref([] [o,p] -20 2 3)"},
    {"SpeechSignalEnhancement",
     {"'bsd_file': 'e.bsd'"},
     "m Enhancement(/etc/e.bsd 0 50 -)",
     "'adapt_on_connect': true, 'ring_buffer_size': -1, 'activate_debug_port': 0",
     "m Enhancement(/etc/e.bsd 1 -1 0)"},
    {"PromptSyncedInputModule",
     {"'sink_names': 'i'", "'source_names': 'o'"},
     "m Synced([i] [o] 0 -)",
     "'input_delay': -3, 'buffer_length_ms': 0",
     "m Synced([i] [o] -3 0)"},
    {"AudioStreamDistributor",
     {"'input_channel_count': 2", "'source_config': {'name': 'a'}"},
     "m Distributor(2 [(a -)] - 1000)",
     "'source_config': [{'name': 'b', 'input_channel_assignment': '9'}, {'name': 'c', 'input_channel_assignment': []}],"
     "'master_output': 'nobody', 'buffer_length_ms': 200",
     "m Distributor(2 [(b [9]),(c [])] nobody 200)"},
    {"SampleRateConverter",
     {"'filter_scope': 'SRC_FILTER_SCOPE_AUDIBILITY'", kFormat},
     "m Converter(50 1 - - (- 16000 256 2))",
     "'ring_buffer_size': 0, 'filter_scope': 'SRC_FILTER_SCOPE_PROJECT_SPECIFIC', 'filter_file': 'f', 'filter_name': 'n',"
     "'audio_format': {'name': 'low', 'sample_rate': 8000.5, 'samples_per_channel': 32, 'channel_count': 1}",
     "m Converter(0 2 /etc/f n (low 8000 32 1))"},
    {"AudioSegmentationModule",
     {},
     "m Segmentation(2000 10000 120 200 100 -60 990 900 6)",
     "'min_trailing_silence': 501, 'max_silence': 1002, 'min_speech_length': 3, 'jump_back_time': 4,"
     "'fast_adaption_length': 5, 'min_noise_est_level': -36, 'noise_est_rise_factor': 5007,"
     "'noise_est_decay_factor': 8, 'min_snr': 9.9",
     "m Segmentation(501 1002 3 4 5 -36 5007 8 9)"},
    {"AudioSignalAnalysis", {}, "m Analysis(-)", "'rms_interval': 40", "m Analysis(40)"},
    {"Prompter", {}, "m Prompter(- -)", "'samples_per_channel': 65, 'max_buffer_time': 600", "m Prompter(65 600)"},
    {"AudioTimingMeasure",
     {"'source_names': ['o', 'p']", "'sink_names': 'i'", "'log_file': 't.log'"},
     "m Timing([o,p] [i] /etc/t.log)",
     "'name': 'second'",
     "second Timing([o,p] [i] /etc/t.log)"},
};

/// A valid module of this type with more members.
string valid(string const& type, string const& members)
{
    // The type must be a row of `kTypes`, since the search result is dereferenced without a test
    // for the end.
    return std::find_if(kTypes.begin(), kTypes.end(), [&](sType const& t) { return t.name == type; })->with(members);
}

TEST(ModuleConfig, EveryTypeHasItsDefaultsKeysAndConversions)
{
    for (sType const& type : kTypes) {
        SCOPED_TRACE(type.name);
        // These three kinds of key are ignored whatever their value is, here a list, null and an
        // object. With a capital C, as tried below, the word is an ordinary unknown key.
        EXPECT_EQ(outcome(type.with("'comment': [1], 'REM_a': null, '#': {}")), type.defaults);
        EXPECT_EQ(outcome(type.with(type.optional)), type.changed);
        EXPECT_EQ(outcome(type.with("'Comment': 1")), "@.Comment: Unknown key");
    }
}

// Members are added one at a time. For SampleRateConverter the first round lacks both keys and
// must name filter_scope; the second has that one and must name audio_format. A type without
// required members has no rounds.
TEST(ModuleConfig, RequiredKeysAreMissedInOrder)
{
    for (sType const& type : kTypes) {
        string given = "'comment': 0";
        for (string const& member : type.required) {
            // Cuts the key out of its quotes: in 'audio_file': 'o.raw' the second quote is at 11,
            // so 10 characters are taken from position 1.
            string const key = member.substr(1, member.find('\'', 1) - 1);
            EXPECT_EQ(outcome(module(type.name, given)), "@: Required property not found (" + key + ")") << type.name;
            given += ", " + member;
        }
    }
}

TEST(ModuleConfig, RangesIncludeTheirBounds)
{
    struct sRange
    {
        string type;
        string key;
        // An empty bound means that the key has no limit of its own on that side.
        std::optional<int> minimum;
        std::optional<int> maximum;
    };
    sRange const ranges[] = {
        {"DefaultAudioInput", "buffer_count", 2, {}},
        {"DefaultAudioOutput", "buffer_count", 2, {}},
        {"AudioInputWrapper", "iw_buffer_time", {}, 120000},
        {"AudioOutputWrapper", "ow_start_burst", 0, 100},
        {"AudioRefChannelModule", "num_pkt_to_wait", 1, {}},
        {"AudioRefChannelModule", "num_pkt_to_abort", 1, {}},
        {"SpeechSignalEnhancement", "activate_debug_port", 0, 65535},
        {"AudioStreamDistributor", "input_channel_count", 1, {}},
        {"AudioStreamDistributor", "buffer_length_ms", 100, {}},
        {"AudioSegmentationModule", "min_trailing_silence", 500, {}},
        {"AudioSegmentationModule", "max_silence", 1000, {}},
        {"AudioSegmentationModule", "min_speech_length", 1, {}},
        {"AudioSegmentationModule", "jump_back_time", 1, {}},
        {"AudioSegmentationModule", "fast_adaption_length", 0, 500},
        {"AudioSegmentationModule", "min_noise_est_level", -80, -30},
        {"AudioSegmentationModule", "noise_est_rise_factor", 1, {}},
        {"AudioSegmentationModule", "noise_est_decay_factor", 1, {}},
        {"AudioSegmentationModule", "min_snr", 3, {}},
        {"AudioSignalAnalysis", "rms_interval", 1, {}},
        {"Prompter", "samples_per_channel", 64, {}},
        {"Prompter", "max_buffer_time", 500, 60000},
    };
    for (sRange const& range : ranges) {
        SCOPED_TRACE(range.type + " " + range.key);
        auto const given = [&](int value) {
            // A required key such as input_channel_count then appears twice, first with its good
            // value, and the last one holds.
            return outcome(valid(range.type, "'" + range.key + "': " + std::to_string(value)));
        };
        // A description starts with the name m, an error with "@". Where a bound is empty the
        // extreme int must be accepted: buffer_count is tried with 2 and INT_MAX, iw_buffer_time
        // with INT_MIN and 120000.
        EXPECT_THAT(given(range.minimum.value_or(INT_MIN)), StartsWith("m "));
        EXPECT_THAT(given(range.maximum.value_or(INT_MAX)), StartsWith("m "));
        // The neighbour is computed just for a real bound, because INT_MIN - 1 would overflow. For
        // min_noise_est_level, -80 passes and -81 is refused.
        if (range.minimum) {
            EXPECT_EQ(given(*range.minimum - 1), "@." + range.key + ": Minimal value constraint violated.");
        }
        if (range.maximum) {
            EXPECT_EQ(given(*range.maximum + 1), "@." + range.key + ": Maximal value constraint violated.");
        }
    }
}

TEST(ModuleConfig, BoolsHaveThreeSpellings)
{
    auto const given = [](string const& value) {
        return outcome(module("AudioOutputWrapper", "'ow_always_use_thread': " + value));
    };
    for (char const* value : {"true", "1", "'true'"})
        EXPECT_EQ(given(value), "m OutputWrapper(1 50)") << value;
    for (char const* value : {"false", "0", "'false'"})
        EXPECT_EQ(given(value), "m OutputWrapper(0 50)") << value;
    // Values of the wrong kind and numbers other than 0 and 1 share one message; a string with
    // another spelling gets its own, below.
    for (char const* value : {"2", "-1", "null", "[true]"})
        EXPECT_EQ(given(value), "@.ow_always_use_thread: Invalid JSON object") << value;
    EXPECT_EQ(given("'TRUE'"), "@.ow_always_use_thread: Unknown bool value");
}

TEST(ModuleConfig, ARepeatedKeyIsCheckedEachTimeAndTheLastHolds)
{
    // The second case fails on its first value although the last is valid, and the third on its
    // last although the first is valid. `name` takes the last value too, but `type` does not: the
    // first one picks the class, and the later 3 is neither used nor reported.
    std::pair<string, string> const cases[] = {
        {module("AudioOutputWrapper", "'ow_start_burst': 10, 'ow_start_burst': 20"), "m OutputWrapper(0 20)"},
        {module("AudioOutputWrapper", "'ow_start_burst': -1, 'ow_start_burst': 20"),
         "@.ow_start_burst: Minimal value constraint violated."},
        {module("AudioOutputWrapper", "'ow_start_burst': 20, 'ow_start_burst': 'x'"),
         "@.ow_start_burst: Invalid JSON object"},
        {"{'name': 'a', 'type': 'AudioOutputWrapper', 'name': 'm'}", "m OutputWrapper(0 50)"},
        {"{'name': 'm', 'type': 'AudioOutputWrapper', 'type': 3}", "m OutputWrapper(0 50)"},
    };
    for (auto const& [object, report] : cases)
        EXPECT_EQ(outcome(object), report) << object;
}

TEST(ModuleConfig, ReportsEachFaultWithItsPath)
{
    // Added once per level whose base failed, which is why a bad name brings it twice for
    // AudioOutputToFile and once for Prompter.
    string const base = "; @: Initializing base type failed";
    string const child = "; @.audio_format: Parsing JSON child failed";
    string const tooSmall = ": Minimal value constraint violated.";
    auto const format = [](string const& members) {
        return module("DefaultAudioInput", "'audio_format': {" + members + "}");
    };
    // Messages run from the innermost fault outwards, and the first fault ends the parsing: for
    // DefaultAudioOutput the burst of -1, checked in the base, is reported and the unknown key
    // written before it is not. Literals with the suffix s can carry a real NUL, which a plain C
    // string would end at. The type with percent signs must come back unchanged, so it may not be
    // used as a format string. 1e99 counts as too large, not as a wrong kind of value.
    std::pair<string, string> const cases[] = {
        {"{}", "@: No 'type'"},
        {"['type']", "@: No 'type'"},
        {"{'type': 3}", "@: 'type' invalid"},
        {module("prompter"), "@: Unknown sub-type (prompter)"},
        {module("%s%n"), "@: Unknown sub-type (%s%n)"},
        {"{'type': 'Prompter', 'wrong': 1}", "@: Required property not found (name)" + base},
        {"{'type': 'AudioOutputToFile', 'name': 1}", "@.name: Invalid JSON object" + base + base},
        // cJSON keeps C strings: a NUL must not cut a text into another one.
        {"{'type': 'AudioInputFromFile\\u0000x', 'name': 'm'}", "@: 'type' invalid"},
        {"{'type': 'AudioOutputToFile', 'name': 'file\\u0000b'}", "@.name: Invalid JSON object" + base + base},
        {"{'type': 'Prompter', 'name': 'file\0b'}"s, "@.name: Invalid JSON object" + base},
        {valid("AudioInputFromFile", "'audio_file\\u0000junk\\u0000': 'a'"), "@.audio_file?: Unknown key"},
        // cJSON reads an escape of anything but four hex digits as a NUL.
        {"{'type': 'Prompter', 'name': 'file\\u12G4'}", "@.name: Invalid JSON object" + base},
        {module("Prompter", "'\\u\1\0\0\0ab': 1"s), "@.?: Unknown key"},
        {module("Prompter", "'REM_\\u0000': 'a\\u0000', 'max_buffer_time': 'x\\u0000'"),
         "@.max_buffer_time: Invalid JSON object"},
        {module("DefaultAudioOutput", "'wrong': 1, 'ow_start_burst': -1"), "@.ow_start_burst" + tooSmall + base},
        {valid("DefaultAudioInput", "'ow_start_burst': 1"), "@.ow_start_burst: Unknown key"},
        {valid("AudioOutputWrapper", "'buffer_count': 4"), "@.buffer_count: Unknown key"},
        {module("Prompter", "'rem_a': 1, 'max_buffer_time': 0"), "@.rem_a: Unknown key"},
        {module("Prompter", "'max_buffer_time': '600'"), "@.max_buffer_time: Invalid JSON object"},
        {module("Prompter", "'max_buffer_time': 1e99"), "@.max_buffer_time: Maximal value constraint violated."},
        {valid("AudioOutputToFile", "'audio_file': ['a']"), "@.audio_file: Invalid JSON object"},
        {valid("AudioInputFromFile", "'audio_file': ['a', 5]"), "@.audio_file[1]: Invalid JSON object"},
        {valid("AudioInputFromFile", "'audio_file': {}"), "@.audio_file: Invalid JSON object"},
        {valid("DefaultAudioInput", "'device_name': 1"), "@.device_name: Initializing callback structure failed."},
        {valid("SampleRateConverter", "'filter_scope': 1"), "@.filter_scope: Invalid JSON object"},
        {valid("SampleRateConverter", "'filter_scope': 'best'"), "@.filter_scope: Unknown enum element"},
        {valid("SampleRateConverter", "'audio_format': 'cd'"), "@.audio_format: Invalid JSON object"},
        {format(""), "@.audio_format: Required property not found (sample_rate)" + child},
        {format("'sample_rate': 8000"), "@.audio_format: Required property not found (samples_per_channel)" + child},
        {format("'sample_rate': 8000, 'samples_per_channel': 32"),
         "@.audio_format: Required property not found (channel_count)" + child},
        {format("'sample_rate': 7999"), "@.audio_format.sample_rate" + tooSmall + child},
        {format("'samples_per_channel': 31"), "@.audio_format.samples_per_channel" + tooSmall + child},
        {format("'channel_count': 0"), "@.audio_format.channel_count" + tooSmall + child},
        {format("'type': 'x'"), "@.audio_format.type: Unknown key" + child},
        {valid("AudioStreamDistributor", "'source_config': [{'name': 'a'}, 'b']"),
         "@.source_config[1]: Invalid JSON object"},
        {valid("AudioStreamDistributor", "'source_config': {}"),
         "@.source_config: Required property not found (name); @.source_config: Parsing JSON child failed"},
        {valid("AudioStreamDistributor", "'source_config': [{'input_channel_assignment': [1]}]"),
         "@.source_config[0].input_channel_assignment[0]: Invalid JSON object; "
         "@.source_config[0]: Parsing JSON child failed"},
    };
    for (auto const& [object, report] : cases)
        EXPECT_EQ(outcome(object), report) << object;
}

TEST(ModuleConfig, ATypesOwnPrototypeBuildsOnlyThatType)
{
    EXPECT_EQ(outcome<DefaultAudioInputModuleConfig>(kTypes[0].with("")), kTypes[0].defaults);
    // AudioInputWrapper passes the base step and is refused by the class itself. Prompter, in the
    // next check, is refused in the base already, which adds the second message.
    EXPECT_EQ(outcome<DefaultAudioInputModuleConfig>(module("AudioInputWrapper")),
              "@: Unexpected sub-type (AudioInputWrapper)");
    EXPECT_EQ(outcome<DefaultAudioInputModuleConfig>(module("Prompter")),
              "@: Unexpected sub-type (Prompter); @: Initializing base type failed");
    // The wrapper's prototype takes a DefaultAudioInput object too, but describes just the
    // wrapper's part; the device keys are not reported as unknown.
    EXPECT_EQ(outcome<AudioInputWrapperConfig>(kTypes[0].with(kTypes[0].optional)), "m InputWrapper(-5)");
}

TEST(ModuleConfig, AFailureLeavesTheOutputAloneAndLogsUnderTheClassName)
{
    test::LogCapture const log;
    // Index 0 is valid and index 1 fails for want of a type, so the failing lookup starts with a
    // filled `config`.
    SharedPtr<IConfigPool> const pool = makePool("{'module_config': [" + module("Prompter") + ", {}]}");
    SharedPtr<ITopLevelConfig> config;
    ASSERT_EQ(pool->getConfigByIndex("test", kModules, 0, config), RC_OK);
    ITopLevelConfig const* const before = config.get();
    EXPECT_EQ(pool->getConfigByIndex("test", kModules, 1, config), RC_ERROR);
    EXPECT_EQ(config.get(), before);
    EXPECT_EQ(log.lines().at(0).module, "AudioModuleConfig");
}

TEST(ModuleConfig, BuildOperationsNeedNeitherJsonNorAReporter)
{
    DefaultAudioInputModuleConfig const builder;
    common::JSONParsingContext const root(".", nullptr);
    common::SimpleJSONParsingErrorReporter reporter;
    IAudioModuleConfig* anyModule = nullptr;
    IAudioFormatConfig* format = nullptr;
    EXPECT_EQ(builder.buildIAudioModuleConfig(nullptr, &reporter, &root, {}, anyModule), RC_ERROR);
    EXPECT_EQ(builder.buildIAudioFormatConfig(nullptr, &reporter, &root, {}, format), RC_ERROR);
    // Without a reporter the call must still answer an error. It records nothing, so three calls
    // leave two messages, each starting with the root's name ".".
    EXPECT_EQ(builder.buildIAudioFormatConfig(nullptr, nullptr, &root, {}, format), RC_ERROR);
    EXPECT_EQ(reporter.getErrors(), ".: Invalid JSON input; .: Invalid JSON input");
    EXPECT_EQ(anyModule, nullptr);
    EXPECT_EQ(format, nullptr);
}

TEST(ModuleConfig, AsksTheApplicationForTheDeviceNameAtEachCall)
{
    struct sApplication : common::IApplicationCallback
    {
        // The value is filled in even when the answer is a failure. With no device it is "mic:",
        // so seeing "default" proves that the result code is respected.
        ResultCode getValue(String const& key, String& value) override
        {
            value = key + ":" + device;
            return toResult(!device.isEmpty());
        }
        String device;
    } application;

    string const object = valid("DefaultAudioInput", "'device_name': {'callback': 'mic'}");
    SharedPtr<ITopLevelConfig> config;
    // The module is a single object here instead of a list, and is looked up by its name. The
    // pointer to the pool is a temporary, so `config` has to stay usable without it.
    ASSERT_EQ(
        makePool("{'module_config': " + object + "}", &application)->getConfigByName("test", kModules, "m", config),
        RC_OK);
    auto const& input = *static_cast<IAudioModuleConfig&>(*config).toDefaultAudioInput();

    EXPECT_EQ(input.getDeviceName(), "default");
    // The same object must now answer differently, so the name may not be cached when it is built
    // or first read.
    application.device = "usb";
    EXPECT_EQ(input.getDeviceName(), "mic:usb");
    EXPECT_EQ(outcome(object), kTypes[0].defaults) << "without a callback";
}

TEST(ModuleConfig, IsBuiltWholeOrNotAtAllWhenMemoryRunsOut)
{
    test::LogCapture const log;
    for (sType const& type : kTypes) {
        SCOPED_TRACE(type.name);
        // An allocation may fail at any point in here, so the pool itself can be missing; that
        // counts as an error.
        test::failEachAllocation([&](test::HeapProbe& probe) {
            SharedPtr<IConfigPool> const pool = makePool("{'module_config': " + type.with(type.optional) + "}");
            SharedPtr<ITopLevelConfig> config;
            ResultCode const result = pool ? pool->getConfigByIndex("test", kModules, 0, config) : RC_ERROR;
            // RC_OK and a filled `config` must go together. ASSERT_EQ returns from the lambda, not
            // from the test.
            ASSERT_EQ(result == RC_OK, static_cast<bool>(config));
            // A build that succeeds must be complete, with the optional members applied. An error
            // is accepted only if an allocation did fail, which rules out other causes.
            if (config)
                EXPECT_EQ(test::describe(static_cast<IAudioModuleConfig&>(*config)), type.changed);
            else
                EXPECT_TRUE(probe.hasFailed());
        });
    }
    // The capture spans all types and rounds, so each message needs to turn up just once
    // somewhere.
    EXPECT_TRUE(log.has("Out of memory"));
    EXPECT_TRUE(log.has("Allocating callback structure failed."));
}

TEST(ScenarioConfig, ReadsEveryFormOfAudioPaths)
{
    auto const paths = [](string const& value) { return "{'name': 's', 'audiopaths': " + value + "}"; };
    // A string stands for a path of one element: 'a' gives [[a]], and in the mixed list 'a' is
    // widened while the empty path is kept. An empty name counts as present, since the complaint
    // is then about audiopaths. An unknown key is reported before the missing name.
    std::pair<string, string> const cases[] = {
        {paths("[['a', 'b'], ['b:2', 'c']]"), "s [[a,b],[b:2,c]]"},
        {paths("'a'"), "s [[a]]"},
        {paths("['a', ['b', 'c'], []]"), "s [[a],[b,c],[]]"},
        {paths("[]"), "s []"},
        {paths("null"), "@.audiopaths: Invalid JSON object"},
        {paths("[[], 3]"), "@.audiopaths[1]: Invalid JSON object"},
        {paths("[['a', ['b']]]"), "@.audiopaths[0][1]: Invalid JSON object"},
        {"{}", "@: Required property not found (name)"},
        {"{'name': ''}", "@: Required property not found (audiopaths)"},
        {"{'type': 'x'}", "@.type: Unknown key"},
        {"[]", "@: JSON object expected, but other type found."},
    };
    for (auto const& [object, expected] : cases)
        EXPECT_EQ(outcome(object, kScenarios), expected) << object;
}

TEST(Documentation, TheCompleteExampleIsValid)
{
    // The document is found relative to this source file, three folders up, so the test needs the
    // source tree at the path it was compiled from.
    std::ifstream file(std::filesystem::path(__FILE__).parent_path() / "../../../docs/configuration.md");
    string text(std::istreambuf_iterator<char>(file), {});
    string const fence = "```json";
    // Finds the heading first and then the next JSON fence, and removes everything through that
    // fence; the example then runs up to the closing fence.
    text.erase(0, text.find(fence, text.find("## A complete example")) + fence.size());
    // `makePool` turns apostrophes into double quotes here too, so the example must not contain
    // any.
    SharedPtr<IConfigPool> const pool = makePool(text.substr(0, text.find("```")));
    ASSERT_TRUE(pool);

    for (char const* key : {kScenarios, kModules}) {
        // Without this check an empty section would pass, since the loop below would not run.
        EXPECT_GT(pool->getConfigCount("test", key), 0);
        SharedPtr<ITopLevelConfig> config;
        for (int index = 0; index < pool->getConfigCount("test", key); ++index)
            EXPECT_EQ(pool->getConfigByIndex("test", key, index, config), RC_OK);
    }
}

} // namespace
} // namespace velora::audio
