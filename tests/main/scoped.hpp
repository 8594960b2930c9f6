#pragma once
// An environment variable and a temporary folder for one scope, and a file's
// content: for the tests of every layer, with nothing of the window shell.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

namespace fakes {

// Sets or unsets an environment variable for one scope.
class EnvVar {
  public:
    explicit EnvVar(std::string name) : name_(std::move(name)) {
        if (const char* v = std::getenv(name_.c_str()))
            saved_ = v;
    }
    EnvVar(std::string name, std::optional<std::string> value) : EnvVar(std::move(name)) {
        set(value);
    }
    ~EnvVar() { set(saved_); }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;
    void set(const std::optional<std::string>& value) {
        if (value)
            setenv(name_.c_str(), value->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

  private:
    std::string name_;
    std::optional<std::string> saved_;
};

// A fresh folder under the temporary directory, removed with its contents at
// the end of the scope.
class TempDir {
  public:
    explicit TempDir(const std::string& prefix) {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(tmpl.data()))
            path_ = tmpl;
    }
    ~TempDir() {
        if (!path_.empty())
            std::filesystem::remove_all(path_);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Empty when the folder could not be made.
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The whole content of a file; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace fakes
