#pragma once

#include "core/dsp/SharedValue.h"
#include "platform/graphics/IGraphicsStructs.h"

#include <array>
#include <cstddef>
#include <cstdint>

// A view of one per-band array of the plug-in: element i lies stride elements after element i - 1, so
// a field of a per-band record (for example one reading of a pair) is reached as well as a plain array.
template <typename T> struct BandValues {
    T* data = nullptr;
    std::ptrdiff_t stride = 1;

    constexpr BandValues() = default;
    constexpr BandValues(T* first, std::ptrdiff_t step = 1) : data(first), stride(step) {}
    T& operator[](int band) const { return data[band * stride]; }
    explicit operator bool() const { return data != nullptr; }
};

// The record through which the spectrum display reads and writes the plug-in's per-band arrays. The
// layout fills one on the stack and hands its address to the display's constructor, which copies it.
// The arrays belong to the plug-in and outlive the editor.
struct SpectrumBandLink {
    uint8_t flag = 0;                      // read by no one
    std::array<int32_t, 2> spare{-1, -1};  // read by no one
    int32_t notifyMessage = -1;            // the message the display sends on a gesture (181)
    int32_t typeParam = -1;                // band 1's Type parameter (14)
    int32_t channelParam = -1;             // band 1's Channel parameter (15)
    int32_t slopeParam = -1;               // band 1's slope parameter (-1: none)
    int32_t modeParam = -1;                // band 1's Mode parameter (13)
    int32_t currentBand = -1;              // "Current filter nr"
    int32_t bandCount = -1;                // 8

    BandValues<SharedValue<int>> active;   // 0 off, 1 static, 2 dynamic
    void* unused = nullptr;
    BandValues<SharedValue<int>> type;     // 0..10
    BandValues<SharedValue<double>> gain;  // dB
    BandValues<SharedValue<double>> freq;  // Hz
    BandValues<SharedValue<double>> q;
    BandValues<SharedValue<int>> channel;  // 0 All, 1 Left, 2 Right, 3 Mid, 4 Side
    void* slope = nullptr;
    BandValues<SharedValue<int>> solo;
    BandValues<SharedValue<double>> level;       // band level reading, dB
    BandValues<SharedValue<double>> threshold;   // dB
    BandValues<SharedValue<double>> grReading;   // gain-reduction reading, dB
    BandValues<SharedValue<double>> grHeld;      // held gain-reduction reading, dB
    std::array<float, 4>* handleRects = nullptr; // per band (left, top, right, bottom), written by the display

    // Closing fields, read by no one.
    std::intptr_t closing0 = 0;
    int32_t closing1 = 0;
    uint8_t closing2 = 0;
    std::intptr_t closing3 = 0;
    int32_t closing4 = 0;
};

// The spectrum display's record of the last gesture over its plot, read by the handler of the spectrum
// command message and by the band editing commands.
struct SpectrumGesture {
    int32_t bandUnderPointer = -1; // result of the last band hit test; -1 none
    int32_t lastHoveredBand = -1;  // result of the hit test before it
    int32_t notifyMessage = -1;    // 181, from the band link
    iplug::igraphics::IMouseMod mod;
    uint8_t doubleClick = 0; // set while a double click is notified
    uint8_t press = 0;       // set by a press over the plot until the next press, drag, double click or wheel
    uint8_t drag = 0;        // set while a drag is notified
    uint8_t wheel = 0;       // set while a wheel turn is notified
    uint8_t pointerDown = 0; // from the end of a press to the release or leave
    uint8_t release = 0;     // set while a release is notified
    uint8_t hover = 0;       // set while a change of the hovered band is notified
    uint8_t emptySpace = 0;  // a press or drag found no band (or the handles are hidden)
    uint8_t menuOpen = 0;    // the band menu is open
    float magnitudeDelta = 0.f;   // dB on the EQ axis of the last drag step (downwards positive)
    float frequencyDelta = 0.f;   // decades of the last drag step
    float wheelValue = 0.f;       // the last wheel delta, sign reversed
    uint8_t listening = 0;        // a listen filter sounds (set and cleared by the plug-in)
    float pointerLevel = 0.f;     // dB on the EQ axis at the last press or drag
    float pointerFrequency = 0.f; // Hz at the last press or drag
};
