/*
 * Covers where an instance puts its data folders, how it reads integer keys from its ini file, and
 * how host names map to host codes and display names. The folder tests expect paths under
 * TempDataHome's root, or under XDG_DATA_HOME or HOME when a test changes those before Create. The
 * ini line parser and the host-name functions are also tested directly as free functions. A
 * TestHost links a host name to the instance's host code.
 */
#include "core/HostIdentification.h"
#include "core/IMPlugPaths.h"
#include "core/Velqar.h"
#include "support/TempDataHome.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

using velqar_test::TempDataHome;
using velqar_test::TestHost;

TEST(Folders, DataAndFormatFoldersExistAfterCreation) {
    TempDataHome home;
    for (auto [format, name] :
         {std::pair{iplug::PluginFormat::AAX, "AAX"}, std::pair{iplug::PluginFormat::VST3, "VST3"},
          std::pair{iplug::PluginFormat::VST2, "VST2"}, std::pair{iplug::PluginFormat::LV2, "LV2"}}) {
        TestHost host(format);
        ASSERT_TRUE(host.Create());
        // The data folder is Velqar under the data home, and each format gets a subfolder named
        // after it that exists once Create returns.
        EXPECT_EQ(host.Plug().DataFolder(), (home.Root() / "Velqar").string());
        EXPECT_EQ(host.Plug().FormatFolder(), (home.Root() / "Velqar" / name).string());
        EXPECT_TRUE(std::filesystem::is_directory(host.Plug().FormatFolder()));
    }
}

TEST(Folders, MissingParentsAreCreated) {
    TempDataHome home;
    const auto nested = home.Root() / "deeper" / "share";
    // Points the data home at a path whose parents do not exist yet, so Create must build the
    // whole chain.
    setenv("XDG_DATA_HOME", nested.c_str(), 1);
    TestHost host(iplug::PluginFormat::VST2);
    ASSERT_TRUE(host.Create());
    EXPECT_TRUE(std::filesystem::is_directory(nested / "Velqar" / "VST2"));
}

