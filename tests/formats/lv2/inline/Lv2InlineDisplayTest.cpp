// The inline display of the bundle's binary as Ardour uses it: the interface from extension_data,
// render(handle, width, max_height) on the host's thread, the queue_draw feature called from run().
// The pictures are checked against the textbook response of the band settings; with
// VELQAR_TEST_PICTURES=<folder> set, they are also written there as PNG files to be looked at.

#include "core/VelqarParams.h"
#include "formats/lv2/EqThumbnail.h"
#include "formats/lv2/Lv2TestHost.h"
#include "support/TempDataHome.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using velqar::lv2::EqThumbnail;

// The host's own declarations of the interface, as a host writes them.
struct HostImage {
    unsigned char* data;
    int width;
    int height;
    int stride;
};
struct HostInterface {
    HostImage* (*render)(LV2_Handle instance, uint32_t w, uint32_t max_h);
};
struct HostQueueDraw {
    void* handle;
    void (*queue_draw)(void* handle);
};
constexpr const char* kInterfaceUri = "http://harrisonconsoles.com/lv2/inlinedisplay#interface";
constexpr const char* kQueueDrawUri = "http://harrisonconsoles.com/lv2/inlinedisplay#queue_draw";

constexpr double kRate = 48000.0;

/// Counts the requests to draw.
struct DrawRequests {
    int count = 0;
    static void Queue(void* handle) { ++static_cast<DrawRequests*>(handle)->count; }
};

/// A copy of a rendered picture.
struct Picture {
    int width = 0, height = 0, stride = 0;
    std::vector<uint32_t> pixels; // premultiplied ARGB, row after row

    uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    static int Red(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
    static int Green(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
    static int Blue(uint32_t p) { return static_cast<int>(p & 0xFF); }
    static int Alpha(uint32_t p) { return static_cast<int>(p >> 24); }

    /// The rows of column x that the curve of all channels (orange) covers: first and last, or -1.
    std::pair<int, int> CurveRows(int x) const {
        int first = -1, last = -1;
        for (int y = 0; y < height; ++y) {
            const uint32_t p = At(x, y);
            // Orange: red well above blue, and brighter than any grid line or the shading.
            if (Red(p) >= 120 && Red(p) - Blue(p) >= 60) {
                if (first < 0) first = y;
                last = y;
            }
        }
        return {first, last};
    }

    void Save(const std::string& name) const {
        const char* folder = std::getenv("VELQAR_TEST_PICTURES");
        if (folder == nullptr || *folder == '\0') return;
        std::filesystem::create_directories(folder);
        std::vector<uint32_t> copy = pixels;
        cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(copy.data()),
                                                                 CAIRO_FORMAT_ARGB32, width, height, width * 4);
        cairo_surface_write_to_png(s, (std::filesystem::path(folder) / (name + ".png")).c_str());
        cairo_surface_destroy(s);
    }
};

/// The textbook peaking filter (bilinear transform, bandwidth from Q at the centre frequency), in dB.
double PeakResponseDb(double f0, double q, double gainDb, double f, double fs) {
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * f0 / fs;
    const double alpha = std::sin(w0) / (2.0 * q);
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * f / fs);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> num = (1.0 + alpha * a) - 2.0 * std::cos(w0) * z1 + (1.0 - alpha * a) * z2;
    const std::complex<double> den = (1.0 + alpha / a) - 2.0 * std::cos(w0) * z1 + (1.0 - alpha / a) * z2;
    return 20.0 * std::log10(std::abs(num / den));
}

/// The column whose centre is nearest to frequency f in a picture width wide (20 Hz .. 20 kHz).
int ColumnOf(double f, int width) {
    const double t = std::log(f / 20.0) / std::log(1000.0);
    return std::clamp(static_cast<int>(std::lround(t * width - 0.5)), 0, width - 1);
}

class Lv2InlineDisplay : public ::testing::Test {
protected:
    void SetUp() override { Start(true); }

    void Start(bool offerQueueDraw) {
        instance.reset();
        std::vector<LV2_Feature> extra;
        if (offerQueueDraw) extra.push_back({kQueueDrawUri, &queueDraw});
        instance = std::make_unique<lv2_test::Instance>(world, lv2_test::Instance::Kind::Binary, kRate, extra);
        // Processing at the host's rate, every band off but those a test sets.
        Control(kos_mode) = 0.0f;
        instance->Activate();
        display = static_cast<const HostInterface*>(lilv_instance_get_extension_data(instance->Get(), kInterfaceUri));
        ASSERT_NE(display, nullptr);
        ASSERT_NE(display->render, nullptr);
    }

