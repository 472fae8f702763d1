// Restores arbitrary bytes as a state chunk, at position 0 and behind a prefix, with and without the
// restrict flag. A restore never reads or points past the data, and whatever it left behind saves
// to a chunk that restores whole.

#include "FuzzPlugin.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Velqar& plug = fuzz_state::Plugin();
    iplug::IByteChunk chunk;
    chunk.PutBytes(data, static_cast<int>(size));

    plug.Presets().restrictToTable = (size % 2) == 1;
    const int pos = plug.LoadState(chunk, 0);
    plug.Presets().restrictToTable = false;
    if (pos > chunk.Size()) __builtin_trap();

    iplug::IByteChunk behind;
    behind.PutBytes("prefix..", 8);
    behind.PutChunk(chunk);
    const int posBehind = plug.LoadState(behind, 8);
    if (posBehind != (pos < 0 ? pos : pos + 8)) __builtin_trap();

    iplug::IByteChunk saved;
    if (!plug.SaveState(saved)) __builtin_trap();
    if (plug.LoadState(saved, 0) != saved.Size()) __builtin_trap();
    return 0;
}
