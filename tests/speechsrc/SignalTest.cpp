// What the converter does to a signal: exactly, and as measured.
#include "speechsrc/FilterTables.h"
#include "tests/speechsrc/Converter.h"
#include "tests/speechsrc/ReferenceModel.h"

#include <cmath>
#include <complex>

namespace velora::test {
namespace {

constexpr int kUsualRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
constexpr double kHalfScale = 16384;

// The table starts with four header values, L and Nz first, and the coefficients follow.
ReferenceModel modelOf(SrcConfig const& config)
{
    std::int16_t const* const table = speechsrc::builtInTable(config.filterScope);
    return {config.inputRate, config.outputRate, table[0], table[1],
            Samples(table + 4, table + 4 + table[0] * table[1])};
}

/// With every kernel, in tiny and in large calls.
void expectExact(SrcConfig const& config, ReferenceModel const& model, Samples const& input)
{
    SCOPED_TRACE(testing::Message() << config.inputRate << " -> " << config.outputRate << ' ' << config.filterScope);
    Samples const expected = model.convert(input);
    // The last outputs wait for up to two frames that they do not read.
    std::size_t const heldBack = 2 + 2 * config.outputRate / config.inputRate;
    for (speechsrc::sKernel const& kernel : speechsrc::sKernelTable()) {
        if (!kernel.isSupported())
            continue;
        // Tiny calls stop and resume in nearly every phase, and large ones let a kernel run over
        // long stretches. Both must give the same samples.
        for (int const largestCall : {2, 700}) {
            Converter converter(config, kernel);
            ASSERT_EQ(converter.result, SRC_OK) << converter.log;
            Samples const output = converter.convert(input, largestCall);
            // Without this check, a converter that returns nothing would pass the comparison with
            // an empty slice.
            ASSERT_GE(output.size() + heldBack, expected.size());
            ASSERT_EQ(output, slice(expected, 0, output.size())) << kernel.name << ", calls up to " << largestCall;
        }
    }
}

TEST(Exactness, UsualRates)
{
    for (eSrcFilterScope const scope : {SRC_SCOPE_RECOGNITION, SRC_SCOPE_AUDIBILITY}) {
        for (int const in : kUsualRates) {
            for (int const out : kUsualRates) {
                // Equal rates are left out, which makes 72 pairs per scope.
                if (SrcConfig const config = monoConfig(in, out, scope); in != out)
                    expectExact(config, modelOf(config), noise(1500, 32767));
            }
        }
    }
}

TEST(Exactness, UnusualRatesOverAWholeCycle)
{
    // Each input outlasts one cycle, so the return from the last phase to the first is compared
    // too: 66001 frames make a cycle in the case before the last, and 67000 are given.
    struct
    {
        int in, out, frames;
    } const cases[] = {
        {48000, 48001, 49000}, // too many phases to keep, upwards
        {48000, 44101, 49000}, // and downwards
        {96000, 44100, 2000},  // a ratio that is formed in two parts
        {44100, 192000, 1000}, // and its inverse
        {1000, 30011, 1100},   // the window steps back in the middle of the cycle
        {66001, 90001, 67000}, // it steps back by seven frames at the end
        {66026, 90001, 67000}, // it jumps ahead by ten
    };
    for (auto const& [in, out, frames] : cases) {
        SrcConfig const config = monoConfig(in, out);
        expectExact(config, modelOf(config), noise(frames, 32767));
    }
}

TEST(Exactness, ExternalFiltersAlsoWhenCoarseOrOverdriven)
{
    struct
    {
        int in, out, L, Nz;
        Samples table;
    } const cases[] = {
        {44100, 16000, 5, 12, noise(60, 20000)}, // indices past the table's end
        {48000, 44101, 3, 4, noise(12, 20000)},          {8000, 11025, 1, 6, noise(6, 20000)},
        {8000, 44100, 70000, 2, noise(140000, 20000)}, // products beyond 32 bits
        {8000, 16000, 4, 80, Samples(320, 32767)},     // sums that wrap and saturate
        {8000, 16000, 2, 2, {5000, 30000, -20, -27000}},
    };
    // The constant stretches make every product of one sign. With the table of 320 values at
    // 32767, each of the four partial sums takes 40 products of 67104768, and the 33rd passes the
    // 32-bit range.
    Samples const input = concat(concat(noise(900, 32767), Samples(300, 32767)), Samples(300, -32768));
    for (auto const& [in, out, L, Nz, table] : cases) {
        // The converter reads the coefficients from the serialised record while the model gets
        // them directly, so the reading is checked as well.
        std::string const file = kMagic + sincRecord("filter", L, Nz, table);
        expectExact(externalConfig(in, out, file), ReferenceModel(in, out, L, Nz, table), input);
    }
}

TEST(Exactness, TheLargestCallAtAHighRatio)
{
    SrcConfig config = monoConfig(48000, 8000);
    // Six frames go into each output. The extra 100 cover the window of 60 taps and leave more
    // than one further output ready, so the refusal below is due to the size of the call and not
    // to missing input.
    Samples const input = noise(6 * kSrcMaxFramesPerCall + 100, 32767);
    config.bufferSize = input.size();
    Converter converter(config);
    ASSERT_EQ(converter.insert(input), SRC_OK);

    Samples tooMany(kSrcMaxFramesPerCall + 1);
    // Must consume nothing, since the pull that follows has to begin with the first output.
    EXPECT_EQ(srcProcess(converter.handle, tooMany.data(), tooMany.size(), &converter.consumed), SRC_ERROR);
    EXPECT_EQ(converter.pull(kSrcMaxFramesPerCall), slice(modelOf(config).convert(input), 0, kSrcMaxFramesPerCall));
}

TEST(Tables, AreKaiserWindowedSincs)
{
    struct
    {
        eSrcFilterScope scope;
        Samples header;
        double beta;
    } const designs[] = {
        {SRC_SCOPE_RECOGNITION, {4096, 5, 13926, 4}, 5},
        {SRC_SCOPE_AUDIBILITY, {4096, 11, 13619, 5}, 8},
        {SRC_SCOPE_TELEPHONY_NARROWBAND, {4096, 6, 14561, 4}, 5},
        {SRC_SCOPE_TELEPHONY_WIDEBAND, {4096, 7, 14704, 5}, 6},
        {SRC_SCOPE_TELEPHONY_SUPERWIDEBAND, {4096, 6, 14438, 4}, 5},
        {SRC_SCOPE_TELEPHONY_AUDIBILITY, {4096, 9, 14336, 7}, 7},
    };
    for (auto const& [scope, header, beta] : designs) {
        std::int16_t const* const table = speechsrc::builtInTable(scope);
        // The fifth value is the peak, 16384, which stands for 1. It is checked here because the
        // formula below divides by the angle, which is 0 for k = 0.
        ASSERT_EQ(Samples(table, table + 5), concat(header, {16384}));
        int const count = header[0] * header[1];
        for (int k = 1; k < count; k += 7) {
            // The third header value is the cutoff in units of 1/16384: 13926 is about 0.85 of
            // half the sample rate.
            double const angle = M_PI * header[2] / 16384 * k / header[0];
            double const window = std::cyl_bessel_i(0, beta * std::sqrt(1 - std::pow(1.0 * k / count, 2)));
            // Rounding to whole numbers accounts for 0.5 of the tolerance.
            ASSERT_NEAR(table[4 + k], 16384 * std::sin(angle) / angle * window / std::cyl_bessel_i(0, beta), 0.51) << k;
        }
    }
}

// The ripple bounds the gain on both sides of 0 dB, aliasDb is the highest level allowed, and
// sinadDb the lowest.
struct sPromise
{
    eSrcFilterScope scope;
    double passBandRippleDb;
    double aliasDb;
    double sinadDb;
};

class Quality : public testing::TestWithParam<sPromise>
{
protected:
    static Samples convertTone(double frequency, int in, int out, int outputFrames)
    {
        Converter converter(monoConfig(in, out, GetParam().scope));
        // The factor 1LL matters: 48000 * 48000 exceeds 32 bits. The 200 extra frames fill the
        // last windows, so the slice has its full length.
        Samples const tone = sine(frequency, in, 1LL * outputFrames * in / out + 200, kHalfScale);
        return slice(converter.convert(tone), 0, outputFrames);
    }

