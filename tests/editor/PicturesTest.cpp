// The generated pictures: every picture of the editor at its exact size and frame count, frames
// that differ, fonts under their names, and a generator that gives the same bytes every run.
#include "support/TestPaths.h"
#include "EditorFixture.h"

#include "platform/graphics/IFont.h"
#include "resources/Resources.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace velqar::test;

namespace {

// w and h describe the whole picture file at double scale, frames included. Frames are stacked top
// to bottom unless `horizontal` is set, in which case they sit side by side.
struct PictureSpec {
    const char* name;
    int frames;
    int w, h; // pixels
    bool horizontal;
};

// The pictures the layout loads.
const PictureSpec kPictures[] = {
    {"button_resize.png", 2, 32, 64, false},
    {"ovl_main1.png", 1, 482, 72, false},
    {"ovl_main2.png", 1, 718, 72, false},
    {"kelmora_logo.png", 1, 260, 50, false},
    {"ovl_top.png", 1, 1000, 84, false},
    {"ovl_left.png", 1, 173, 824, false},
    {"ovl_right.png", 1, 151, 824, false},
    {"ovl_filtercurve.png", 1, 160, 32, false},
    {"ovl_bottom.png", 1, 2726, 562, false},
    {"button_previous.png", 2, 48, 96, false},
    {"button_next.png", 2, 48, 96, false},
    {"pluginmenu.png", 2, 48, 96, false},
    {"iconupdateavailable.png", 2, 24, 96, false},
    {"selector_os.png", 3, 112, 114, false},
    {"filter_source.png", 5, 128, 320, false},
    {"gainmatch.png", 2, 44, 88, false},
    {"led_varnelgainactive.png", 2, 12, 24, false},
    {"button_undo.png", 2, 48, 96, false},
    {"button_redo.png", 2, 48, 96, false},
    {"bandframe.png", 2, 304, 1072, false},
    {"simple_knob.png", 3, 64, 192, false},
    {"solo_knob.png", 2, 32, 80, false},
    {"ext_knob.png", 4, 32, 160, false},
    {"filter_selector.png", 11, 128, 704, false},
    {"filter_source1.png", 5, 116, 200, false},
    {"meter_bg_full_left.png", 1, 60, 430, false},
    {"meter_full_led.png", 1, 60, 430, false},
    {"meter_thres_track.png", 1, 60, 360, false},
    {"meter_thres_handle.png", 1, 60, 2, false},
    {"meter_bg_right.png", 3, 180, 430, true},
    {"meter_gr_led.png", 1, 60, 360, false},
    {"knob_threshold_set.png", 2, 60, 128, false},
    {"knob_threshold_change.png", 2, 60, 128, false},
    {"selector_analyzerspeed.png", 6, 118, 240, false},
    {"Freeze.png", 2, 80, 160, false},
    {"bypass.png", 2, 80, 160, false},
    {"Reset.png", 2, 80, 160, false},
    {"monitor.png", 2, 80, 160, false},
    {"varnel.png", 3, 128, 96, false},
    {"showcurveall.png", 2, 32, 64, false},
    {"showcurveleft.png", 2, 32, 64, false},
    {"showcurveright.png", 2, 32, 64, false},
    {"showcurvemid.png", 2, 32, 64, false},
    {"showcurveside.png", 2, 32, 64, false},
    {"setup_button.png", 2, 32, 64, false},
    {"resize_button.png", 2, 32, 64, false},
    {"meter_bg_full_right.png", 1, 60, 430, false},
    {"peak_LED.png", 11, 60, 374, false},
    {"meter_full_led1.png", 1, 60, 430, false},
    {"mastermetermode.png", 5, 84, 160, false},
    {"mastermetechannelrmode.png", 6, 106, 144, false},
};

// Splits the picture into n equal frames along the stacking direction and compares frames a and b
// pixel by pixel. It returns at the first difference, and returns false only if every pixel
// matches. Pixels are read row-major with a stride of the full width, and the index is computed in
// size_t.
bool FramesDiffer(const BitmapData& d, int n, bool horizontal, int a, int b) {
    const int fw = horizontal ? d.width / n : d.width, fh = horizontal ? d.height : d.height / n;
    for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x) {
            auto at = [&](int f) {
                const int px = horizontal ? f * fw + x : x, py = horizontal ? y : f * fh + y;
                return d
                    .pixels[static_cast<size_t>(py) * static_cast<size_t>(d.width) + static_cast<size_t>(px)];
            };
            if (at(a) != at(b)) return true;
        }
    return false;
}

