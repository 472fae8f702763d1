#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace iplug {

/// A growable byte buffer: state chunks, preset slots. Values are stored in the machine's byte
/// order (little-endian on every supported machine).
class IByteChunk {
public:
    int Size() const { return static_cast<int>(mBytes.size()); }
    const uint8_t* GetData() const { return mBytes.data(); }
    uint8_t* GetData() { return mBytes.data(); }
    void Clear() { mBytes.clear(); }
    void Resize(int size) { mBytes.resize(size > 0 ? static_cast<size_t>(size) : 0u); }

    /// Appends bytes; returns the new size.
    int PutBytes(const void* data, int size) {
        if (size > 0) {
            const auto* p = static_cast<const uint8_t*>(data);
            mBytes.insert(mBytes.end(), p, p + size);
        }
        return Size();
    }
    int PutChunk(const IByteChunk& other) { return PutBytes(other.GetData(), other.Size()); }

    template <typename T> int Put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        return PutBytes(&value, static_cast<int>(sizeof(T)));
    }

    /// Appends a 32-bit length followed by the text's bytes.
    int PutStr(std::string_view text) {
        Put(static_cast<int32_t>(text.size()));
        return PutBytes(text.data(), static_cast<int>(text.size()));
    }

    /// Reads size bytes at startPos; returns the position after them, or -1 when they are not there.
    int GetBytes(void* out, int size, int startPos) const {
        if (startPos < 0 || size < 0 ||
            static_cast<size_t>(startPos) + static_cast<size_t>(size) > mBytes.size())
            return -1;
        if (size > 0) std::memcpy(out, mBytes.data() + startPos, static_cast<size_t>(size));
        return startPos + size;
    }

    template <typename T> int Get(T& value, int startPos) const {
        static_assert(std::is_trivially_copyable_v<T>);
        return GetBytes(&value, static_cast<int>(sizeof(T)), startPos);
    }

    /// Reads a text written by PutStr; -1 when it is incomplete.
    int GetStr(std::string& text, int startPos) const {
        int32_t length = 0;
        const int pos = Get(length, startPos);
        if (pos < 0 || length < 0 || static_cast<size_t>(pos) + static_cast<size_t>(length) > mBytes.size())
            return -1;
        text.assign(reinterpret_cast<const char*>(mBytes.data()) + pos, static_cast<size_t>(length));
        return pos + length;
    }

    bool operator==(const IByteChunk& other) const { return mBytes == other.mBytes; }

private:
    std::vector<uint8_t> mBytes;
};

/// A preset slot: used flag, a name of at most 255 characters and the state chunk it restores.
struct IPreset {
    static constexpr size_t kMaxNameLength = 255;

    bool mInitialized = false;
    std::string mName = "empty";
    IByteChunk mChunk;

    void SetName(std::string_view name) { mName.assign(name.substr(0, kMaxNameLength)); }
};

} // namespace iplug
