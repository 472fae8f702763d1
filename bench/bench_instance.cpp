// What one instance costs as a host creates it: the VST3 object made, initialised, set up for
// 48 kHz stereo in 1,024-sample blocks and activated. Reports the heap bytes the instance holds
// ("heap_bytes", live bytes counted by the allocator's usable size), the pages it has touched
// ("rss_bytes", the resident-set growth per instance over 50 instances alive together) and the time
// each creation takes. The factory preset library is built before the measurement (once per process).
#include "formats/vst3/VelqarVst3Plugin.h"
#include "platform/vst3/IPlugVST3.h"
#include "tests/support/TempDataHome.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

std::atomic<long long> gLiveBytes{0};

void* Allocate(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    gLiveBytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}

void Free(void* p) noexcept {
    if (!p) return;
    gLiveBytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    void* p = nullptr;
    if (posix_memalign(&p, static_cast<std::size_t>(align), size ? size : 1) != 0) throw std::bad_alloc();
    gLiveBytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}
void operator delete(void* p) noexcept {
    Free(p);
}
void operator delete[](void* p) noexcept {
    Free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    Free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    Free(p);
}

namespace {

using namespace iplug::vst3;

constexpr double kRate = 48000.0;
constexpr int kBlock = 1024;

using Instance = IAudioProcessor;

Instance* CreateReady() {
    FUnknown* object = velqar::vst3::CreateVst3Instance(nullptr);
    if (!object) return nullptr;
    auto* processor = static_cast<Instance*>(object);
    auto* wrapper = static_cast<iplug::IPlugVST3*>(processor);
    wrapper->initialize(nullptr);
    ProcessSetup setup{};
    setup.processMode = kRealtime;
    setup.symbolicSampleSize = kSample32;
    setup.maxSamplesPerBlock = kBlock;
    setup.sampleRate = kRate;
    wrapper->setupProcessing(setup);
    wrapper->setActive(1);
    return processor;
}

void Destroy(Instance* processor) {
    auto* wrapper = static_cast<iplug::IPlugVST3*>(processor);
    wrapper->setActive(0);
    wrapper->terminate();
    wrapper->release();
}

long long ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<long long>(resident) * sysconf(_SC_PAGESIZE);
}

void BM_CreateInstance(benchmark::State& state) {
    velqar_test::TempDataHome home;
    Destroy(CreateReady()); // process-wide tables
    long long heap = 0;
    for (auto _ : state) {
        const long long before = gLiveBytes.load();
        Instance* instance = CreateReady();
        heap = gLiveBytes.load() - before;
        state.PauseTiming();
        Destroy(instance);
        state.ResumeTiming();
    }
    state.counters["heap_bytes"] = static_cast<double>(heap);

    constexpr int kCount = 50;
    malloc_trim(0);
    const long long rssBefore = ResidentBytes();
    std::vector<Instance*> alive;
    for (int i = 0; i < kCount; ++i) alive.push_back(CreateReady());
    state.counters["rss_bytes"] = static_cast<double>(ResidentBytes() - rssBefore) / kCount;
    for (Instance* instance : alive) Destroy(instance);
}

} // namespace

BENCHMARK(BM_CreateInstance)->Unit(benchmark::kMillisecond)->Iterations(50);

BENCHMARK_MAIN();
