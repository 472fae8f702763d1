// Hands arbitrary bytes to the effect's set-chunk opcode, as a program (first byte odd) or a bank.
// A refused chunk changes nothing; an accepted one leaves a state whose own chunks are accepted back.

#include "formats/vst2/VelqarVst2.h"

#include "core/Velqar.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace iplug::vst2;

// One effect serves the whole run. It is created on first use after XDG_DATA_HOME is pointed at a
// fresh temporary folder, and a failed creation aborts.
VST2EffectRecord& Effect() {
    static VST2EffectRecord* effect = [] {
        std::string root = (std::filesystem::temp_directory_path() / "velqar-fuzz-XXXXXX").string();
        if (mkdtemp(root.data())) setenv("XDG_DATA_HOME", root.c_str(), 1);
        return velqar::vst2::CreateVst2Effect(nullptr);
    }();
    if (effect == nullptr) std::abort();
    return *effect;
}

// Dispatches with a zero float argument.
std::intptr_t Call(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr) {
    VST2EffectRecord& e = Effect();
    return e.dispatcher(&e, opcode, index, value, ptr, 0.0f);
}

// Index 1 asks for the current program and 0 for the bank. An empty or null chunk traps, because
// saving must always give bytes.
std::vector<std::uint8_t> Chunk(bool program) {
    void* data = nullptr;
    const std::intptr_t size = Call(effGetChunk, program ? 1 : 0, 0, &data);
    if (size <= 0 || data == nullptr) __builtin_trap();
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses program or bank and is dropped. For example, 0x03 means program, and
    // the chunk is everything after that byte.
    const bool program = (data[0] & 1) != 0;
    std::vector<std::uint8_t> bytes(data + 1, data + size);

    // The bank before the attempt, so a refusal can be shown to have changed nothing.
    const std::vector<std::uint8_t> before = Chunk(false);
    const std::intptr_t answer =
        Call(effSetChunk, program ? 1 : 0, static_cast<std::intptr_t>(bytes.size()), bytes.data());
    // 0 means refused and 1 means accepted; any other answer traps.
    if (answer != 0 && answer != 1) __builtin_trap();
    if (answer == 0) {
        if (Chunk(false) != before) __builtin_trap();
        return 0;
    }
    // The state an accepted chunk left is saved in the same kind and must be accepted back.
    std::vector<std::uint8_t> again = Chunk(program);
    if (Call(effSetChunk, program ? 1 : 0, static_cast<std::intptr_t>(again.size()), again.data()) != 1)
        __builtin_trap();
    return 0;
}