    float& Control(int paramIdx) { return instance->Control(paramIdx); }
    void SetBand(int band, int active, int type, double freq, double q, double gainDb) {
        Control(BandParam(band, kFilter_Active)) = static_cast<float>(active);
        Control(BandParam(band, kFilter_Type)) = static_cast<float>(type);
        Control(BandParam(band, kFilter_Freq)) = static_cast<float>(freq);
        Control(BandParam(band, kFilter_Q)) = static_cast<float>(q);
        Control(BandParam(band, kFilter_Gain)) = static_cast<float>(gainDb);
    }

    /// render as Ardour calls it, the picture copied.
    Picture Render(uint32_t width, uint32_t maxHeight) {
        HostImage* image = display->render(instance->Get()->lv2_handle, width, maxHeight);
        Picture p;
        if (image == nullptr) return p;
        p.width = image->width;
        p.height = image->height;
        p.stride = image->stride;
        for (int y = 0; y < image->height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(image->data + static_cast<std::ptrdiff_t>(y) * image->stride);
            p.pixels.insert(p.pixels.end(), row, row + image->width);
        }
        return p;
    }

    /// Runs blocks of silence (or of the input buffers as they are).
    void Run(int blocks) { instance->RunBlocks(blocks); }

    /// A sine of amplitude a at f on both main inputs, run for blocks.
    void RunTone(double f, double a, int blocks) {
        for (int b = 0; b < blocks; ++b) {
            for (const char* symbol : {"in_l", "in_r"}) {
                std::vector<float>& buffer = instance->Audio(symbol);
                for (int i = 0; i < lv2_test::Instance::kMaxBlock; ++i)
                    buffer[static_cast<std::size_t>(i)] = static_cast<float>(
                        a * std::sin(2.0 * std::numbers::pi * f * (mTonePhase + i) / kRate));
            }
            mTonePhase += lv2_test::Instance::kMaxBlock;
            instance->Run(lv2_test::Instance::kMaxBlock);
        }
    }

    velqar_test::TempDataHome home;
    lv2_test::World world;
    DrawRequests requests;
    HostQueueDraw queueDraw{&requests, &DrawRequests::Queue};
    std::unique_ptr<lv2_test::Instance> instance;
    const HostInterface* display = nullptr;

private:
    long mTonePhase = 0;
};

TEST_F(Lv2InlineDisplay, PicturesHaveTheWidthAskedForAndAHeightWithinTheMaximum) {
    struct Case {
        uint32_t width, maxHeight;
        int height;
    };
    // Half as high as wide, unless the host allows less.
    for (const Case c : {Case{100, 50, 50}, Case{200, 100, 100}, Case{200, 300, 100}, Case{200, 40, 40},
                         Case{80, 200, 40}, Case{1, 1, 1}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.maxHeight));
        const Picture p = Render(c.width, c.maxHeight);
        EXPECT_EQ(p.width, static_cast<int>(c.width));
        EXPECT_EQ(p.height, c.height);
        EXPECT_GE(p.stride, 4 * p.width);
        EXPECT_EQ(p.stride % 4, 0);
    }
    EXPECT_EQ(display->render(instance->Get()->lv2_handle, 0, 50), nullptr);
    EXPECT_EQ(display->render(instance->Get()->lv2_handle, 100, 0), nullptr);
}

TEST_F(Lv2InlineDisplay, APeakAtOneKilohertzRisesFromTheZeroLineAsTheTextbookFilter) {
    constexpr double kF0 = 1000.0, kQ = 1.0, kGain = 12.0;
    SetBand(1, 1, 1, kF0, kQ, kGain);
    Run(2);
    for (const auto& [w, h] : {std::pair{100, 50}, std::pair{200, 100}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const Picture p = Render(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
        ASSERT_EQ(p.width, w);
        ASSERT_EQ(p.height, h);
        p.Save("peak-1k-12dB-" + std::to_string(w) + "x" + std::to_string(h));

        // Dark, opaque background.
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}}) {
            const uint32_t px = p.At(x, y);
            EXPECT_EQ(Picture::Alpha(px), 255);
            EXPECT_LT(Picture::Red(px) + Picture::Green(px) + Picture::Blue(px), 120) << x << ", " << y;
        }
        // The 0 dB line is the middle row, +-18 dB two pixels from the edges.
        EXPECT_DOUBLE_EQ(EqThumbnail::RowOfDb(0.0, h), h / 2 + 0.5);
        EXPECT_NEAR(EqThumbnail::RowOfDb(EqThumbnail::kRangeDb, h), h / 2 + 0.5 - (h / 2.0 - 2.0), 1e-9);

        // Every column: the curve covers the row of the textbook response (within a pixel).
        for (int x = 0; x < w; ++x) {
            const double f = 20.0 * std::pow(1000.0, (x + 0.5) / w);
            const double expected = EqThumbnail::RowOfDb(PeakResponseDb(kF0, kQ, kGain, f, kRate), h);
            const auto [first, last] = p.CurveRows(x);
            ASSERT_GE(first, 0) << "no curve in column " << x;
            EXPECT_GE(expected, first - 1.0) << "column " << x << " (" << f << " Hz)";
            EXPECT_LE(expected, last + 2.0) << "column " << x << " (" << f << " Hz)";
        }
        // At 1 kHz 12 dB above the zero line, far away on it.
        const int top = p.CurveRows(ColumnOf(1000.0, w)).first;
        EXPECT_NEAR(top, EqThumbnail::RowOfDb(12.0, h), 1.5);
        EXPECT_LT(top, h / 2 - h / 4);
        for (const double far : {20.0, 20000.0}) {
            const auto [first, last] = p.CurveRows(ColumnOf(far, w));
            EXPECT_LE(first, h / 2) << far << " Hz";
            EXPECT_GE(last, h / 2) << far << " Hz";
        }
    }
}

