/*
 * Writes and reads the state chunk laid out in StateChunk.h. Writing appends a header with zero
 * sizes, lets IXMLParameters append the document, then FinishStateChunk fills in both sizes and
 * adds the pad bytes; so the header must come before the document and the finish after it. Reading
 * always goes through CheckHeader, which checks tags, versions and how the sizes nest, and yields
 * the document's position and the chunk's end. ReadStateChunkInto, CheckStateChunk and
 * StateChunkMatchesCurrent then apply, fully check or compare the document.
 */
#include "core/StateChunk.h"

#include "core/IXMLParameters.h"
#include "core/NumberText.h"
#include "platform/plug/IPluginBase.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// GetBytes returns a negative value when the four bytes are not there, and the tag then counts as
// absent.
bool HasTag(const iplug::IByteChunk& chunk, int pos, const char (&tag)[4]) {
    char bytes[4];
    return chunk.GetBytes(bytes, 4, pos) >= 0 && std::memcmp(bytes, tag, 4) == 0;
}

} // namespace

// Lowest byte first: 0x01020304 is appended as 04 03 02 01.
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
    // A position that would reach past the last four bytes is ignored without a write.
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
    // Each append's returned size is compared with the running expected size, so one short append
    // turns the result into -1.
    auto check = [&](int newSize, int bytes) {
        expected += bytes;
        grew = grew && newSize == expected;
    };
    check(chunk.PutBytes(kOuterTag, 4), 4);
    // Placeholder for the outer size at start + 4.
    check(AppendU32(chunk, 0), 4);
    check(AppendU32(chunk, kVersion), 4);
    check(chunk.PutBytes(kFirstTag, 4), 4);
    check(chunk.PutBytes(kSecondTag, 4), 4);
    // Placeholder for the inner size at start + 20. FinishStateChunk overwrites both placeholders.
    check(AppendU32(chunk, 0), 4);
    check(AppendU32(chunk, kVersion), 4);
    return grew ? start : -1;
}

void FinishStateChunk(iplug::IByteChunk& chunk, int start) {
    const uint8_t zero = 0;
    // The inner size runs from the inner version at start + 24 to the current end. For example, a
    // 100-byte text makes the size start + 132, so the inner size is 108, with no pad, and the
    // outer size is 124. A 101-byte text gives an inner size of 109, then a pad byte, and an outer
    // size of 126.
    const auto innerSize = static_cast<uint32_t>(chunk.Size() - (start + 24));
    WriteU32At(chunk, start + 20, innerSize);
    // The inner pad is appended before the outer size is measured, so the outer size counts it.
    if (innerSize & 1u) chunk.PutBytes(&zero, 1);
    const auto outerSize = static_cast<uint32_t>(chunk.Size() - (start + 8));
    WriteU32At(chunk, start + 4, outerSize);
    if (outerSize & 1u) chunk.PutBytes(&zero, 1);
}

bool WriteStateChunkOf(const iplug::IPluginBase& plugin, iplug::IByteChunk& chunk) {
    const int start = AppendStateChunkHeader(chunk);
    if (start < 0) return false;
    // The chunk is finished even when the document failed, so that its sizes match its bytes.
    const bool written = IXMLParameters::SerializeParams2XMLString(plugin, chunk);
    FinishStateChunk(chunk, start);
    return written;
}

