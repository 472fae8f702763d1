#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velqar_test {

/// Points $XDG_DATA_HOME at a fresh temporary folder for the lifetime of the object and removes
/// the folder afterwards, so tests never touch the user's own data folder. Create it before any
/// thread that reads the environment starts.
class TempDataHome {
public:
    TempDataHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velqar-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        mRoot = pattern;
        if (const char* old = std::getenv("XDG_DATA_HOME")) mOldValue = old;
        setenv("XDG_DATA_HOME", mRoot.c_str(), 1);
    }
    ~TempDataHome() {
        if (mOldValue)
            setenv("XDG_DATA_HOME", mOldValue->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        std::filesystem::remove_all(mRoot, ec);
    }
    TempDataHome(const TempDataHome&) = delete;
    TempDataHome& operator=(const TempDataHome&) = delete;

    const std::filesystem::path& Root() const { return mRoot; }
    /// The plug-in's data folder inside the temporary root.
    std::filesystem::path DataFolder() const { return mRoot / "Velqar"; }

    /// Writes "plugin.ini" (creating the data folder first).
    void WriteIni(std::string_view contents) const {
        std::filesystem::create_directories(DataFolder());
        std::ofstream file(DataFolder() / "plugin.ini", std::ios::binary | std::ios::trunc);
        file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    }

private:
    std::filesystem::path mRoot;
    std::optional<std::string> mOldValue;
};

} // namespace velqar_test