TEST_F(Lv2InlineDisplay, ADynamicBandIsDrawnAtItsCurrentGain) {
    // A dynamic peak at 0 dB that a loud tone at its frequency pulls down to its range.
    SetBand(2, 2, 1, 1000.0, 1.0, 0.0);
    Control(BandParam(2, kFilter_Threshold)) = -40.0f;
    Control(BandParam(2, kFilter_Ratio)) = 4.0f;
    Control(BandParam(2, kFilter_MaxGR)) = -12.0f;
    Control(BandParam(2, kFilter_Attack)) = 1.0f;
    Run(2);
    const Picture before = Render(200, 100);
    EXPECT_NEAR(before.CurveRows(ColumnOf(1000.0, 200)).first, 50, 1) << "the band rests at 0 dB";

    RunTone(1000.0, 0.5, 100);
    const float reductionDb = instance->Control("gain_reduction_3");
    ASSERT_LT(reductionDb, -6.0f) << "the tone does not pull the band down";
    const Picture during = Render(200, 100);
    during.Save("dynamic-1k-200x100");
    const int x = ColumnOf(1000.0, 200);
    const auto [first, last] = during.CurveRows(x);
    const double expected = EqThumbnail::RowOfDb(reductionDb, 100);
    EXPECT_GE(expected, first - 1.0);
    EXPECT_LE(expected, last + 2.0);
    // Far from the band, still on the zero line.
    const auto [farFirst, farLast] = during.CurveRows(ColumnOf(40.0, 200));
    EXPECT_LE(farFirst, 50);
    EXPECT_GE(farLast, 50);
}

TEST_F(Lv2InlineDisplay, ABandOnOneChannelHasACurveOfItsOwnAndBypassPaintsGrey) {
    SetBand(1, 1, 1, 1000.0, 1.0, 12.0);
    Control(BandParam(1, kFilter_Source)) = 1.0f; // left only
    Run(2);
    const Picture left = Render(200, 100);
    left.Save("left-band-200x100");
    const int x = ColumnOf(1000.0, 200);
    const int peakRow = static_cast<int>(EqThumbnail::RowOfDb(12.0, 100));
    // The curve of the bands on all channels stays on the zero line; the left channel's (blue) rises.
    const auto [first, last] = left.CurveRows(x);
    EXPECT_LE(first, 50);
    EXPECT_GE(last, 50);
    const auto blueAt = [&](const Picture& p, int y) {
        const uint32_t px = p.At(x, y);
        return Picture::Blue(px) >= 150 && Picture::Blue(px) - Picture::Green(px) >= 40;
    };
    EXPECT_TRUE(blueAt(left, peakRow) || blueAt(left, peakRow + 1)) << "no left-channel curve at +12 dB";

    Control(BandParam(1, kFilter_Source)) = 0.0f;
    Control(kFilterBypass) = 1.0f;
    Run(2);
    const Picture bypassed = Render(200, 100);
    bypassed.Save("bypassed-200x100");
    int coloured = 0;
    for (int cx = 0; cx < bypassed.width; ++cx) coloured += bypassed.CurveRows(cx).first >= 0 ? 1 : 0;
    EXPECT_EQ(coloured, 0) << "a bypassed curve is grey";
    bool greyPeak = false;
    for (int y = peakRow - 1; y <= peakRow + 2; ++y) {
        const uint32_t px = bypassed.At(x, y);
        greyPeak = greyPeak || (Picture::Red(px) >= 80 && std::abs(Picture::Red(px) - Picture::Blue(px)) <= 12);
    }
    EXPECT_TRUE(greyPeak) << "the bypassed curve is still drawn where it was";
}

