/*
 * Turns sound into plain words with PocketSphinx and counts how far they are from the words
 * expected. transcribe decodes a whole sound as one utterance and strips the decoder's own
 * markings, so that wordErrors, which compares words exactly, sees only lower-case words.
 */
#include "bench/bargein/Recogniser.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace velora::bench {
namespace {

#ifndef ZQ_RECOGNISER_MODEL
// The build can define another folder; the model, language model and dictionary are all looked up
// beneath it.
#define ZQ_RECOGNISER_MODEL "/usr/share/pocketsphinx/model/en-us"
#endif

constexpr char const* kModel = ZQ_RECOGNISER_MODEL;

std::vector<std::string> wordsOf(std::string const& text)
{
    std::istringstream stream(text);
    return {std::istream_iterator<std::string>(stream), std::istream_iterator<std::string>()};
}

/// Fillers such as "<sil>" or "[noise]" are no words, and "word(2)" is an alternative pronunciation of "word".
std::string wordOf(std::string token)
{
    // Tokens such as "++NOISE++" are fillers too; the empty result tells transcribe to skip them.
    if (token.empty() || token.front() == '<' || token.front() == '[' || token.front() == '+')
        return "";
    token.erase(std::find(token.begin(), token.end(), '('), token.end());
    std::transform(token.begin(), token.end(), token.begin(), [](unsigned char c) { return std::tolower(c); });
    return token;
}

} // namespace

Recogniser::Recogniser()
{
    // The library's messages would bury the table; its model loading is not safe on several threads at once.
    static std::mutex loading;
    // The lock is static, so it holds back constructors on all threads until this decoder is
    // loaded.
    std::lock_guard const lock(loading);
    err_set_logfp(nullptr);

    std::string const model = kModel;
    cmd_ln_t* const config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", (model + "/en-us").c_str(), "-lm",
                                         (model + "/en-us.lm.bin").c_str(), "-dict",
                                         (model + "/cmudict-en-us.dict").c_str(), "-samprate", "16000", nullptr);
    decoder_ = config == nullptr ? nullptr : ps_init(config);
    // The decoder keeps its own reference to the configuration, so this one is released whether or
    // not ps_init succeeded.
    if (config != nullptr)
        cmd_ln_free_r(config);
    if (decoder_ == nullptr)
        throw std::runtime_error("cannot load the recogniser's model from " + model);
}

Recogniser::~Recogniser()
{
    ps_free(decoder_);
}

std::string Recogniser::transcribe(sSound const& sound)
{
    if (sound.rate != kRate)
        throw std::invalid_argument("the recogniser hears 16000 Hz only");
    // The final TRUE says that the whole utterance comes in this one call; the FALSE before it
    // keeps the search running along with the feature extraction.
    if (ps_start_utt(decoder_) < 0 ||
        ps_process_raw(decoder_, sound.samples.data(), sound.samples.size(), FALSE, TRUE) < 0 ||
        ps_end_utt(decoder_) < 0)
        throw std::runtime_error("the recogniser failed");

    std::string words;
    // No hypothesis gives an empty string, which wordErrors then counts as every reference word
    // deleted.
    if (char const* const hypothesis = ps_get_hyp(decoder_, nullptr); hypothesis != nullptr) {
        for (std::string const& token : wordsOf(hypothesis)) {
            if (std::string const word = wordOf(token); !word.empty())
                words += (words.empty() ? "" : " ") + word;
        }
    }
    return words;
}

int wordErrors(std::string const& reference, std::string const& hypothesis)
{
    std::vector<std::string> const said = wordsOf(reference);
    std::vector<std::string> const heard = wordsOf(hypothesis);

    // Edit distance, one row at a time.
    std::vector<int> row(heard.size() + 1);
    // Against no reference words, the first j heard words are j insertions.
    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= said.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= heard.size(); ++j) {
            // diagonal holds the previous row's value at j - 1, saved before it was overwritten;
            // equal words cost nothing. In the minimum below, row[j] + 1 is a deletion and row[j -
            // 1] + 1 an insertion.
            int const substituted = diagonal + (said[i - 1] == heard[j - 1] ? 0 : 1);
            diagonal = row[j];
            row[j] = std::min({substituted, row[j] + 1, row[j - 1] + 1});
        }
    }
    // For "a b c" heard as "a c" the row goes from 0 1 2 through 1 0 1 and 2 1 1 to 3 2 1: one
    // error, the lost "b".
    return row.back();
}

int wordCount(std::string const& text)
{
    return static_cast<int>(wordsOf(text).size());
}

} // namespace velora::bench
