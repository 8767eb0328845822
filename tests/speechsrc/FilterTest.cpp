/*
 * Builds filter files byte by byte and checks how they are read, judged and written. The reader
 * tests pass the bytes from memory and look at the handle and the reported reason, while the tool
 * tests go through files in a temporary folder. Text that the tools print is captured around the
 * calls and must be fetched before another capture starts.
 */
#include "tests/speechsrc/Converter.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace velora::test {
namespace {

using testing::HasSubstr;

// This name is also the start of `lowpass`: in a file with both, "low" is ambiguous, while "lowp"
// finds one record.
std::string const kLow = sincRecord("low", 2, 2, {4, 3, 2, 1});
std::string const kLowpass = sincRecord("lowpass", 1, 2, {8, 7});

TEST(FilterReader, FindsARecordByTheStartOfItsNameAmongOthers)
{
    // The record of type 9 announces nine coefficients but none follow, so the reader must step
    // over its header alone to reach `lowpass`.
    std::string const file =
        kMagic + kLow + recordHeader("iir", 4, 2, 1) + words({1, 0, 9}) + recordHeader("odd", 9, 9, 9) + kLowpass;
    SrcFilter* filter = nullptr;
    SrcSincHeader const* header = nullptr;
    std::int16_t const* coefficients = nullptr;

    ASSERT_EQ(srcReadFilter(&filter, file.data(), file.size(), "lowp", nullptr), SRC_FILTER_OK);
    ASSERT_EQ(srcGetSincHeader(filter, &header, &coefficients), SRC_FILTER_OK);
    EXPECT_EQ(Samples(coefficients, coefficients + header->L * header->Nz), (Samples{8, 7}));
    // Refused because `filter` still holds the last one: the same call succeeds below once that is
    // destroyed.
    EXPECT_EQ(srcReadFilter(&filter, file.data(), file.size(), "iir", nullptr), SRC_FILTER_ERROR);
    EXPECT_EQ(srcDestroyFilter(&filter), SRC_FILTER_OK);

    ASSERT_EQ(srcReadFilter(&filter, file.data(), file.size(), "iir", nullptr), SRC_FILTER_OK);
    EXPECT_EQ(srcGetSincHeader(filter, &header, &coefficients), SRC_FILTER_ERROR);
    srcDestroyFilter(&filter);
}

TEST(FilterReader, RefusesWithAReason)
{
    std::string const longName(128, 'n');
    // Two counts are chosen for their byte sizes: -460 coefficients of 2 bytes are -920 bytes,
    // which cancels the header's 920 and would lead back to the same record for ever, and 2^30 of
    // 4 bytes are 2^32, which is 0 in 32 bits. Both stand in records that were not asked for, yet
    // the file must be refused.
    struct
    {
        std::string file;
        char const* name;
        char const* reason;
    } const cases[] = {
        {kMagic + kLow.substr(0, 919), "low", "Size is less than header size."},
        {"VLRFLT01" + kLow, "low", "Header check failed."},
        {kMagic + kLow + kLowpass, nullptr, "Filter name is mandatory"},
        {kMagic + kLow, longName.c_str(), "Maximum length: 128."},
        {kMagic + kLow, "high", R"(does not contain filter name "high".)"},
        {kMagic + kLow + kLowpass, "low", R"(Duplicate filter name "lowpass" found.)"},
        {kMagic + recordHeader("low", 5, 1, 1) + "xx", "low", "Invalid filter type provided."},
        {kMagic + recordHeader("low", 1, 1, 0), "low", R"(Count of filter coefficients is "0".)"},
        {kMagic + kLow.substr(0, kLow.size() - 1), "", "Buffer ends inside"},
        {kMagic + kLow + "rest", "low", "Buffer ends inside"},
        {kMagic + recordHeader("skipped", 2, 1, -460) + kLow, "low", R"(coefficients is "-460".)"},
        {kMagic + recordHeader("skipped", 2, 2, 1 << 30) + kLow, "low", "Buffer ends inside"},
        {kMagic + sincRecord(longName, 1, 1, {1}), "n", "not terminated"},
        {kMagic + recordHeader("low", 1, 2, 1) + words({1, 1, 1}), "low", R"(format "2" is not supported)"},
        {kMagic + recordHeader("low", 1, 0, 4) + words({2, 2}), "low", R"(format "0" is not supported)"},
    };
    for (auto const& [file, name, reason] : cases) {
        SrcFilter* filter = nullptr;
        char report[kSrcReportSize] = "";
        EXPECT_EQ(srcReadFilter(&filter, file.data(), file.size(), name, report), SRC_FILTER_ERROR) << reason;
        EXPECT_EQ(filter, nullptr);
        EXPECT_THAT(report, HasSubstr(reason));
    }
}

TEST(FilterTools, WriteASampleFileThatTheReadersJudge)
{
    TempDir const folder;
    std::string const path = folder.file("sample.flt");
    ASSERT_EQ(srcCreateFilterCoeffFile(path.c_str()), SRC_FILTER_OK);
    // The magic, eight headers, two numbers each for four records, and 2050 coefficients of 2
    // bytes: 8 + 7360 + 32 + 4100 = 11500.
    EXPECT_EQ(folder.read("sample.flt").size(), 8U + 8 * 920 + 4 * 8 + 2 * (100 + 15 + 300 + 400 + 500 + 35 + 700));

    testing::internal::CaptureStdout();
    std::string valid;
    std::string readable;
    for (char digit = '0'; digit <= '7'; ++digit) {
        std::string const name = std::string("myfilter") + digit;
        SrcFilter* filter = nullptr;
        valid += srcReadFilterCoeffFile(path.c_str(), name.c_str()) == SRC_FILTER_OK ? digit : '-';
        readable += srcReadFilterFromFile(&filter, path.c_str(), name.c_str()) == SRC_FILTER_OK ? digit : '-';
        srcDestroyFilter(&filter);
    }
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("ignored filter: myfilter0\n"));
    EXPECT_EQ(valid, "-12345-7");
    // The reader is stricter than the check above: it refuses myfilter5 as well.
    EXPECT_EQ(readable, "-1234--7");

