#pragma once

#include "support/TestPaths.h"
#include "core/StateChunk.h"
#include "core/Velqar.h"
#include "support/TempDataHome.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace state_test {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& path, std::string_view text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline std::filesystem::path GoldenPath(const char* name) {
    return std::filesystem::path(velqar_test::SourceDir()) / "tests/core/state/golden" / name;
}

/// Replaces the first occurrence of from (which must be there).
inline std::string Replaced(std::string text, std::string_view from, std::string_view to) {
    const size_t pos = text.find(from);
    EXPECT_NE(pos, std::string::npos) << from;
    if (pos != std::string::npos) text.replace(pos, from.size(), to);
    return text;
}

/// A state chunk around the given document text, as the plug-in lays it out.
inline iplug::IByteChunk ChunkAround(std::string_view xml) {
    iplug::IByteChunk chunk;
    const int start = AppendStateChunkHeader(chunk);
    AppendU32(chunk, static_cast<uint32_t>(xml.size()));
    chunk.PutBytes(xml.data(), static_cast<int>(xml.size()));
    FinishStateChunk(chunk, start);
    return chunk;
}

/// The document inside a chunk that starts at start.
inline std::string DocumentOf(const iplug::IByteChunk& chunk, int start = 0) {
    uint32_t length = 0;
    if (!ReadU32(chunk, start + 28, length)) return {};
    return std::string(reinterpret_cast<const char*>(chunk.GetData()) + start + 32, length);
}

/// The value of the Param with this name in a document, or NaN.
inline double ValueInDocument(const std::string& doc, const std::string& name) {
    const std::string key = "<Param name=\"" + name + "\" val=\"";
    const size_t pos = doc.find(key);
    if (pos == std::string::npos) return std::nan("");
    return std::strtod(doc.c_str() + pos + key.size(), nullptr);
}

/// A plug-in instance in a temporary data folder.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.Create()); }

    Velqar& Plug() { return host.Plug(); }
    iplug::IParam& Param(int index) { return *host.Plug().GetParam(index); }
    int Index(const std::string& name) { return IXMLParameters::FindParamIndexByName(Plug(), name); }

    std::vector<double> Values() { return IXMLParameters::CurrentValues(Plug()); }
    void SetAll(const std::vector<double>& values) {
        for (int i = 0; i < Plug().NParams(); ++i) Param(i).Set(values[static_cast<size_t>(i)]);
    }
    /// Every parameter away from its default, on values that "%f" keeps exactly (two decimals).
    std::vector<double> SetAllAwayFromDefaults() {
        for (int i = 0; i < Plug().NParams(); ++i) {
            iplug::IParam& p = Param(i);
            double v = std::round((p.GetMin() + 0.37 * (p.GetMax() - p.GetMin())) * 100.0) / 100.0;
            if (p.Constrain(v) == p.GetDefault()) v = p.GetMax();
            p.Set(v);
        }
        return Values();
    }
    void ResetAllToDefaults() {
        for (int i = 0; i < Plug().NParams(); ++i) Param(i).Set(Param(i).GetDefault());
    }
    std::string DefaultDocument() { return ReadFile(GoldenPath("default_document.xml")); }

    velqar_test::TempDataHome home; // before the host: the plug-in reads the folder at construction
    velqar_test::TestHost host;
};

} // namespace state_test