TEST_F(Lv2InlineDisplay, TheFirstRunsAskForOnePictureUntilTheHostDrawsIt) {
    Run(40);
    EXPECT_EQ(requests.count, 1) << "the first picture is asked for once";
    Render(100, 50);
    Run(40);
    EXPECT_EQ(requests.count, 1) << "nothing changed since the picture";
}

TEST_F(Lv2InlineDisplay, EveryChangeOfTheCurveAsksForANewPicture) {
    SetBand(1, 1, 1, 1000.0, 1.0, 6.0);
    Run(10);
    Render(100, 50);
    Run(10);
    ASSERT_EQ(requests.count, 1);
    struct Case {
        const char* what;
        int paramIdx; // -1: the host's enable port
        float value;
    };
    for (const Case c : {Case{"gain", BandParam(1, kFilter_Gain), -3.0f}, Case{"frequency", BandParam(1, kFilter_Freq), 250.0f},
                         Case{"Q", BandParam(1, kFilter_Q), 4.0f}, Case{"type", BandParam(1, kFilter_Type), 0.0f},
                         Case{"another band on", BandParam(5, kFilter_Active), 1.0f},
                         Case{"a band on one channel", BandParam(5, kFilter_Source), 3.0f},
                         Case{"filters bypassed", kFilterBypass, 1.0f}, Case{"filters back", kFilterBypass, 0.0f},
                         Case{"host bypass", -1, 0.0f},
                         Case{"oversampling", kos_mode, 1.0f}}) {
        SCOPED_TRACE(c.what);
        const int before = requests.count;
        if (c.paramIdx >= 0)
            Control(c.paramIdx) = c.value;
        else
            instance->Control("enable") = c.value;
        Run(10);
        EXPECT_EQ(requests.count, before + 1);
        Render(100, 50);
        Run(10);
        EXPECT_EQ(requests.count, before + 1) << "asked again without a change";
    }
}

TEST_F(Lv2InlineDisplay, RequestsAreAtMostTwentyFiveASecondOfAudio) {
    // Automation that moves the gain every block, and a host that draws at once.
    SetBand(1, 1, 1, 1000.0, 1.0, 0.0);
    const int blocksPerSecond = static_cast<int>(kRate) / lv2_test::Instance::kMaxBlock + 1;
    for (int b = 0; b < blocksPerSecond; ++b) {
        Control(BandParam(1, kFilter_Gain)) = static_cast<float>(b % 24) - 12.0f;
        const int before = requests.count;
        Run(1);
        if (requests.count != before) Render(100, 50);
    }
    EXPECT_LE(requests.count, 26);
    EXPECT_GE(requests.count, 20);
}

TEST_F(Lv2InlineDisplay, ARequestTheHostDroppedIsAskedAgainAfterASecond) {
    Run(40); // under a second
    EXPECT_EQ(requests.count, 1);
    Run(60); // past a second since the request
    EXPECT_EQ(requests.count, 2);
}

TEST_F(Lv2InlineDisplay, AHostWithoutQueueDrawStillGetsPictures) {
    Start(false);
    SetBand(1, 1, 1, 1000.0, 1.0, 12.0);
    Run(10);
    EXPECT_EQ(requests.count, 0);
    const Picture p = Render(100, 50);
    ASSERT_EQ(p.width, 100);
    EXPECT_NEAR(p.CurveRows(ColumnOf(1000.0, 100)).first, EqThumbnail::RowOfDb(12.0, 50), 1.5);
}

TEST(Lv2InlineDisplayTurtle, TheBundleDeclaresTheInterfaceAndOptionalFeatures) {
    velqar_test::TempDataHome home;
    lv2_test::World world;
    const LilvPlugin* p = world.Plugin();
    EXPECT_TRUE(lilv_plugin_has_extension_data(p, world.Node(kInterfaceUri)));
    LilvNodes* optional = lilv_plugin_get_optional_features(p);
    EXPECT_TRUE(lilv_nodes_contains(optional, world.Node(kQueueDrawUri)));
    EXPECT_TRUE(lilv_nodes_contains(optional, world.Node("http://harrisonconsoles.com/lv2/inlinedisplay#in_gui")));
    lilv_nodes_free(optional);
    LilvNodes* required = lilv_plugin_get_required_features(p);
    EXPECT_EQ(lilv_nodes_size(required), 0u) << "a host without the inline display loads it";
    lilv_nodes_free(required);
}

} // namespace
