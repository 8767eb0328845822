// A real recogniser, which hears what a dialogue system's would.
#pragma once

#include "bench/bargein/Audio.h"

#include <string>

struct ps_decoder_s;

namespace velora::bench {

/// The US English model with its language model and dictionary. Each instance is one decoder: use one per thread, and
/// one for each pass that must not depend on what was heard before.
class Recogniser
{
public:
    static constexpr int kRate = 16000;

    /// Throws when the model cannot be loaded.
    Recogniser();
    ~Recogniser();
    Recogniser(Recogniser const&) = delete;
    Recogniser& operator=(Recogniser const&) = delete;

    /// The words it heard in the whole of `sound`, in lower case, separated by single spaces.
    std::string transcribe(sSound const& sound);

private:
    ps_decoder_s* decoder_;
};

/// Substitutions, deletions and insertions that turn `reference` into `hypothesis`, word by word.
int wordErrors(std::string const& reference, std::string const& hypothesis);

int wordCount(std::string const& text);

} // namespace velora::bench
