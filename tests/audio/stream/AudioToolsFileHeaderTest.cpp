/*
 * Feeds AudioTools::readAudioFileHeader with files written by sox and with headers built byte by
 * byte, in WAV, NIST and headerless form. The helpers nest: format or extensible goes into chunk,
 * chunks go into wave, and attributes into nist. The fixture writes the bytes to a temporary
 * directory, opens them and lets the reader fill in rate, channels and sample count. samples()
 * then reads on from where the reader left the file, which shows that it stopped at the first
 * sample.
 */
#include "audio/stream/AudioTools.h"
#include "tests/support/Containers.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Signals.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace velora::audio {
namespace {

using namespace test;
using namespace std::string_literals;
using testing::FieldsAre;
using testing::HasSubstr;

constexpr int kUnset = -1;
constexpr int kPcm = 1;
constexpr int kExtensible = 0xFFFE;

std::string const kSamples = toBytes(numbered(50));
// The s suffix keeps the zero bytes, at the first of which a plain C string would end.
std::string const kPcmSubformat = "\x01\0\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71"s;

// Lowest byte first: 16000, or 0x3E80, in four bytes gives 80 3E 00 00.
std::string little(std::size_t value, int bytes)
{
    std::string text;
    for (int index = 0; index < bytes; ++index)
        text += static_cast<char>(value >> (8 * index));
    return text;
}

// No pad byte is added after data of odd length; callers append one where they want it. A claimed
// size replaces the true one to make the header lie.
std::string chunk(std::string const& id, std::string const& data, std::optional<std::uint32_t> claimedSize = {})
{
    return id + little(claimedSize.value_or(data.size()), 4) + data;
}

/// Stereo at 16 kHz.
std::string format(int tag = kPcm)
{
    // These are 16 bytes. The byte rate is 16000 * 2 channels * 2 bytes = 64000, and a frame takes
    // 4 bytes.
    return little(tag, 2) + little(2, 2) + little(16000, 4) + little(64000, 4) + little(4, 2) + little(16, 2);
}

std::string extensible(std::string const& subformat, int extensionSize = 22)
{
    // After the 16 bytes of format() and 2 for the extension's size come 22 of extension, 2 + 4 +
    // 16, so a true chunk holds 40 bytes.
    return format(kExtensible) + little(extensionSize, 2) + little(16, 2) + little(3, 4) + subformat;
}

std::string wave(std::string const& chunks)
{
    return chunk("RIFF", "WAVE" + chunks);
}

std::string nist(std::string const& length, std::string const& attributes)
{
    // The first 16 bytes are the mark and a line with the right-aligned length, which may
    // therefore have up to 7 digits. The header is filled up or cut to 128 bytes whatever length
    // claims; with the 100 bytes of samples the file has 228.
    std::string header = "NIST_1A\n" + std::string(7 - length.size(), ' ') + length + '\n' + attributes;
    header.resize(128, ' ');
    return header + kSamples;
}

std::string const kFormatChunk = chunk("fmt ", format());
std::string const kDataChunk = chunk("data", kSamples);

class AudioFileHeader : public testing::Test
{
protected:
    // The results are not cleared between reads, so a value that must come out unset also shows
    // that the reader resets it.
    ResultCode readFile(std::string const& path)
    {
        log_.clear();
        file_.open(path.c_str(), "rb");
        return AudioTools::readAudioFileHeader(module_, &file_, rate_, channels_, count_);
    }

    ResultCode read(std::string const& bytes) { return readFile(dir_.write("audio", bytes)); }

    /// Rate, channels and samples.
    std::tuple<int, int, int> found() const
    {
        auto const valueOf = [](ParamSet<int> param) { return param.isSet ? param.value : kUnset; };
        return {valueOf(rate_), valueOf(channels_), valueOf(count_)};
    }

    std::string samples()
    {
        std::string bytes(2 * count_.value, '\0');
        bytes.resize(file_.read(bytes.data(), bytes.size()));
        return bytes;
    }

