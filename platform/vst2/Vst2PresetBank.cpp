// The framework's preset bank inside a VST2 bank chunk.

#include "platform/vst2/IPlugVST2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace iplug {

void SerializePresetBank(const IPluginBase& plug, IByteChunk& chunk) {
    for (int i = 0; i < plug.NPresets(); ++i) {
        const IPreset* preset = plug.GetPreset(i);
        chunk.PutStr(plug.GetPresetName(i));
        chunk.Put(static_cast<std::uint8_t>(preset->mInitialized ? 1 : 0));
        if (preset->mInitialized) chunk.PutChunk(preset->mChunk);
    }
}

namespace {

/// Walks the bank without applying it: true when every slot's name and flag are there and every used
/// slot holds a sound state.
bool PresetBankIsSound(const IPluginBase& plug, const IByteChunk& chunk, int pos) {
    for (int i = 0; i < plug.NPresets(); ++i) {
        std::string name;
        pos = chunk.GetStr(name, pos);
        if (pos < 0) return false;
        std::uint8_t used = 0;
        pos = chunk.Get(used, pos);
        if (pos < 0) return false;
        if (used == 0) continue;
        const int end = plug.StateEnd(chunk, pos);
        if (end <= pos || end > chunk.Size()) return false;
        pos = end;
    }
    return true;
}

} // namespace

int UnserializePresetBank(IPluginBase& plug, const IByteChunk& chunk, int startPos) {
    // A bank with one damaged slot is refused whole, before any slot or the state changes.
    if (!PresetBankIsSound(plug, chunk, startPos)) return -1;
    struct Saved {
        std::string name;
        bool used;
        IByteChunk state;
    };
    std::vector<Saved> before;
    before.reserve(static_cast<std::size_t>(plug.NPresets()));
    for (int i = 0; i < plug.NPresets(); ++i) {
        const IPreset* preset = plug.GetPreset(i);
        before.push_back({plug.GetPresetName(i), preset->mInitialized, preset->mChunk});
    }
    IByteChunk current;
    bool stateTouched = false;
    auto fail = [&] {
        for (int i = 0; i < plug.NPresets(); ++i) {
            IPreset* preset = plug.GetPreset(i);
            Saved& saved = before[static_cast<std::size_t>(i)];
            preset->mInitialized = saved.used;
            preset->mChunk = std::move(saved.state);
            plug.SetPresetName(i, saved.name);
        }
        if (stateTouched) plug.UnserializeState(current, 0);
        return -1;
    };

    int pos = startPos;
    for (int i = 0; i < plug.NPresets(); ++i) {
        std::string name;
        pos = chunk.GetStr(name, pos);
        if (pos < 0) return fail();
        std::uint8_t used = 0;
        pos = chunk.Get(used, pos);
        if (pos < 0) return fail();
        IPreset* preset = plug.GetPreset(i);
        if (used != 0) {
            // The state before the first restore, for the way back when a later slot fails (a
            // restore that fails applies nothing itself).
            if (current.Size() == 0 && !plug.SerializeState(current)) return fail();
            const int end = plug.UnserializeState(chunk, pos);
            if (end <= pos || end > chunk.Size()) return fail();
            stateTouched = true;
            pos = end;
            preset->mChunk.Clear();
            plug.SerializeState(preset->mChunk);
        }
        preset->mInitialized = used != 0;
        plug.SetPresetName(i, name);
    }
    return pos;
}

} // namespace iplug
