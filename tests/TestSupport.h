#pragma once
// Small helpers for tests that work on real files.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace twtest {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("twtest" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder with its trailing separator, as the program names folders.
    std::string Dir() const {
#ifdef _WIN32
        return path_.string() + "\\";
#else
        return path_.string() + "/";
#endif
    }
    std::string Path(const std::string& name) const { return Dir() + name; }
    const fs::path& FsPath() const { return path_; }

private:
    fs::path path_;
};

// How many files and folders a folder holds.
inline size_t Entries(const TempDir& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir.FsPath()), {}));
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void SetEnv(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());
    SetEnvironmentVariableA(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

// The variable that decides where temporary files go.
inline const char* TempVariable() {
#ifdef _WIN32
    return "TMP";
#else
    return "TMPDIR";
#endif
}

}  // namespace twtest
