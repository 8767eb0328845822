// Several threads do all that a host may do to overlapping graphs while audio flows, beside a scenario that nobody
// touches. The sanitizers are the main judges.
//
// ZQ_CHURN_SECONDS sets the duration and ZQ_CHURN_SEED each thread's choices; how they interleave is up to the
// scheduler. ZQ_LOG_LEVEL shows the log.
#include "tests/support/ManagerFixture.h"
#include "tests/support/Wait.h"
#include "tests/system/churn/Graphs.h"

#include <future>
#include <random>

namespace velora::test {
namespace {

using namespace audio;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kThreads = 4;
constexpr auto kRound = 1500ms;
constexpr unsigned long kDefaultSeconds = 3;

/// Audio runs at about ten times its real speed.
constexpr auto kTick = 1ms;

unsigned long setting(char const* name, unsigned long fallback)
{
    char const* const text = std::getenv(name);
    return text != nullptr ? std::stoul(text) : fallback;
}

Array<String> only(std::string const& name)
{
    return Array<String>::of({name.c_str()});
}

/// A second scenario of the same paths, which the threads leave alone.
std::string twinOf(sGraph const& graph)
{
    return graph.name + "_twin";
}

/// A scenario of one path. A graph that is built of these can lose a connection in its middle.
std::string pieceOf(sGraph const& graph, std::size_t path)
{
    return graph.name + '_' + std::to_string(path);
}

/// Repeats a step on a thread of its own for as long as it exists.
class Loop
{
public:
    explicit Loop(std::function<void()> step)
        : thread_(std::async(std::launch::async, [this, step = std::move(step)] {
              while (!done_.load(std::memory_order_relaxed))
                  step();
          }))
    {}

    ~Loop() { finish(); }
    void finish() { done_.store(true, std::memory_order_relaxed); }
    bool hasFinished() const { return thread_.wait_for(0s) == std::future_status::ready; }

private:
    std::atomic<bool> done_{false};
    std::future<void> thread_;
};

/// Turns a hang into a crash, which leaves the stacks to a debugger, unless it is destroyed in time.
class Watchdog
{
public:
    Watchdog()
        : thread_(std::async(std::launch::async, [done = done_.get_future()] {
              if (done.wait_for(2 * kPatience) == std::future_status::timeout) {
                  std::fputs("The churn hangs.\n", stderr);
                  std::abort();
              }
          }))
    {}

    ~Watchdog() { done_.set_value(); }

private:
    std::promise<void> done_;
    std::future<void> thread_;
};

/// A base of its own, so that the devices outlast the manager.
struct sHardware
{
    Actors const devices = createDevices();
};

class Churn : protected sHardware, public ManagerTest
{
protected:
    void SetUp() override
    {
        // Most operations of the churn are refused, and the logger's lock would order the threads.
        auto* const logger = common::logging::ILogger::getInstance();
        logger->setConsumer(nullptr);
        logger->setLevel(static_cast<LogCapture::LogLevel>(setting("ZQ_LOG_LEVEL", common::logging::LL_NONE)));

        std::vector<std::string> scenarios{chain("steady", {"steady_in", "steady_volume", "steady_out"})};
        for (sGraph const& graph : graphs()) {
            scenarios.push_back(scenario(graph.name, graph.paths()));
            scenarios.push_back(scenario(twinOf(graph), graph.paths()));
            for (std::size_t path = 0; path < graph.paths().size(); ++path)
                scenarios.push_back(scenario(pieceOf(graph, path), {graph.paths()[path]}));
        }
        ASSERT_EQ(configure(scenarios, configureModules(folder)), RC_OK);
        modules_ = createHostModules(folder);
    }

    /// Two threads, so that the producers and the consumers of a graph also meet.
    void startTicking()
    {
        for (bool const outputs : {false, true}) {
            tickers.push_back(std::make_unique<Loop>([this, outputs] {
                forEachActor([outputs](Actor& actor) {
                    if ((dynamic_cast<Speaker*>(&actor) || dynamic_cast<CheckingOutput*>(&actor)) == outputs)
                        actor.tick();
                });
                std::this_thread::sleep_for(kTick);
            }));
        }
    }

