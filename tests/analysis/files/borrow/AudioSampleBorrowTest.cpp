#include "analysis/AudioSampleFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

namespace {

using velqar_test::TempDir;

// A headerless mono 16-bit file of frames copies of value.
void WriteRaw(const std::string& path, int frames, int16_t value) {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < frames; ++i) {
        const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
        out.write(bytes, 2);
    }
}

TEST(AudioSampleBorrow, TakeAndGiveBack) {
    CAudioSampleFile file;
    EXPECT_EQ(file.ChannelData(0, true), nullptr); // nothing allocated
    ASSERT_EQ(file.Allocate(10, 2, 16, 44100, 0), 0);
    float* left = file.ChannelData(0, true);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(file.ChannelData(1, true), left + 10);
    EXPECT_EQ(left[9], 0.0f);
    EXPECT_EQ(file.ChannelData(1, false), left + 10);
    // A channel beyond the count answers null and gives the borrow back.
    EXPECT_NE(file.ChannelData(0, true), nullptr);
    EXPECT_EQ(file.ChannelData(2, true), nullptr);
    ASSERT_EQ(file.Allocate(4, 1, 16, 44100, 0), 0); // would wait forever while borrowed
    EXPECT_EQ(file.Frames(), 4u);
    file.Free();
    EXPECT_EQ(file.ChannelData(0, true), nullptr);
    EXPECT_FALSE(file.IsValid());
}

TEST(AudioSampleBorrow, ReplacingWaitsForTheBorrowedPointer) {
    CAudioSampleFile file;
    ASSERT_EQ(file.Allocate(1000, 1, 16, 48000, 0), 0);
    float* borrowed = file.ChannelData(0, true);
    ASSERT_NE(borrowed, nullptr);
    std::atomic<bool> givenBack{false};
    std::atomic<bool> sawGivenBack{false};
    std::thread loader([&] {
        file.Allocate(10, 1, 16, 48000, 0);
        sawGivenBack.store(givenBack.load());
    });
    // The borrowed memory stays ours until it is given back.
    for (int i = 0; i < 1000; ++i) borrowed[i] = 1.0f;
    givenBack.store(true);
    file.ChannelData(0, false);
    loader.join();
    EXPECT_TRUE(sawGivenBack.load());
    EXPECT_EQ(file.Frames(), 10u);
}

TEST(AudioSampleBorrow, ReaderSeesOnlyWholeLoadsAcrossThreads) {
    TempDir dir;
    const std::string small = dir.File("small.raw");
    const std::string large = dir.File("large.raw");
    WriteRaw(small, 64, 100);
    WriteRaw(large, 300, -300);

    CAudioSampleFile file;
    ASSERT_EQ(file.ImportRaw(small, 0, 0, 1, 16, 48000, 0, false, false), 0);
    std::atomic<bool> done{false};
    std::atomic<int> mismatches{0};
    std::thread reader([&] {
        while (!done.load()) {
            const float* p = file.ChannelData(0, true);
            if (p != nullptr) {
                const uint32_t n = file.Frames();
                const float expected = n == 64 ? 100.0f / 32768.0f : -300.0f / 32768.0f;
                if (n != 64 && n != 300) mismatches.fetch_add(1);
                for (uint32_t i = 0; i < n; ++i) {
                    if (p[i] != expected) mismatches.fetch_add(1);
                }
                // Only a take that found the samples is given back: after one that found nothing the
                // reader holds nothing, and a load may be replacing the samples meanwhile.
                file.ChannelData(0, false);
            }
        }
    });
    for (int round = 0; round < 200; ++round) {
        ASSERT_EQ(file.ImportRaw(round % 2 == 0 ? large : small, 0, 0, 1, 16, 48000, 0, false, false), 0);
    }
    done.store(true);
    reader.join();
    EXPECT_EQ(mismatches.load(), 0);
    const float* last = file.ChannelData(0, true);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(file.Frames(), 64u);
    EXPECT_EQ(last[63], 100.0f / 32768.0f);
    file.ChannelData(0, false);
}

} // namespace
