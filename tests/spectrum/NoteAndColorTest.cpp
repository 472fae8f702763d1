/*
 * Checks note naming of a frequency and the colour helpers against worked values.
 * MusicalNoteOfFrequency fills a note name, a four-character cents text and an octave and returns
 * the note buffer. SpectrumColorMaps gives 512-entry colour tables per set and a level lookup into
 * them, and the free functions cover gradient stops, band wheel colours, two-colour blends and a
 * gain-reduction hue. Out-of-range and NaN inputs are checked next to the regular cases.
 */
#include "spectrum/MusicalNoteOfFrequency.h"
#include "spectrum/SpectrumColorMaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using iplug::igraphics::IColor;

TEST(MusicalNote, WorkedExamples) {
    struct Case {
        double hz;
        const char* note;
        const char* cents;
        int octave;
    };
    // Cents count from the nearest semitone, rounded to whole cents: 430 Hz is 1200 x
    // log2(430/440) = -39.8, shown -40C, and 453 Hz is 50.4 cents above A4, so it names A#4 at
    // -50C. Below 10 Hz, above 20000 Hz, negative or NaN gives --- and octave 0.
    for (const Case& c :
         {Case{440, "A 4", " +0C", 4}, Case{261.63, "C 4", " +0C", 4}, Case{523.25, "C 5", " +0C", 5},
          Case{466.16, "A#4", " +0C", 4}, Case{430, "A 4", "-40C", 4}, Case{453, "A#4", "-50C", 4},
          Case{875, "A 5", "-10C", 5}, Case{10, "D#-1", "+49C", -1}, Case{20000, "D#10", " +8C", 10},
          Case{9.99, "---", "---", 0}, Case{20000.5, "---", "---", 0}, Case{-3, "---", "---", 0},
          Case{std::nan(""), "---", "---", 0}, Case{435, "A 4", "-20C", 4}, Case{27.5, "A 0", " +0C", 0},
          Case{32.703, "C 1", " +0C", 1}}) {
        char note[kMusicalNoteTextSize];
        char cents[kMusicalNoteTextSize];
        // Starting at 99 shows the octave is overwritten, also with 0 for out-of-range input.
        int octave = 99;
        EXPECT_EQ(MusicalNoteOfFrequency(note, cents, octave, c.hz), note);
        EXPECT_STREQ(note, c.note) << c.hz;
        EXPECT_STREQ(cents, c.cents) << c.hz;
        EXPECT_EQ(octave, c.octave) << c.hz;
    }
}

TEST(MusicalNote, SweepStaysWithinFourCharactersAndHalfASemitone) {
    static const char* kNames[12] = {"A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#"};
    // Steps of 0.13 percent, about 2.25 cents, sweep the full 10 Hz to 20 kHz range.
    for (double hz = 10.0; hz <= 20000.0; hz *= 1.0013) {
        char note[kMusicalNoteTextSize];
        char cents[kMusicalNoteTextSize];
        int octave = 0;
        MusicalNoteOfFrequency(note, cents, octave, hz);
        ASSERT_LE(std::strlen(note), 4u) << hz;
        ASSERT_EQ(std::strlen(cents), 4u) << hz;
        ASSERT_EQ(cents[3], 'C');
        const int r = std::stoi(std::string(cents, 3));
        ASSERT_GE(r, -50) << hz;
        ASSERT_LE(r, 50) << hz;
        // The named note and cents give back the frequency within rounding of the cents.
        const std::string text(note);
        const std::string name = text.substr(0, text[1] == '#' ? 2 : 1);
        int index = 0;
        while (name != kNames[index]) ++index;
        // Names start at A but octave numbers change at C, so C to G# (index 3 and up) lie below
        // the A of their octave number: C4 is 3 - 12 = -9 semitones from A4.
        const int semitonesFromA4 = index + 12 * (octave - 4) - (index >= 3 ? 12 : 0);
        const double expected = 440.0 * std::pow(2.0, (semitonesFromA4 + r / 100.0) / 12.0);
        // Half a cent plus a little allows for the cents being rounded to whole numbers.
        ASSERT_NEAR(std::log2(hz / expected) * 1200.0, 0.0, 0.51) << hz << " " << note << cents;
    }
}

TEST(SpectrumColorMaps, LevelColoursWorkedExamples) {
    const SpectrumColorMaps maps;
    struct Case {
        int set;
        double p;
        bool inverted;
        int entry; // -1: compare with colour below
        int alpha;
        IColor color;
    };
    // The entry is p x 511 and the alpha p x 255, both truncated: p 0.5 gives entry 255, alpha
    // 127. Inverted flips p, p is clamped to 0..1, NaN reads as 0; set 0 gives grey with that
    // alpha, and sets 7 and -1 opaque black.
    for (const Case& c :
         {Case{3, 0.5, false, 255, 127, {}}, Case{1, 0.0, true, 511, 255, {}},
          Case{2, 1.7, false, 511, 255, {}}, Case{6, -1.0, false, 0, 0, {}},
          Case{4, std::nan(""), false, 0, 0, {}}, Case{0, 0.25, false, -1, 0, IColor(63, 59, 59, 59)},
          Case{0, 1.0, false, -1, 0, IColor(255, 255, 255, 255)},
          Case{7, 0.5, false, -1, 0, IColor(255, 0, 0, 0)},
          Case{-1, 0.5, false, -1, 0, IColor(255, 0, 0, 0)}}) {
        const IColor got = maps.ColorOfLevel(c.set, c.p, c.inverted);
        if (c.entry < 0) {
            EXPECT_EQ(got, c.color) << "set " << c.set << " p " << c.p;
            continue;
        }
        IColor expected = maps.Table(c.set)[c.entry];
        expected.A = c.alpha;
        EXPECT_EQ(got, expected) << "set " << c.set << " p " << c.p;
    }
}