// Returns the file's bytes unchanged. A file that cannot be opened yields an empty string.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST_F(EditorFixture, EveryPictureDecodesAtItsSizeWithDistinctFrames) {
    // The count is fixed, so a picture added to the layout must also be added to the table.
    ASSERT_EQ(std::size(kPictures), 51u);
    for (const PictureSpec& p : kPictures) {
        const IBitmap b = Bmp(p.name, p.frames, p.horizontal);
        ASSERT_TRUE(b.IsValid()) << p.name;
        EXPECT_EQ(b.W(), p.w) << p.name;
        EXPECT_EQ(b.H(), p.h) << p.name;
        const int framePx = p.horizontal ? p.w / p.frames : p.h / p.frames;
        // The frame size is half the frame's pixels because the pictures are at double scale. For
        // example, button_resize.png is 64 high with 2 frames, so each frame is 32 pixels and FH
        // is 16.
        EXPECT_EQ(p.horizontal ? b.FW() : b.FH(), framePx / 2) << p.name;
        bool anyInk = false;
        // At least one pixel must have a nonzero top byte, so a picture that is all zeros there
        // fails.
        for (uint32_t px : b.GetData()->pixels) anyInk |= (px >> 24) != 0;
        EXPECT_TRUE(anyInk) << p.name;
        // Only neighbouring frames are compared: frame 0 with 1, 1 with 2, and so on.
        for (int f = 0; f + 1 < p.frames; ++f)
            EXPECT_TRUE(FramesDiffer(*b.GetData(), p.frames, p.horizontal, f, f + 1))
                << p.name << " frame " << f;
    }
}

// The 54 entries are the 51 pictures plus the three fonts.
TEST(Resources, NamesAreCapitalsWithTheScaleMarkerAndTheFontsAreThere) {
    const auto all = velqar::resources::All();
    EXPECT_EQ(all.size(), 54u);
    for (const PictureSpec& p : kPictures) {
        std::string up;
        for (const char* c = p.name; *c; ++c)
            up += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        up.insert(up.rfind('.'), "@2X");
        EXPECT_FALSE(velqar::resources::Find(up).empty()) << up;
    }
    EXPECT_FALSE(velqar::resources::Find("OVL_MAIN1@2X.PNG").empty());
    EXPECT_FALSE(velqar::resources::Find("KELMORA_LOGO@2X.PNG").empty());
    for (const char* font : {"ROBOTO-REGULAR.TTF", "VERDANA.TTF", "VERDANAB.TTF"}) {
        const auto bytes = velqar::resources::Find(font);
        ASSERT_FALSE(bytes.empty()) << font;
        // Each font's bytes must also load as a font, not merely be present.
        EXPECT_NE(iplug::igraphics::IFont::Load(bytes), nullptr) << font;
    }
    // An unknown name gives an empty result rather than a failure.
    EXPECT_TRUE(velqar::resources::Find("NOPE.PNG").empty());
}

TEST(Resources, TheGeneratorGivesTheSameBytesEveryRun) {
    namespace fs = std::filesystem;
    // The process id in the directory name keeps concurrent runs apart.
    const fs::path dir = fs::path(::testing::TempDir()) / ("velqar_resgen_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const char* fonts[] = {"ROBOTO-REGULAR.TTF", "VERDANA.TTF", "VERDANAB.TTF"};
    // The embedded fonts are written out as files because the generator takes font paths as its
    // inputs.
    for (const char* f : fonts) {
        const auto bytes = velqar::resources::Find(f);
        std::ofstream(dir / f, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const fs::path exe = fs::path(velqar_test::BinaryDir()) / "resources" / "resgen" / "velqar_resgen";
    ASSERT_TRUE(fs::exists(exe)) << exe;
    std::string cmd;
    // Each argument is wrapped in single quotes for the shell. The order is the program, the
    // output directory, then the three fonts.
    for (const fs::path& arg : {exe, dir, dir / fonts[0], dir / fonts[1], dir / fonts[2]}) {
        cmd += '\'';
        cmd += arg.string();
        cmd += "' ";
    }
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    int compared = 0;
    for (const auto& r : velqar::resources::All()) {
        // Only the pictures are compared; the fonts were the inputs.
        if (r.name.find("@2X") == std::string_view::npos) continue;
        const std::string again = ReadFile(dir / std::string(r.name));
        ASSERT_EQ(again.size(), r.data.size()) << r.name;
        EXPECT_TRUE(std::equal(again.begin(), again.end(), reinterpret_cast<const char*>(r.data.data())))
            << r.name;
        ++compared;
    }
    // Every one of the 51 pictures must have been regenerated and compared.
    EXPECT_EQ(compared, 51);
    fs::remove_all(dir);
}
