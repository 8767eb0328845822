// The reader of audio-file headers. No size in a file is trusted: each is checked against the file's own.
#include "audio/stream/AudioTools.h"
#include "common/logging/Log.h"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <string_view>

namespace velora::audio {

using common::File;

struct _Vantrel_Wav_ChunkHeader // NOLINT(bugprone-reserved-identifier)
{
    std::array<char, 4> id;
    std::uint32_t size; ///< of the data that follows, without a pad byte
};

namespace {

constexpr int kBytesPerSample = 2;
constexpr int kBitsPerSample = 16;

constexpr std::size_t kSignatureSize = 12;
constexpr std::size_t kWaveIdOffset = 8;
constexpr std::size_t kChunkHeaderSize = 8;

// The "fmt " chunk.
constexpr std::size_t kTagOffset = 0;
constexpr std::size_t kChannelsOffset = 2;
constexpr std::size_t kRateOffset = 4;
constexpr std::size_t kBitsOffset = 14;
constexpr std::size_t kExtensionSizeOffset = 16;
constexpr std::uint32_t kPlainFormatSize = 16;
constexpr std::uint32_t kExtensibleFormatSize = 40;
constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagExtensible = 0xFFFE;
constexpr std::uint16_t kMinExtensionSize = 22;

/// The chunk is read in two halves; the second one exists only in the extensible form and ends with the subformat.
constexpr std::size_t kFormatHalfSize = kExtensibleFormatSize / 2;
constexpr std::size_t kSubformatOffset = 4;
constexpr std::string_view kPcmSubformat{"\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16};

// The start of a NIST header: its version, the delimiter and the header's length as text.
constexpr int kNistPreambleSize = 16;
constexpr std::size_t kNistDelimiterOffset = 7;
constexpr std::size_t kNistLengthOffset = 8;

/// Samples are read as they lie in memory: least significant byte first, which NIST calls "01".
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "samples are read as they lie in memory");
constexpr std::string_view kNistByteOrder = "01";

/// A run of bytes from a file, with a zero behind it so that its end can be read as a text.
template <std::size_t size>
class Bytes
{
public:
    /// Those missing at the end of a shorter run read as zeros.
    [[nodiscard]] bool readFrom(File& file, std::size_t count = size)
    {
        return file.read(bytes_.data(), count) == count;
    }

    char const* text(std::size_t offset) const { return &bytes_[offset]; }
    bool has(std::size_t offset, std::string_view expected) const
    {
        return std::string_view(text(offset), expected.size()) == expected;
    }

    /// Little-endian.
    std::uint8_t u8(std::size_t offset) const { return static_cast<std::uint8_t>(bytes_[offset]); }
    std::uint16_t u16(std::size_t offset) const { return static_cast<std::uint16_t>(u8(offset) | u8(offset + 1) << 8); }
    std::uint32_t u32(std::size_t offset) const { return u16(offset) | std::uint32_t{u16(offset + 2)} << 16; }

private:
    std::array<char, size + 1> bytes_{};
};

/// Moves behind the chunk whose data starts at `start`; fails when the file ends before the chunk does.
ResultCode skipChunk(File& file, std::int64_t start, std::uint32_t size)
{
    std::int64_t const end = start + size;
    if (start < 0 || end > file.size() || file.seek(end) != RC_OK)
        return RC_ERROR;

    // A chunk of odd size is due a pad byte, which some writers leave out. An identifier starts with a visible
    // character, and that tells the two apart.
    Bytes<1> next;
    bool const padIsMissing = size % 2 != 0 && next.readFrom(file) && next.u8(0) > ' ' && next.u8(0) <= '~';
    return padIsMissing ? file.seek(end) : RC_OK;
}

/// The text behind `key`, up to the delimiter; none when the key is missing.
std::optional<std::string_view> nistValue(String const& header, char const* key, char delimiter)
{
    int const keyPosition = header.indexOf(key);
    if (keyPosition < 0)
        return std::nullopt;
    std::string_view rest = header.view();
    rest.remove_prefix(keyPosition + Vantrel_PAL_strlen(key));
    return rest.substr(0, rest.find(delimiter));
}

/// The value of a text attribute, which reads "<key>-s<length> <value>"; none when the key is missing.
std::optional<std::string_view> nistText(String const& header, char const* key, char delimiter)
{
    std::optional<std::string_view> typed = nistValue(header, key, delimiter);
    if (!typed)
        return std::nullopt;
    std::size_t const blank = typed->find(' ');
    return blank == std::string_view::npos ? std::string_view{} : typed->substr(blank + 1);
}

} // namespace

/// One reading of one open file.
class AudioTools::HeaderReader
{
public:
    HeaderReader(LogModule const& log, File& file, ParamSet<int>& sampleRate, ParamSet<int>& channelCount,
                 ParamSet<int>& sampleCount)
        : log_(log),
          file_(file),
          fileSize_(file.size()),
          sampleRate_(sampleRate),
          channelCount_(channelCount),
          sampleCount_(sampleCount)
    {}

