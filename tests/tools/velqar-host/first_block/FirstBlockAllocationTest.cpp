// The built modules loaded with dlopen, as a host loads them: the first block that a brand-new audio
// thread processes allocates nothing. A thread-local variable of a module that needs dynamic
// thread-local storage would have the C library allocate its block at the thread's first use of it;
// the modules' own variables sit in the static storage every thread starts with.

#include "support/BuiltModules.h"
#include "support/TempDataHome.h"

#include "tools/velqar-host/HostObjects.h"
#include "tools/velqar-host/Lv2Plugin.h"
#include "tools/velqar-host/PluginInstance.h"
#include "tools/velqar-host/PluginModule.h"
#include "tools/velqar-host/Vst2Plugin.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VELQAR_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELQAR_TEST_ASAN 1
#endif
#endif

namespace {

// The thread whose allocations are counted, while watching.
std::atomic<bool> gWatching{false};
std::atomic<pthread_t> gWatched{};
std::atomic<long> gAllocations{0};

void Note() {
    if (gWatching.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), gWatched.load()))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

#ifdef VELQAR_TEST_ASAN
// The sanitizer owns the allocation functions: its hooks hear every allocation.
#include <sanitizer/allocator_interface.h>
namespace {
void OnMalloc(const volatile void*, std::size_t) {
    Note();
}
[[maybe_unused]] const int kHooked = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, nullptr);
} // namespace
#else
// The C library's allocation functions, replaced for the whole process: the dynamic linker, the C++
// runtime and the modules all allocate through them.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) noexcept {
    Note();
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) noexcept {
    Note();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) noexcept {
    Note();
    return __libc_realloc(p, size);
}
void free(void* p) noexcept {
    __libc_free(p);
}
}
#endif

namespace {

using namespace vhost;

enum class Format { Vst3, Vst2, Lv2 };

// Sets the instance up for stereo blocks, processes one block (velqar-host's buffers take their
// sizes), then the next on a thread made for it: the allocations that thread made meanwhile.
template <class Inst> long FirstBlockAllocations(Inst& inst) {
    constexpr int kBlock = 64;
    EXPECT_TRUE(inst.SetArrangements({kArrStereo, kArrStereo}, {kArrStereo}));
    EXPECT_TRUE(inst.Setup(48000.0, kBlock, inst.CanProcess64(), false));
    EXPECT_TRUE(inst.SetActive(true));
    std::vector<std::vector<double>> in(2, std::vector<double>(kBlock, 0.1)), sc(2, std::vector<double>(kBlock)),
        out(2, std::vector<double>(kBlock));
    const std::vector<std::vector<double*>> inputs{{in[0].data(), in[1].data()}, {sc[0].data(), sc[1].data()}};
    const std::vector<std::vector<double*>> outputs{{out[0].data(), out[1].data()}};
    EXPECT_TRUE(inst.Process(inputs, outputs, kBlock, nullptr));
    long allocations = -1;
    bool processed = false;
    // The thread waits for the go ahead: what its own start allocates is not counted.
    std::atomic<bool> go{false};
    std::thread audio([&] {
        while (!go.load()) std::this_thread::yield();
        gAllocations = 0;
        gWatched = pthread_self();
        gWatching = true;
        processed = inst.Process(inputs, outputs, kBlock, nullptr);
        gWatching = false;
        allocations = gAllocations.load();
    });
    go = true;
    audio.join();
    EXPECT_TRUE(processed);
    inst.SetActive(false);
    return allocations;
}

class FirstBlock : public ::testing::TestWithParam<Format> {
protected:
    velqar_test::TempDataHome home;
};

TEST_P(FirstBlock, OnABrandNewThreadAllocatesNothing) {
    std::string error;
    long allocations = -1;
    switch (GetParam()) {
    case Format::Vst3: {
        std::unique_ptr<PluginModule> module = PluginModule::Load(velqar_test::kVst3, error);
        ASSERT_TRUE(module) << error;
        HostApplication host("velqar-host");
        std::unique_ptr<PluginInstance> inst = PluginInstance::Create(*module, host, error);
        ASSERT_TRUE(inst) << error;
        allocations = FirstBlockAllocations(*inst);
        break;
    }
    case Format::Vst2: {
        if (!std::filesystem::exists(velqar_test::kVst2)) GTEST_SKIP() << "the VST2 module is not built";
        std::unique_ptr<Vst2Instance> inst = Vst2Instance::Load(velqar_test::kVst2, "velqar-host", error);
        ASSERT_TRUE(inst) << error;
        allocations = FirstBlockAllocations(*inst);
        break;
    }
    case Format::Lv2: {
        if (!std::filesystem::exists(velqar_test::kLv2)) GTEST_SKIP() << "the LV2 bundle is not built";
        std::unique_ptr<Lv2Instance> inst = Lv2Instance::Load(velqar_test::kLv2, error);
        ASSERT_TRUE(inst) << error;
        allocations = FirstBlockAllocations(*inst);
        break;
    }
    }
    EXPECT_EQ(allocations, 0);
}

// The lines of a program's output.
std::vector<std::string> OutputLines(const std::string& command) {
    std::vector<std::string> lines;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return lines;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
        lines.push_back(s);
    }
    pclose(pipe);
    return lines;
}

