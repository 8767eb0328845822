// The graphs of the churn. They hold every module type, and overlap: some share paths, others compete for an end.
#pragma once

#include "tests/support/TempDir.h"
#include "tests/system/churn/Actors.h"

namespace velora::test {

struct sGraph
{
    std::string name;

    /// Each is a row of modules, from a producer downstream.
    std::vector<std::vector<std::string>> rows;

    /// The actors whose hearing shows that audio has gone through. No other graph leads to them.
    std::vector<std::string> witnesses;

    std::vector<std::pair<std::string, std::string>> paths() const;

    /// In the order of the rows, each once.
    std::vector<std::string> modules() const;
};

using Actors = std::map<std::string, std::unique_ptr<Actor>>;

constexpr sShape kWide{22050, 220};
constexpr sShape kNarrow{16000, 160};

std::vector<sGraph> const& graphs();

/// The "module_config" objects of the graphs. Writes the files that they name.
std::vector<std::string> configureModules(TempDir const& folder);

/// The devices, which must outlive the manager, and the host's modules, which need it configured.
Actors createDevices();
Actors createHostModules(TempDir const& folder);

} // namespace velora::test
