/*
 * Implements the host-side objects a plug-in calls through function tables: a growable in-memory
 * byte stream, the host application, the component handler and the parameter-change lists with
 * their per-parameter value queues, plus UTF-8/UTF-16 conversion. Each object's Head pairs a
 * static table with an owner pointer, and every static entry point recovers its object from that
 * owner. Reference counting is a no-op returning 1, since the host owns every object. Unsupported
 * requests, such as creating instances or adding changes from the plug-in, are refused with null
 * results and an index of -1.
 */
#include "tools/velqar-host/HostObjects.h"
#include "tools/velqar-host/HostViewAbi.h"

#include <algorithm>

namespace vhost {

namespace {
// Shared answer for Query: a null out-pointer is kInvalidArgument; an unknown interface clears
// *obj and returns kNoInterface; a known one hands back the same head the plug-in called through.
tresult Answer(void* self, void** obj, bool known) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = known ? self : nullptr;
    return known ? kOk : kNoInterface;
}
} // namespace

// ---- stream ----------------------------------------------------------------------------

MemoryStream::MemoryStream(std::vector<std::uint8_t> bytes) : mBytes(std::move(bytes)) {
    // One table serves every stream, and Ref fills both the addRef and the release slot.
    static const StreamVt vt = {Query, Ref, Ref, Read, Write, Seek, Tell};
    mHead = {&vt, this};
}

tresult MemoryStream::Query(void* self, const char* iid, void** obj) {
    return Answer(self, obj, SameGuid(iid, guid::FUnknown) || SameGuid(iid, guid::BStream));
}

// Reads at most the bytes left after mPos. For example, a 10-byte stream at position 7 asked for 5
// yields 3, and at the end it yields 0 with kOk.
tresult MemoryStream::Read(void* self, void* buffer, std::int32_t n, std::int32_t* done) {
    MemoryStream& s = Self(self);
    if (n < 0 || (buffer == nullptr && n > 0)) return kInvalidArgument;
    const auto size = static_cast<std::int64_t>(s.mBytes.size());
    const std::int64_t count = std::clamp<std::int64_t>(size - s.mPos, 0, n);
    std::copy_n(s.mBytes.data() + s.mPos, count, static_cast<std::uint8_t*>(buffer));
    s.mPos += count;
    if (done) *done = static_cast<std::int32_t>(count);
    return kOk;
}

tresult MemoryStream::Write(void* self, void* buffer, std::int32_t n, std::int32_t* done) {
    MemoryStream& s = Self(self);
    if (n < 0 || (buffer == nullptr && n > 0)) return kInvalidArgument;
    // Writing past the end grows the buffer to the last byte written. Any gap left by an earlier
    // seek past the end is zero-filled by resize.
    const auto end = static_cast<std::size_t>(s.mPos) + static_cast<std::size_t>(n);
    if (s.mBytes.size() < end) s.mBytes.resize(end);
    std::copy_n(static_cast<const std::uint8_t*>(buffer), n, s.mBytes.data() + s.mPos);
    s.mPos += n;
    if (done) *done = n;
    return kOk;
}

// Mode 0 counts from the start, 1 from mPos and 2 from the end. For example, mode 2 with pos -4 on
// a 10-byte stream moves to 6. A result below zero is rejected and leaves mPos unchanged, but
// seeking past the end is allowed.
tresult MemoryStream::Seek(void* self, std::int64_t pos, std::int32_t mode, std::int64_t* result) {
    MemoryStream& s = Self(self);
    if (mode < 0 || mode > 2) return kInvalidArgument;
    const std::int64_t base = mode == 0 ? 0 : mode == 1 ? s.mPos : static_cast<std::int64_t>(s.mBytes.size());
    if (base + pos < 0) return kInvalidArgument;
    s.mPos = base + pos;
    if (result) *result = s.mPos;
    return kOk;
}

tresult MemoryStream::Tell(void* self, std::int64_t* pos) {
    if (pos == nullptr) return kInvalidArgument;
    *pos = Self(self).mPos;
    return kOk;
}

// ---- host application ---------------------------------------------------------------------

HostApplication::HostApplication(std::string name, void* runLoop) : mName(std::move(name)), mRunLoop(runLoop) {
    static const HostAppVt vt = {Query, Ref, Ref, GetName, CreateInstance};
    mHead = {&vt, this};
}

tresult HostApplication::Query(void* self, const char* iid, void** obj) {
    HostApplication& app = *static_cast<Head<HostAppVt, HostApplication>*>(self)->owner;
    // When a run loop was supplied, asking the application for the run-loop interface returns that
    // loop's pointer rather than the application's own head. Without one, the request falls
    // through to Answer and fails.
    if (obj != nullptr && app.mRunLoop != nullptr && SameGuid(iid, guid::RunLoop)) {
        *obj = app.mRunLoop;
        return kOk;
    }
    return Answer(self, obj, SameGuid(iid, guid::FUnknown) || SameGuid(iid, guid::HostApplication));
}

tresult HostApplication::GetName(void* self, char16_t* name) {
    if (name == nullptr) return kInvalidArgument;
    // Converts with the default capacity of 128 units, so longer names are cut to 127 units plus
    // the terminator.
    StringToUtf16(static_cast<Head<HostAppVt, HostApplication>*>(self)->owner->mName, name);
    return kOk;
}

tresult HostApplication::CreateInstance(void*, char*, char*, void** obj) {
    if (obj) *obj = nullptr;
    return kNoInterface;
}

// ---- component handler --------------------------------------------------------------------

