/*
 * Designs odd-length symmetric lowpass FIR filters by the Remez exchange, and finds the shortest
 * length that meets a ripple target. Exchange runs one design on a dense grid over both bands,
 * with frequencies in cycles per sample up to 0.5. Recursive seeds a long design with the extremal
 * frequencies of a design about half as long. DesignEquirippleLowpass estimates the length,
 * calibrates it with one design and steps by the length modulo. It falls back to a Kaiser design
 * when no exchange succeeds, and caches each result under a mutex, keyed by all its arguments.
 */
#include "platform/dsp/EquirippleLowpass.h"

#include "platform/dsp/KaiserLowpass.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <tuple>

namespace r8b {

namespace {

// There are sixteen grid points per cosine term, and an exchange that has not settled within sixty
// iterations counts as failed.
constexpr int kGridDensity = 16;
constexpr int kMaxIterations = 60;

// The response of an odd-length symmetric filter, A(ω) = sum a_k cos(kω), is a
// polynomial in x = cos ω; the exchange interpolates it through r points
// (barycentric form) and moves the points to the extrema of the error.
struct Interpolant {
    std::vector<double> x;     // nodes
    std::vector<double> value; // A at the nodes
    std::vector<double> weight;

    // This is the barycentric formula. At a node it returns that node's value exactly, and
    // elsewhere it returns the weight-averaged values, each weight divided by the distance to its
    // node.
    double operator()(double at) const noexcept {
        double num = 0.0;
        double den = 0.0;
        for (std::size_t j = 0; j < x.size(); ++j) {
            const double d = at - x[j];
            if (d == 0.0) return value[j];
            const double t = weight[j] / d;
            num += t * value[j];
            den += t;
        }
        return num / den;
    }
};

} // namespace

namespace {

// The exchange from a starting set of extremal frequencies (empty: spread
// evenly); on success also returns the final set.
std::vector<double> Exchange(int length, double passEdge, double stopEdge, double stopWeight,
                             const std::vector<double>& start, double& deviation,
                             std::vector<double>& extremal) {
    // Even or short lengths, and edges outside 0 < passEdge < stopEdge < 0.5, give an empty
    // result. A NaN edge fails the negated tests too.
    deviation = 0.0;
    if (length < 3 || length % 2 == 0 || !(passEdge > 0.0) || !(stopEdge > passEdge) || !(stopEdge < 0.5))
        return {};
    // For length 7: m = 3, r = 4 cosine terms and nExt = 5 extremal points.
    const int m = (length - 1) / 2;
    const int r = m + 1;    // cosine terms
    const int nExt = r + 1; // extremal points

    // Dense grid over both bands, edges included.
    const double measure = passEdge + (0.5 - stopEdge);
    const int total = kGridDensity * r;
    const int gp = std::max(2, static_cast<int>(std::lround(total * passEdge / measure)));
    const int gs = std::max(2, static_cast<int>(std::lround(total * (0.5 - stopEdge) / measure)));
    const int g = gp + gs;
    std::vector<double> gx(static_cast<std::size_t>(g));
    std::vector<double> desired(static_cast<std::size_t>(g));
    std::vector<double> weight(static_cast<std::size_t>(g));
    // Each band includes both of its edges. At least two points per band keeps the divisors gp - 1
    // and gs - 1 nonzero. The x = cos 2πf falls as the index rises.
    for (int i = 0; i < g; ++i) {
        const bool pass = i < gp;
        const double f = pass ? passEdge * i / (gp - 1) : stopEdge + (0.5 - stopEdge) * (i - gp) / (gs - 1);
        gx[static_cast<std::size_t>(i)] = std::cos(2.0 * std::numbers::pi * f);
        desired[static_cast<std::size_t>(i)] = pass ? 1.0 : 0.0;
        weight[static_cast<std::size_t>(i)] = pass ? 1.0 : stopWeight;
    }
    // Fewer than two grid points per extremal point leaves too little room for the exchange, so
    // the design fails.
    if (g < 2 * nExt) return {};

    std::vector<int> ext(static_cast<std::size_t>(nExt));
    // With no usable start, the points are spread evenly. For g = 64 and nExt = 5 the indices are
    // 0, 15, 31, 47 and 63.
    if (start.size() < 4) {
        for (int j = 0; j < nExt; ++j)
            ext[static_cast<std::size_t>(j)] =
                static_cast<int>((static_cast<long long>(j) * (g - 1)) / (nExt - 1));
    } else {
        // Reference scaling: the extremal frequencies of a shorter design,
        // stretched over as many points per band as this length needs.
        const int cp = static_cast<int>(
            std::count_if(start.begin(), start.end(), [&](double f) { return f <= passEdge; }));
        // Interpolating between neighbours needs at least two start frequencies in each band.
        const int cs = static_cast<int>(start.size()) - cp;
        if (cp < 2 || cs < 2) return {};
        // The pass band keeps the start set's share of the points, clamped so that each band gets
        // at least two. This keeps out - 1 in place nonzero.
        const int np = std::clamp(
            static_cast<int>(std::lround(static_cast<double>(cp) * nExt / static_cast<double>(start.size()))),
            2, nExt - 2);
        const int ns = nExt - np;
        // Output i falls at position t along the band's start frequencies, and its frequency is
        // read off linearly. The result is rounded to that band's grid. For have = 3 and out = 5:
        // t = 0, 0.5, 1, 1.5, 2. At t = 2, k is capped at 1, which gives the last start frequency.
        auto place = [&](int first, int count, int have, int out, double lo, double hi, int g0, int gn) {
            for (int i = 0; i < out; ++i) {
                const double t = static_cast<double>(i) * (have - 1) / (out - 1);
                const int k = std::min(static_cast<int>(t), have - 2);
                const double f = start[static_cast<std::size_t>(first + k)] +
                                 (t - k) * (start[static_cast<std::size_t>(first + k + 1)] -
                                            start[static_cast<std::size_t>(first + k)]);
                const int idx = g0 + static_cast<int>(std::lround((f - lo) / (hi - lo) * (gn - 1)));
                ext[static_cast<std::size_t>(count + i)] = std::clamp(idx, g0, g0 + gn - 1);
            }
        };
        place(0, 0, cp, np, 0.0, passEdge, 0, gp);
        place(cp, np, cs, ns, stopEdge, 0.5, gp, gs);
        // The forward pass pushes repeated indices up by one. The backward pass pulls them down
        // from the top. If that pushes the first index below zero, there are not enough grid
        // points and the design fails.
        for (int j = 1; j < nExt; ++j)
            ext[static_cast<std::size_t>(j)] =
                std::max(ext[static_cast<std::size_t>(j)], ext[static_cast<std::size_t>(j - 1)] + 1);
        for (int j = nExt - 2; j >= 0; --j)
            ext[static_cast<std::size_t>(j)] =
                std::min(ext[static_cast<std::size_t>(j)], ext[static_cast<std::size_t>(j + 1)] - 1);
        if (ext[0] < 0) return {};
    }

    Interpolant a;
    std::vector<double> error(static_cast<std::size_t>(g));
    std::vector<double> logs(static_cast<std::size_t>(nExt));
    std::vector<double> signs(static_cast<std::size_t>(nExt));
    std::vector<int> found;
    double delta = 0.0;
    bool settled = false;
    for (int iteration = 0; iteration < kMaxIterations && !settled; ++iteration) {
        // Barycentric weights 1 / prod (x_j - x_i), scaled by a common factor.
        std::vector<double> xe(static_cast<std::size_t>(nExt));
        for (int j = 0; j < nExt; ++j)
            xe[static_cast<std::size_t>(j)] = gx[static_cast<std::size_t>(ext[static_cast<std::size_t>(j)])];
        double smallest = 0.0;
        for (int j = 0; j < nExt; ++j) {
            double s = 0.0;
            double sign = 1.0;
            for (int i = 0; i < nExt; ++i) {
                if (i == j) continue;
                const double d = xe[static_cast<std::size_t>(j)] - xe[static_cast<std::size_t>(i)];
                s += std::log(std::fabs(d));
                if (d < 0.0) sign = -sign;
            }
            logs[static_cast<std::size_t>(j)] = s;
            signs[static_cast<std::size_t>(j)] = sign;
            smallest = j == 0 ? s : std::min(smallest, s);
        }
        std::vector<double> b(static_cast<std::size_t>(nExt));
        double num = 0.0;
        double den = 0.0;
        for (int j = 0; j < nExt; ++j) {
            const std::size_t e = static_cast<std::size_t>(ext[static_cast<std::size_t>(j)]);
            const double bj =
                signs[static_cast<std::size_t>(j)] * std::exp(smallest - logs[static_cast<std::size_t>(j)]);
            b[static_cast<std::size_t>(j)] = bj;
            num += bj * desired[e];
            den += (j % 2 == 0 ? bj : -bj) / weight[e];
        }
        // Delta is the levelled error: the ±delta / W that alternates across all nExt points while
        // an r-term polynomial still passes through them.
        delta = num / den;

        // Interpolate through the first r points with the error ±delta.
        a.x.assign(xe.begin(), xe.begin() + r);
        a.value.resize(static_cast<std::size_t>(r));
        a.weight.resize(static_cast<std::size_t>(r));
        for (int j = 0; j < r; ++j) {
            const std::size_t e = static_cast<std::size_t>(ext[static_cast<std::size_t>(j)]);
            a.value[static_cast<std::size_t>(j)] = desired[e] - (j % 2 == 0 ? delta : -delta) / weight[e];
            a.weight[static_cast<std::size_t>(j)] =
                b[static_cast<std::size_t>(j)] *
                (xe[static_cast<std::size_t>(j)] - xe[static_cast<std::size_t>(r)]);
        }
        for (int i = 0; i < g; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            error[k] = weight[k] * (desired[k] - a(gx[k]));
        }

        // Local extrema of the error within each band, alternating in sign.
        const double floor = std::fabs(delta) * (1.0 - 1e-6);
        for (const double limit : {floor, 0.0}) {
            found.clear();
            for (int i = 0; i < g; ++i) {
                const double e = error[static_cast<std::size_t>(i)];
                // Points are not compared across the transition band, and a missing neighbour
                // passes the test, so band edges can be extrema. A plateau counts once, at its
                // last point.
                const bool hasLeft = i != 0 && i != gp;
                const bool hasRight = i != g - 1 && i != gp - 1;
                const double left = hasLeft ? error[static_cast<std::size_t>(i - 1)] : 0.0;
                const double right = hasRight ? error[static_cast<std::size_t>(i + 1)] : 0.0;
                const bool peak = e > 0.0 && (!hasLeft || e >= left) && (!hasRight || e > right);
                const bool dip = e < 0.0 && (!hasLeft || e <= left) && (!hasRight || e < right);
                if ((!peak && !dip) || std::fabs(e) < limit) continue;
                // Two extrema of the same sign in a row keep only the larger, so found alternates
                // in sign.
                if (!found.empty() && (error[static_cast<std::size_t>(found.back())] > 0.0) == (e > 0.0)) {
                    if (std::fabs(e) > std::fabs(error[static_cast<std::size_t>(found.back())]))
                        found.back() = i;
                } else {
                    found.push_back(i);
                }
            }
            if (static_cast<int>(found.size()) >= nExt) break;
        }
        if (static_cast<int>(found.size()) < nExt) return {};
        // Too many: drop the smallest extremum and keep the alternation (the
        // larger of its two neighbours stays), or the smaller end.
        while (static_cast<int>(found.size()) > nExt) {
            auto size = [&](std::size_t j) { return std::fabs(error[static_cast<std::size_t>(found[j])]); };
            if (static_cast<int>(found.size()) == nExt + 1) {
                if (size(0) < size(found.size() - 1))
                    found.erase(found.begin());
                else
                    found.pop_back();
                continue;
            }
            std::size_t j = 0;
            for (std::size_t i = 1; i < found.size(); ++i)
                if (size(i) < size(j)) j = i;
            found.erase(found.begin() + static_cast<std::ptrdiff_t>(j));
            if (j > 0 && j < found.size()) {
                const std::size_t drop = size(j - 1) < size(j) ? j - 1 : j;
                found.erase(found.begin() + static_cast<std::ptrdiff_t>(drop));
            }
        }
        double largest = 0.0;
        double least = 0.0;
        for (std::size_t j = 0; j < found.size(); ++j) {
            const double e = std::fabs(error[static_cast<std::size_t>(found[j])]);
            largest = j == 0 ? e : std::max(largest, e);
            least = j == 0 ? e : std::min(least, e);
        }
        // The set has settled when it is unchanged or when the extremum sizes agree to within 1e-6
        // of the largest.
        settled = found == ext || largest - least <= 1e-6 * largest;
        ext = found;
    }
    if (!settled) return {};

    // Taps from the response at k / length, k = 0 ... m.
    std::vector<double> response(static_cast<std::size_t>(r));
    for (int k = 0; k <= m; ++k)
        response[static_cast<std::size_t>(k)] = a(std::cos(2.0 * std::numbers::pi * k / length));
    std::vector<double> cosine(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i)
        cosine[static_cast<std::size_t>(i)] = std::cos(2.0 * std::numbers::pi * i / length);
    std::vector<double> taps(static_cast<std::size_t>(length));
    for (int n = 0; n <= m; ++n) {
        double s = response[0];
        for (int k = 1; k <= m; ++k)
            s += 2.0 * response[static_cast<std::size_t>(k)] *
                 cosine[static_cast<std::size_t>((static_cast<long long>(k) * (m - n)) % length)];
        taps[static_cast<std::size_t>(n)] = s / length;
        taps[static_cast<std::size_t>(length - 1 - n)] = s / length;
    }
    deviation = std::fabs(delta);
    extremal.clear();
    // The final extremal set is returned as frequencies, using the same mapping that built the
    // grid.
    for (const int e : ext)
        extremal.push_back(e < gp ? passEdge * e / (gp - 1)
                                  : stopEdge + (0.5 - stopEdge) * (e - gp) / (gs - 1));
    return taps;
}

// Designs of more than this many taps start from the extremal set of a design
// of about half the length.
constexpr int kScaledFrom = 255;

// The shorter length is kept odd. Length 1001 is seeded from 501, which is seeded from 251, which
// starts evenly. If the shorter design fails, the start is cleared and the spacing is even.
std::vector<double> Recursive(int length, double passEdge, double stopEdge, double stopWeight,
                              double& deviation, std::vector<double>& extremal) {
    std::vector<double> start;
    if (length > kScaledFrom) {
        const int shorter = (length - 1) / 2 | 1;
        double unused = 0.0;
        if (Recursive(shorter, passEdge, stopEdge, stopWeight, unused, start).empty()) start.clear();
    }
    return Exchange(length, passEdge, stopEdge, stopWeight, start, deviation, extremal);
}

} // namespace

// An empty result means the exchange failed. In that case the deviation is either 0 or left as the
// failing exchange set it.
std::vector<double> RemezLowpass(int length, double passEdge, double stopEdge, double stopWeight,
                                 double& deviation) {
    std::vector<double> extremal;
    return Recursive(length, passEdge, stopEdge, stopWeight, deviation, extremal);
}

// Double keys must match exactly. The lock is not held while designing, and emplace leaves an
// entry that is already there in place.
std::vector<double> DesignEquirippleLowpass(double passEdge, double stopEdge, double passDeviation,
                                            double attenuationDb, int lengthModulo) {
    using Key = std::tuple<double, double, double, double, int>;
    static std::mutex lock;
    static std::map<Key, std::vector<double>> designs;
    const Key key{passEdge, stopEdge, passDeviation, attenuationDb, lengthModulo};
    {
        const std::lock_guard<std::mutex> guard(lock);
        const auto it = designs.find(key);
        if (it != designs.end()) return it->second;
    }

    const int modulo = std::max(2, lengthModulo);
    // Returns the smallest length at or above n that is odd and leaves 1 modulo the length modulo.
    // For modulo 4 and n = 10, it returns 13.
    auto valid = [modulo](int n) {
        while (n % modulo != 1 % modulo || n % 2 == 0) ++n;
        return n;
    };
    // Some room for the response between the points of the grid: 1 % in the
    // pass band, half a decibel in the stop band.
    const double target = 0.99 * passDeviation;
    const double stopDeviation = std::pow(10.0, -(attenuationDb + 0.5) / 20.0);
    const double weight = target / stopDeviation;
    const double width = stopEdge - passEdge;
    // Length estimate for equal-ripple filters, and the growth of -log10 of the
    // deviation per tap that goes with it.
    const double perTap = 14.6 * width / 20.0;
    const double estimate = (-10.0 * std::log10(target * stopDeviation) - 13.0) / (14.6 * width) + 1.0;

    std::vector<double> best;
    // Only a design within target replaces best, so best always holds the last length that met the
    // target.
    auto meets = [&](int n, double& deviation) {
        std::vector<double> taps = RemezLowpass(n, passEdge, stopEdge, weight, deviation);
        if (taps.empty()) return false;
        if (deviation > target) return false;
        best = std::move(taps);
        return true;
    };
    // A bad width or target makes the estimate NaN or infinite, and estimates of 4000 taps or more
    // skip the exchange. Both cases go to the Kaiser design.
    if (std::isfinite(estimate) && estimate < 4000.0 && width > 0.0 && target > 0.0) {
        int n = valid(std::max(3, static_cast<int>(std::ceil(estimate))));
        double deviation = 0.0;
        // One design to calibrate the estimate, then steps of the length modulo.
        if (!RemezLowpass(n, passEdge, stopEdge, weight, deviation).empty() && deviation > 0.0) {
            // With deviation 1e-3, target 1e-4 and width 0.05: perTap = 0.0365 and more ≈ 27.4, so
            // 28 taps are added. A negative value shortens n.
            const double more = (std::log10(deviation) - std::log10(target)) / perTap;
            n = valid(std::max(3, n + static_cast<int>(std::ceil(more))));
            // On success, up to four shorter lengths are tried, stopping at the first failure.
            // Otherwise up to eight longer lengths are tried until one meets the target.
            if (meets(n, deviation)) {
                for (int tries = 0; tries < 4 && n - modulo >= 3; ++tries) {
                    if (!meets(n - modulo, deviation)) break;
                    n -= modulo;
                }
            } else {
                for (int tries = 0; tries < 8 && best.empty(); ++tries) {
                    n += modulo;
                    meets(n, deviation);
                }
            }
        }
    }
    // The Kaiser design gets at least the attenuation that matches the pass deviation. For a
    // target of 0.0099 that is about 40.1 dB.
    if (best.empty()) {
        const double deepest = std::max(attenuationDb, -20.0 * std::log10(target));
        best = DesignKaiserLowpass(passEdge, stopEdge, deepest, lengthModulo);
    }
    const std::lock_guard<std::mutex> guard(lock);
    designs.emplace(key, best);
    return best;
}

} // namespace r8b