    ResultCode read();

private:
    ResultCode readWave_();
    ResultCode readWaveFormat_();
    ResultCode checkSubformat_(std::uint16_t extensionSize);
    ResultCode readNist_();
    String readNistText_(int headerLength);
    ResultCode takeNistFormat_(String const& text, char delimiter);

    /// All from `start` to the end of the file is samples.
    ResultCode takeSamplesFrom_(std::int64_t start);
    ResultCode seek_(std::int64_t position);

    LogModule const& log_;
    File& file_;
    std::int64_t const fileSize_;
    ParamSet<int>& sampleRate_;
    ParamSet<int>& channelCount_;
    ParamSet<int>& sampleCount_;
};

ResultCode AudioTools::HeaderReader::read()
{
    // A file too short for any header holds a few samples, or none.
    Bytes<kSignatureSize> signature;
    auto const signatureSize = static_cast<std::size_t>(std::clamp<std::int64_t>(fileSize_, 0, kSignatureSize));
    if (fileSize_ < 0 || !signature.readFrom(file_, signatureSize))
        return LOG_FAILURE(log_, " readHeader(): reading from file returned with an error.");

    if (signature.has(0, "RIFF")) {
        if (!signature.has(kWaveIdOffset, "WAVE"))
            return LOG_FAILURE(log_, " readHeader(): corrupt RIFF/WAV header - here we wait for WAVE.");
        return readWave_();
    }
    if (signature.has(0, "NIST"))
        return readNist_();

    LOG_INFO(log_, " readHeader(): no supported file header found, so assuming raw 16bit PCM samples.");
    return takeSamplesFrom_(0);
}

ResultCode AudioTools::HeaderReader::readWave_()
{
    if (readWaveFormat_() != RC_OK)
        return RC_ERROR;
    _Vantrel_Wav_ChunkHeader data{};
    if (getWaveChunkFromFile_(file_, "data", data) != RC_OK)
        return LOG_FAILURE(log_, " readHeader(): no data chunk found in wav file.");

    // A file that was cut short, or written to a pipe, claims more samples than it has.
    std::int64_t const bytes = std::min<std::int64_t>(data.size, fileSize_ - file_.tell());
    sampleCount_.set(static_cast<int>(bytes / kBytesPerSample));
    return RC_OK;
}

ResultCode AudioTools::HeaderReader::readWaveFormat_()
{
    _Vantrel_Wav_ChunkHeader chunk{};
    bool const found = getWaveChunkFromFile_(file_, "fmt ", chunk) == RC_OK;
    std::int64_t const start = file_.tell();
    Bytes<kFormatHalfSize> format;
    if (!found || !format.readFrom(file_))
        return LOG_FAILURE(log_, " readHeader(): no format chunk found in wav header or invalid read from file.");

    std::uint16_t const tag = format.u16(kTagOffset);
    if (tag != kTagPcm && tag != kTagExtensible)
        return LOG_FAILURE(log_, " readHeader(): invalid format type \"%hi\" of wav file, we handle only PCM data.",
                           static_cast<short>(tag));
    if (tag == kTagExtensible && checkSubformat_(format.u16(kExtensionSizeOffset)) != RC_OK)
        return RC_ERROR;
    if (int const bits = format.u16(kBitsOffset); bits != kBitsPerSample)
        return LOG_FAILURE(
            log_, " readHeader(): invalid size of samples \"%i\" in wav file, we handle only 16bit samples.", bits);

    sampleRate_.set(static_cast<int>(format.u32(kRateOffset)));
    channelCount_.set(static_cast<short>(format.u16(kChannelsOffset)));
    std::uint32_t const minSize = tag == kTagPcm ? kPlainFormatSize : kExtensibleFormatSize;
    if (chunk.size < minSize || skipChunk(file_, start, chunk.size) != RC_OK)
        return LOG_FAILURE(
            log_, " readHeader(): reading from file returned with an error. Probably invalid length of fmt chunk.");
    return RC_OK;
}

ResultCode AudioTools::HeaderReader::checkSubformat_(std::uint16_t extensionSize)
{
    Bytes<kFormatHalfSize> extension;
    bool const wasRead = extensionSize >= kMinExtensionSize && extension.readFrom(file_);
    if (wasRead && extension.has(kSubformatOffset, kPcmSubformat))
        return RC_OK;
    return LOG_FAILURE(
        log_,
        " readHeader(): invalid WAVE_FORMAT_EXTENSIBLE subformat type \"%s\" of wav file, we handle only PCM data.",
        wasRead ? extension.text(kSubformatOffset) : "");
}

ResultCode AudioTools::HeaderReader::readNist_()
{
    if (seek_(0) != RC_OK)
        return RC_ERROR;
    Bytes<kNistPreambleSize> preamble;
    if (!preamble.readFrom(file_) || !preamble.has(0, "NIST_1A"))
        return LOG_FAILURE(log_, " readHeader(): unknown NIST header, supporting only NIST_1A.");

    int const length = Vantrel_PAL_atoi32(preamble.text(kNistLengthOffset));
    if (length < kNistPreambleSize)
        return LOG_FAILURE(log_, " readHeader(): invalid NIST header length \"%i\".", length);
    String const text = readNistText_(length);
    if (!text.isValid())
        return LOG_FAILURE(log_, " readHeader(): internal/previous error.");

    char const delimiter = *preamble.text(kNistDelimiterOffset);
    ResultCode const format = takeNistFormat_(text, delimiter);
    if (takeSamplesFrom_(length) != RC_OK)
        return RC_ERROR;
    if (int claimed = 0;
        getNistAttribute_(text, "sample_count -i ", delimiter, claimed) == RC_OK && claimed != sampleCount_.value)
        LOG_INFO(log_, " readHeader(): NIST header attribute \"sample_count -i\" doesn't match count of samples in "
                       "file. Corrupt file?");
    return format;
}

/// The rest of the header, up to its first zero; invalid on failure.
String AudioTools::HeaderReader::readNistText_(int headerLength)
{
    if (headerLength <= fileSize_) {
        int const length = headerLength - kNistPreambleSize;
        Array<char> buffer(length + 1);
        char* const text = buffer.writableData();
        if (text == nullptr || file_.read(text, length) == static_cast<std::size_t>(length))
            return {text};
    }
    LOG_ERROR(log_, " readHeader(): invalid read. Headerlength seems to exceed file size.");
    return String::sharedInvalid();
}

ResultCode AudioTools::HeaderReader::takeNistFormat_(String const& text, char delimiter)
{
    int value = 0;
    if (getNistAttribute_(text, "sample_n_bytes -i ", delimiter, value) != RC_OK || value != kBytesPerSample)
        return LOG_FAILURE(log_,
                           " readHeader(): NIST header attribute \"sample_n_bytes -i\" not found or doesn't match "
                           "supported length of \"%u\" bytes per sample.",
                           unsigned{kBytesPerSample});

    // A file that names no byte order is taken to have ours.
    if (std::optional<std::string_view> const order = nistText(text, "sample_byte_format ", delimiter);
        order && *order != kNistByteOrder)
        return LOG_FAILURE(log_,
                           " readHeader(): NIST header attribute \"sample_byte_format\" is \"%.*s\", we handle only "
                           "samples in the byte order \"%s\".",
                           static_cast<int>(order->size()), order->data(), kNistByteOrder.data());
    if (getNistAttribute_(text, "sample_rate -i ", delimiter, value) == RC_OK)
        sampleRate_.set(value);
    if (getNistAttribute_(text, "channel_count -i ", delimiter, value) == RC_OK)
        channelCount_.set(value);
    return RC_OK;
}

ResultCode AudioTools::HeaderReader::takeSamplesFrom_(std::int64_t start)
{
    std::int64_t const count = (fileSize_ - start) / kBytesPerSample;
    if (count > INT_MAX)
        return LOG_FAILURE(log_, " readHeader(): file holds too many samples.");
    sampleCount_.set(static_cast<int>(count));
    return seek_(start);
}

ResultCode AudioTools::HeaderReader::seek_(std::int64_t position)
{
    return file_.seek(position) == RC_OK ? RC_OK : LOG_FAILURE(log_, " readHeader(): error while seeking in file.");
}

ResultCode AudioTools::readAudioFileHeader(LogModule const& log, File* file, ParamSet<int>& sampleRate,
                                           ParamSet<int>& channelCount, ParamSet<int>& sampleCount)
{
    if (file == nullptr || !file->isValid())
        return LOG_FAILURE(log, " readHeader(): param check failed.");
    sampleRate.clear();
    channelCount.clear();
    sampleCount.clear();
    return HeaderReader(log, *file, sampleRate, channelCount, sampleCount).read();
}

ResultCode AudioTools::getWaveChunkFromFile_(File& file, char const* id, _Vantrel_Wav_ChunkHeader& header)
{
    for (Bytes<kChunkHeaderSize> bytes; bytes.readFrom(file);) {
        std::copy_n(bytes.text(0), header.id.size(), header.id.begin());
        header.size = bytes.u32(header.id.size());
        if (std::equal(header.id.begin(), header.id.end(), id))
            return RC_OK;
        if (skipChunk(file, file.tell(), header.size) != RC_OK)
            break;
    }
    return RC_ERROR;
}

ResultCode AudioTools::getNistAttribute_(String const& header, char const* key, char delimiter, int& value)
{
    std::optional<std::string_view> const text = nistValue(header, key, delimiter);
    if (!text)
        return RC_ERROR;

    // Far more room than a number needs, and no allocation whose failure would look like a missing attribute.
    std::array<char, 64> number{};
    std::copy_n(text->data(), std::min(text->size(), number.size() - 1), number.data());
    value = Vantrel_PAL_atoi32(number.data());
    return toResult(value != 0);
}

} // namespace velora::audio
