/*
 * Runs the scenario program as a process of its own and compares the sound file it writes with the
 * noise it was given. A test makes the noise, writes a configuration, runs the program in a
 * temporary folder and reads the result back. source.raw, which has no header, is the reference
 * throughout.
 */
#include "tests/support/ManagerFixture.h"

namespace velora::test {
namespace {

using testing::HasSubstr;

class RunScenario : public testing::Test
{
protected:
    void configure(std::string const& file, int channels, bool paced = false) const
    {
        folder.write("audio.json", R"({"audio_scenario": )" + chain("copy", {"in", "recorder"}) +
                                       R"(, "module_config": {"name": "in", "type": "AudioInputFromFile", )" +
                                       formatJson(16000, 160, channels) + R"(, "audio_file": ")" + file +
                                       R"(", "simulate_device": )" + (paced ? "true" : "false") + "}}");
    }

    /// Noise that differs between the channels, and does not end with a whole chunk.
    bool makeNoise(std::string const& file, int channels, std::string const& seconds) const
    {
        // sox takes one generator per channel, so two channels need " whitenoise whitenoise". Its
        // -R option repeats the same random numbers in each run, and the input file is converted
        // from source.raw so that both hold equal samples.
        std::string voices;
        for (int channel = 0; channel < channels; ++channel)
            voices += " whitenoise";
        return folder.run("sox -R -r 16000 -c " + std::to_string(channels) + " -n -b 16 -e signed source.raw synth " +
                          seconds + voices + " vol 0.5 && sox -r 16000 -c " + std::to_string(channels) +
                          " -b 16 -e signed source.raw " + file);
    }

    // The error output replaces that of the run before, so the tests read the reason for the
    // latest failure.
    bool run(std::string const& arguments) const { return folder.run(RUN_SCENARIO " " + arguments + " 2> errors"); }

    /// As sox reads them.
    std::string recordedSamples() const
    {
        EXPECT_TRUE(folder.run("sox out.wav out.raw"));
        return folder.read("out.raw");
    }

    void expectABeginningOfTheSource() const
    {
        std::string const samples = recordedSamples();
        std::string const source = folder.read("source.raw");
        // Fewer samples than the source prove that the program was stopped before its end.
        EXPECT_LT(samples.size(), source.size());
        // Compared inside EXPECT_TRUE so that a failure does not print the whole binary content.
        EXPECT_TRUE(source.substr(0, samples.size()) == samples);
        // A plain PCM WAV header has 44 bytes; nothing else may be in the file besides the
        // samples.
        EXPECT_EQ(folder.read("out.wav").size(), 44 + samples.size());
    }

    TempDir folder;
};

TEST_F(RunScenario, CopiesEveryKindOfFileExactly)
{
    for (auto const& [file, channels] :
         {std::pair{"in.wav", 1}, {"in.wav", 4}, {"in.sph", 1}, {"in.sph", 2}, {"in.raw", 1}, {"in.raw", 3}}) {
        SCOPED_TRACE(testing::Message() << file << ", " << channels << " channels");
        // 1.003 seconds at 16000 Hz are 16048 samples per channel: 100 times the 160 given in
        // configure(), and 48 more that must not be lost.
        ASSERT_TRUE(makeNoise(file, channels, "1.003"));
        configure(file, channels);
        ASSERT_TRUE(run("audio.json copy out.wav")) << folder.read("errors");
        EXPECT_TRUE(recordedSamples() == folder.read("source.raw"));
    }
}

TEST_F(RunScenario, ItsOwnConfigurationCopiesALongFile)
{
    ASSERT_TRUE(makeNoise("in.wav", 1, "70") && folder.run("cp '" EXAMPLES "/run_scenario.json' ."));
    ASSERT_TRUE(run("run_scenario.json copy out.wav")) << folder.read("errors");
    // Compares the whole files, so the header must match the one sox wrote as well.
    EXPECT_TRUE(folder.read("out.wav") == folder.read("in.wav"));
}

TEST_F(RunScenario, EndsCleanlyWhenTheTimeIsUpOrOnCtrlC)
{
    ASSERT_TRUE(makeNoise("in.wav", 1, "100"));
    configure("in.wav", 1, true);
    // The noise lasts 100 seconds, so a limit of 0.2 ends the run long before the source does.
    ASSERT_TRUE(run("audio.json copy out.wav 0.2")) << folder.read("errors");
    expectABeginningOfTheSource();

    // The old output must go first, or the loop would take it for the new one. The loop waits for
    // the first bytes but gives up if the program has died. The last wait passes on the program's
    // exit status, so an interrupted run must still report success.
    ASSERT_TRUE(folder.run("rm out.wav; " RUN_SCENARIO " audio.json copy out.wav 2> errors & "
                           "while [ ! -s out.wav ] && kill -0 $!; do sleep 0.01; done; kill -INT $!; wait $!"))
        << folder.read("errors");
    expectABeginningOfTheSource();
}

TEST_F(RunScenario, FailsWithTheReason)
{
    ASSERT_TRUE(makeNoise("in.wav", 1, "0.1"));
    configure("in.wav", 1);
    // The cases cover a missing argument, a time that is no number, a missing file and an unknown
    // scenario. Linux lets /dev/full be opened but fails each write as if the disk were full.
    for (auto const& [arguments, reason] : {std::pair{"audio.json copy", "usage:"},
                                            {"audio.json copy out.wav soon", "usage:"},
                                            {"missing.json copy out.wav", "cannot use the configuration"},
                                            {"audio.json unknown out.wav", "Unknown audio_scenario"},
                                            {"audio.json copy /dev/full", "error when writing"}}) {
        EXPECT_FALSE(run(arguments)) << arguments;
        EXPECT_THAT(folder.read("errors"), HasSubstr(reason));
    }
}

} // namespace
} // namespace velora::test