    // /dev/full can be opened but fails each write for want of space, so the error shows only if
    // the results of writing are checked.
    EXPECT_EQ(srcCreateFilterCoeffFile("/dev/full"), SRC_FILTER_ERROR);
    HeapProbe heap;
    heap.failAllocation(1);
    SrcFilter* filter = nullptr;
    EXPECT_EQ(srcReadFilterFromFile(&filter, path.c_str(), "myfilter1"), SRC_FILTER_OUT_OF_MEMORY);
}

TEST(FilterTools, FindInconsistentRecords)
{
    TempDir const folder;
    // In the first record the count of 2 fits the bytes but not L * Nz = 3. In the last file the
    // wanted `f` is consistent, and the error lies in the other record.
    for (std::string const& record :
         {sincRecord("f", 3, 1, {1, 2}), recordHeader("f", 3, 1, 1) + "xx", recordHeader("f", 2, 2, 1) + "xx",
          recordHeader("f", 4, 1, 1) + words({1, 1}) + "xx",
          recordHeader("other", 5, 1, 0) + sincRecord("f", 1, 1, {1})})
        EXPECT_EQ(srcReadFilterCoeffFile(folder.write("f.flt", kMagic + record).c_str(), "f"), SRC_FILTER_ERROR);
}

TEST(FilterTools, ConvertAJsonDefinitionOrWriteNothing)
{
    TempDir const folder;
    std::string const output = folder.file("f.flt");
    auto const convert = [&](std::string const& name, std::string const& members, std::string const& path) {
        std::string const json = R"({"Filter": [{"name": ")" + name + "\", " + members + "}]}";
        return srcCreateFilterFileFromJson(name.c_str(), folder.write("f.json", json).c_str(), path.c_str());
    };
    // 70000 does not fit into 16 bits and is stored as 70000 - 65536 = 4464. The lower-case "l"
    // must be accepted for L.
    std::string const good = R"("type": "sinc", "l": 2, "Nz": 2, "coefficients": [16384, 70000, -3, 0])";

    testing::internal::CaptureStdout();
    // -1 * -1 equals the one coefficient given, so the product alone would not reveal the negative
    // sizes. 65536 * 65536 is 2^32, which in 32 bits would be 0 and match the empty array.
    for (char const* const members : {R"("type": "fir", "L": 1, "Nz": 1, "coefficients": [1])",
                                      R"("type": "sinc", "L": -1, "Nz": -1, "coefficients": [1])",
                                      R"("type": "sinc", "L": 65536, "Nz": 65536, "coefficients": [])", "]"})
        EXPECT_EQ(convert("f", members, output), SRC_FILTER_ERROR) << members;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "error: coefficient array size \"0\" does not match L*Nz \"4294967296\"\nJSON parsing error\n");
    EXPECT_EQ(convert(std::string(128, 'n'), good, output), SRC_FILTER_ERROR);
    EXPECT_EQ(convert("flat", good, "/dev/full"), SRC_FILTER_ERROR);
    // f.json still holds the definition of `flat` from the call before. Here a name must match in
    // full, whereas srcReadFilter accepts the start of one.
    EXPECT_EQ(srcCreateFilterFileFromJson("f", folder.file("f.json").c_str(), output.c_str()), SRC_FILTER_ERROR);
    EXPECT_FALSE(std::filesystem::exists(output));

    EXPECT_EQ(convert("f", good, output), SRC_FILTER_OK);
    EXPECT_EQ(folder.read("f.flt"), kMagic + sincRecord("f", 2, 2, {16384, 4464, -3, 0}));
}

} // namespace
} // namespace velora::test
