/*
 * Gathers what the conditions share and, on request, stores the sounds of single runs.
 * makeMaterial reads both configuration texts, derives the frame's shape and then the cutting, and
 * fills the material's own temporary folder, which goes when the material does.
 */
#include "bench/bargein/Material.h"

#include "bench/bargein/Graph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velora::bench {
namespace {

namespace fs = std::filesystem;

std::string readText(fs::path const& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::stringstream text;
    // Inserting a buffer that yields no characters sets the failbit, so an empty file throws just
    // as a missing one does.
    if (!(text << stream.rdbuf()))
        throw std::runtime_error("cannot read " + file.string());
    return text.str();
}

} // namespace

Folder::Folder()
{
    std::string name = fs::temp_directory_path() / "zq_bargein.XXXXXX";
    if (mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("cannot create a folder in " + fs::temp_directory_path().string());
    path_ = name;
}

Folder::~Folder()
{
    fs::remove_all(path_);
}

std::unique_ptr<sMaterial> makeMaterial(sBargeInOptions const& options)
{
    auto made = std::make_unique<sMaterial>();
    made->options = options;
    made->engineSettings = readText(options.engineSettings);
    made->shape = frameAndTailOf(made->engineSettings);
    std::string const graph = readText(options.graph);
    // The shape must be known by now: 160 samples at 16000 Hz would go in as 0.01 s, and the cast
    // keeps integer division from making that 0.
    made->cutting = cuttingOf(graph, static_cast<double>(made->shape.frame) / made->shape.rate);
    fs::path const& folder = made->folder.path();
    std::ofstream(folder / "graph.json") << hostGraph(graph, options.engineSettings);
    made->speech = readSpeech();
    made->prompts = makePrompts(folder);
    writeSound(folder / "music.wav", made->prompts.music);
    writeSound(folder / "noise.wav", made->prompts.noise);
    // The gain applies to amplitudes, so 0.5 would lower the level by about 6 dB.
    made->userDb = activeLevelDb(made->speech.voice) + 20 * std::log10(dialogue::Room::kUserGain);
    return made;
}

void keep(sMaterial const& material, std::string const& name,
          std::vector<std::pair<char const*, sSound const*>> const& sounds)
{
    if (material.options.keep.empty())
        return;
    // A name with slashes would nest folders: "graph/level:0dB" becomes the single folder
    // "graph_level_0dB".
    std::string flat = name;
    std::replace_if(
        flat.begin(), flat.end(), [](char c) { return c == '/' || c == ':'; }, '_');
    fs::path const folder = material.options.keep / flat;
    fs::create_directories(folder);
    for (auto const& [file, sound] : sounds)
        writeSound(folder / (std::string(file) + ".wav"), *sound);
}

} // namespace velora::bench