ComponentHandler::ComponentHandler() {
    static const HandlerVt vt = {Query, Ref, Ref, Begin, Perform, End, Restart};
    mHead = {&vt, this};
}

tresult ComponentHandler::Query(void* self, const char* iid, void** obj) {
    return Answer(self, obj, SameGuid(iid, guid::FUnknown) || SameGuid(iid, guid::ComponentHandler));
}

tresult ComponentHandler::Perform(void* self, ParamID id, double value) {
    ComponentHandler& h = Self(self);
    // The count rises on whatever thread calls. The callback runs at once only on the handler's
    // creating thread; calls from other threads wait for DeliverEdits.
    h.mEdits++;
    h.mOnPerform.Call(id, value);
    return kOk;
}

tresult ComponentHandler::Restart(void* self, std::int32_t flags) {
    // Requests accumulate by OR until TakeRestartFlags swaps them back to zero.
    Self(self).mRestartFlags.fetch_or(flags);
    return kOk;
}

// ---- parameter changes --------------------------------------------------------------------

ParameterChangeList::ParameterChangeList() {
    static const ParamChangesVt vt = {Query, Ref, Ref, Count, Data, AddData};
    mHead = {&vt, this};
}

void ParameterChangeList::Add(ParamID id, std::int32_t offset, double value) {
    // Each queue's head stores its index rather than a pointer to its Queue, because mQueues
    // reallocates as it grows. QueueOf looks the queue up again on every call.
    static const ValueQueueVt queueVt = {QueryQueue, Ref, Ref, QueueId, QueuePoints, QueueGet, QueueAdd};
    auto it = std::find_if(mQueues.begin(), mQueues.end(), [id](const Queue& q) { return q.id == id; });
    if (it == mQueues.end()) {
        mQueues.push_back(Queue{id, {}, QueueHead{&queueVt, this, mQueues.size()}});
        it = mQueues.end() - 1;
    }
    // upper_bound puts a new point after any point with the same offset. For example, adding
    // offset 64 to points at 0 and 64 places it third, so equal offsets keep the order they were
    // added in.
    auto pos = std::upper_bound(it->points.begin(), it->points.end(), offset,
                                [](std::int32_t o, const auto& p) { return o < p.first; });
    it->points.insert(pos, {offset, value});
}

tresult ParameterChangeList::Query(void* self, const char* iid, void** obj) {
    return Answer(self, obj, SameGuid(iid, guid::FUnknown) || SameGuid(iid, guid::ParameterChanges));
}

tresult ParameterChangeList::QueryQueue(void* self, const char* iid, void** obj) {
    return Answer(self, obj, SameGuid(iid, guid::FUnknown) || SameGuid(iid, guid::ParamValueQueue));
}

std::int32_t ParameterChangeList::Count(void* self) {
    return static_cast<std::int32_t>(Self(self).mQueues.size());
}

void* ParameterChangeList::Data(void* self, std::int32_t index) {
    auto& queues = Self(self).mQueues;
    if (index < 0 || static_cast<std::size_t>(index) >= queues.size()) return nullptr;
    // The returned pointer lives inside mQueues, so it holds only until the next Add or Clear.
    return &queues[static_cast<std::size_t>(index)].head;
}

void* ParameterChangeList::AddData(void*, const ParamID*, std::int32_t* index) {
    if (index) *index = -1;
    return nullptr; // the host collects no changes from the plug-in
}

ParamID ParameterChangeList::QueueId(void* self) {
    return QueueOf(self).id;
}

std::int32_t ParameterChangeList::QueuePoints(void* self) {
    return static_cast<std::int32_t>(QueueOf(self).points.size());
}

tresult ParameterChangeList::QueueGet(void* self, std::int32_t index, std::int32_t* offset, double* value) {
    const auto& pts = QueueOf(self).points;
    if (index < 0 || static_cast<std::size_t>(index) >= pts.size() || !offset || !value)
        return kInvalidArgument;
    *offset = pts[static_cast<std::size_t>(index)].first;
    *value = pts[static_cast<std::size_t>(index)].second;
    return kOk;
}

tresult ParameterChangeList::QueueAdd(void*, std::int32_t, double, std::int32_t* index) {
    if (index) *index = -1;
    return kFalse;
}

// ---- text -----------------------------------------------------------------------------------

std::string Utf16ToString(const char16_t* text, std::size_t capacity) {
    std::string out;
    // Stops at a NUL or after capacity units, whichever comes first.
    for (std::size_t i = 0; i < capacity && text[i] != 0; ++i) {
        const char16_t c = text[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two-byte form. For example, U+00E9 becomes 0xC0|(0xE9>>6)=0xC3, followed by
            // 0x80|0x29=0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Every unit from 0x800 upward is written as three bytes.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void StringToUtf16(const std::string& text, char16_t* out, std::size_t capacity) {
    std::size_t n = 0;
    // n+1 < capacity keeps one slot free for the terminator written after the loop.
    for (std::size_t i = 0; i < text.size() && n + 1 < capacity; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out[n++] = c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
            // Decodes a two-byte sequence. For example, 0xC3 0xA9 gives (0x03<<6)|0x29 = 0xE9.
            out[n++] = static_cast<char16_t>(((c & 0x1F) << 6) | (text[i + 1] & 0x3F));
            ++i;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < text.size()) {
            out[n++] = static_cast<char16_t>(((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) |
                                             (text[i + 2] & 0x3F));
            i += 2;
        } else {
            // Any byte that is neither ASCII nor a two- or three-byte lead with enough bytes after
            // it becomes '?', and the loop moves on by that one byte.
            out[n++] = u'?';
        }
    }
    out[n] = 0;
}

} // namespace vhost
