// Program and bank chunks through effGetChunk / effSetChunk: the header,
// round trips, and damaged data that changes nothing.

#include "Vst2TestHost.h"

#include "core/Velqar.h"
#include "support/DamagedStates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using namespace vst2_test;

namespace {

constexpr int kOutputGain = 10;

// Each test builds a temporary data home, a fake host and one effect. Members are built in
// declaration order, so `home` and `host` exist before `e` is created and are destroyed after it.
class Vst2Chunk : public ::testing::Test {
protected:
    // A failed assertion in SetUp ends the test, so the test bodies can use `e.Record()` without
    // checking it.
    void SetUp() override { ASSERT_NE(e.Record(), nullptr); }

    // Index 1 asks for the program chunk and 0 for the bank. The bytes are copied right away
    // because the effect owns the buffer and hands out a new one on the next request. On failure
    // the expectation is recorded and an empty vector comes back.
    std::vector<std::uint8_t> GetChunk(bool program) {
        void* data = nullptr;
        const std::intptr_t size = e.Call(effGetChunk, program ? 1 : 0, 0, &data);
        EXPECT_GT(size, 0);
        if (size <= 0 || data == nullptr) return {};
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        return std::vector<std::uint8_t>(bytes, bytes + size);
    }
    // The bytes are taken by value, so the effect gets a writable buffer that lives for the call.
    // The answer is 1 when the chunk is taken and 0 when it is refused.
    std::intptr_t SetChunk(bool program, std::vector<std::uint8_t> bytes) {
        return e.Call(effSetChunk, program ? 1 : 0, static_cast<std::intptr_t>(bytes.size()), bytes.data());
    }
    double Gain() { return e.Plug().GetParam(kOutputGain)->Value(); }
    // Sets the gain as a host would, through setParameter with the normalized form of the dB
    // value.
    void SetGain(double dB) {
        iplug::IParam& p = *e.Plug().GetParam(kOutputGain);
        e->setParameter(e.Record(), kOutputGain, static_cast<float>(p.ToNormalized(dB)));
    }

