/*
 * Checks how JSON text becomes a configuration, where errors are located, and how the pool taken
 * from it builds objects. A prototype is registered under an owner and a key; a lookup by index or
 * name then clones it for the matching JSON object. The test's prototype records its label and the
 * object's path, so a single string such as "p list[2]" shows both which prototype was used and
 * which object it was given.
 */
#include "common/config/JsonConfiguration.h"

#include "common/config/IConfigPath.h"
#include "tests/support/Containers.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <thread>

namespace velora::common {
namespace {

/// Remembers which prototype made it and from which object; refuses an object with a member "bad".
class Item final : public ITopLevelConfig
{
public:
    explicit Item(std::string text) : origin(std::move(text)) {}

    ResultCode clone(JsonHandle const& json, IConfigPath const& configPath,
                     SharedPtr<ITopLevelConfig>& config) const override
    {
        // Stands for an object that cannot be built. The refusal leaves `config` as it was, and
        // the lookup helpers then expect it to be empty.
        if (json.member("bad").isValid())
            return RC_ERROR;
        config = SharedPtr<ITopLevelConfig>(new Item(origin + " " + configPath.getObjectPath().printable()));
        return RC_OK;
    }

    void setApplicationCallback(IApplicationCallback*) override {}

    std::string const origin;
};

ResultCode registerItem(IConfigPool& pool, char const* owner, char const* key, char const* label)
{
    return pool.registerPrototype(owner, key, SharedPtr<ITopLevelConfig>(new Item(label)));
}

std::string originOf(ResultCode result, SharedPtr<ITopLevelConfig> const& config)
{
    // Checked on each lookup: an object comes with RC_OK, and an error comes without one.
    EXPECT_EQ(result == RC_OK, static_cast<bool>(config));
    // The cast relies on the tests registering nothing but Item. "none" cannot be mistaken for a
    // real origin, which has a space between label and path.
    return config ? static_cast<Item const&>(*config).origin : "none";
}

std::string byName(IConfigPool const& pool, char const* owner, char const* name)
{
    SharedPtr<ITopLevelConfig> config;
    return originOf(pool.getConfigByName(owner, "list", name, config), config);
}

std::string byIndex(IConfigPool const& pool, char const* key, int index)
{
    SharedPtr<ITopLevelConfig> config;
    return originOf(pool.getConfigByIndex("me", key, index, config), config);
}

/// The configuration is gone by the time the pool is used.
SharedPtr<IConfigPool> samplePool()
{
    // The list has six entries: a usable "a", a "b" that refuses to be built, a usable "b", an
    // object with two names, one whose name is a number, and a bare number.
    return JsonConfiguration::fromText(R"({"single": {"name": "s", "x": 1}, "empty": [], "list": [
        {"name": "a"}, {"name": "b", "bad": 1}, {"name": "b"}, {"name": "old", "name": "new"}, {"name": 5}, 7]})")
        .getConfigPool();
}

TEST(JsonConfiguration, SaysWhereTheSyntaxIsWrong)
{
    struct sCase
    {
        std::string text;
        int line;
        int column;
    };
    // Lines and columns start at 1, and \r\n is one line break. Columns count characters, not
    // bytes: the two umlauts take four bytes, yet the question mark is in column 8 and not 10. A
    // text that stops too early is reported one past its end, so seven characters give column 8.
    // The last text needs its explicit length, or it would end at the NUL.
    sCase const cases[] = {
        {"", 1, 1},
        {"{\n  \"a\": 1,\n  \"b\": oops\n}", 3, 8},
        {"{\r\n\"a\": [1 2]}", 2, 9},
        {"{\"\xc3\xa4\xc3\xb6\": ?}", 1, 8},
        {"{\"a\": 1", 1, 8},
        {"{} {}", 1, 4},
        {std::string("{}\0x", 4), 1, 4},
    };
    for (auto const& [text, line, column] : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        // A new capture for each case, so a message from an earlier one cannot satisfy the check.
        test::LogCapture const log;
        JsonConfiguration const configuration = JsonConfiguration::fromText(String(text));
        EXPECT_FALSE(configuration.getConfigPool());
        EXPECT_EQ(configuration.getErrorPosition().line, line);
        EXPECT_EQ(configuration.getErrorPosition().column, column);
        EXPECT_TRUE(log.has("syntax error at line " + std::to_string(line) + ", column " + std::to_string(column)));
    }
}