    /// One move of a thread. It draws the same numbers whatever the library answers. Half of all moves go to the
    /// `focus`, so that the threads really meet.
    void move(std::mt19937& random, sGraph const& focus)
    {
        sGraph const& graph = random() % 2 == 0 ? focus : graphs()[random() % graphs().size()];
        std::vector<Actor*> const cast = castOf_(graph);
        Actor& actor = *cast[random() % cast.size()];
        unsigned int const choice = random();
        unsigned int const percent = random() % 100;

        std::size_t const pieces = graph.paths().size();
        if (percent < 13) {
            manager().activateScenario(graph.name.c_str());
            std::for_each(cast.begin(), cast.end(), std::mem_fn(&Actor::start));
        } else if (percent < 18) {
            for (std::size_t path = 0; path < pieces; ++path)
                manager().activateScenario(pieceOf(graph, path).c_str());
            manager().deActivateScenario(graph.name.c_str());
            std::for_each(cast.begin(), cast.end(), std::mem_fn(&Actor::start));
        } else if (percent < 22) {
            manager().deActivateScenario(pieceOf(graph, choice % pieces).c_str());
        } else if (percent < 30) {
            manager().deActivateScenario(graph.name.c_str());
            for (std::size_t path = 0; path < pieces; ++path)
                manager().deActivateScenario(pieceOf(graph, (choice + path) % pieces).c_str());
        } else if (percent < 33) {
            manager().prepareScenarios(only(graph.name));
        } else if (percent < 40) {
            manager().unPrepareScenarios(only(graph.name));
        } else if (percent < 44) {
            actor.renew();
        } else if (percent < 55) {
            actor.start();
        } else if (percent < 75) {
            actor.stop();
        } else {
            actor.disturb(choice);
        }
        moves.add();
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 2 == 0 ? 0 : random() % 4000));
    }

    /// Lets the threads loose for one round, and notes the witnesses that hear audio meanwhile.
    void churn(std::mt19937& seeds)
    {
        std::map<std::string, long long> const before = hearing_();
        sGraph const& focus = graphs()[seeds() % graphs().size()];
        std::deque<Loop> threads;
        while (threads.size() < kThreads)
            threads.emplace_back([this, &focus, random = std::mt19937(seeds())]() mutable { move(random, focus); });
        std::this_thread::sleep_for(kRound);

        for (Loop& thread : threads)
            thread.finish();
        while (!std::all_of(threads.begin(), threads.end(), std::mem_fn(&Loop::hasFinished))) {
            forEachActor(std::mem_fn(&Actor::stop));
            std::this_thread::sleep_for(kTick);
        }
        for (auto const& [witness, heard] : hearing_())
            roundsHeard[witness] += heard > before.at(witness) ? 1 : 0;
    }

    /// Whatever state the churn has left the modules in, each graph must work when it is left alone.
    void expectRecovery()
    {
        for (sGraph const& graph : graphs())
            ASSERT_EQ(manager().prepareScenarios(only(twinOf(graph))), RC_OK) << graph.name;
        for (sGraph const& graph : graphs()) {
            dismiss_(graph.name);
            for (std::size_t path = 0; path < graph.paths().size(); ++path)
                dismiss_(pieceOf(graph, path));
        }
        for (sGraph const& graph : graphs())
            ASSERT_NO_FATAL_FAILURE(expectFlow_(graph));
        for (sGraph const& graph : graphs())
            EXPECT_EQ(manager().unPrepareScenarios(only(twinOf(graph))), RC_OK) << graph.name;
    }

    bool everyWitnessHeard() const
    {
        return std::all_of(roundsHeard.begin(), roundsHeard.end(), [](auto const& entry) { return entry.second > 0; });
    }

    template <class Action>
    void forEachActor(Action action) const
    {
        for (Actors const* group : {&devices, &modules_}) {
            for (auto const& entry : *group)
                action(*entry.second);
        }
    }

    Tally moves;
    std::map<std::string, int> roundsHeard;

private:
    /// Undoes all activations and preparations of the name. A module objects, once, to losing an input while one of
    /// its outputs serves another scenario.
    static void dismiss_(std::string const& name)
    {
        auto const deactivate = [&] { return manager().deActivateScenario(name.c_str()) == RC_OK; };
        while (deactivate() || deactivate() || manager().unPrepareScenarios(only(name)) == RC_OK) {
        }
    }

    /// Null for a module that the manager creates and the host never sees.
    Actor* find_(std::string const& name) const
    {
        for (Actors const* group : {&devices, &modules_}) {
            if (auto const entry = group->find(name); entry != group->end())
                return entry->second.get();
        }
        return nullptr;
    }

