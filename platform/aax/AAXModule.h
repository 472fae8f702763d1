#pragma once
// The module side of the AAX stand-in: the description the deliverable
// supplies and the entry points that hand it to a host.

#include "platform/aax/AAXDescriptors.h"

#include <cstdint>

namespace iplug::aax {

/// Supplied by the deliverable (defined once in its own sources): describes its effects.
AAX_Result GetEffectDescriptions(IAAXCollection* collection);

/// The stand-in's SDK version, as ACFGetSDKVersion reports it.
inline constexpr std::uint64_t kStandInSDKVersion = 0x0001000000000000ull;

} // namespace iplug::aax
