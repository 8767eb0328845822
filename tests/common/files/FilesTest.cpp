#include "common/files/Directory.h"
#include "common/files/File.h"
#include "common/files/Path.h"
#include "tests/support/Containers.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/TempDir.h"

#include <string>

namespace velora::common {
namespace {

TEST(File, IsWrittenPatchedAndReadBack)
{
    test::TempDir const folder;
    String const path = folder.file("data").c_str();
    File file;
    ASSERT_EQ(file.open(path, "wb"), RC_OK);
    EXPECT_EQ(file.write("abcdef", 6), 6U);

    ASSERT_EQ(file.open(path, "r+b"), RC_OK);
    EXPECT_EQ(file.size(), 6);
    EXPECT_EQ(file.seek(-2, VANTREL_PAL_SEEK_END), RC_OK);
    EXPECT_EQ(file.write("X", 1), 1U);
    EXPECT_EQ(file.seek(-2, VANTREL_PAL_SEEK_CUR), RC_OK);
    EXPECT_EQ(file.tell(), 3);

    char rest[8] = {};
    EXPECT_EQ(file.read(rest, 7), 3U);
    EXPECT_STREQ(rest, "dXf");

    Array<signed char> all;
    EXPECT_EQ(file.readAllData(all), RC_OK);
    EXPECT_EQ(std::string(all.begin(), all.end()), "abcdXf");

    test::HeapProbe heap;
    heap.failAllocation(1);
    EXPECT_EQ(file.readAllData(all), RC_OUT_OF_MEMORY);
}

TEST(File, IsCutBackTogetherWithWhatItStillBuffers)
{
    test::TempDir const folder;
    File file;
    ASSERT_EQ(file.open(folder.file("data").c_str(), "wb"), RC_OK);
    EXPECT_EQ(file.write("abcdef", 6), 6U);
    EXPECT_EQ(file.truncate(2), RC_OK);
    EXPECT_EQ(file.write("Z", 1), 1U);
    EXPECT_EQ(file.close(), RC_OK);
    EXPECT_EQ(folder.read("data"), "abZ");
}

TEST(File, ReachesBeyondFourGigabytes)
{
    constexpr std::int64_t kFar = 5'000'000'000;
    test::TempDir const folder;
    File file;
    ASSERT_EQ(file.open(folder.file("sparse").c_str(), "w+b"), RC_OK);
    ASSERT_EQ(file.seek(kFar), RC_OK);
    EXPECT_EQ(file.write("x", 1), 1U);
    EXPECT_EQ(file.flush(), RC_OK);
    EXPECT_EQ(file.tell(), kFar + 1);
    EXPECT_EQ(file.size(), kFar + 1);

    Array<signed char> all;
    EXPECT_EQ(file.readAllData(all), RC_ERROR);
}

TEST(File, ReportsWhatItCannotDo)
{
    test::TempDir const folder;
    File file;
    for (String const& path : {String(folder.file("missing").c_str()), String(folder.path().c_str()), String(nullptr)})
        EXPECT_EQ(file.open(path, "rb"), RC_ERROR) << path.printable();

    char byte = 0;
    EXPECT_EQ(file.read(&byte, 1), 0U);
    EXPECT_EQ(file.write(&byte, 1), 0U);
    EXPECT_EQ(file.seek(0), RC_ERROR);
    EXPECT_EQ(file.truncate(0), RC_ERROR);
    EXPECT_EQ(file.size(), -1);

    ASSERT_EQ(file.open("/dev/full", "wb"), RC_OK);
    file.write(&byte, 1);
    EXPECT_EQ(file.close(), RC_ERROR);
    EXPECT_FALSE(file.isValid());
}

TEST(Directory, TellsFoldersFromFiles)
{
    test::TempDir const folder;
    EXPECT_TRUE(Directory::exists(folder.path().c_str()));
    EXPECT_FALSE(Directory::exists(folder.write("file", "").c_str()));
    EXPECT_FALSE(Directory::exists(nullptr));
    EXPECT_TRUE(Path::isAbsolutePath(Directory::getCurrent()));
}

TEST(Path, HasACanonicFormAndAFolder)
{
    struct
    {
        char const* path;
        char const* canonic;
        char const* directory;
    } const cases[] = {
        {"a", "a", "."},
        {"/a", "/a", "/"},
        {"/", "/", "/"},
        {"./a//b/./c", "a/b/c", "./a//b/."},
        {"a/b/../../c/", "c", "a/b/../../c"},
        {"a/..", ".", "a"},
        {"../../a/../b", "../../b", "../../a/.."},
        {"/../a", "/a", "/.."},
        {"", "", "."},
    };
    for (auto const& each : cases) {
        EXPECT_EQ(Path::getCanonicPath(each.path), each.canonic) << each.path;
        EXPECT_EQ(Path::getDirectory(each.path), each.directory) << each.path;
    }
    EXPECT_FALSE(Path::getCanonicPath(nullptr).isValid());
    EXPECT_FALSE(Path::getDirectory(nullptr).isValid());
}

TEST(Path, ResolvesOnlyRelativeNames)
{
    struct
    {
        char const* directory;
        char const* file;
        char const* full; ///< null for a failure
    } const cases[] = {
        {"/d", "f", "/d/f"}, {"/d/", "f", "/d/f"},    {"/d", "/f", "/f"},       {"", "f", "f"},
        {"/d", "", nullptr}, {nullptr, "f", nullptr}, {"/d", nullptr, nullptr},
    };
    for (auto const& each : cases) {
        String full(nullptr);
        EXPECT_EQ(Path::getFullFilePath(each.directory, each.file, full), toResult(each.full != nullptr));
        EXPECT_STREQ(full.c_str(), each.full);
    }
}

TEST(Path, IsNeverWrongForLackOfMemory)
{
    test::failEachAllocation([](test::HeapProbe& heap) {
        String full(nullptr);
        ResultCode const result = Path::getFullFilePath(StringConst("/a/b"), StringConst("../c"), full);
        EXPECT_EQ(result, heap.hasFailed() ? RC_OUT_OF_MEMORY : RC_OK);
        String const canonic = Path::getCanonicPath(full);
        EXPECT_STREQ(canonic.c_str(), heap.hasFailed() ? nullptr : "/a/c");
    });
}

} // namespace
} // namespace velora::common
