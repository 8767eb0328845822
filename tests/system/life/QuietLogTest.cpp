// The ordinary life of every module type, as a host lives it: activate, stream, deactivate in mid-stream and after the
// end of the stream, remove the host's inputs and outputs, destroy its modules and delete the instance. None of that is
// a fault, so none of it may log an error or a warning.
#include "tests/support/ManagerFixture.h"
#include "tests/support/Wait.h"
#include "tests/system/churn/Graphs.h"

#include <future>
#include <optional>
#include <set>

namespace velora::test {
namespace {

using namespace audio;
using namespace std::chrono_literals;

constexpr auto kTick = 1ms;

/// Ticks the devices and the host's modules on a thread of its own, as long as it exists.
class Ticker
{
public:
    explicit Ticker(std::function<void()> tick)
        : thread_(std::async(std::launch::async, [this, tick = std::move(tick)] {
              while (!done_) {
                  tick();
                  std::this_thread::sleep_for(kTick);
              }
          }))
    {}

    ~Ticker() { done_ = true; }

private:
    std::atomic<bool> done_{false};
    std::future<void> thread_;
};

/// A base of its own, so that the devices outlast the manager.
struct sHardware
{
    Actors const devices = createDevices();
};

class OrdinaryLife : protected sHardware, public ManagerTest
{
protected:
    /// The churn's modules, but with rings of seconds behind every input: this test counts every warning, and a
    /// sanitizer build on a busy machine may well fall a fraction of a second behind the capture.
    std::vector<std::string> roomyModules() const
    {
        std::string const shortRing = R"("iw_buffer_time": 500)";
        std::vector<std::string> configured = configureModules(folder);
        for (std::string& module : configured) {
            if (module.find(R"("type": "DefaultAudioInput")") != std::string::npos)
                module.insert(1, R"("buffer_count": 500, )");
            if (std::size_t const at = module.find(shortRing); at != std::string::npos)
                module.replace(at, shortRing.size(), R"("iw_buffer_time": 5000)");
        }
        return configured;
    }

    void SetUp() override
    {
        log.setLevel(common::logging::LL_INFO);
        std::vector<std::string> scenarios;
        for (sGraph const& graph : graphs())
            scenarios.push_back(scenario(graph.name, graph.paths()));
        ASSERT_EQ(configure(scenarios, roomyModules()), RC_OK);
        modules = createHostModules(folder);

        // A player plays once its scenario's other modules have begun: a reference channel takes its microphone only
        // before the prompt, and the output starts the player as soon as it is connected.
        for (auto const& entry : modules) {
            if (dynamic_cast<Player*>(entry.second.get()) != nullptr)
                silent_.insert(entry.second.get());
        }
    }

    /// Null for a module that the manager creates and the host never sees.
    Actor* find(std::string const& name) const
    {
        for (Actors const* group : {&devices, &modules}) {
            if (auto const entry = group->find(name); entry != group->end())
                return entry->second.get();
        }
        return nullptr;
    }

    std::vector<Actor*> castOf(sGraph const& graph) const
    {
        std::vector<Actor*> cast;
        for (std::string const& name : graph.modules()) {
            if (Actor* const actor = find(name))
                cast.push_back(actor);
        }
        return cast;
    }