namespace {

/// Checks the header of the chunk at start. Returns true with the document's position when the chunk
/// is sound; otherwise false with the reader's result and, when asked, what is wrong.
bool CheckHeader(const iplug::IByteChunk& chunk, int start, int& documentPos, int& result,
                 std::string* problem = nullptr) {
    using namespace statechunk;
    // The reason is stored only when the caller passed a string.
    auto fail = [problem](const char* what) {
        if (problem) *problem = what;
        return false;
    };
    const int size = chunk.Size();
    // An empty chunk or a missing "RIFF" returns start unchanged.
    result = start;
    if (size == 0) return fail("it is empty");
    if (start < 0 || start > size || size - start < 4 || !HasTag(chunk, start, kOuterTag))
        return fail("it is no state of this plug-in (no RIFF header)");
    // Every size below is unsigned and compared in 64 bits against the bytes that are there.
    const uint64_t available = static_cast<uint64_t>(size - start);

    // From here each failure leaves in result the value that ReadStateChunkInto documents for it,
    // with -1 wherever the data runs out.
    result = -1;
    uint32_t outerSize = 0, outerVersion = 0;
    if (!ReadU32(chunk, start + 4, outerSize) || !ReadU32(chunk, start + 8, outerVersion))
        return fail("it is cut short inside its header");
    result = start + 12;
    if (outerVersion != kVersion) return fail("its header has a version other than 1");
    if (!HasTag(chunk, start + 12, kFirstTag)) return fail("it is no state of this plug-in (no ZRCM tag)");
    result = start + 16;
    if (!HasTag(chunk, start + 16, kSecondTag)) return fail("it is no state of this plug-in (no ZRCS tag)");

    result = -1;
    uint32_t innerSize = 0, innerVersion = 0;
    if (!ReadU32(chunk, start + 20, innerSize) || !ReadU32(chunk, start + 24, innerVersion))
        return fail("it is cut short inside its header");
    result = start + 28;
    if (innerSize == 0 || innerVersion != kVersion) return fail("its inner header is damaged");

    // The chunk must hold what its sizes describe: the outer part (with its pad) inside the data, the
    // inner part inside the outer one, the text inside the inner part.
    result = -1;
    // The 8 bytes of tag and size, plus the outer size, plus its pad. For example, an outer size
    // of 125 ends 134 bytes after start.
    const uint64_t outerEnd = 8 + static_cast<uint64_t>(outerSize) + (outerSize & 1u);
    if (outerEnd > available) return fail("it is cut short (its header counts more bytes than there are)");
    // The inner part starts 16 bytes after offset 8, so 16 + inner size must fit within the outer
    // size. The inner size needs at least 8 bytes for the version and the length.
    if (16 + static_cast<uint64_t>(innerSize) > outerSize || innerSize < 8)
        return fail("its header's sizes do not agree");
    uint32_t xmlLength = 0;
    // The version and length fields (8 bytes) plus the text must fit within the inner size.
    if (!ReadU32(chunk, start + 28, xmlLength) || 8 + static_cast<uint64_t>(xmlLength) > innerSize)
        return fail("its XML text is longer than its header says");

    documentPos = start + 28;
    // The end that is returned includes the outer pad byte.
    result = start + static_cast<int>(outerEnd);
    return true;
}

} // namespace

int ReadStateChunkInto(iplug::IPluginBase& plugin, const iplug::IByteChunk& chunk, int start,
                       bool restrictToTable, const PresetParamRow* table) {
    int documentPos = 0, result = 0;
    // On any header failure the plug-in is left untouched and the header's result is returned.
    if (!CheckHeader(chunk, start, documentPos, result)) return result;
    IXMLParameters::UnSerializeXMLString2Params(plugin, chunk, documentPos, restrictToTable, table);
    return result;
}

int CheckStateChunk(const iplug::IPluginBase& plugin, const iplug::IByteChunk& chunk, int start,
                    std::string* problem) {
    int documentPos = 0, result = 0;
    // Unlike ReadStateChunkInto, this maps every header failure to -1.
    if (!CheckHeader(chunk, start, documentPos, result, problem)) return -1;
    std::string wrong;
    // A result of 0 means the document failed. Only then does its reason replace problem.
    if (IXMLParameters::CheckXMLString(plugin, chunk, documentPos, wrong) == 0) {
        if (problem) *problem = std::move(wrong);
        return -1;
    }
    return result;
}

bool StateChunkMatchesCurrent(const iplug::IPluginBase& plugin, const iplug::IByteChunk& chunk, int start,
                              const PresetParamRow* table) {
    int documentPos = 0, result = 0;
    if (!CheckHeader(chunk, start, documentPos, result)) return false;
    ParamDocumentContent content;
    if (IXMLParameters::ReadXMLString(plugin, chunk, documentPos, content) == 0) return false;
    // One optional slot per host parameter. A parameter the document does not name stays empty,
    // and the comparison then fails.
    std::vector<std::optional<double>> stored(static_cast<size_t>(plugin.NParams()));
    for (const auto& [index, value] : content.values) stored[static_cast<size_t>(index)] = value;
    for (int i = 0; i < plugin.NParams(); ++i) {
        // With a table, parameters outside it are not compared.
        if (table != nullptr && !PresetTableHasIndex(table, i)) continue;
        const auto& value = stored[static_cast<size_t>(i)];
        const iplug::IParam* param = plugin.GetParam(i);
        // Compares the six-decimal text of both values, so differences below that precision do not
        // count. For example, 0.1000004 and 0.1 both print 0.100000.
        if (!value || FormatFixed(param->Constrain(*value), 6) != FormatFixed(param->Value(), 6))
            return false;
    }
    return true;
}
