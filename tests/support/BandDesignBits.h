#pragma once
// Everything a band's Configure sets, as bit patterns: the configured type, the gain-computer and
// smoother values, every section's design (kind, raw and normalised coefficients; the dynamic
// sections' static and range sets and design values), the display sections' working sets, and the
// meters that Configure starts again. The cascades count only for the cut types: the other types
// leave them as they were.
#include "core/dsp/BandProcessor.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace velqar_test {

class DesignBits {
public:
    void Add(double v) { values.push_back(std::bit_cast<std::uint64_t>(v)); }
    void Add(int v) { values.push_back(static_cast<std::uint64_t>(static_cast<std::uint32_t>(v))); }
    void Add(const CoefficientSet& c) {
        for (double v : {c.b0, c.b1, c.b2, c.a0, c.a1, c.a2}) Add(v);
    }
    void Add(const BiquadSection& s) {
        Add(s.GetKind());
        Add(s.Raw());
        Add(s.Normalised());
    }
    void Add(const DynamicSection& s) {
        Add(s.StaticSet());
        Add(s.RangeSet());
        for (double v : {s.Mode(), s.Frequency(), s.Q(), s.GainDb()}) Add(v);
    }
    std::vector<std::uint64_t> values;
};

inline std::vector<std::uint64_t> BandDesignBits(const BandProcessor& b) {
    DesignBits h;
    h.Add(b.GetType());
    for (double v : {b.Threshold(), b.Ratio(), b.SlopeExponent(), b.KneeFactor(), b.AttackCoefficient(),
                     b.ReleaseCoefficient(), b.RangeLimit(), b.GainDb(), b.StaticGain(),
                     b.Smoother().RiseCoefficient(), b.Smoother().FallCoefficient()})
        h.Add(v);
    for (int c = 0; c < 2; ++c) {
        h.Add(b.DetectorFilter(c));
        h.Add(b.SoloFilter(c));
        h.Add(b.AudioSection(c));
        if (BandProcessor::IsCutType(b.GetType())) {
            h.Add(b.Cascade(c).Slope());
            for (int i = 0; i < SectionCascade::kSections; ++i) h.Add(b.Cascade(c).Section(i));
        }
    }
    h.Add(b.LiveDisplaySection());
    h.Add(b.StaticDisplaySection());
    h.Add(b.LiveDisplaySection().WorkingSet());
    h.Add(b.StaticDisplaySection().WorkingSet());
    for (double v : {b.GainPeak(), b.GainReductionMeter(), b.DetectorLevel(), b.DetectorMaximum()}) h.Add(v);
    return h.values;
}

} // namespace velqar_test
