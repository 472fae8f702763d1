#pragma once
// A host for the VST2 tests: its callback answers the product name, the
// version and the process level, and records what the plug-in tells it, on
// which thread and inside which of the host's calls into the plug-in. A notice
// (I/O changed, update display, automate, begin and end edit) from a thread
// that is inside such a call fails the test: hosts may hold their locks there.

#include "formats/vst2/VelqarVst2.h"
#include "platform/vst2/Vst2Interface.h"
#include "support/HostCalls.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vst2_test {

using namespace iplug::vst2;

using velqar_test::CurrentHostCall;
using velqar_test::NoticesDelivered;
template <typename F> auto HostCallInto(const char* label, F&& call) {
    return velqar_test::MarkHostCall(label, std::forward<F>(call));
}

/// The opcodes that tell the host of a change.
inline bool IsNotice(std::int32_t opcode) {
    return opcode == audioMasterIOChanged || opcode == audioMasterUpdateDisplay || opcode == audioMasterAutomate ||
           opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit;
}

struct HostCall {
    std::int32_t opcode;
    std::int32_t index;
    std::intptr_t value;
    float opt;
    std::thread::id thread{};
    std::string during{}; // the host's call in progress on that thread
};

/// A host callback that answers without allocating or locking: for the tests that count what the
/// plug-in's audio thread does.
inline std::intptr_t QuietHost(VST2EffectRecord*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float) {
    switch (opcode) {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetCurrentProcessLevel:
        return kVstProcessLevelRealtime;
    default:
        return 0;
    }
}

/// The host the callback answers for; one at a time.
class FakeHost {
public:
    FakeHost() { Current().store(this); }
    ~FakeHost() { Current().store(nullptr); }
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    std::string productName = "Test Host";
    std::intptr_t vendorVersion = 10203;
    std::intptr_t processLevel = kVstProcessLevelRealtime;

    std::vector<HostCall> Calls() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mCalls;
    }
    std::vector<HostCall> CallsOf(std::int32_t opcode) const {
        std::vector<HostCall> out;
        for (const HostCall& c : Calls())
            if (c.opcode == opcode) out.push_back(c);
        return out;
    }
    void Clear() {
        std::lock_guard<std::mutex> guard(mLock);
        mCalls.clear();
    }

    static std::intptr_t Callback(VST2EffectRecord*, std::int32_t opcode, std::int32_t index,
                                  std::intptr_t value, void* ptr, float opt) {
        FakeHost* host = Current().load();
        if (host == nullptr) return 0;
        if (IsNotice(opcode) && !CurrentHostCall().empty())
            ADD_FAILURE() << "host opcode " << opcode << " from inside " << CurrentHostCall();
        {
            std::lock_guard<std::mutex> guard(host->mLock);
            host->mCalls.push_back({opcode, index, value, opt, std::this_thread::get_id(), CurrentHostCall()});
        }
        switch (opcode) {
        case audioMasterVersion:
            return kVstVersion;
        case audioMasterGetProductString:
            std::strcpy(static_cast<char*>(ptr), host->productName.c_str());
            return 1;
        case audioMasterGetVendorVersion:
            return host->vendorVersion;
        case audioMasterGetCurrentProcessLevel:
            return host->processLevel;
        default:
            return 0;
        }
    }

private:
    static std::atomic<FakeHost*>& Current() {
        static std::atomic<FakeHost*> current{nullptr};
        return current;
    }
    mutable std::mutex mLock;
    std::vector<HostCall> mCalls;
};

/// One effect made the way VSTPluginMain makes it, closed at the end.
class Effect {
public:
    explicit Effect(iplug::vst2::HostCallback callback = &FakeHost::Callback)
        : mRecord(velqar::vst2::CreateVst2Effect(callback)) {}
    ~Effect() {
        if (mRecord) mRecord->dispatcher(mRecord, effClose, 0, 0, nullptr, 0.0f);
    }
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    VST2EffectRecord* operator->() const { return mRecord; }
    VST2EffectRecord* Record() const { return mRecord; }
    velqar::vst2::VelqarVST2& Wrapper() const {
        return *static_cast<velqar::vst2::VelqarVST2*>(mRecord->object);
    }
    Velqar& Plug() const { return Wrapper().Product(); }

    /// A dispatcher call, marked as a host call that may hold the host's locks unless it drives the
    /// editor (which hosts call from their user-interface thread, holding none).
    std::intptr_t Call(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                       void* ptr = nullptr, float opt = 0.0f) const {
        const bool editor = opcode == effEditGetRect || opcode == effEditOpen || opcode == effEditClose ||
                            opcode == effEditIdle || opcode == effEditKeyDown || opcode == effEditKeyUp;
        if (editor) return mRecord->dispatcher(mRecord, opcode, index, value, ptr, opt);
        return HostCallInto("dispatcher", [&] { return mRecord->dispatcher(mRecord, opcode, index, value, ptr, opt); });
    }
    /// setParameter as a host's automation does it.
    void SetParameter(std::int32_t index, float value) const {
        HostCallInto("setParameter", [&] { mRecord->setParameter(mRecord, index, value); });
    }
    /// A text answer written into a buffer of size bytes filled with 'X' beforehand.
    std::string Text(std::int32_t opcode, std::int32_t index = 0, std::size_t size = 256) const {
        std::vector<char> buffer(size, 'X');
        Call(opcode, index, 0, buffer.data());
        return std::string(buffer.data(), strnlen(buffer.data(), size));
    }
    /// Opens the effect and starts processing as a host does: rate, block size, mains on.
    void Start(float sampleRate, int block) const {
        Call(effOpen);
        Call(effSetSampleRate, 0, 0, nullptr, sampleRate);
        Call(effSetBlockSize, 0, block);
        Call(effMainsChanged, 0, 1);
    }
    /// The state chunk (effGetChunk of the program), copied.
    std::vector<std::uint8_t> ProgramChunk() const {
        void* data = nullptr;
        const std::intptr_t size = Call(effGetChunk, 1, 0, &data);
        if (size <= 0 || data == nullptr) return {};
        return std::vector<std::uint8_t>(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    }
    /// Releases the record without closing it (the test closes it itself).
    VST2EffectRecord* Release() {
        VST2EffectRecord* r = mRecord;
        mRecord = nullptr;
        return r;
    }

private:
    VST2EffectRecord* mRecord;
};

} // namespace vst2_test
