// What every condition shares: the settings, the speech, the prompts, and a folder for the graph's files.
#pragma once

#include "bench/bargein/BargeIn.h"
#include "bench/bargein/Cancellers.h"
#include "bench/bargein/Scoring.h"
#include "bench/bargein/Signals.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velora::bench {

/// A temporary folder, removed with all that it holds.
class Folder
{
public:
    Folder();
    ~Folder();
    Folder(Folder const&) = delete;
    Folder& operator=(Folder const&) = delete;

    std::filesystem::path const& path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// What every run shares.
struct sMaterial
{
    sBargeInOptions options;
    std::string engineSettings;
    sFrameAndTail shape;
    sCutting cutting;
    Folder folder; ///< holds the graph and the prompts
    sSpeech speech;
    sPrompts prompts;
    double userDb; ///< the user's speech level at the microphone
};

/// Reads the settings and the speech, and writes the graph's configuration and the prompts into the folder. Throws when
/// one of them cannot be had.
std::unique_ptr<sMaterial> makeMaterial(sBargeInOptions const& options);

/// Writes `sounds` into a folder for `name` in the folder of the options' "keep", if there is one.
void keep(sMaterial const& material, std::string const& name,
          std::vector<std::pair<char const*, sSound const*>> const& sounds);

} // namespace velora::bench
