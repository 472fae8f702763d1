// resgen: draws every picture of the editor at its exact pixel size and frame count and writes the
// embedding source that carries them, with the three fonts, into the deliverables.
//
//   resgen <output folder> <Roboto-Regular.ttf> <DejaVuSans.ttf> <DejaVuSans-Bold.ttf>
//
// The pictures are PNG files named in capitals with "@2X" before the extension. The output is
// deterministic: the same fonts give the same bytes.
#include "Canvas.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace resgen;

namespace {

// Palette of the editor: dark, cool greys with a teal accent.
const Rgb kBase{0.098, 0.106, 0.118};
const Rgb kPanel{0.165, 0.184, 0.204};
const Rgb kPanelHi{0.227, 0.251, 0.275};
const Rgb kEdge{0.310, 0.337, 0.365};
const Rgb kText{0.863, 0.878, 0.894};
const Rgb kDim{0.533, 0.565, 0.596};
const Rgb kAccent{0.251, 0.737, 0.667};
const Rgb kWarm{0.941, 0.600, 0.251};
const Rgb kRed{0.902, 0.259, 0.224};
const Rgb kGreen{0.341, 0.800, 0.376};
const Rgb kYellow{0.957, 0.851, 0.263};

// The labels that name controls (rows of the band area, selectors, scale bars): 10 units from descender
// to ascender (capitals 6.3 high, ascenders 8), in the light text colour of the values.
constexpr double kLabelSize = 10.0;
const Rgb kLabel = kText;

Rgb WithAlpha(Rgb c, double a) {
    return {c.r, c.g, c.b, a};
}
Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

struct Fonts {
    Font regular, bold, roboto;
};

struct Picture {
    std::string name; // as the layout loads it
    int widthPx, heightPx, frames;
    bool horizontal;
    std::function<void(Canvas&, const Fonts&, int frame)> draw;
};

std::string ResourceName(const std::string& name) {
    std::string up;
    for (char c : name) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto dot = up.rfind('.');
    return up.substr(0, dot) + "@2X" + up.substr(dot);
}

// ---- building blocks ----------------------------------------------------------------------------

void ButtonBody(Canvas& c, bool lit, double inset = 1.0, double radius = 3.0) {
    const double w = c.FrameW() - 2 * inset, h = c.FrameH() - 2 * inset;
    c.FillRound(inset, inset, w, h, radius, lit ? kPanelHi : kPanel);
    c.StrokeRound(inset, inset, w, h, radius, lit ? kAccent : kEdge, 1.0);
}

// A selector frame: a field with the value's caption and a small drop-down mark.
void SelectorFrame(Canvas& c, const Fonts& f, const std::string& caption, double size) {
    const double w = c.FrameW(), h = c.FrameH();
    c.FillRound(0.5, 0.5, w - 1, h - 1, 2.5, kBase);
    c.StrokeRound(0.5, 0.5, w - 1, h - 1, 2.5, kEdge, 0.75);
    const double mark = std::min(3.0, h / 5);
    c.Polygon({w - 4 - 2 * mark, h / 2 - mark / 2, w - 4, h / 2 - mark / 2, w - 4 - mark, h / 2 + mark / 2},
              kDim);
    c.Text(f.regular, caption, (w - 2 * mark - 4) / 2 + 1, h / 2, size, kText, Align::Center);
}

void Selector(std::vector<Picture>& out, const std::string& name, int w, int h,
              std::vector<std::string> captions, double size) {
    const int n = static_cast<int>(captions.size());
    out.push_back({name, w, h, n, false, [captions, size](Canvas& c, const Fonts& f, int i) {
                       SelectorFrame(c, f, captions[static_cast<size_t>(i)], size);
                   }});
}

// Two-frame icon button; frame 1 (index 1) is the lit or hovered look.
void IconButton(std::vector<Picture>& out, const std::string& name, int w, int h,
                std::function<void(Canvas&, Rgb)> icon, double radius = 3.0) {
    out.push_back({name, w, h, 2, false, [icon, radius](Canvas& c, const Fonts&, int i) {
                       ButtonBody(c, i == 1, 1.0, radius);
                       icon(c, i == 1 ? kText : kDim);
                   }});
}

// Large square buttons of the analyser row: an icon and a caption; frame 1 is switched on.
void BigButton(std::vector<Picture>& out, const std::string& name, const std::string& caption,
               std::function<void(Canvas&, Rgb)> icon) {
    out.push_back({name, 80, 160, 2, false, [caption, icon](Canvas& c, const Fonts& f, int i) {
                       const bool on = i == 1;
                       c.FillRound(1, 1, 38, 38, 5, on ? Mix(kPanel, kAccent, 0.35) : kPanel);
                       c.StrokeRound(1, 1, 38, 38, 5, on ? kAccent : kEdge, 1.0);
                       icon(c, on ? kText : kDim);
                       c.Text(f.bold, caption, 20, 32, 6.5, on ? kText : kDim, Align::Center);
                   }});
}

// A vertical meter scale: ticks and dB figures along one side of a 30 x h column.
void MeterScale(Canvas& c, const Fonts& f, double top, double height, double range, double step, bool left) {
    for (double db = 0; db <= range + 1e-9; db += step) {
        const double y = top + height * db / range;
        const double x0 = left ? 1 : 24, x1 = left ? 6 : 29;
        c.Line(x0, y, x1, y, kDim, 0.5);
        char txt[16];
        std::snprintf(txt, sizeof txt, "%g", -db);
        c.Text(f.regular, db == 0 ? "0" : txt, left ? 15 : 15,
               std::min(std::max(y, top + 3), top + height - 3), 5.0, WithAlpha(kDim, 0.8), Align::Center);
    }
}

void MeterWell(Canvas& c, double top, double height) {
    c.FillRound(7, top, 16, height, 1.5, kBase);
    c.StrokeRound(7, top, 16, height, 1.5, WithAlpha(kEdge, 0.8), 0.5);
}

// Lit meter bar from bottom (green) to top (red).
void LitBar(Canvas& c, double top, double height, Rgb low, Rgb mid, Rgb high) {
    const int segments = static_cast<int>(height / 2);
    for (int s = 0; s < segments; ++s) {
        const double t = 1.0 - (s + 0.5) / segments; // 1 at the bottom
        const Rgb col = t > 0.5 ? Mix(mid, low, (t - 0.5) * 2) : Mix(high, mid, t * 2);
        c.Fill(8, top + s * 2.0 + 0.2, 14, 1.6, col);
    }
}

// Icons drawn in a frame of the canvas, centred on (cx, cy) with half size r.
void IconArrow(Canvas& c, Rgb col, double cx, double cy, double r, bool left) {
    if (left)
        c.Polygon({cx + r * 0.5, cy - r, cx + r * 0.5, cy + r, cx - r * 0.6, cy}, col);
    else
        c.Polygon({cx - r * 0.5, cy - r, cx - r * 0.5, cy + r, cx + r * 0.6, cy}, col);
}

void IconCurvedArrow(Canvas& c, Rgb col, double cx, double cy, double r, bool undo) {
    cairo_t* cr = c.Cr();
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    if (!undo) cairo_scale(cr, -1, 1);
    c.Arc(0, r * 0.2, r * 0.7, -M_PI * 0.95, M_PI * 0.35, col, 1.6);
    c.Polygon({-r * 1.15, -r * 0.25, -r * 0.25, -r * 0.25, -r * 0.7, r * 0.6}, col);
    cairo_restore(cr);
}

// Filter response icons for the band type selector.
void FilterCurve(Canvas& c, int type, Rgb col) {
    const double x0 = 6, x1 = 58, mid = 12, amp = 5;
    cairo_t* cr = c.Cr();
    cairo_move_to(cr, x0, mid);
    const int steps = 52;
    for (int s = 0; s <= steps; ++s) {
        const double t = static_cast<double>(s) / steps, x = x0 + (x1 - x0) * t;
        double y = mid;
        auto sig = [](double v) { return 1.0 / (1.0 + std::exp(-v)); };
        switch (type) {
        case 0:
            y = mid - amp * (1 - sig((t - 0.35) * 18));
            break; // low shelf
        case 1:
            y = mid - amp * std::exp(-std::pow((t - 0.5) * 7, 2));
            break; // peak
        case 2:
            y = mid - amp * sig((t - 0.65) * 18);
            break; // high shelf
        default: {
            const bool lowCut = type <= 6;
            const int order = (type - (lowCut ? 3 : 7)); // 0..3: 6, 12, 24, 48 dB/oct
            const double slope = 6.0 + 6.0 * order * order;
            const double d = lowCut ? (0.35 - t) : (t - 0.65);
            y = mid - 2 + (d > 0 ? std::min(10.0, d * slope) : 0);
        }
        }
        if (s == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_set_source_rgba(cr, col.r, col.g, col.b, col.a);
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
}

// ---- the picture table --------------------------------------------------------------------------

std::vector<Picture> AllPictures() {
    std::vector<Picture> p;

    p.push_back({"button_resize.png", 32, 64, 2, false, [](Canvas& c, const Fonts&, int i) {
                     const Rgb col = i == 1 ? kAccent : kDim;
                     for (int k = 0; k < 3; ++k) {
                         const double o = 4.0 + 4.0 * k;
                         c.Line(o, 15, 15, o, col, 1.0);
                     }
                 }});

    p.push_back({"ovl_main1.png", 482, 72, 1, false, [](Canvas& c, const Fonts& f, int) {
                     c.Text(f.bold, "VELQAR", 34, 15, 14, kText);
                     c.Text(f.regular, "DYNAMIC EQ", 34, 28, 6.5, kAccent);
                     c.Line(236, 8, 236, 28, WithAlpha(kEdge, 0.8), 0.5);
                 }});

    p.push_back({"ovl_main2.png", 718, 72, 1, false, [](Canvas& c, const Fonts& f, int) {
                     c.Line(2, 8, 2, 28, WithAlpha(kEdge, 0.8), 0.5);
                     c.Text(f.regular, "PRESET", 110, 18, kLabelSize, kLabel, Align::Right);
                     c.FillRound(115, 6, 184, 24, 3, kBase);
                     c.StrokeRound(115, 6, 184, 24, 3, kEdge, 0.75);
                 }});

    p.push_back({"kelmora_logo.png", 260, 50, 1, false, [](Canvas& c, const Fonts& f, int) {
                     c.Polygon({3, 20, 11, 5, 19, 20}, kAccent);
                     c.Polygon({7, 20, 11, 13, 15, 20}, kBase);
                     c.Text(f.bold, "KELMORA", 24, 12.5, 12, kDim);
                 }});

    p.push_back({"ovl_top.png", 1000, 84, 1, false, [](Canvas& c, const Fonts& f, int) {
                     c.Text(f.regular, "OVERSAMPLING", 65, 6.5, kLabelSize, kLabel, Align::Center);
                     c.Text(f.regular, "ANALYZER", 418, 24, kLabelSize, kLabel, Align::Right);
                     c.Line(0, 41.5, 500, 41.5, WithAlpha(kBase, 0.6), 1);
                 }});

    p.push_back({"ovl_left.png", 173, 824, 1, false, [](Canvas& c, const Fonts& f, int) {
                     c.VGradient(0, 0, 86.5, 412, WithAlpha(kBase, 0.35), WithAlpha(kBase, 0.0));
                     c.Text(f.regular, "SPEED", 45.5, 25, kLabelSize, kLabel, Align::Center);
                     // The six analyser scale bars (left 16, 22 high; tops in the picture's units) named
                     // from their tooltips, each just above its bar.
                     const struct {
                         double top;
                         const char* name;
                     } bars[] = {{95, "FREQ SCALE"}, {143, "FREQ OFFSET"}, {215, "MAG SCALE"},
                                 {263, "MAG OFFSET"}, {311, "SLOPE"},      {383, "EQ SCALE"}};
                     for (const auto& b : bars) c.Text(f.regular, b.name, 46, b.top - 7, kLabelSize, kLabel, Align::Center);
                     c.Line(86, 0, 86, 412, WithAlpha(kBase, 0.8), 1);
                 }});

    p.push_back({"ovl_right.png", 151, 824, 1, false, [](Canvas& c, const Fonts& f, int) {
                     c.VGradient(0, 0, 75.5, 412, WithAlpha(kBase, 0.35), WithAlpha(kBase, 0.0));
                     // The mix knob at the top of the column, the output knob near its foot.
                     c.Text(f.regular, "MIX", 38, 31, kLabelSize, kLabel, Align::Center);
                     c.Text(f.regular, "OUTPUT", 38, 354, kLabelSize, kLabel, Align::Center);
                     c.Line(0.5, 0, 0.5, 412, WithAlpha(kBase, 0.8), 1);
                 }});

    p.push_back({"ovl_filtercurve.png", 160, 32, 1, false, [](Canvas& c, const Fonts& f, int) {
                     c.Text(f.regular, "CURVES", 76, 8, kLabelSize, kLabel, Align::Right);
                 }});

    p.push_back({"ovl_bottom.png", 2726, 562, 1, false, [](Canvas& c, const Fonts& f, int) {
                     c.VGradient(0, 0, 1363, 281, WithAlpha(kBase, 0.25), WithAlpha(kBase, 0.0));
                     const char* rows[] = {"FREQ",  "Q",      "GAIN",    "THRESH",
                                           "RATIO", "ATTACK", "RELEASE", "RANGE"};
                     for (int r = 0; r < 8; ++r)
                         c.Text(f.regular, rows[r], 63, 91 + 24.0 * r, kLabelSize, kLabel, Align::Right);
                     c.Text(f.regular, "MODE", 63, 20, kLabelSize, kLabel, Align::Right);
                     c.Text(f.regular, "TYPE", 63, 44, kLabelSize, kLabel, Align::Right);
                     c.Text(f.regular, "CHANNEL", 63, 67, kLabelSize, kLabel, Align::Right);
                     c.Text(f.regular, "BANDS", 1305, 20, kLabelSize, kLabel, Align::Center);
                 }});

    IconButton(p, "button_previous.png", 48, 96,
               [](Canvas& c, Rgb col) { IconArrow(c, col, 12, 12, 5, true); });
    IconButton(p, "button_next.png", 48, 96, [](Canvas& c, Rgb col) { IconArrow(c, col, 12, 12, 5, false); });
    IconButton(p, "pluginmenu.png", 48, 96, [](Canvas& c, Rgb col) {
        for (int k = 0; k < 3; ++k) c.Line(7, 8.0 + 4 * k, 17, 8.0 + 4 * k, col, 1.5);
    });

    p.push_back({"iconupdateavailable.png", 24, 96, 2, false, [](Canvas& c, const Fonts&, int i) {
                     const Rgb col = i == 1 ? kAccent : kDim;
                     c.Line(6, 6, 6, 15, col, 1.5);
                     c.Polygon({2.5, 13, 9.5, 13, 6, 18}, col);
                     c.Line(2, 20, 10, 20, col, 1.0);
                 }});

    Selector(p, "selector_os.png", 112, 114, {"Off", "2x", "4x"}, 7.5);
    Selector(p, "filter_source.png", 128, 320, {"All", "Left", "Right", "Mid", "Side"}, 8.5);

    p.push_back({"gainmatch.png", 44, 88, 2, false, [](Canvas& c, const Fonts&, int i) {
                     const bool on = i == 1;
                     ButtonBody(c, on, 1, 3);
                     const Rgb col = on ? kAccent : kDim;
                     c.Fill(6.5, 10, 9, 7, col);                 // padlock body
                     c.Arc(11, 10, 3, M_PI, 2 * M_PI, col, 1.3); // padlock shackle
                 }});

    p.push_back({"led_varnelgainactive.png", 12, 24, 2, false, [](Canvas& c, const Fonts&, int i) {
                     c.Circle(3, 3, 2.6, kBase);
                     c.Circle(3, 3, 2.0, i == 1 ? kGreen : WithAlpha(kGreen, 0.2));
                 }});

    IconButton(p, "button_undo.png", 48, 96,
               [](Canvas& c, Rgb col) { IconCurvedArrow(c, col, 12, 12, 6, true); });
    IconButton(p, "button_redo.png", 48, 96,
               [](Canvas& c, Rgb col) { IconCurvedArrow(c, col, 12, 12, 6, false); });

    p.push_back({"bandframe.png", 304, 1072, 2, false, [](Canvas& c, const Fonts&, int i) {
                     const bool hi = i == 1;
                     c.FillRound(1, 1, 150, 266, 5, WithAlpha(kBase, 0.35));
                     c.StrokeRound(1, 1, 150, 266, 5, hi ? kAccent : kEdge, hi ? 1.5 : 1.0);
                     c.Line(4, 75, 66, 75, WithAlpha(kEdge, 0.7), 0.5);
                     c.Line(70, 30, 70, 262, WithAlpha(kEdge, 0.7), 0.5);
                     if (hi) c.Fill(3, 3, 146, 2, kAccent);
                 }});

    p.push_back({"simple_knob.png", 64, 192, 3, false, [](Canvas& c, const Fonts&, int i) {
                     const Rgb fill = i == 0 ? kPanel : (i == 1 ? Rgb{0.80, 0.82, 0.84} : kAccent);
                     c.Circle(16, 16, 12, kBase);
                     c.Circle(16, 16, 10.5, fill);
                     c.Ring(16, 16, 11, i == 2 ? kWarm : kEdge, 1.0);
                 }});

    p.push_back({"solo_knob.png", 32, 80, 2, false, [](Canvas& c, const Fonts& f, int i) {
                     const bool on = i == 1;
                     c.FillRound(1.5, 2.5, 13, 15, 2, on ? kYellow : kPanel);
                     c.StrokeRound(1.5, 2.5, 13, 15, 2, on ? kYellow : kEdge, 0.75);
                     c.Text(f.bold, "S", 8, 10, 7.5, on ? kBase : kDim, Align::Center);
                 }});

    p.push_back({"ext_knob.png", 32, 160, 4, false, [](Canvas& c, const Fonts& f, int i) {
                     const char* caps[] = {"IN", "IN+", "SC", "SC+"};
                     const bool ext = i >= 2;
                     c.FillRound(1, 2.5, 14, 15, 2, ext ? Mix(kPanel, kWarm, 0.6) : kPanel);
                     c.StrokeRound(1, 2.5, 14, 15, 2, ext ? kWarm : kEdge, 0.75);
                     c.Text(f.bold, caps[i], 8, 10, 5.2, ext ? kText : kDim, Align::Center);
                 }});

    p.push_back({"filter_selector.png", 128, 704, 11, false, [](Canvas& c, const Fonts& f, int i) {
                     const char* caps[] = {"LowShelf", "Peak EQ", "HighShelf", "LC 6",  "LC 12", "LC 24",
                                           "LC 48",    "HC 6",    "HC 12",     "HC 24", "HC 48"};
                     c.FillRound(1, 1, 62, 30, 3, kBase);
                     c.StrokeRound(1, 1, 62, 30, 3, kEdge, 0.75);
                     FilterCurve(c, i, kAccent);
                     c.Text(f.regular, caps[i], 32, 24.5, 6.5, kText, Align::Center);
                 }});

    Selector(p, "filter_source1.png", 116, 200, {"All", "Left", "Right", "Mid", "Side"}, 7.5);

    p.push_back({"meter_bg_full_left.png", 60, 430, 1, false, [](Canvas& c, const Fonts&, int) {
                     MeterWell(c, 1, 213);
                     for (int k = 0; k <= 12; ++k)
                         c.Line(1, 1 + 213.0 * k / 12, 5, 1 + 213.0 * k / 12, kDim, 0.5);
                 }});
    p.push_back({"meter_full_led.png", 60, 430, 1, false,
                 [](Canvas& c, const Fonts&, int) { LitBar(c, 2, 211, kGreen, kYellow, kRed); }});
    p.push_back({"meter_thres_track.png", 60, 360, 1, false, [](Canvas& c, const Fonts&, int) {
                     c.Line(24.5, 2, 24.5, 178, WithAlpha(kText, 0.15), 0.5);
                 }});
    p.push_back({"meter_thres_handle.png", 60, 2, 1, false,
                 [](Canvas& c, const Fonts&, int) { c.Fill(0, 0, 30, 1, kYellow); }});

    p.push_back({"meter_bg_right.png", 180, 430, 3, true, [](Canvas& c, const Fonts& f, int i) {
                     const char* caps[] = {"12dB", "6dB", "3dB"};
                     const double ranges[] = {12, 6, 3}, steps[] = {3, 1.5, 0.75};
                     c.FillRound(3, 2, 24, 28, 2, kPanel);
                     c.Text(f.bold, "GR", 15, 9, kLabelSize, kLabel, Align::Center);
                     c.Text(f.regular, caps[i], 15, 22.5, 8, kWarm, Align::Center);
                     MeterWell(c, 35, 180);
                     MeterScale(c, f, 36, 178, ranges[i], steps[i], false);
                 }});

    p.push_back({"meter_gr_led.png", 60, 360, 1, false, [](Canvas& c, const Fonts&, int) {
                     for (int s = 0; s < 89; ++s)
                         c.Fill(8, 1 + s * 2.0 + 0.2, 14, 1.6, Mix(kWarm, kRed, s / 89.0));
                 }});

    p.push_back({"knob_threshold_set.png", 60, 128, 2, false, [](Canvas& c, const Fonts&, int i) {
                     ButtonBody(c, i == 1, 1, 3);
                     const Rgb col = i == 1 ? kAccent : kDim;
                     c.Ring(15, 16, 6, col, 1.2);
                     c.Circle(15, 16, 2, col);
                 }});
    p.push_back({"knob_threshold_change.png", 60, 128, 2, false, [](Canvas& c, const Fonts&, int i) {
                     ButtonBody(c, i == 1, 1, 3);
                     const Rgb col = i == 1 ? kAccent : kDim;
                     c.Polygon({15, 6, 20, 12, 10, 12}, col);
                     c.Polygon({15, 26, 20, 20, 10, 20}, col);
                     c.Line(15, 12, 15, 20, col, 1.2);
                 }});

    Selector(p, "selector_analyzerspeed.png", 118, 240,
             {"Very Fast", "Fast", "Medium", "Slow", "Very Slow", "AVG"}, 7.0);

    BigButton(p, "Freeze.png", "HOLD", [](Canvas& c, Rgb col) {
        for (int k = 0; k < 3; ++k) {
            const double a = k * M_PI / 3;
            c.Line(20 - 8 * std::cos(a), 16 - 8 * std::sin(a), 20 + 8 * std::cos(a), 16 + 8 * std::sin(a),
                   col, 1.4);
        }
    });
    BigButton(p, "bypass.png", "BYPASS", [](Canvas& c, Rgb col) {
        c.Arc(20, 17, 7, -M_PI * 0.3, M_PI * 1.3, col, 1.6);
        c.Line(20, 8, 20, 16, col, 1.6);
    });
    BigButton(p, "Reset.png", "RESET", [](Canvas& c, Rgb col) {
        c.Arc(20, 16, 7, -M_PI * 0.1, M_PI * 1.5, col, 1.6);
        c.Polygon({19, 5.5, 25, 9, 19, 12.5}, col);
    });
    BigButton(p, "monitor.png", "DELTA", [](Canvas& c, Rgb col) {
        c.Polygon({20, 8, 28, 23, 12, 23}, col);
        c.Polygon({20, 12, 25, 21, 15, 21}, kPanel);
    });

    Selector(p, "varnel.png", 128, 96, {"VL off", "VL fast", "VL slow"}, 6.5);

    const char* curves[][2] = {{"showcurveall.png", "A"},
                               {"showcurveleft.png", "L"},
                               {"showcurveright.png", "R"},
                               {"showcurvemid.png", "M"},
                               {"showcurveside.png", "S"}};
    for (auto& cv : curves) {
        const std::string letter = cv[1];
        p.push_back({cv[0], 32, 64, 2, false, [letter](Canvas& c, const Fonts& f, int i) {
                         const bool on = i == 1;
                         c.FillRound(1, 1, 14, 14, 2, on ? kAccent : kPanel);
                         c.StrokeRound(1, 1, 14, 14, 2, on ? kAccent : kEdge, 0.75);
                         c.Text(f.bold, letter, 8, 8, 7, on ? kBase : kDim, Align::Center);
                     }});
    }

    IconButton(
        p, "setup_button.png", 32, 64,
        [](Canvas& c, Rgb col) {
            for (int k = 0; k < 3; ++k) {
                c.Line(4, 5.0 + 3 * k, 12, 5.0 + 3 * k, col, 0.8);
                c.Circle(k == 1 ? 10 : 6, 5.0 + 3 * k, 1.2, col);
            }
        },
        2.0);
    p.push_back({"resize_button.png", 32, 64, 2, false, [](Canvas& c, const Fonts&, int i) {
                     ButtonBody(c, false, 1, 2);
                     // frame 0: enlarge (arrows outwards), frame 1: reduce (arrows inwards)
                     const Rgb col = kText;
                     if (i == 0) {
                         c.Polygon({4, 4, 8, 4, 4, 8}, col);
                         c.Polygon({12, 12, 8, 12, 12, 8}, col);
                     } else {
                         c.Polygon({7, 7, 3.5, 7, 7, 3.5}, col);
                         c.Polygon({9, 9, 12.5, 9, 9, 12.5}, col);
                     }
                     c.Line(5, 5, 11, 11, col, 0.8);
                 }});

    p.push_back({"meter_bg_full_right.png", 60, 430, 1, false, [](Canvas& c, const Fonts&, int) {
                     MeterWell(c, 1, 213);
                     for (int k = 0; k <= 12; ++k)
                         c.Line(25, 1 + 213.0 * k / 12, 29, 1 + 213.0 * k / 12, kDim, 0.5);
                 }});

    p.push_back({"peak_LED.png", 60, 374, 11, false, [](Canvas& c, const Fonts&, int i) {
                     // frame 0 dark, then ten steps from green through yellow to red
                     c.FillRound(2, 2, 26, 13, 2, kBase);
                     if (i > 0) {
                         const double t = (i - 1) / 9.0;
                         const Rgb col =
                             t < 0.5 ? Mix(kGreen, kYellow, t * 2) : Mix(kYellow, kRed, (t - 0.5) * 2);
                         c.FillRound(3, 3, 24.0 * i / 10, 11, 1.5, col);
                     }
                     c.StrokeRound(2, 2, 26, 13, 2, kEdge, 0.5);
                 }});

    p.push_back({"meter_full_led1.png", 60, 430, 1, false,
                 [](Canvas& c, const Fonts&, int) { LitBar(c, 2, 211, kAccent, kYellow, kRed); }});

    Selector(p, "mastermetermode.png", 84, 160, {"Peak", "RMS", "EBU ML", "EBU SL", "VU"}, 6.0);
    Selector(p, "mastermetechannelrmode.png", 106, 144,
             {"In/Out", "In L/R", "Out L/R", "In M/S", "Out M/S", "Off"}, 5.5);
    return p;
}

std::string AsmString(const std::string& s) {
    std::string out;
    for (char ch : s) {
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: resgen <output folder> <roboto> <dejavu sans> <dejavu sans bold>\n");
        return 2;
    }
    const std::string outDir = argv[1];
    Fonts fonts;
    if (!fonts.roboto.Load(argv[2]) || !fonts.regular.Load(argv[3]) || !fonts.bold.Load(argv[4])) {
        std::fprintf(stderr, "resgen: cannot read the fonts\n");
        return 1;
    }

    struct Entry {
        std::string name, path;
    };
    std::vector<Entry> entries;
    for (const Picture& pic : AllPictures()) {
        Canvas canvas(pic.widthPx, pic.heightPx, pic.frames, pic.horizontal);
        for (int i = 0; i < pic.frames; ++i) {
            canvas.BeginFrame(i);
            pic.draw(canvas, fonts, i);
            canvas.EndFrame();
        }
        const std::string name = ResourceName(pic.name);
        const std::string path = outDir + "/" + name;
        if (!canvas.WritePng(path)) {
            std::fprintf(stderr, "resgen: cannot write %s\n", path.c_str());
            return 1;
        }
        entries.push_back({name, path});
    }
    entries.push_back({"ROBOTO-REGULAR.TTF", argv[2]});
    entries.push_back({"VERDANA.TTF", argv[3]});
    entries.push_back({"VERDANAB.TTF", argv[4]});

    // The embedding source: each file is included verbatim into read-only data.
    std::ofstream src(outDir + "/ResourceData.cpp");
    src << "// Generated by resgen. Do not edit.\n#include \"resources/Resources.h\"\n\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        src << "__asm__(\".pushsection .rodata\\n.balign 16\\n.globl velqar_res_" << i
            << "\\n.hidden velqar_res_" << i << "\\n.globl velqar_res_" << i << "_end\\n"
            << "velqar_res_" << i << ":\\n.incbin \\\"" << AsmString(AsmString(entries[i].path)) << "\\\"\\n"
            << ".hidden velqar_res_" << i << "_end\\nvelqar_res_" << i
            << "_end:\\n.byte 0\\n.popsection\\n\");\n";
    }
    src << "\nextern \"C\" {\n";
    for (size_t i = 0; i < entries.size(); ++i)
        src << "__attribute__((visibility(\"hidden\"))) extern const unsigned char velqar_res_" << i
            << "[];\n__attribute__((visibility(\"hidden\"))) extern const unsigned char velqar_res_" << i
            << "_end[];\n";
    src << "}\n\nnamespace velqar::resources {\n\nstd::span<const Resource> All() {\n"
        << "    static const Resource table[] = {\n";
    for (size_t i = 0; i < entries.size(); ++i)
        src << "        {\"" << entries[i].name << "\", {velqar_res_" << i
            << ", static_cast<size_t>(velqar_res_" << i << "_end - velqar_res_" << i << ")}},\n";
    src << "    };\n    return table;\n}\n\n} // namespace velqar::resources\n";
    if (!src) {
        std::fprintf(stderr, "resgen: cannot write the embedding source\n");
        return 1;
    }
    return 0;
}