    static double gainDb(double frequency, int in, int out)
    {
        // Subtracts the level of the tone itself, a sine with a peak of 0.5, which is about -9.03
        // dB.
        return levelDb(convertTone(frequency, in, out, 1600)) - 20 * std::log10(kHalfScale / 32768 / std::sqrt(2));
    }
};

TEST_P(Quality, PassesSpeechAndRejectsAliases)
{
    for (auto const& [in, out] : {std::pair{48000, 16000}, {44100, 16000}, {22050, 16000}, {16000, 8000}}) {
        // 60 % of the lower rate's band: 4800 Hz for 48000 to 16000. The next line sends the same
        // tone the other way.
        EXPECT_NEAR(gainDb(0.6 * out / 2, in, out), 0, GetParam().passBandRippleDb) << in;
        EXPECT_NEAR(gainDb(0.6 * out / 2, out, in), 0, GetParam().passBandRippleDb) << in;
        // Tones from 25 % above the output's band up to the input's limit can only come out as
        // aliases. For 48000 to 16000 they start at 10000 Hz and rise in steps of 2 %.
        for (double frequency = 1.25 * out / 2; frequency < in / 2; frequency *= 1.02)
            EXPECT_LE(gainDb(frequency, in, out), GetParam().aliasDb) << frequency << " Hz at " << in;
    }
}

TEST_P(Quality, KeepsAToneCleanBetweenAllUsualRates)
{
    constexpr double kFrequency = 997;
    for (int const in : kUsualRates) {
        for (int const out : kUsualRates) {
            // One second holds whole periods, so the tone is a plain projection and the rest is noise and distortion.
            Samples const output = convertTone(kFrequency, in, out, out);
            std::complex<double> const turn = std::polar(1.0, 2 * M_PI * kFrequency / out);
            std::complex<double> projection;
            double energy = 0;
            for (double const sample : output) {
                // Horner's scheme for one Fourier coefficient. It turns the phase of the result,
                // which does not matter because only the magnitude is used.
                projection = projection * turn + sample;
                energy += sample * sample;
            }
            // For amplitude A over N samples the projection has magnitude A * N / 2, so this is A²
            // * N / 2, the tone's share of the energy.
            double const tone = 2 * std::norm(projection) / out;
            EXPECT_GE(10 * std::log10(tone / (energy - tone)), GetParam().sinadDb) << in << " -> " << out;
        }
    }
}

// The scope's name becomes part of the test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(, Quality,
                         testing::Values(sPromise{SRC_SCOPE_RECOGNITION, 0.3, -50, 56},
                                         sPromise{SRC_SCOPE_AUDIBILITY, 0.1, -75, 60}),
                         [](auto const& promise) { return srcFilterScopeToStr(promise.param.scope); });

} // namespace
} // namespace velora::test
