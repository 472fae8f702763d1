#pragma once
// Damaged versions of a sound state chunk, one per kind of damage a state from outside can carry: the
// same table for every format's state entry point, so each shows that a damaged state is refused whole.

#include "core/StateChunk.h"
#include "platform/plug/IByteChunk.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velqar_test {

struct DamagedState {
    const char* what;
    /// The whole state chunk, as the plug-in's state hook reads it.
    std::string chunk;
    /// A part of the reason the plug-in gives for refusing it.
    const char* reason;
};

/// The XML document of a state chunk that starts at the first byte.
inline std::string StateDocument(std::string_view chunk) {
    if (chunk.size() < 32) return {};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(chunk.data());
    const std::uint32_t length =
        bytes[28] | (bytes[29] << 8) | (bytes[30] << 16) | (static_cast<std::uint32_t>(bytes[31]) << 24);
    return std::string(chunk.substr(32, length));
}

/// A state chunk around the document, laid out as the plug-in lays it out.
inline std::string StateChunkAround(std::string_view xml) {
    iplug::IByteChunk chunk;
    const int start = AppendStateChunkHeader(chunk);
    AppendU32(chunk, static_cast<std::uint32_t>(xml.size()));
    chunk.PutBytes(xml.data(), static_cast<int>(xml.size()));
    FinishStateChunk(chunk, start);
    return std::string(reinterpret_cast<const char*>(chunk.GetData()),
                       static_cast<std::size_t>(chunk.Size()));
}

/// The text with the first occurrence of from replaced; empty when from is not there, so that a table
/// whose edit did not apply shows (every user of the table asserts that no case is empty).
inline std::string ReplacedOnce(std::string text, std::string_view from, std::string_view to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) return {};
    return text.replace(at, from.size(), to);
}

/// The value of the named Param replaced by the given text.
inline std::string WithValue(const std::string& xml, std::string_view name, std::string_view val) {
    const std::string head = "<Param name=\"" + std::string(name) + "\" val=\"";
    const std::size_t at = xml.find(head);
    if (at == std::string::npos) return {};
    const std::size_t end = xml.find('"', at + head.size());
    std::string text = xml;
    return text.replace(at + head.size(), end - (at + head.size()), val);
}

/// Every kind of damage, made from a sound chunk of this plug-in (its "Mix", "Freq 1", "Type 1" and
/// "OS Mode" parameters are edited).
inline std::vector<DamagedState> DamagedStatesOf(std::string_view sound) {
    const std::string xml = StateDocument(sound);
    auto wrap = [](const std::string& doc) { return doc.empty() ? std::string() : StateChunkAround(doc); };
    std::string cutChunk(sound.substr(0, sound.size() - 7));
    return {
        {"XML cut short", StateChunkAround(xml.substr(0, xml.size() / 2)), "does not parse"},
        {"XML cut at its end", StateChunkAround(xml.substr(0, xml.size() - 20)), "does not parse"},
        {"broken XML syntax", wrap(ReplacedOnce(xml, "<Preset name=\"", "<Preset name=\"\"\"")),
         "does not parse"},
        {"another maker's document", wrap(ReplacedOnce(xml, ">Kelmora<", ">Other Audio<")), "another maker"},
        {"another plug-in's document", wrap(ReplacedOnce(xml, ">Velqar<", ">Fildra<")), "another plug-in"},
        {"no parameter document", StateChunkAround("<?xml version=\"1.0\" ?>\n<Settings gain=\"1\" />\n"),
         "no parameter document"},
        {"a value that is no number", wrap(WithValue(xml, "Mix", "abc")), "not a number"},
        {"a value with a unit after the number", wrap(WithValue(xml, "Mix", "40 %")), "not a number"},
        {"an empty value", wrap(WithValue(xml, "Mix", "")), "not a number"},
        {"NaN", wrap(WithValue(xml, "Freq 1", "nan")), "not a number"},
        {"an infinite value", wrap(WithValue(xml, "Freq 1", "inf")), "not finite"},
        {"a value too large for a number", wrap(WithValue(xml, "Freq 1", "1e999")), "not finite"},
        {"a value above its range", wrap(WithValue(xml, "Mix", "150")), "outside its range"},
        {"a value below its range", wrap(WithValue(xml, "Freq 1", "-20")), "outside its range"},
        {"a list index past its end", wrap(WithValue(xml, "OS Mode", "3")), "past the end of its list"},
        {"a list index far past its end", wrap(WithValue(xml, "Type 1", "99")), "past the end of its list"},
        {"a negative list index", wrap(WithValue(xml, "Type 1", "-1")), "before the start of its list"},
        {"a Param without its value", wrap(ReplacedOnce(WithValue(xml, "Mix", ""), " val=\"\"", "")),
         "missing"},
        {"the chunk cut short", cutChunk, "cut short"},
        {"no state at all", std::string(64, '\xA5'), "no state of this plug-in"},
    };
}

} // namespace velqar_test