TEST(Folders, HomeIsUsedWithoutXdgDataHome) {
    TempDataHome home;
    // Without XDG_DATA_HOME, the data home falls back to .local/share under HOME.
    unsetenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    const std::string saved = oldHome ? oldHome : "";
    setenv("HOME", home.Root().c_str(), 1);
    {
        TestHost host(iplug::PluginFormat::AAX);
        ASSERT_TRUE(host.Create());
        EXPECT_EQ(host.Plug().FormatFolder(), (home.Root() / ".local/share/Velqar/AAX").string());
        EXPECT_TRUE(std::filesystem::is_directory(host.Plug().FormatFolder()));
    }
    // Puts HOME back, or removes it if it was unset, so later tests see the original environment.
    if (oldHome)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST(PluginIni, ContentsDecideTheEditor) {
    struct Case {
        const char* contents;
        int value;
    };
    // Files with no [GUI] line are read the same as files with one. The key must start the line,
    // with no blank before "=". A line without a number is skipped, and the last line with a
    // number wins. Any nonzero value, 7 and -2 included, turns the editor on.
    const Case cases[] = {
        {"HasUI=1\nHasUI=0\n", 0}, // the last line wins
        {"HasUI=0\nHasUI=1\n", 1},
        {"hasui=0\n", 1},   // case-sensitive
        {"HasUI = 0\n", 1}, // blank before "="
        {"HasUI= 0\n", 0},  // blanks before the number
        {"HasUI=0x\n", 0},  // text after the number is ignored
        {"HasUI=\n", 1},    // no number: unchanged
        {"HasUI=", 1},
        {"HasUI=abc\nHasUI=7", 7},
        {"", 1},
        {" HasUI=0\n", 1}, // must start the line
        {"[GUI]\r\nHasUI=0\r\n", 0},
        {"HasUIX=0\n", 1},
        {"HasUI=99999999999999999999\n", INT_MAX}, // clamped, no overflow
        {"HasUI=-99999999999999999999\n", INT_MIN},
        {"HasUI=-2\n", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contents);
        TempDataHome home;
        home.WriteIni(c.contents);
        TestHost host;
        ASSERT_TRUE(host.Create());
        // ReadIniInt returns the default, 1, when no line supplies a number, and HasUI follows
        // whether the result is nonzero.
        EXPECT_EQ(host.Plug().ReadIniInt("GUI", "HasUI", 1), c.value);
        EXPECT_EQ(host.Plug().HasUI(), c.value != 0);
    }
}

TEST(PluginIni, MissingFileAndLongLines) {
    TempDataHome home;
    {
        TestHost host;
        ASSERT_TRUE(host.Create());
        EXPECT_EQ(host.Plug().ReadIniInt("GUI", "HasUI", 1), 1);
        // With no ini file, each key yields the caller's default.
        EXPECT_EQ(host.Plug().ReadIniInt("GUI", "Other", -5), -5);
        EXPECT_TRUE(host.Plug().HasUI());
    }
    // A line longer than 2047 characters is read in pieces; a piece that starts with the key counts.
    home.WriteIni(std::string(2047, 'x') + "HasUI=0\n" + std::string(3000, 'y') + "HasUI=5\n");
    // Tracing the file: the first line splits into 2047 x's and then "HasUI=0", which counts. The
    // second line splits into 2047 y's and then 953 y's followed by "HasUI=5", which does not
    // start a piece. So 0 stays.
    TestHost host;
    ASSERT_TRUE(host.Create());
    EXPECT_EQ(host.Plug().ReadIniInt("GUI", "HasUI", 1), 0);
}

TEST(PluginIni, LineParser) {
    int v = 42;
    // Returns false and leaves v alone when there is no "=", no number after it, or an empty key.
    EXPECT_FALSE(ParseIniLine("Key", "Key", v));
    EXPECT_FALSE(ParseIniLine("Key=", "Key", v));
    EXPECT_FALSE(ParseIniLine("=3", "", v));
    EXPECT_EQ(v, 42);
    // A leading sign and trailing text are accepted.
    EXPECT_TRUE(ParseIniLine("Key=+12 trailing", "Key", v));
    EXPECT_EQ(v, 12);
    // A key with scanf conversions in it is matched literally.
    EXPECT_FALSE(ParseIniLine("%s=3", "%d", v));
    EXPECT_TRUE(ParseIniLine("%d=3", "%d", v));
    EXPECT_EQ(v, 3);
}

TEST(HostIdentification, NamesToCodes) {
    // Matching is a case-insensitive substring search over rules checked in a fixed order, and the
    // first hit wins, so a name holding two keys resolves to the earlier rule. A name that matches
    // nothing, and the empty name, give 0.
    const std::pair<const char*, int> cases[] = {
        {"REAPER", 1},
        {"Ableton Live 11 Suite", 9},
        {"VST Live Pro", 57},
        {"Steinberg VST Live", 57},
        {"WaveLab Elements 12", 32},
        {"WaveLab Pro 12", 31},
        {"Studio One/PreSonus", 26},
        {"Digital Live Mixer", 9},
        {"Digital Performer", 23},
        {"Bitwig Studio Digital", 23}, // "digital" comes before "bitwig studio"
        {"PreSonus Reason", 26},       // "presonus" before "reason"
        {"Reason 12", 36},
        {"Kushview Element", 51},
        {"KV_ElementFX", 51},
        {"Cubase Standalone", 3},
        {"My Standalone", 24},
        {"www browser", 35},
        {"Pro Tools", 0},
        {"ProTools", 2},
        {"FL Studio (Fruity Wrapper)", 7},
        {"com.uaudio.luna", 55},
        {"UA VST3 Host", 65},
        {"DaVinci Resolve (Dream II)", 64},
        {"Blue Cat's VST Host", 44},
        {"Equalizer APO", 58},
        {"Cantabile 3 Performer", 61},
        {"vst3plugintesthost", 27},
        {"", 0},
        {"Unheard Of DAW", 0},
    };
    for (const auto& [name, code] : cases) EXPECT_EQ(IdentifyHost(name), code) << name;
}

TEST(HostIdentification, OnlyTheFirst255CharactersCount) {
    const std::string padding(250, 'x');
    // 250 + 6 = 256 characters puts the key's last letter past the limit, so nothing matches; with
    // 249 x's the key ends exactly at character 255.
    EXPECT_EQ(IdentifyHost(padding + "reaper"), 0);               // "reaper" would end at character 256
    EXPECT_EQ(IdentifyHost(std::string(249, 'x') + "reaper"), 1); // ends at 255
    // Characters above 127 are lower-cased safely.
    EXPECT_EQ(IdentifyHost("\xC3\x84 AUDACITY \xFF"), 39);
    // With a NUL inside, the six letters are never contiguous, so nothing matches.
    EXPECT_EQ(IdentifyHost(std::string_view("reap\0er", 7)), 0);
}

TEST(HostIdentification, DisplayNames) {
    // 0 and codes outside 1 to 65 map to "Unknown".
    EXPECT_EQ(HostDisplayName(0), "Unknown");
    EXPECT_EQ(HostDisplayName(-1), "Unknown");
    EXPECT_EQ(HostDisplayName(66), "Unknown");
    EXPECT_EQ(HostDisplayName(1), "Reaper");
    EXPECT_EQ(HostDisplayName(9), "Ableton Live");
    EXPECT_EQ(HostDisplayName(26), "Studio One");
    EXPECT_EQ(HostDisplayName(35), "WWW");
    EXPECT_EQ(HostDisplayName(44), "Blue Cat's Vst Host");
    EXPECT_EQ(HostDisplayName(55), "UAD Luna Mac");
    EXPECT_EQ(HostDisplayName(64), "DaVinci Resolve");
    EXPECT_EQ(HostDisplayName(65), "UAD Luna Win");
    std::string text = "old";
    // The overload that writes into a string replaces its previous contents rather than appending.
    HostDisplayName(7, text);
    EXPECT_EQ(text, "FL Studio");
}

TEST(HostIdentification, HostNameSetsTheInstancesHostCode) {
    TempDataHome home;
    TestHost host;
    ASSERT_TRUE(host.Create());
    // -1 means no host name has been seen yet, as distinct from 0 for a name that was seen but not
    // recognised.
    EXPECT_EQ(host.Plug().GetHostCode(), -1);
    host.SetHostName("Cubase Pro 13", 13);
    EXPECT_EQ(host.Plug().GetHostCode(), 3);
    host.SetHostName("Nothing Known");
    EXPECT_EQ(host.Plug().GetHostCode(), 0);
}
