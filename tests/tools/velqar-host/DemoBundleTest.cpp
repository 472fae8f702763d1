// Where "velqar-host demo" finds its Velqar.vst3: the build's own bundle from the build tree, else
// the user's, then /usr/local's, then /usr's, each with its Linux binary; with none it names every
// folder it looked in and writes nothing. The folders live under a temporary root.

#include "support/BuiltModules.h"
#include "HostProcess.h"
#include "support/TempDataHome.h"
#include "tools/velqar-host/AudioFile.h"
#include "tools/velqar-host/DemoBundle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : mName(name) {
        if (const char* old = std::getenv(name)) mOld = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (mOld)
            setenv(mName, mOld->c_str(), 1);
        else
            unsetenv(mName);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* mName;
    std::optional<std::string> mOld;
};

// A bundle with a stand-in for its binary (the search only looks).
void MakeBundle(const fs::path& bundle) {
    fs::create_directories(bundle / "Contents" / "x86_64-linux");
    std::ofstream(bundle / "Contents" / "x86_64-linux" / "Velqar.so") << "binary";
}

class DemoBundleSearch : public ::testing::Test {
protected:
    fs::path Build() const { return mData.Root() / "build"; }
    fs::path Home() const { return mData.Root() / "home"; }
    fs::path System() const { return mData.Root() / "system"; }

    velqar_test::TempDataHome mData;
};

TEST_F(DemoBundleSearch, PlacesInTheOrderHostsSearch) {
    const auto places = vhost::DemoBundlePlaces(Build(), Home(), System());
    const std::vector<fs::path> expected = {Build() / "Velqar.vst3", Home() / ".vst3/Velqar.vst3",
                                            System() / "usr/local/lib/vst3/Velqar.vst3",
                                            System() / "usr/lib/vst3/Velqar.vst3"};
    ASSERT_EQ(places.size(), expected.size());
    for (std::size_t i = 0; i < places.size(); ++i) EXPECT_EQ(places[i].bundle, expected[i]) << i;
    EXPECT_EQ(places[0].kind, "the build's own");
    EXPECT_EQ(places[1].kind, "installed for this user");
    EXPECT_EQ(places[3].kind, "installed for everyone");

    // An installed program has no build tree; without a home only the system's folders are left.
    const auto installed = vhost::DemoBundlePlaces({}, {}, "/");
    ASSERT_EQ(installed.size(), 2u);
    EXPECT_EQ(installed[0].bundle, "/usr/local/lib/vst3/Velqar.vst3");
    EXPECT_EQ(installed[1].bundle, "/usr/lib/vst3/Velqar.vst3");
}

TEST_F(DemoBundleSearch, TheFirstPlaceWithABinaryWins) {
    // Which places hold a bundle ('b' with its binary, 'e' an empty bundle folder, '-' none), in
    // the order build, home, /usr/local, /usr, and the index of the place found (-1: none).
    struct Case {
        const char* held;
        int found;
    };
    const Case cases[] = {
        {"bbbb", 0}, {"-bbb", 1}, {"--bb", 2}, {"---b", 3}, {"----", -1},
        {"b--b", 0}, {"-b-b", 1}, {"eb--", 1}, {"-e-b", 3}, {"-eee", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        const fs::path root = mData.Root() / c.held;
        const auto places = vhost::DemoBundlePlaces(root / "build", root / "home", root / "system");
        ASSERT_EQ(places.size(), 4u);
        for (std::size_t i = 0; i < places.size(); ++i) {
            if (c.held[i] == 'b') MakeBundle(places[i].bundle);
            if (c.held[i] == 'e') fs::create_directories(places[i].bundle / "Contents");
        }
        const auto found = vhost::FindDemoBundle(places);
        if (c.found < 0) {
            EXPECT_FALSE(found.has_value());
        } else {
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(found->bundle, places[static_cast<std::size_t>(c.found)].bundle);
        }
    }
}

TEST_F(DemoBundleSearch, NotFoundNamesEveryPlaceInOrder) {
    const auto places = vhost::DemoBundlePlaces({}, Home(), System());
    EXPECT_EQ(vhost::DemoBundleNotFound(places),
              "no Velqar.vst3 to run; looked for " + (Home() / ".vst3/Velqar.vst3").string() + ", " +
                  (System() / "usr/local/lib/vst3/Velqar.vst3").string() + ", " +
                  (System() / "usr/lib/vst3/Velqar.vst3").string() +
                  " (install the package, or copy the bundle to ~/.vst3)");
}

// The built program copied out of the build tree, as an installed one runs.
class DemoOutsideTheBuild : public DemoBundleSearch {
protected:
    void SetUp() override {
        fs::create_directories(mData.Root() / "bin");
        fs::copy_file(velqar_test::kHost, Program());
        fs::create_directories(Work());
    }
    std::string Program() const { return (mData.Root() / "bin" / "velqar-host").string(); }
    fs::path Work() const { return mData.Root() / "work"; }
};

TEST_F(DemoOutsideTheBuild, LoadsTheUsersBundleAndSaysSo) {
    fs::create_directories(Home() / ".vst3");
    fs::create_directory_symlink(velqar_test::kVst3, Home() / ".vst3" / "Velqar.vst3");
    const ScopedEnv home("HOME", Home().string());
    const auto r = velqar_test::RunHost(Program(), {"demo", (Work() / "demo").string()}, mData.Root());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("plug-in: " + (Home() / ".vst3/Velqar.vst3").string() + " (installed for this user)\n", 0),
              0u)
        << r.out;
    vhost::AudioData out;
    std::string error;
    EXPECT_TRUE(vhost::ReadAudioFile((Work() / "demo/demo-out.wav").string(), out, error)) << error;
}

TEST_F(DemoOutsideTheBuild, WithNoBundleSaysWhereItLookedAndWritesNothing) {
    for (const char* system : {"/usr/local/lib/vst3/Velqar.vst3", "/usr/lib/vst3/Velqar.vst3"})
        if (fs::exists(system)) GTEST_SKIP() << "this machine has " << system << " installed";
    fs::create_directories(Home());
    const ScopedEnv home("HOME", Home().string());
    const auto r = velqar_test::RunHost(Program(), {"demo", (Work() / "demo").string()}, mData.Root());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "velqar-host: no Velqar.vst3 to run; looked for " + (Home() / ".vst3/Velqar.vst3").string() +
                         ", /usr/local/lib/vst3/Velqar.vst3, /usr/lib/vst3/Velqar.vst3 (install the package, or "
                         "copy the bundle to ~/.vst3)\n");
    EXPECT_FALSE(fs::exists(Work() / "demo"));
}

TEST_F(DemoOutsideTheBuild, TheBuildTreeTakesItsOwnBundleFirst) {
    // The user's bundle is a folder with a binary that cannot load: the build's own must be taken.
    MakeBundle(Home() / ".vst3" / "Velqar.vst3");
    const ScopedEnv home("HOME", Home().string());
    const auto r = velqar_test::RunHost(velqar_test::kHost, {"demo", (Work() / "demo").string()}, mData.Root());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string expected = "plug-in: " + fs::path(velqar_test::kVst3).lexically_normal().string();
    EXPECT_EQ(r.out.rfind(expected + " (the build's own)\n", 0), 0u) << r.out;
}

} // namespace
