#pragma once
// A small picture of the EQ curves, as hosts show it in their own window (the LV2 inline display):
// the curves over a logarithmic frequency axis on a dark background, with a few grid lines.
//
// The axes are fixed, so that pictures of different settings compare: 20 Hz .. 20 kHz from the left
// edge to the right one, +-kRangeDb around the 0 dB line in the middle. A curve beyond the range
// leaves the picture at its edge.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace velqar::lv2 {

struct EqThumbnailCurve {
    /// The curve's value in dB at each column's frequency (FrequencyOfColumn), one per column.
    std::vector<double> db;
    /// The line's colour, 0..255 each.
    std::array<uint8_t, 3> rgb{255, 255, 255};
    /// Whether the area between the curve and the 0 dB line is shaded.
    bool fill = false;
};

class EqThumbnail {
public:
    static constexpr double kLowHz = 20.0;
    static constexpr double kHighHz = 20000.0;
    /// The picture spans +-kRangeDb.
    static constexpr double kRangeDb = 18.0;
    /// The grid: frequencies and levels.
    static constexpr std::array<double, 3> kGridHz{100.0, 1000.0, 10000.0};
    static constexpr std::array<double, 4> kGridDb{-12.0, -6.0, 6.0, 12.0};
    /// The background, 0..255 each.
    static constexpr std::array<uint8_t, 3> kBackground{20, 20, 22};

    /// The frequency of column x (its centre) in a picture width wide.
    static double FrequencyOfColumn(int x, int width);
    /// The vertical position of a level in a picture height high: pixel row r spans r .. r + 1, and
    /// 0 dB is the centre of row height / 2.
    static double RowOfDb(double db, int height);

    /// Paints the background, the grid and the curves (in their order, the last on top) into
    /// premultiplied ARGB32 pixels. dimmed paints the curves grey (the processing is bypassed).
    static void Paint(unsigned char* pixels, int width, int height, int stride, std::span<const EqThumbnailCurve> curves,
                      bool dimmed);
};

} // namespace velqar::lv2