    TempDir dir_;
    LogCapture log_{common::logging::LL_INFO};
    AudioTools::LogModule const module_{"test"};
    common::File file_;
    ParamSet<int> rate_;
    ParamSet<int> channels_;
    ParamSet<int> count_;
};

TEST_F(AudioFileHeader, FindsTheSamplesInWhatSoxWrites)
{
    std::string const bytes = toBytes(numbered(1200));
    dir_.write("in", bytes);

    // More than two channels make a WAV file extensible. Between two pipes sox can only guess the length.
    std::tuple<std::string, int, char const*> const cases[] = {{"-t wav out", 1, "RIFF"},
                                                               {"-t wav out", 4, "\xFE\xFF"},
                                                               {"-t wav - | cat > out", 2, "\xFF\x7F"},
                                                               {"-t sph out", 2, "NIST_1A"}};
    for (auto const& [output, channels, mark] : cases) {
        SCOPED_TRACE(output);
        ASSERT_TRUE(dir_.run("cat in | sox -V1 -t s16 -r 22050 -c " + std::to_string(channels) + " - " + output));
        ASSERT_THAT(dir_.read("out").substr(0, 44), HasSubstr(mark));
        EXPECT_EQ(readFile(dir_.file("out")), RC_OK);
        // The count covers all channels together: with four channels, 1200 samples are 300 frames.
        EXPECT_THAT(found(), FieldsAre(22050, channels, 1200));
        EXPECT_EQ(samples(), bytes);
    }

    // Relies on the loop's last case, which left a NIST file in out.
    ASSERT_TRUE(dir_.run("sox -t sph out -t raw bare"));
    EXPECT_EQ(readFile(dir_.file("bare")), RC_OK);
    EXPECT_THAT(found(), FieldsAre(kUnset, kUnset, 1200));
    EXPECT_EQ(samples(), bytes);
    EXPECT_TRUE(log_.has("assuming raw 16bit PCM samples."));
}

TEST_F(AudioFileHeader, RefusesOtherEncodingsThatSoxWrites)
{
    std::pair<std::string, char const*> const cases[] = {{"-t wav -b 8", "invalid size of samples \"8\""},
                                                         {"-t wav -b 24", "invalid size of samples \"24\""},
                                                         {"-t wav -e float", "invalid format type \"3\""},
                                                         {"-t sph -b 16 -B", "\"sample_byte_format\" is \"10\""},
                                                         {"-t sph -b 8", "supported length of \"2\" bytes"}};
    for (auto const& [encoding, reason] : cases) {
        ASSERT_TRUE(dir_.run("sox -r 8000 -n " + encoding + " out trim 0 100s"));
        EXPECT_EQ(readFile(dir_.file("out")), RC_ERROR) << encoding;
        EXPECT_TRUE(log_.has(reason));
    }
    // The last case holds 100 samples of one byte, which count as 50 of two bytes.
    EXPECT_THAT(found(), FieldsAre(kUnset, kUnset, 50)) << "a refused NIST file still has a length";
}

TEST_F(AudioFileHeader, WalksOverChunksWithAndWithoutPadBytes)
{
    std::string const odd = chunk("LIST", "abc");
    // The text "data" inside a LIST chunk must not pass for a data chunk. In the last case the
    // chunk claims UINT32_MAX bytes, so the 101 that are there decide: 101 / 2 gives 50 samples.
    for (std::string const& chunks : {
             kFormatChunk + kDataChunk + odd,
             chunk("JUNK", "") + kFormatChunk + chunk("LIST", "data") + kDataChunk,
             odd + '\0' + kFormatChunk + odd + ' ' + kDataChunk,
             odd + kFormatChunk + odd + kDataChunk,
             odd + '\0' + odd + kFormatChunk + kDataChunk,
             chunk("fmt ", format() + 'x') + '\0' + kDataChunk,
             chunk("fmt ", extensible(kPcmSubformat)) + kDataChunk,
             kFormatChunk + chunk("data", kSamples + 'x', UINT32_MAX),
         }) {
        SCOPED_TRACE(testing::PrintToString(chunks));
        EXPECT_EQ(read(wave(chunks)), RC_OK);
        EXPECT_THAT(found(), FieldsAre(16000, 2, 50));
        EXPECT_EQ(samples(), kSamples);
    }
}

TEST_F(AudioFileHeader, NamesWhatIsWrongWithADamagedFile)
{
    // Taken as signed, this size leads 8 bytes back, over the id and size just read, and a walk
    // that followed it would meet the same chunk for ever.
    std::uint32_t const backToItsOwnHeader = -8;
    // Several cases lie right at a limit: the RIFF start of 11 bytes lacks one, 15 and 38 cut
    // format chunks of 16 and 40 bytes short, and a NIST length of 229 is one more than the file
    // has.
    std::pair<std::string, char const*> const cases[] = {
        {"RIFF\0\0\0\0WAV"s, "here we wait for WAVE."},
        {"NIST_1A\n   64", "unknown NIST header"},
        {chunk("RIFF", "AVI " + kFormatChunk + kDataChunk), "here we wait for WAVE."},
        {wave(kDataChunk), "no format chunk found"},
        {wave(kFormatChunk), "no format chunk found"},
        {wave(chunk("LIST", "", backToItsOwnHeader) + kFormatChunk + kDataChunk), "no format chunk found"},
        {wave(kFormatChunk + chunk("LIST", "abc")), "no data chunk found"},
        {wave(kFormatChunk + chunk("LIST", "", 1000) + kDataChunk), "no data chunk found"},
        {wave(chunk("fmt ", format(), 15) + kDataChunk), "invalid length of fmt chunk."},
        {wave(chunk("fmt ", format(), backToItsOwnHeader) + kDataChunk), "invalid length of fmt chunk."},
        {wave(chunk("fmt ", extensible(kPcmSubformat), 38) + kDataChunk), "invalid length of fmt chunk."},
        {wave(chunk("fmt ", format(0xFFFF)) + kDataChunk), "invalid format type \"-1\""},
        {wave(chunk("fmt ", extensible(kPcmSubformat, 21)) + kDataChunk), "subformat type \"\""},
        {wave(chunk("fmt ", extensible(kPcmSubformat.substr(0, 15) + 'x')) + kDataChunk), "subformat type \"\x01\""},
        {wave(chunk("fmt ", extensible("0123456789abcdef")) + kDataChunk), "subformat type \"0123456789abcdef\""},
        {"NIST_1B\n     16\n", "unknown NIST header"},
        {nist("0", ""), "invalid NIST header length \"0\""},
        {nist("15", ""), "invalid NIST header length \"15\""},
        {nist("16", "sample_n_bytes -i 2\n"), "\"sample_n_bytes -i\" not found"},
        {nist("229", "sample_n_bytes -i 2\n"), "Headerlength seems to exceed file size."},
    };
    for (auto const& [bytes, reason] : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        EXPECT_EQ(read(bytes), RC_ERROR);
        EXPECT_THAT(log_.errors(), testing::Contains(HasSubstr(reason)));
    }

    EXPECT_EQ(readFile(dir_.file("missing")), RC_ERROR);
    EXPECT_EQ(AudioTools::readAudioFileHeader(module_, nullptr, rate_, channels_, count_), RC_ERROR);
    // readFile cleared the log before the first of the two calls, so it now holds the messages of
    // both.
    EXPECT_EQ(log_.count(" readHeader(): param check failed."), 2);
}

TEST_F(AudioFileHeader, AFileTooShortForAHeaderHoldsAFewSamplesOrNone)
{
    for (std::string const& bytes : {""s, "x"s, "eleven byte"s}) {
        SCOPED_TRACE(bytes.size());
        EXPECT_EQ(read(bytes), RC_OK);
        // Eleven bytes that do not start like a known header are taken as five raw samples, and
        // the odd last byte is left out.
        EXPECT_THAT(found(), FieldsAre(kUnset, kUnset, static_cast<int>(bytes.size() / 2)));
        EXPECT_EQ(samples(), bytes.substr(0, bytes.size() / 2 * 2));
    }
}

TEST_F(AudioFileHeader, ANistFileIsAsLongAsItIsAndMayLackAttributes)
{
    // The 50 samples in the file win over the claimed 51. The rate has no value on its own line
    // and must not take the 8 from the next one.
    EXPECT_EQ(read(nist("128", "sample_count -i 51\nsample_rate -i \n8\nsample_n_bytes -i 2\nchannel_count -i 3")),
              RC_OK);
    EXPECT_THAT(found(), FieldsAre(kUnset, 3, 50));
    EXPECT_TRUE(log_.has("Corrupt file?"));
}

TEST_F(AudioFileHeader, AllocatesOnlyForANistHeaderThatFitsAndReportsLackOfMemory)
{
    log_.setLevel(common::logging::LL_NONE);
    // Reads the open file again, so that the probe sees the reader's allocations and not those of
    // the setup.
    auto const readAgain = [&] {
        file_.seek(0);
        return AudioTools::readAudioFileHeader(module_, &file_, rate_, channels_, count_);
    };

    read(nist("9999999", ""));
    {
        HeapProbe const heap;
        EXPECT_EQ(readAgain(), RC_ERROR);
        EXPECT_EQ(heap.allocations(), 0);
    }

    read(nist("128", "sample_n_bytes -i 2\nsample_rate -i 8000\n"));
    failEachAllocation([&](HeapProbe& heap) {
        ResultCode const result = readAgain();
        EXPECT_EQ(result, toResult(!heap.hasFailed()));
    });
}

TEST_F(AudioFileHeader, RefusesMoreSamplesThanItCanCount)
{
    std::string const sparse = dir_.write("sparse", "");
    // UINT32_MAX bytes hold 2147483647 whole samples, exactly INT_MAX; one byte more completes a
    // sample too many.
    std::filesystem::resize_file(sparse, UINT32_MAX);
    EXPECT_EQ(readFile(sparse), RC_OK);
    EXPECT_EQ(count_.value, INT_MAX);

    std::filesystem::resize_file(sparse, UINT32_MAX + 1ULL);
    EXPECT_EQ(readFile(sparse), RC_ERROR);
    EXPECT_TRUE(log_.has("too many samples"));
}

} // namespace
} // namespace velora::audio