TEST(SpectrumColorMaps, TablesFollowTheirStops) {
    const SpectrumColorMaps maps;
    struct Check {
        int set, index, r, g, b;
    };
    // Sets 1 to 6 hold 512 opaque entries each, while set 0 has no table.
    for (int set = 1; set <= 6; ++set) {
        ASSERT_EQ(maps.Table(set).size(), 512u);
        for (const IColor& c : maps.Table(set)) ASSERT_EQ(c.A, 255);
    }
    EXPECT_TRUE(maps.Table(0).empty());
    for (const Check& c : {Check{1, 0, 2, 2, 11}, Check{1, 511, 218, 252, 254}, Check{2, 384, 61, 204, 30},
                           Check{3, 225, 139, 2, 133}, Check{4, 0, 42, 104, 248}, Check{5, 168, 0, 84, 0},
                           Check{5, 510, 255, 255, 255}, Check{6, 359, 127, 47, 47}}) {
        EXPECT_EQ(maps.Table(c.set)[c.index], IColor(255, c.r, c.g, c.b)) << c.set << " " << c.index;
    }
    // Halfway between two "Accent" stops (0: 0, 116, 253 and 168: 0, 84, 0).
    const IColor mid = maps.Table(5)[84];
    EXPECT_NEAR(mid.G, 100, 2);
    EXPECT_NEAR(mid.B, 126.5, 2);
}

TEST(SpectrumColorMaps, GradientStops) {
    const SpectrumColorMaps maps;
    const auto& bw = maps.BlackWhiteStops();
    // The third argument flips p and the fourth takes alpha from it, so p 1 flipped to 0 is
    // transparent black. p is clamped (-2 flipped reads white), NaN reads as 0, no stops give
    // transparent black and a single stop gives its colour at any p.
    EXPECT_EQ(ColorFromGradientStops(bw, 0.5, false, false), IColor(255, 119, 119, 119));
    EXPECT_EQ(ColorFromGradientStops(bw, 0.0, false, false), IColor(255, 0, 0, 0));
    EXPECT_EQ(ColorFromGradientStops(bw, 1.0, false, false), IColor(255, 255, 255, 255));
    EXPECT_EQ(ColorFromGradientStops(bw, 1.0, true, true), IColor(0, 0, 0, 0));
    EXPECT_EQ(ColorFromGradientStops(bw, -2.0, true, false), IColor(255, 255, 255, 255));
    EXPECT_EQ(ColorFromGradientStops(bw, std::nan(""), false, true), IColor(0, 0, 0, 0));
    EXPECT_EQ(ColorFromGradientStops({}, 0.3, false, false), IColor(0, 0, 0, 0));
    EXPECT_EQ(ColorFromGradientStops({{0.2, IColor(9, 8, 7, 6)}}, 0.9, false, false), IColor(9, 8, 7, 6));
}

TEST(SpectrumColorMaps, WheelBlendAndHue) {
    // The third argument is clamped to 0..1 with NaN as 0; 0 gives (231, 33, 75) and 1 gives (135,
    // 45, 138).
    EXPECT_EQ(BandColorWheel(0, 1, 0.5), IColor(255, 73, 167, 107));
    EXPECT_EQ(BandColorWheel(0, 1, 0.0), IColor(255, 231, 33, 75));
    EXPECT_EQ(BandColorWheel(0, 1, 1.0), IColor(255, 135, 45, 138));
    EXPECT_EQ(BandColorWheel(0, 1, 5.0), IColor(255, 135, 45, 138));
    EXPECT_EQ(BandColorWheel(2, 2, 2), IColor(255, 231, 33, 75));
    EXPECT_EQ(BandColorWheel(0, 1, std::nan("")), IColor(255, 231, 33, 75));
    // Band j of n: v = (n - j - 1) / (n - 1); band 0 takes colour 7.
    EXPECT_EQ(BandColorWheel(0, 1, (8 - 0 - 1) / 7.0), IColor(255, 135, 45, 138));

    const IColor a(255, 0, 100, 200), b(0, 200, 100, 0);
    // Every channel, alpha too, moves linearly with x from lo to hi: x 5 of 0..10 gives alpha
    // 127.5, truncated to 127, and 100 in each colour. x past hi clamps to b; lo equal to hi and
    // NaN both give a.
    EXPECT_EQ(BlendColors(a, b, 0, 10, 5), IColor(127, 100, 100, 100));
    EXPECT_EQ(BlendColors(a, b, 0, 10, 20), b);
    EXPECT_EQ(BlendColors(a, b, 3, 3, 3), a);
    EXPECT_EQ(BlendColors(a, b, 0, 10, std::nan("")), a);

    // -60 dB and below give hue 0, 0 dB gives 300, +30 dB 360 and NaN 0.
    EXPECT_DOUBLE_EQ(GainReductionToHue(0), 300);
    EXPECT_DOUBLE_EQ(GainReductionToHue(-80), 0);
    EXPECT_DOUBLE_EQ(GainReductionToHue(-60), 0);
    EXPECT_DOUBLE_EQ(GainReductionToHue(30), 360);
    EXPECT_DOUBLE_EQ(GainReductionToHue(std::nan("")), 0);
}
