#include "common/logging/Log.h"
#include "common/logging/LogScopeBlock.h"
#include "tests/support/Containers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <future>
#include <sys/wait.h>
#include <unistd.h>

namespace velora::common::logging {
namespace {

using testing::ElementsAre;

ILogger& logger()
{
    return *ILogger::getInstance();
}

/// The highest level that is on in a new process with this ZQ_LOG_LEVEL.
int startLevelWith(char const* setting)
{
    pid_t const child = fork();
    if (child == 0) {
        setenv("ZQ_LOG_LEVEL", setting, 1);
        int level = LL_AUDIO_DATA;
        while (level > LL_NONE && !isEnabled(LogModule("any"), static_cast<LogLevel>(level)))
            --level;
        _exit(level);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The logger reads the environment once, so these are taken before any test has made it.
std::vector<int> const kStartLevels{startLevelWith(""), startLevelWith("9"), startLevelWith("1"),
                                    startLevelWith("loud")};

TEST(Logger, TheEnvironmentOnlyRaisesTheLevel)
{
    EXPECT_THAT(kStartLevels, ElementsAre(LL_WARNING, LL_PLATFORM, LL_WARNING, LL_WARNING));
}

TEST(Logger, WritesOneLinePerMessageToStderr)
{
    logger().setLevel(LL_WARNING);
    testing::internal::CaptureStderr();
    logger().log(LogModule("velora.Input", "mic"), LL_ERROR, "100%s", nullptr, 7);
    logger().log(LogModule("velora.Manager"), LL_WARNING, "ends itself\n", "File.cpp", 8);
    LOG_INFO(LogModule("velora.Manager"), "off by default");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: velora.Input[mic] line:7: 100%s\n"
                                                      "warning: velora.Manager File.cpp:8: ends itself\n");
}

TEST(Logger, AModulesOwnLevelHoldsForAllItsInstances)
{
    test::LogCapture log(LL_WARNING);
    ASSERT_EQ(logger().setLevel("test.Loud", LL_ERROR), RC_OK);
    ASSERT_EQ(logger().setLevel("test.Quiet", LL_NONE), RC_OK);
    ASSERT_EQ(logger().setLevel("test.Loud", LL_INFO), RC_OK);

    int evaluated = 0;
    LOG_INFO(LogModule("test.Loud", "a"), "loud %d", ++evaluated);
    LOG_AT(LogModule("test.Loud", "a"), LL_API, "too detailed %d", ++evaluated);
    LOG_INFO(LogModule("test.Louder"), "another module %d", ++evaluated);
    LOG_ERROR(LogModule("test.Quiet"), "silenced %d", ++evaluated);
    EXPECT_EQ(evaluated, 1);
    ASSERT_EQ(log.lines().size(), 1U);
    EXPECT_EQ(log.lines()[0].text, "loud 1");
    EXPECT_EQ(log.lines()[0].instance, "a");
}

TEST(Logger, CutsLongTexts)
{
    test::LogCapture log;
    LOG_ERROR(LogModule("test"), "%s", std::string(5000, 'x').c_str());
    EXPECT_THAT(log.errors(), ElementsAre(std::string(ILogger::kTextSize - 1, 'x')));
}

TEST(Logger, TracesScopesAndReportsFailures)
{
    test::LogCapture log(LL_INFO);
    LogModule const module("test");
    auto const step = [&](ResultCode result) {
        RETURN_IF_FAILED(module, result, "step %d failed: %s", 1);
        return RC_OK;
    };
    {
        LogScopeBlock const off(module, "chunk", kTraceChunk);
        LogScopeBlock const plain(module, "outer");
        LogScopeBlock withResult(module, "inner");
        EXPECT_EQ(step(RC_OK), RC_OK);
        EXPECT_EQ(withResult.finish(step(RC_OUT_OF_MEMORY)), RC_OUT_OF_MEMORY);
    }
    std::vector<std::string> texts;
    for (auto const& line : log.lines())
        texts.push_back(line.text);
    EXPECT_THAT(texts, ElementsAre("outer(): ->", "inner(): ->", "step 1 failed: RC_OUT_OF_MEMORY",
                                   "inner(): <- (rc=RC_OUT_OF_MEMORY)", "outer(): <-"));
}

TEST(Logger, AskingForALevelDoesNotWaitForABusyConsumer)
{
    struct Busy final : ILogConsumer
    {
        void consumeText(ILogModule const&, LogLevel, char const*, int) override
        {
            entered.set();
            EXPECT_TRUE(released.wait());
        }
        test::Event entered;
        test::Event released;
    } consumer;

    LogModule const module("test");
    logger().setConsumer(&consumer);
    auto writer = std::async(std::launch::async, [&] { LOG_ERROR(module, "text"); });
    EXPECT_TRUE(consumer.entered.wait());
    EXPECT_TRUE(isEnabled(module, LL_ERROR));
    consumer.released.set();
    logger().setConsumer(nullptr);
}

TEST(Logger, IsReconfiguredWhileAnotherThreadLogs)
{
    test::LogCapture log;
    auto writer = std::async(std::launch::async, [] {
        for (int round = 0; round < 1000; ++round)
            LOG_ERROR(LogModule("test.Busy7"), "text");
    });
    for (int round = 0; round < 50; ++round)
        EXPECT_EQ(logger().setLevel(String::format("test.Busy%d", round).c_str(), LL_ERROR), RC_OK);
    writer.get();
    EXPECT_EQ(log.count("text"), 1000);
}

class RawDumpTest : public testing::Test
{
protected:
    RawDumpTest() { EXPECT_EQ(logger().setDumpFolder(folder.path().c_str()), RC_OK); }
    ~RawDumpTest() override { logger().setDumpFolder(""); }

    static void dump(ILogModule const& module, std::string const& bytes)
    {
        logger().logData(module, LL_AUDIO_DATA, bytes.data(), bytes.size(), false);
    }

    static void end(ILogModule const& module) { logger().logData(module, LL_AUDIO_DATA, nullptr, 0, true); }

    /// A line for each of the files that match, in sorted order. Their numbers depend on the tests that ran before.
    std::string contentsOf(std::string const& pattern) const
    {
        EXPECT_TRUE(folder.run("for file in " + pattern + "; do cat $file; echo; done | sort > contents"));
        return folder.read("contents");
    }

    test::LogCapture log;
    test::TempDir folder;
};

TEST_F(RawDumpTest, EachInstanceAndConnectionHasAFileInsideTheFolder)
{
    LogModule const first("sink", "a");
    LogModule const second("sink", "/../b");
    dump(first, "11");
    dump(second, "22");
    dump(first, "33");
    end(first);
    dump(first, "44");
    dump(second, "55");
    end(first);
    end(second);

    EXPECT_EQ(contentsOf("sink_a_*.pcm"), "1133\n44\n");
    EXPECT_EQ(contentsOf("sink__.._b_*.pcm"), "2255\n");
    EXPECT_EQ(log.data().size(), 8U);
    EXPECT_THAT(log.errors(), ElementsAre());
}

TEST_F(RawDumpTest, AFullBlockIsOnDiskBeforeTheEnd)
{
    dump(LogModule("sink"), std::string(ILogger::kDumpBlockSize, 'x'));
    dump(LogModule("sink"), std::string(ILogger::kDumpBlockSize + 2, 'x'));
    EXPECT_EQ(contentsOf("*.pcm").size(), 2 * ILogger::kDumpBlockSize + 2 + 1);
}

TEST_F(RawDumpTest, ALostDumpIsReportedOnce)
{
    String const gone = folder.file("gone").c_str();
    EXPECT_EQ(logger().setDumpFolder(gone), RC_ERROR);
    ASSERT_TRUE(folder.run("mkdir gone"));
    EXPECT_EQ(logger().setDumpFolder(gone), RC_OK);
    ASSERT_TRUE(folder.run("rmdir gone"));

    LogModule const module("sink");
    dump(module, "11");
    dump(module, "22");
    end(module);
    EXPECT_EQ(log.count("the raw dump could not be written"), 1);
}

} // namespace
} // namespace velora::common::logging