    /// A recorder tells what it heard only when it stops, but its input says when the first chunk arrives.
    int firstChunksAt(std::string const& witness) const
    {
        std::string const sink = witness + ':' + witness;
        std::vector<LogCapture::sLine> const lines = log.lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](LogCapture::sLine const& line) {
            return line.instance == sink && line.text == "requestAudioChunk(): First audio chunk fetched.";
        }));
    }

    bool isRecorder(std::string const& witness) const { return dynamic_cast<Recorder*>(find(witness)) != nullptr; }

    /// Activates the graph, and returns once audio has reached each of its witnesses.
    void stream(sGraph const& graph)
    {
        std::vector<long long> before;
        for (std::string const& witness : graph.witnesses)
            before.push_back(isRecorder(witness) ? firstChunksAt(witness) : find(witness)->heard());
        ASSERT_EQ(manager().activateScenario(graph.name.c_str()), RC_OK);

        std::vector<Actor*> players;
        for (Actor* const actor : castOf(graph)) {
            if (dynamic_cast<Player*>(actor) != nullptr)
                players.push_back(actor);
            else if (dynamic_cast<FileInput*>(actor) != nullptr)
                actor->disturb(0); // gives it its file
            else
                actor->start();
        }
        setPlaying(graph, true);
        for (Actor* const actor : players)
            actor->start();

        for (std::size_t index = 0; index < graph.witnesses.size(); ++index) {
            std::string const& witness = graph.witnesses[index];
            auto const hasHeard = [&] {
                return (isRecorder(witness) ? firstChunksAt(witness) : find(witness)->heard()) > before[index];
            };
            EXPECT_TRUE(eventually(hasHeard)) << "silent at " << witness;
        }
    }

    /// A player of the host plays while its scenario is active, and not a moment longer.
    void setPlaying(sGraph const& graph, bool playing)
    {
        std::lock_guard const lock(ticking_);
        for (Actor* const actor : castOf(graph)) {
            if (dynamic_cast<Player*>(actor) == nullptr)
                continue;
            if (playing)
                silent_.erase(actor);
            else
                silent_.insert(actor);
        }
    }

    void tick()
    {
        std::lock_guard const lock(ticking_);
        for (Actors const* group : std::initializer_list<Actors const*>{&devices, &modules}) {
            for (auto const& entry : *group) {
                if (silent_.count(entry.second.get()) == 0)
                    entry.second->tick();
            }
        }
    }

    /// The host ends its streams: its players and inputs end theirs, its recorders stop.
    void endStreams(sGraph const& graph)
    {
        setPlaying(graph, false);
        for (Actor* const actor : castOf(graph)) {
            if (auto* const input = dynamic_cast<NumberedInput*>(actor))
                input->disturb(0);
            actor->stop();
        }
    }

    /// The host deactivates in mid-stream, and then stops its recorders and drops its prompts.
    void interrupt(sGraph const& graph)
    {
        setPlaying(graph, false);
        EXPECT_EQ(manager().deActivateScenario(graph.name.c_str()), RC_OK);
        for (Actor* const actor : castOf(graph)) {
            if (dynamic_cast<Recorder*>(actor) != nullptr)
                actor->stop();
            else if (dynamic_cast<Player*>(actor) != nullptr)
                actor->renew();
        }
    }

    Actors modules;

private:
    std::mutex ticking_;
    std::set<Actor*> silent_;
};

TEST_F(OrdinaryLife, LogsNoErrorAndNoWarning)
{
    std::optional<Ticker> ticker;
    ticker.emplace([this] { tick(); });

    for (sGraph const& graph : graphs()) {
        // Its prompt path ends at an output of the reference channel that nothing consumes, which the reference
        // channel rightly reports with each chunk.
        if (graph.name == "monitor")
            continue;
        SCOPED_TRACE(graph.name);
        ASSERT_NO_FATAL_FAILURE(stream(graph));
        interrupt(graph);

        ASSERT_NO_FATAL_FAILURE(stream(graph));
        endStreams(graph);
        EXPECT_EQ(manager().deActivateScenario(graph.name.c_str()), RC_OK);
    }

    // The host removes an input and an output that the manager has created for a prepared scenario; each removal ends
    // that scenario, as the manager warns.
    EXPECT_EQ(manager().prepareScenarios(Array<String>::of({"barge_in", "announce"})), RC_OK);
    EXPECT_EQ(manager().removeAudioInput("mic"), RC_OK);
    EXPECT_EQ(manager().removeAudioOutput("horn"), RC_OK);

    // The host's own inputs and outputs remove themselves as they are destroyed.
    ticker.reset();
    modules.clear();
    EXPECT_EQ(IAudioManager::deleteInstance(), RC_OK);

    std::string const due[]{
        R"(unregisterSourceProvider(): source provider "mic" is used in the prepared scenario "barge_in".)",
        R"(unregisterSinkProvider(): sink provider "horn" is used in the prepared scenario "announce".)",
        // Each file ends in a short package, when it is read to its end.
        "fillChunk(): received packet with 7 samples per channel via IAudioInput::read(). Expected due to given "
        "AudioFormat are 220! Note: This is only allowed for the last package when reading from file. Correct your "
        "IAudioInput configuration/implementation if this was not the very last package!",
    };
    // A file input that plays at a device's pace says so when the machine wakes it late: that is the machine's
    // timing, which this test does not set up, and a sanitizer build on a busy machine meets it.
    std::string const late = "deferred chunks - processing time was longer than chunk time";
    std::string noise;
    for (LogCapture::sLine const& line : log.lines()) {
        bool const isDue = line.level == common::logging::LL_WARNING &&
                           (std::find(std::begin(due), std::end(due), line.text) != std::end(due) ||
                            (line.instance == "list" && line.text.rfind(late, 0) == 0));
        if (line.level <= common::logging::LL_WARNING && !isDue)
            noise += line.module + '[' + line.instance + "] " + line.text + '\n';
    }
    EXPECT_EQ(noise, "");
}

} // namespace
} // namespace velora::test
