#pragma once

#include <string>

namespace velora::test {

/// A fresh folder that is removed with everything in it.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;

    std::string const& path() const { return path_; }
    std::string file(std::string const& name) const { return path_ + '/' + name; }

    /// Creates a file and returns its path.
    std::string write(std::string const& name, std::string const& bytes) const;

    /// The bytes of a file; empty when there is none.
    std::string read(std::string const& name) const;

    /// Runs a shell command in the folder; true when it succeeded.
    [[nodiscard]] bool run(std::string const& command) const;

private:
    std::string path_;
};

} // namespace velora::test