TEST(JsonConfiguration, SaysWhenATextIsNestedTooDeeply)
{
    int const limit = JsonDocument::kMaxDepth;
    auto const nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // The surrounding object is a level too, so limit - 1 arrays inside it reach the limit
    // exactly, and one more exceeds it.
    EXPECT_TRUE(JsonConfiguration::fromText(String("{\"a\": " + nested(limit - 1) + "}")).isValid());

    // The second text never closes its brackets, so the depth must be reported before the parser
    // gets as far as missing them.
    for (std::string const& text : {"{\"[{\": " + nested(limit) + "}", std::string(5000, '[')}) {
        test::LogCapture const log;
        JsonConfiguration const configuration = JsonConfiguration::fromText(String(text));
        EXPECT_FALSE(configuration.isValid());
        std::string const where = "at line 1, column " + std::to_string(configuration.getErrorPosition().column);
        EXPECT_TRUE(log.has("nested deeper than " + std::to_string(limit) + " levels " + where));
        EXPECT_GT(configuration.getErrorPosition().column, limit);
    }
}

TEST(JsonConfiguration, RefusesAMissingFileAndATopLevelThatIsNoObject)
{
    test::LogCapture const log;
    test::TempDir const folder;
    EXPECT_EQ(JsonConfiguration::fromFile(folder.file("none.json").c_str()).getError(), "cannot read the file");
    EXPECT_TRUE(log.has("none.json"));
    EXPECT_FALSE(JsonConfiguration::fromFile(folder.write("empty.json", "").c_str()).isValid());
    EXPECT_FALSE(JsonConfiguration::fromText("[]").isValid());
}

TEST(JsonConfiguration, ResolvesNamesAgainstTheFilesFolderWhateverTheWorkingDirectoryBecomes)
{
    namespace fs = std::filesystem;
    test::TempDir const folder;
    fs::create_directory(folder.file("etc"));
    folder.write("etc/audio.json", "{}");
    // Resolves symbolic links in the temporary path, as the expected paths below are compared as
    // plain text.
    std::string const etc = fs::canonical(folder.file("etc"));

    fs::path const before = fs::current_path();
    // The relative file name is valid only while this is the working directory. It is restored
    // before the lookups, which must therefore use the folder found at loading time, and before
    // the assertion, which could leave the test early.
    fs::current_path(folder.path());
    SharedPtr<IConfigPool> const pool = JsonConfiguration::fromFile("etc/audio.json").getConfigPool();
    fs::current_path(before);

    ASSERT_TRUE(pool);
    EXPECT_EQ(pool->getFullPath("sub/a.wav").view(), etc + "/sub/a.wav");
    // An empty name gives the folder itself, without a slash at the end. An absolute path comes
    // back unchanged, and an invalid string stays invalid.
    EXPECT_EQ(pool->getFullPath("").view(), etc);
    EXPECT_EQ(pool->getFullPath("/data/a.wav"), "/data/a.wav");
    EXPECT_FALSE(pool->getFullPath(String::sharedInvalid()).isValid());
}

