#include "core/StateChunk.h"

#include "core/IXMLParameters.h"
#include "core/NumberText.h"
#include "platform/plug/IPluginBase.h"

#include <cstring>
#include <optional>
#include <vector>

namespace {

bool HasTag(const iplug::IByteChunk& chunk, int pos, const char (&tag)[4]) {
    char bytes[4];
    return chunk.GetBytes(bytes, 4, pos) >= 0 && std::memcmp(bytes, tag, 4) == 0;
}

} // namespace

int AppendU32(iplug::IByteChunk& chunk, uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return chunk.PutBytes(bytes, 4);
}

bool ReadU32(const iplug::IByteChunk& chunk, int pos, uint32_t& value) {
    uint8_t bytes[4];
    if (chunk.GetBytes(bytes, 4, pos) < 0) return false;
    value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
            (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

void WriteU32At(iplug::IByteChunk& chunk, int pos, uint32_t value) {
    if (pos < 0 || pos > chunk.Size() - 4) return;
    uint8_t* p = chunk.GetData() + pos;
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

int AppendStateChunkHeader(iplug::IByteChunk& chunk) {
    using namespace statechunk;
    const int start = chunk.Size();
    int expected = start;
    bool grew = true;
    auto check = [&](int newSize, int bytes) {
        expected += bytes;
        grew = grew && newSize == expected;
    };
    check(chunk.PutBytes(kOuterTag, 4), 4);
    check(AppendU32(chunk, 0), 4);
    check(AppendU32(chunk, kVersion), 4);
    check(chunk.PutBytes(kFirstTag, 4), 4);
    check(chunk.PutBytes(kSecondTag, 4), 4);
    check(AppendU32(chunk, 0), 4);
    check(AppendU32(chunk, kVersion), 4);
    return grew ? start : -1;
}

void FinishStateChunk(iplug::IByteChunk& chunk, int start) {
    const uint8_t zero = 0;
    const auto innerSize = static_cast<uint32_t>(chunk.Size() - (start + 24));
    WriteU32At(chunk, start + 20, innerSize);
    if (innerSize & 1u) chunk.PutBytes(&zero, 1);
    const auto outerSize = static_cast<uint32_t>(chunk.Size() - (start + 8));
    WriteU32At(chunk, start + 4, outerSize);
    if (outerSize & 1u) chunk.PutBytes(&zero, 1);
}

bool WriteStateChunkOf(const iplug::IPluginBase& plugin, iplug::IByteChunk& chunk) {
    const int start = AppendStateChunkHeader(chunk);
    if (start < 0) return false;
    const bool written = IXMLParameters::SerializeParams2XMLString(plugin, chunk);
    FinishStateChunk(chunk, start);
    return written;
}

namespace {

/// Checks the header of the chunk at start. Returns true with the document's position when the chunk
/// is sound; otherwise false with the reader's result.
bool CheckHeader(const iplug::IByteChunk& chunk, int start, int& documentPos, int& result) {
    using namespace statechunk;
    const int size = chunk.Size();
    result = start;
    if (size == 0) return false;
    if (start < 0 || start > size || size - start < 4 || !HasTag(chunk, start, kOuterTag)) return false;
    // Every size below is unsigned and compared in 64 bits against the bytes that are there.
    const uint64_t available = static_cast<uint64_t>(size - start);

    result = -1;
    uint32_t outerSize = 0, outerVersion = 0;
    if (!ReadU32(chunk, start + 4, outerSize) || !ReadU32(chunk, start + 8, outerVersion)) return false;
    result = start + 12;
    if (outerVersion != kVersion || !HasTag(chunk, start + 12, kFirstTag)) return false;
    result = start + 16;
    if (!HasTag(chunk, start + 16, kSecondTag)) return false;

    result = -1;
    uint32_t innerSize = 0, innerVersion = 0;
    if (!ReadU32(chunk, start + 20, innerSize) || !ReadU32(chunk, start + 24, innerVersion)) return false;
    result = start + 28;
    if (innerSize == 0 || innerVersion != kVersion) return false;

    // The chunk must hold what its sizes describe: the outer part (with its pad) inside the data, the
    // inner part inside the outer one, the text inside the inner part.
    result = -1;
    const uint64_t outerEnd = 8 + static_cast<uint64_t>(outerSize) + (outerSize & 1u);
    if (outerEnd > available || 16 + static_cast<uint64_t>(innerSize) > outerSize || innerSize < 8)
        return false;
    uint32_t xmlLength = 0;
    if (!ReadU32(chunk, start + 28, xmlLength) || 8 + static_cast<uint64_t>(xmlLength) > innerSize)
        return false;

    documentPos = start + 28;
    result = start + static_cast<int>(outerEnd);
    return true;
}

} // namespace

int ReadStateChunkInto(iplug::IPluginBase& plugin, const iplug::IByteChunk& chunk, int start,
                       bool restrictToTable, const PresetParamRow* table) {
    int documentPos = 0, result = 0;
    if (!CheckHeader(chunk, start, documentPos, result)) return result;
    IXMLParameters::UnSerializeXMLString2Params(plugin, chunk, documentPos, restrictToTable, table);
    return result;
}

int StateChunkEnd(const iplug::IByteChunk& chunk, int start) {
    int documentPos = 0, result = 0;
    return CheckHeader(chunk, start, documentPos, result) ? result : -1;
}

bool StateChunkMatchesCurrent(const iplug::IPluginBase& plugin, const iplug::IByteChunk& chunk, int start,
                              const PresetParamRow* table) {
    int documentPos = 0, result = 0;
    if (!CheckHeader(chunk, start, documentPos, result)) return false;
    ParamDocumentContent content;
    if (IXMLParameters::ReadXMLString(plugin, chunk, documentPos, content) == 0) return false;
    std::vector<std::optional<double>> stored(static_cast<size_t>(plugin.NParams()));
    for (const auto& [index, value] : content.values) stored[static_cast<size_t>(index)] = value;
    for (int i = 0; i < plugin.NParams(); ++i) {
        if (table != nullptr && !PresetTableHasIndex(table, i)) continue;
        const auto& value = stored[static_cast<size_t>(i)];
        const iplug::IParam* param = plugin.GetParam(i);
        if (!value || FormatFixed(param->Constrain(*value), 6) != FormatFixed(param->Value(), 6))
            return false;
    }
    return true;
}