// A dynamic symbol's name without its version ("name@VERSION").
std::string Unversioned(const std::string& symbol) {
    return symbol.substr(0, symbol.find('@'));
}

std::string Binary(Format f) {
    switch (f) {
    case Format::Vst3: return velqar_test::kVst3 + "/Contents/x86_64-linux/Velqar.so";
    case Format::Vst2: return velqar_test::kVst2;
    case Format::Lv2: return velqar_test::kLv2 + "/Velqar.so";
    }
    return {};
}

// A variable in dynamic thread-local storage is reached through a relocation that asks the dynamic
// linker for its module's storage (DTPMOD64, or a TLS descriptor): one of the module's own names no
// symbol. Those that name one are the C++ runtime's own variables (std::call_once's), in the runtime
// library's storage, not the module's.
TEST_P(FirstBlock, ModulesOwnThreadLocalsNeedNoDynamicStorage) {
    const std::string binary = Binary(GetParam());
    if (!std::filesystem::exists(binary)) GTEST_SKIP() << binary << " is not built";
    std::set<std::string> undefined;
    for (const std::string& line : OutputLines("nm -D --undefined-only '" + binary + "'"))
        undefined.insert(Unversioned(line.substr(line.find_last_of(' ') + 1)));
    ASSERT_FALSE(undefined.empty()) << "nm could not read " << binary;
    const std::vector<std::string> relocations = OutputLines("readelf -rW '" + binary + "'");
    ASSERT_FALSE(relocations.empty()) << "readelf could not read " << binary;
    for (const std::string& line : relocations) {
        std::istringstream fields(line);
        std::string offset, info, type, value, name;
        fields >> offset >> info >> type >> value >> name;
        if (type != "R_X86_64_DTPMOD64" && type != "R_X86_64_TLSDESC") continue;
        const std::string symbol = name.empty() || name == "+" ? "" : Unversioned(name);
        if (symbol.empty()) {
            ADD_FAILURE() << "a thread-local variable of the module's own: " << line;
        } else {
            EXPECT_TRUE(undefined.count(symbol) == 1) << "a thread-local variable the module defines: " << line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, FirstBlock, ::testing::Values(Format::Vst3, Format::Vst2, Format::Lv2),
                         [](const ::testing::TestParamInfo<Format>& info) {
                             switch (info.param) {
                             case Format::Vst3: return std::string("Vst3");
                             case Format::Vst2: return std::string("Vst2");
                             default: return std::string("Lv2");
                             }
                         });

} // namespace