    std::vector<Actor*> castOf_(sGraph const& graph) const
    {
        std::vector<Actor*> cast;
        for (std::string const& name : graph.modules()) {
            if (Actor* const actor = find_(name))
                cast.push_back(actor);
        }
        return cast;
    }

    std::map<std::string, long long> hearing_() const
    {
        std::map<std::string, long long> heard;
        for (sGraph const& graph : graphs()) {
            for (std::string const& witness : graph.witnesses)
                heard[witness] = find_(witness)->heard();
        }
        return heard;
    }

    void expectFlow_(sGraph const& graph)
    {
        std::vector<Actor*> const cast = castOf_(graph);
        std::map<std::string, long long> const before = hearing_();
        auto const isDeaf = [&](std::string const& witness) { return find_(witness)->heard() == before.at(witness); };

        // A recorder tells what it heard only when it is stopped, so each take is longer than the one before.
        auto const deadline = Clock::now() + kPatience;
        for (auto take = 20ms; std::any_of(graph.witnesses.begin(), graph.witnesses.end(), isDeaf); take *= 2) {
            ASSERT_LT(Clock::now() + take, deadline)
                << graph.name << " stays silent at "
                << *std::find_if(graph.witnesses.begin(), graph.witnesses.end(), isDeaf);
            std::for_each(cast.begin(), cast.end(), std::mem_fn(&Actor::stop));
            ASSERT_EQ(manager().activateScenario(twinOf(graph).c_str()), RC_OK) << graph.name;

            // A reference channel refuses its microphone while the player, which its output has started, streams.
            for (Actor* const actor : cast)
                actor->stop();
            std::for_each(cast.begin(), cast.end(), std::mem_fn(&Actor::start));
            std::this_thread::sleep_for(take);
            std::for_each(cast.begin(), cast.end(), std::mem_fn(&Actor::stop));
            ASSERT_EQ(manager().deActivateScenario(twinOf(graph).c_str()), RC_OK) << graph.name;
        }
    }

    Actors modules_;

protected:
    std::vector<std::unique_ptr<Loop>> tickers;
};

TEST_F(Churn, HarmsNeitherTheModulesNorAScenarioBesideThem)
{
    auto const seed = static_cast<unsigned int>(setting("ZQ_CHURN_SEED", std::random_device()()));
    std::chrono::seconds const duration(setting("ZQ_CHURN_SECONDS", kDefaultSeconds));
    std::printf("ZQ_CHURN_SEED=%u\n", seed);
    std::fflush(stdout);
    std::mt19937 seeds(seed);

    NumberedInput steadyInput("steady_in", kNarrow);
    Volume const steadyVolume("steady_volume");
    CheckingOutput const steadyOutput("steady_out", kNarrow, CheckingOutput::Immediate);
    ASSERT_EQ(manager().activateScenario("steady"), RC_OK);
    Loop const steadyClock([&] {
        steadyInput.tick();
        std::this_thread::sleep_for(kTick);
    });
    startTicking();

    // On a slow machine it takes more rounds until audio has got through every graph in the midst of the churn.
    auto const end = Clock::now() + duration;
    int rounds = 0;
    do {
        Watchdog const watchdog;
        churn(seeds);
        ASSERT_NO_FATAL_FAILURE(expectRecovery());
        ++rounds;
    } while (!HasFailure() && Clock::now() < (everyWitnessHeard() ? end : end + 2 * kPatience));

    std::printf("%lld moves in %d rounds, %lld steady samples; rounds with audio:", moves.get(), rounds,
                steadyOutput.heard());
    for (auto const& [witness, count] : roundsHeard)
        std::printf(" %s %d", witness.c_str(), count);
    std::printf("\n");
    EXPECT_THAT(roundsHeard, testing::Each(testing::Pair(testing::_, testing::Gt(0))));

    steadyInput.disturb(0);
    EXPECT_GT(steadyInput.announcedSamples(), 0);
    EXPECT_TRUE(eventually([&] { return steadyOutput.heard() >= steadyInput.announcedSamples(); }));
    EXPECT_EQ(steadyOutput.heard(), steadyInput.announcedSamples());
    EXPECT_EQ(steadyOutput.jumps(), 0);
}

} // namespace
} // namespace velora::test
