// What the meters show for given measurements: positions 0 to 1 and read-out texts.
#pragma once

#include <string>

namespace velqar::editor {

/// One band strip's measurements (linear values, holds un-inverted).
struct BandMeterInput {
    double detector = 0.0;      ///< detector meter E
    double detectorHold = 0.0;  ///< detector hold
    double reduction = 1.0;     ///< gain-reduction meter M
    double reductionHold = 1.0; ///< gain-reduction hold
    double detectorMax = 0.0;   ///< detector maximum X
    double gainPeak = 1.0;      ///< gain peak P
};

struct BandMeterView {
    double levelMeter, levelPeak, grMeter, grPeak;
    std::string levelText, grText;
    /// The readings stored for the spectrum display's band handles (unbypassed, unscaled, dB).
    double levelDb, grDb, grHeldDb;
};

/// grMeterMode: "GR Meter Mode" (0 "12dB", 1 "6dB", 2 "3dB").
BandMeterView ComputeBandMeterView(const BandMeterInput& in, bool bypassed, int grMeterMode);

struct MainMeterView {
    double bar, peakLine, led;
    std::string text;
};

/// reading and displayGain of the meter, its held reading (display gain included) and clip hold.
MainMeterView ComputeMainMeterView(double reading, double displayGain, double held, double clip);

} // namespace velqar::editor
