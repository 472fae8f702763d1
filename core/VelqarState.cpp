/*
 * Routes the host's state save and load to the state chunk helpers. StateEnd checks a chunk and
 * may report a problem through its pointer.
 */
#include "core/StateChunk.h"
#include "core/Velqar.h"

bool Velqar::SaveState(iplug::IByteChunk& chunk) const {
    return WriteStateChunk(chunk);
}

int Velqar::LoadState(const iplug::IByteChunk& chunk, int startPos) {
    return ReadStateChunk(chunk, startPos);
}

bool Velqar::WriteStateChunk(iplug::IByteChunk& chunk) const {
    return WriteStateChunkOf(*this, chunk);
}

int Velqar::StateEnd(const iplug::IByteChunk& chunk, int startPos, std::string* problem) const {
    return CheckStateChunk(*this, chunk, startPos, problem);
}

int Velqar::ReadStateChunk(const iplug::IByteChunk& chunk, int startPos) {
    // Loading passes along the preset library's restriction flag, read once per call, together
    // with its parameter table.
    return ReadStateChunkInto(*this, chunk, startPos, mPresetLibrary.restrictToTable.load(),
                              mPresetLibrary.paramTable);
}