    velqar_test::TempDataHome home;
    FakeHost host;
    Effect e;
};

// The eight bytes that the tests expect at the start of every program and bank chunk.
std::vector<std::uint8_t> Header() {
    return {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00};
}

TEST_F(Vst2Chunk, ProgramChunkStartsWithTheHeaderAndRestores) {
    SetGain(-6.0);
    const double saved = Gain();
    const std::vector<std::uint8_t> chunk = GetChunk(true);
    ASSERT_GT(chunk.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(chunk.begin(), chunk.begin() + 8), Header());
    EXPECT_EQ(std::memcmp(chunk.data() + 8, "RIFF", 4), 0) << "the state chunk follows the header";

    SetGain(3.0);
    // Clearing here means only the calls caused by SetChunk are counted afterwards.
    host.Clear();
    EXPECT_EQ(SetChunk(true, chunk), 1);
    EXPECT_EQ(Gain(), saved);
    // The host is told every value changed: after the call, from the plug-in's message thread.
    ASSERT_TRUE(NoticesDelivered());
    const std::vector<HostCall> told = host.CallsOf(audioMasterUpdateDisplay);
    ASSERT_EQ(told.size(), 1u);
    // The display update must come from a thread other than the one that called effSetChunk.
    EXPECT_NE(told[0].thread, std::this_thread::get_id());

    // The bare state chunk (no header) is read from position 0.
    SetGain(3.0);
    // Drops the eight header bytes and passes only the RIFF state.
    EXPECT_EQ(SetChunk(true, std::vector<std::uint8_t>(chunk.begin() + 8, chunk.end())), 1);
    EXPECT_EQ(Gain(), saved);
}

TEST_F(Vst2Chunk, BankRoundTripRestoresTheSlotsName) {
    char name[] = "My Mix";
    e.Call(effSetProgramName, 0, 0, name);
    SetGain(-9.0);
    const double saved = Gain();
    const std::vector<std::uint8_t> bank = GetChunk(false);
    ASSERT_GT(bank.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(bank.begin(), bank.begin() + 8), Header());
    // Slot 0: its name with a 32-bit length, the used flag, then its state chunk.
    const std::vector<std::uint8_t> nameField = {6, 0, 0, 0, 'M', 'y', ' ', 'M', 'i', 'x', 1};
    EXPECT_EQ(std::vector<std::uint8_t>(bank.begin() + 8, bank.begin() + 19), nameField);
    EXPECT_EQ(std::memcmp(bank.data() + 19, "RIFF", 4), 0);

    char other[] = "Other";
    e.Call(effSetProgramName, 0, 0, other);
    SetGain(2.0);
    EXPECT_EQ(SetChunk(false, bank), 1);
    EXPECT_EQ(e.Plug().GetPresetName(0), "My Mix");
    EXPECT_EQ(Gain(), saved);
    EXPECT_EQ(e.Text(effGetProgramName), "My Mix");

    // A bank of an older version is a plain state.
    std::vector<std::uint8_t> old = GetChunk(true);
    // A program chunk with byte 6 cleared, offered as a bank, is taken as a plain state and
    // restores the saved gain.
    old[6] = 0; // version 0x00000000
    SetGain(4.0);
    EXPECT_EQ(SetChunk(false, old), 1);
    EXPECT_EQ(Gain(), saved);
}

TEST_F(Vst2Chunk, DamagedAndShortChunksChangeNothing) {
    SetGain(-6.0);
    const std::vector<std::uint8_t> program = GetChunk(true);
    char name[] = "Kept";
    e.Call(effSetProgramName, 0, 0, name);
    const std::vector<std::uint8_t> bank = GetChunk(false);
    SetGain(5.0);
    // The gain after the last good change; every refused chunk must leave exactly this value.
    const double before = Gain();

    // Keeps the first n bytes. n must not exceed the vector's size.
    auto cut = [](const std::vector<std::uint8_t>& v, std::size_t n) {
        return std::vector<std::uint8_t>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
    };
    auto longer = [](std::vector<std::uint8_t> v) {
        v.push_back(0);
        return v;
    };
    std::vector<std::uint8_t> older = program;
    older[6] = 0; // a bank of an older version is a plain state
    std::vector<std::uint8_t> longName = bank;
    // Sets the low byte of the name length to 255, more than the bytes that follow.
    longName[8] = 0xFF; // a name longer than the data
    std::vector<std::uint8_t> negativeName = bank;
    // Sets the top byte of the 32-bit little-endian length, so the length reads as negative when
    // taken as signed.
    negativeName[11] = 0x80;
    std::vector<std::uint8_t> notAState = bank;
    // Overwrites the RIFF tag where slot 0's state begins, at byte 19.
    std::memcpy(notAState.data() + 19, "JUNK", 4);

    struct Case {
        const char* what;
        bool program;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"six bytes with the header code", true, cut(program, 6)},
        {"the header alone", true, cut(program, 8)},
        {"a program cut inside its state", true, cut(program, program.size() - 3)},
        {"the header and the start of a state", true, cut(program, 16)},
        {"the header and twenty bytes of a state", true, cut(program, 28)},
        {"a program one byte short", true, cut(program, program.size() - 1)},
        {"a program with a byte more", true, longer(program)},
        {"an older bank one byte short", false, cut(older, older.size() - 1)},
        {"bytes that are no state", true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"a bank cut inside its name", false, cut(bank, 12)},
        {"a bank cut before its flag", false, cut(bank, 18)},
        {"a bank cut inside its state", false, cut(bank, bank.size() - 5)},
        {"a bank whose name runs past the data", false, longName},
        {"a bank with a negative name length", false, negativeName},
        {"a bank whose slot holds no state", false, notAState},
        {"six bytes of a bank", false, cut(bank, 6)},
    };
    // For each case, a refusal must return 0, keep the gain and the slot name, and send no display
    // update. Waiting for delivered notices first means a deferred update would already have shown
    // up.
    for (const Case& c : cases) {
        host.Clear();
        EXPECT_EQ(SetChunk(c.program, c.bytes), 0) << c.what;
        EXPECT_EQ(Gain(), before) << c.what;
        EXPECT_EQ(e.Plug().GetPresetName(0), "Kept") << c.what;
        ASSERT_TRUE(NoticesDelivered());
        EXPECT_TRUE(host.CallsOf(audioMasterUpdateDisplay).empty()) << c.what;
    }
    std::vector<std::uint8_t> data = program;
    // Sizes of zero, a negative size, 2^40 bytes and a null pointer must all be refused without
    // touching the state.
    EXPECT_EQ(e.Call(effSetChunk, 1, 0, data.data()), 0) << "size 0";
    EXPECT_EQ(e.Call(effSetChunk, 1, -4, data.data()), 0) << "negative size";
    EXPECT_EQ(e.Call(effSetChunk, 1, static_cast<std::intptr_t>(1) << 40, data.data()), 0) << "huge size";
    EXPECT_EQ(e.Call(effSetChunk, 1, static_cast<std::intptr_t>(data.size()), nullptr), 0) << "null";
    EXPECT_EQ(Gain(), before);
}

