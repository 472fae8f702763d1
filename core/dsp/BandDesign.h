#pragma once

#include "core/dsp/BiquadSection.h"
#include "core/dsp/DynamicSection.h"
#include "core/dsp/SectionCascade.h"

#include <atomic>

// Everything a band's settings and the processing rate make of a band: the
// gain-computer and smoother coefficients and the filter designs. It is a
// function of the settings and the rate alone and holds no running state, so
// it can be made on any thread and handed to a BandProcessor, which takes it
// with Adopt as Configure would have designed it.
//
// Design is incremental like Configure: what the settings leave as they were
// since the last Design at the same rate is not designed again; the result is
// the same, bit for bit, as a design of everything.
class BandDesign {
public:
    // A band's settings (the arguments of BandProcessor::Configure).
    struct Settings {
        double thresholdDb, ratio, attackMs, releaseMs, rangeDb;
        int type;
        double freq, q, gainDb;
    };

    // Designs for the settings at rate fs.
    void Design(const Settings& settings, double fs);
    // Takes another design whole.
    void CopyFrom(const BandDesign& from);

    // Whether Design has run (since the last Invalidate).
    bool Valid() const noexcept { return mValid; }
    void Invalidate() noexcept { mValid = false; }
    double SampleRate() const noexcept { return mFs; }
    const Settings& Arguments() const noexcept { return mSettings; }

    // The parts, each valid after a Design whose settings name it: the band smoother's
    // coefficient, the gain computer, the cut cascade (cut types only), the detector and solo
    // section, and the dynamic section (designed at the signed range).
    double smoothing = 0.0;
    double threshold = 1.0, ratio = 1.0, slopeExponent = 0.0, kneeFactor = 1.0;
    double attackCoefficient = 0.0, releaseCoefficient = 0.0;
    double rangeLimit = 1.0, rangeLimitInverse = 1.0;
    double staticGain = 1.0;
    SectionCascade cascade;
    BiquadSection detector;
    DynamicSection dynamic;

    // Which parts a band configured with `last` (and `known`: configured at all since it was
    // prepared) must take for `next`: those whose settings differ bit for bit.
    struct Changes {
        bool freq, thresholdOrRatio, attack, release, range, gain, shape, dynamic;
    };
    static Changes Compare(const Settings& next, const Settings& last, bool known) noexcept;

    // The designs of a band type: the detector and solo kind, the dynamic mode and, for a cut,
    // the cascade's direction (-1: not a cut) and slope index. An unknown type has detector kind
    // -1 and dynamic mode -1.
    struct TypeDesign {
        int detectorKind;
        double dynamicMode;
        int cutDirection;
        int cutSlope;
    };
    static TypeDesign DesignOfType(int type) noexcept;

    // For tests: a function called by every Design that designs anything (on the designing
    // thread); null for none.
    static void SetObserver(void (*observer)()) noexcept { sObserver.store(observer, std::memory_order_release); }

private:
    static inline std::atomic<void (*)()> sObserver{nullptr};
    Settings mSettings{};
    double mFs = 0.0;
    bool mValid = false;
};