TEST(ConfigPool, CountsAndFetchesByIndex)
{
    SharedPtr<IConfigPool> const pool = samplePool();
    // The count includes entries that cannot be built, hence 6 for the list. A single object
    // counts as a list of one, and registering for an absent key succeeds with a count of 0.
    for (auto const& [key, count] : {std::pair{"list", 6}, {"single", 1}, {"empty", 0}, {"absent", 0}}) {
        ASSERT_EQ(registerItem(*pool, "me", key, "p"), RC_OK);
        EXPECT_EQ(pool->getConfigCount("me", key), count) << key;
        EXPECT_EQ(byIndex(*pool, key, count), "none") << key;
        EXPECT_EQ(byIndex(*pool, key, -1), "none") << key;
    }
    EXPECT_EQ(byIndex(*pool, "single", 0), "p single[0]");
    // The entry that refuses to be built keeps its index, so the next one is still found at 2.
    EXPECT_EQ(byIndex(*pool, "list", 1), "none");
    EXPECT_EQ(byIndex(*pool, "list", 2), "p list[2]");
}

TEST(ConfigPool, FetchesByTheNameThatTheBuiltObjectWillHave)
{
    SharedPtr<IConfigPool> const pool = samplePool();
    ASSERT_EQ(registerItem(*pool, "me", "list", "p"), RC_OK);
    EXPECT_EQ(byName(*pool, "me", "a"), "p list[0]");
    EXPECT_EQ(byName(*pool, "me", "b"), "p list[2]") << "an invalid namesake must not hide it";
    // Of two members with the same name the later one counts, so this object is found as "new" and
    // not as "old".
    EXPECT_EQ(byName(*pool, "me", "new"), "p list[3]");
    for (char const* name : {"old", "A", ""})
        EXPECT_EQ(byName(*pool, "me", name), "none") << name;
}

TEST(ConfigPool, KeepsTheLatestPrototypeOfEachOwner)
{
    SharedPtr<IConfigPool> const pool = samplePool();
    ASSERT_EQ(registerItem(*pool, "me", "list", "first"), RC_OK);
    ASSERT_EQ(registerItem(*pool, "you", "list", "yours"), RC_OK);
    ASSERT_EQ(registerItem(*pool, "me", "list", "second"), RC_OK);
    // An empty prototype is refused and does not displace the one registered before.
    EXPECT_EQ(pool->registerPrototype("me", "list", {}), RC_ERROR);

    EXPECT_EQ(byName(*pool, "me", "a"), "second list[0]");
    EXPECT_EQ(byName(*pool, "you", "a"), "yours list[0]");
    EXPECT_EQ(byName(*pool, "nobody", "a"), "none");
}

TEST(ConfigPool, AFailedRegistrationKeepsTheEarlierOnes)
{
    test::failEachAllocation([](test::HeapProbe& probe) {
        test::LogCapture const log;
        SharedPtr<IConfigPool> const pool = samplePool();
        // The injected failure may already hit the pool or the first registration. There is
        // nothing to compare then, but the probe must confirm that it was the cause.
        if (!pool || registerItem(*pool, "me", "list", "p") != RC_OK) {
            EXPECT_TRUE(probe.hasFailed());
            return;
        }
        bool const registered = registerItem(*pool, "you", "list", "p") == RC_OK;
        // The count depends on the owner having a prototype: 0 if this registration failed, while
        // the first owner still sees its six entries.
        EXPECT_EQ(pool->getConfigCount("you", "list"), registered ? 6 : 0);
        EXPECT_EQ(pool->getConfigCount("me", "list"), 6);
    });
}

TEST(ConfigPool, ServesSeveralThreadsWhileItsPrototypeIsReplaced)
{
    SharedPtr<IConfigPool> const pool = samplePool();
    ASSERT_EQ(registerItem(*pool, "me", "list", "p"), RC_OK);

    std::vector<std::thread> threads;
    for (int n = 0; n < 4; ++n) {
        threads.emplace_back([&] {
            for (int round = 0; round < 300; ++round) {
                ASSERT_EQ(byName(*pool, "me", "b"), "p list[2]");
                // The new prototype has the same label, so the result must not vary. Another
                // thread may be cloning the old one at that moment, so replacing it must not
                // destroy it under that thread.
                ASSERT_EQ(registerItem(*pool, "me", "list", "p"), RC_OK);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace
} // namespace velora::common
