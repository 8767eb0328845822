#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velora::test {

TempDir::TempDir() : path_(testing::TempDir() + "zq_audio_XXXXXX")
{
    if (mkdtemp(path_.data()) == nullptr)
        throw std::runtime_error("cannot create " + path_);
}

TempDir::~TempDir()
{
    // Not std::filesystem: a 32-bit build cannot list the 64-bit folders of the machine that emulates it.
    EXPECT_EQ(std::system(("rm -rf '" + path_ + "'").c_str()), 0);
}

std::string TempDir::write(std::string const& name, std::string const& bytes) const
{
    std::ofstream(file(name), std::ios::binary) << bytes;
    return file(name);
}

std::string TempDir::read(std::string const& name) const
{
    std::ostringstream bytes;
    bytes << std::ifstream(file(name), std::ios::binary).rdbuf();
    return bytes.str();
}

bool TempDir::run(std::string const& command) const
{
    return std::system(("cd '" + path_ + "' && " + command).c_str()) == 0;
}

} // namespace velora::test
