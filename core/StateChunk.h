#pragma once

#include "core/PresetParamTable.h"
#include "platform/plug/IByteChunk.h"

#include <cstdint>
#include <string>

namespace iplug {
class IPluginBase;
}

// The state chunk: a RIFF-style header of little-endian 32-bit fields around the parameter document.
//
//   0 "RIFF" | 4 outer size | 8 outer version 1 | 12 "ZRCM" | 16 "ZRCS" | 20 inner size |
//   24 inner version 1 | 28 XML length n | 32 XML text (n bytes) | inner pad | outer pad
//
// The outer size counts the bytes from offset 8 to the end (inner pad included, outer pad not); the
// inner size counts from offset 24 to the end of the text (8 + n). A size that is odd is followed by
// one zero pad byte.

namespace statechunk {
inline constexpr char kOuterTag[4] = {'R', 'I', 'F', 'F'};
inline constexpr char kFirstTag[4] = {'Z', 'R', 'C', 'M'};
inline constexpr char kSecondTag[4] = {'Z', 'R', 'C', 'S'};
inline constexpr uint32_t kVersion = 1;
inline constexpr int kHeaderSize = 28;
} // namespace statechunk

/// Appends a 32-bit little-endian integer; returns the new size.
int AppendU32(iplug::IByteChunk& chunk, uint32_t value);
/// Reads a 32-bit little-endian integer at pos; false when the four bytes are not all there.
bool ReadU32(const iplug::IByteChunk& chunk, int pos, uint32_t& value);
/// Overwrites the four bytes at pos (which must be inside the chunk).
void WriteU32At(iplug::IByteChunk& chunk, int pos, uint32_t value);

/// Appends the header with both sizes as placeholders. Returns the chunk's first byte, or -1 when the
/// buffer did not grow by the header's bytes.
int AppendStateChunkHeader(iplug::IByteChunk& chunk);
/// Writes the inner and outer sizes of the chunk that starts at start and appends their pad bytes.
void FinishStateChunk(iplug::IByteChunk& chunk, int start);

/// Appends the whole state chunk of the plug-in's current values; false when the document could not
/// be written.
bool WriteStateChunkOf(const iplug::IPluginBase& plugin, iplug::IByteChunk& chunk);

/// Reads a state chunk at start and applies its document (with restrictToTable only the table's
/// parameters). Returns:
///   start          for an empty byte chunk, fewer than 4 bytes at start, or no "RIFF";
///   -1             when the data ends inside the outer or inner size and version, or before the end
///                  that the sizes describe (nothing is applied);
///   start + 12     outer version not 1, or no "ZRCM";
///   start + 16     no "ZRCS";
///   start + 28     inner size 0 or inner version not 1;
///   start + 8 + outer size (+1 when odd) otherwise; a document that fails its checks changes nothing.
int ReadStateChunkInto(iplug::IPluginBase& plugin, const iplug::IByteChunk& chunk, int start,
                       bool restrictToTable, const PresetParamRow* table);

/// Checks the state chunk at start whole, as a state from outside (a host's, a file's) is checked
/// before anything of it is applied: the header and sizes, the document's syntax, maker, plug-in name
/// and elements, and every value (a finite number within its parameter's range or list; a stepped
/// value counts as rounded to its step). Returns where the chunk ends (with its pad byte), or -1 with
/// what is wrong in problem when asked. A parameter the document does not name is no fault: reading
/// leaves it as it is.
int CheckStateChunk(const iplug::IPluginBase& plugin, const iplug::IByteChunk& chunk, int start,
                    std::string* problem = nullptr);

/// Whether the state chunk at start holds the plug-in's current state: a sound chunk whose document
/// names every host parameter (with a table, every parameter of the table) with a value that, once
/// constrained to the parameter, prints ("%f") as its current value does. The preset name is not
/// compared. (Hosts ask this to show whether the settings differ from a stored chunk.)
bool StateChunkMatchesCurrent(const iplug::IPluginBase& plugin, const iplug::IByteChunk& chunk, int start,
                              const PresetParamRow* table = nullptr);