// The program chunk's buffer must survive a later bank request unchanged.
TEST_F(Vst2Chunk, ChunkStaysValidUntilTheNextRequest) {
    void* first = nullptr;
    const std::intptr_t size = e.Call(effGetChunk, 1, 0, &first);
    ASSERT_GT(size, 8);
    std::vector<std::uint8_t> copy(static_cast<const std::uint8_t*>(first),
                                   static_cast<const std::uint8_t*>(first) + size);
    void* bank = nullptr;
    ASSERT_GT(e.Call(effGetChunk, 0, 0, &bank), 8);
    // If the bank reused the program's buffer, the memcmp below could not tell the two apart.
    EXPECT_NE(bank, first) << "program and bank chunks are separate buffers";
    EXPECT_EQ(std::memcmp(first, copy.data(), copy.size()), 0);
}

} // namespace

// Every kind of damage a state can carry, as a program chunk and as the state of a bank's slot, is
// refused whole: the program and the bank read afterwards are those read before, byte for byte.
TEST_F(Vst2Chunk, ADamagedStateIsRefusedWholeAsAProgramAndInABank) {
    char name[] = "Kept";
    e.Call(effSetProgramName, 0, 0, name);
    SetGain(-6.0);
    const std::vector<std::uint8_t> program = GetChunk(true);
    const std::vector<std::uint8_t> bank = GetChunk(false);
    // The program's state without its eight-byte header, used as the sound base for the damaged
    // variants.
    const std::string sound(program.begin() + 8, program.end());
    // The bank's first slot: its name ("Kept" with a 32-bit length), its used flag, then its state
    // chunk up to the next slot.
    const std::size_t slotStart = 8 + 4 + 4 + 1;
    // For "Kept" the slot's state starts at 8 + 4 + 4 + 1 = 17 bytes.
    ASSERT_EQ(std::memcmp(bank.data() + slotStart, "RIFF", 4), 0);
    // Assumes the slot holds the same state bytes as the program chunk, so the slot ends
    // sound.size() bytes later.
    const std::size_t slotEnd = slotStart + sound.size();
    // Changing the gain after reading `bank` makes a wrong acceptance of the bank visible in the
    // before copies.
    SetGain(4.0);
    const std::vector<std::uint8_t> programBefore = GetChunk(true);
    const std::vector<std::uint8_t> bankBefore = GetChunk(false);

    // Each damaged state is tried three ways: after the header, bare, and spliced into the bank in
    // place of slot 0's state.
    for (const velqar_test::DamagedState& d : velqar_test::DamagedStatesOf(sound)) {
        SCOPED_TRACE(d.what);
        ASSERT_FALSE(d.chunk.empty());
        std::vector<std::uint8_t> asProgram = Header();
        asProgram.insert(asProgram.end(), d.chunk.begin(), d.chunk.end());
        std::vector<std::uint8_t> inBank(bank.begin(), bank.begin() + static_cast<std::ptrdiff_t>(slotStart));
        inBank.insert(inBank.end(), d.chunk.begin(), d.chunk.end());
        inBank.insert(inBank.end(), bank.begin() + static_cast<std::ptrdiff_t>(slotEnd), bank.end());
        host.Clear();
        EXPECT_EQ(SetChunk(true, asProgram), 0);
        EXPECT_EQ(SetChunk(true, std::vector<std::uint8_t>(d.chunk.begin(), d.chunk.end())), 0);
        EXPECT_EQ(SetChunk(false, inBank), 0);
        // A refusal must leave both chunks identical byte for byte, not just the gain.
        EXPECT_EQ(GetChunk(true), programBefore);
        EXPECT_EQ(GetChunk(false), bankBefore);
        ASSERT_TRUE(NoticesDelivered());
        EXPECT_TRUE(host.CallsOf(audioMasterUpdateDisplay).empty());
    }
    // The sound ones are taken.
    EXPECT_EQ(SetChunk(false, bank), 1);
    // The untouched bank is accepted and brings back the -6 dB it was saved with.
    EXPECT_EQ(Gain(), -6.0);
}
