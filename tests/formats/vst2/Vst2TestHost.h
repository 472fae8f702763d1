#pragma once
// A host for the VST2 tests: its callback answers the product name, the
// version and the process level, and records what the plug-in tells it.

#include "formats/vst2/VelqarVst2.h"
#include "platform/vst2/Vst2Interface.h"
#include "support/TempDataHome.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace vst2_test {

using namespace iplug::vst2;

struct HostCall {
    std::int32_t opcode;
    std::int32_t index;
    std::intptr_t value;
    float opt;
};

/// The host the callback answers for; one at a time.
class FakeHost {
public:
    FakeHost() { Current() = this; }
    ~FakeHost() { Current() = nullptr; }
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
        FakeHost* host = Current();
        if (host == nullptr) return 0;
        {
            std::lock_guard<std::mutex> guard(host->mLock);
            host->mCalls.push_back({opcode, index, value, opt});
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
    static FakeHost*& Current() {
        static FakeHost* current = nullptr;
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

    std::intptr_t Call(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                       void* ptr = nullptr, float opt = 0.0f) const {
        return mRecord->dispatcher(mRecord, opcode, index, value, ptr, opt);
    }
    /// A text answer written into a buffer of size bytes filled with 'X' beforehand.
    std::string Text(std::int32_t opcode, std::int32_t index = 0, std::size_t size = 256) const {
        std::vector<char> buffer(size, 'X');
        Call(opcode, index, 0, buffer.data());
        return std::string(buffer.data(), strnlen(buffer.data(), size));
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
