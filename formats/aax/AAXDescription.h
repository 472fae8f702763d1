#pragma once
// Velqar's AAX description: one effect, "Velqar", with one configuration per
// channel configuration of the AAX build, and the creation procedure of its
// instances.

#include "platform/aax/AAXDescriptors.h"

#include <string_view>

/// The effect identifier: "com", the maker's name, "aax", the plug-in name.
inline constexpr std::string_view kAAXEffectID = "com.Kelmora.aax.Velqar";
inline constexpr std::string_view kAAXManufacturerName = "Kelmora";

/// Describes the effect into the collection. 0 for success, otherwise the failures met combined by
/// bitwise or (the effect is then left out), or AAX_ERROR_NULL_OBJECT when no effect descriptor
/// could be made. The manufacturer name and package version are set whatever else failed.
iplug::aax::AAX_Result DescribeAAXEffect(iplug::aax::IAAXCollection* collection);

/// The effect-parameters procedure: a new instance's effect-parameters object, or null.
iplug::aax::AAXObject* CreateAAXEffectParameters();
