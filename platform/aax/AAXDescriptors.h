/*
 * Records, in memory, how a plug-in describes itself to an AAX host. Description code calls the
 * abstract classes, and the concrete classes keep each call's values for reading back. The objects
 * form a chain, each made by its parent's New call and then handed back through an Add or Set
 * call: the collection makes effect descriptors, an effect makes component descriptors, and a
 * component makes property maps. Judging by the fields, the unique_ptr vectors hold what was made,
 * while separate const-pointer vectors and mProperties list what was added, so the pointers
 * readers get live as long as the object that made them.
 */
#pragma once
// The description objects a host hands to a plug-in module: the collection,
// the effect descriptor, the component descriptor and the property map, as
// interfaces (what the plug-in calls) with the stand-in's own implementations
// (which keep everything for reading back).

#include "platform/aax/AAXTypes.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace iplug::aax {

class IAAXPropertyMap {
public:
    virtual ~IAAXPropertyMap() = default;
    // Values are signed 32-bit, so an unsigned four-character id must be converted first;
    // DescribePlugConfiguration does this with a cast.
    virtual AAX_Result AddProperty(AAX_EProperty id, std::int32_t value) = 0;
};

class IAAXComponentDescriptor {
public:
    virtual ~IAAXComponentDescriptor() = default;
    virtual AAX_Result AddAudioIn(AAX_EStemFormat format) = 0;
    virtual AAX_Result AddAudioOut(AAX_EStemFormat format) = 0;
    virtual AAX_Result AddSideChainIn(AAX_EStemFormat format) = 0;
    virtual AAX_Result AddAuxOutputStem(AAX_EStemFormat format, std::string_view name) = 0;
    virtual AAX_Result AddMeter(AAX_CTypeID id, std::string_view name) = 0;
    // channelMask is a bit mask; DescribePlugConfiguration passes 0xFFFF for a transport node and
    // the setup record's mask for every other node.
    virtual AAX_Result AddMIDINode(AAX_EMIDINodeType type, std::string_view name,
                                   std::uint32_t channelMask) = 0;
    /// A new property map owned by the component; null when none could be made.
    virtual IAAXPropertyMap* NewPropertyMap() = 0;
    /// The component's properties (a map made by NewPropertyMap).
    virtual AAX_Result SetProperties(IAAXPropertyMap* properties) = 0;
};

class IAAXEffectDescriptor {
public:
    virtual ~IAAXEffectDescriptor() = default;
    /// A new component descriptor owned by the effect; null when none could be made.
    virtual IAAXComponentDescriptor* NewComponentDescriptor() = 0;
    // Takes a component made by this effect's NewComponentDescriptor; making one and adding it are
    // separate steps, so DescribePlugConfiguration can make a component and never list it.
    virtual AAX_Result AddComponent(IAAXComponentDescriptor* component) = 0;
    virtual AAX_Result AddName(std::string_view name) = 0;
    virtual AAX_Result AddCategory(std::uint32_t category) = 0;
    virtual AAX_Result AddProcPtr(CreateObjectProc proc, AAX_EProcPtrID kind) = 0;
};

class IAAXCollection {
public:
    virtual ~IAAXCollection() = default;
    /// A new effect descriptor owned by the collection; null when none could be made.
    virtual IAAXEffectDescriptor* NewDescriptor() = 0;
    // The effect id is kept as text beside the descriptor, but ACFRegisterComponent finds effects
    // by their position in Effects(), not by this id.
    virtual AAX_Result AddEffect(std::string_view effectID, IAAXEffectDescriptor* effect) = 0;
    virtual AAX_Result SetManufacturerName(std::string_view name) = 0;
    virtual AAX_Result AddPackageName(std::string_view name) = 0;
    virtual AAX_Result SetPackageVersion(std::uint32_t version) = 0;
};

// ---- the stand-in's implementations ------------------------------------------------------------

class AAXPropertyMap : public IAAXPropertyMap {
public:
    AAX_Result AddProperty(AAX_EProperty id, std::int32_t value) override;
    // Empty for an id that has no stored value.
    std::optional<std::int32_t> Get(AAX_EProperty id) const;
    // The map is ordered by numeric property id, so iteration runs from ManufacturerID (1)
    // upwards, not in the order the properties were added.
    const std::map<AAX_EProperty, std::int32_t>& All() const { return mValues; }

private:
    std::map<AAX_EProperty, std::int32_t> mValues;
};

// One MIDI node as AddMIDINode received it; the defaulted == compares type, name and mask, so a
// recorded node can be checked whole against an expected one.
struct AAXMIDINode {
    AAX_EMIDINodeType type;
    std::string name;
    std::uint32_t channelMask;
    bool operator==(const AAXMIDINode&) const = default;
};

// Same pattern as AAXMIDINode: an id and a name, compared field by field.
struct AAXMeter {
    AAX_CTypeID id;
    std::string name;
    bool operator==(const AAXMeter&) const = default;
};

class AAXComponentDescriptor : public IAAXComponentDescriptor {
public:
    AAX_Result AddAudioIn(AAX_EStemFormat format) override;
    AAX_Result AddAudioOut(AAX_EStemFormat format) override;
    AAX_Result AddSideChainIn(AAX_EStemFormat format) override;
    AAX_Result AddAuxOutputStem(AAX_EStemFormat format, std::string_view name) override;
    AAX_Result AddMeter(AAX_CTypeID id, std::string_view name) override;
    AAX_Result AddMIDINode(AAX_EMIDINodeType type, std::string_view name, std::uint32_t channelMask) override;
    IAAXPropertyMap* NewPropertyMap() override;
    AAX_Result SetProperties(IAAXPropertyMap* properties) override;

    // --- reading back ------------------------------------------------------------------------
    std::optional<AAX_EStemFormat> AudioIn() const { return mAudioIn; }
    std::optional<AAX_EStemFormat> AudioOut() const { return mAudioOut; }
    std::optional<AAX_EStemFormat> SideChainIn() const { return mSideChainIn; }
    const std::vector<std::pair<AAX_EStemFormat, std::string>>& AuxOutputStems() const { return mAuxOutputs; }
    const std::vector<AAXMeter>& Meters() const { return mMeters; }
    const std::vector<AAXMIDINode>& MIDINodes() const { return mMIDINodes; }
    // Null until SetProperties has been given a map; the pointer is const because the component
    // only reads it back.
    const AAXPropertyMap* Properties() const { return mProperties; }

private:
    // Each is empty until its Add call, and an optional holds one value, so a component records at
    // most one main input, output and side-chain format.
    std::optional<AAX_EStemFormat> mAudioIn, mAudioOut, mSideChainIn;
    // Aux output stems keep their order, and each name may be empty.
    std::vector<std::pair<AAX_EStemFormat, std::string>> mAuxOutputs;
    std::vector<AAXMeter> mMeters;
    std::vector<AAXMIDINode> mMIDINodes;
    // Keeps every map made by NewPropertyMap, set or not, so a map given to SetProperties stays
    // valid for the component's lifetime.
    std::vector<std::unique_ptr<AAXPropertyMap>> mOwnedMaps;
    const AAXPropertyMap* mProperties = nullptr;
};

class AAXEffectDescriptor : public IAAXEffectDescriptor {
public:
    IAAXComponentDescriptor* NewComponentDescriptor() override;
    AAX_Result AddComponent(IAAXComponentDescriptor* component) override;
    AAX_Result AddName(std::string_view name) override;
    AAX_Result AddCategory(std::uint32_t category) override;
    AAX_Result AddProcPtr(CreateObjectProc proc, AAX_EProcPtrID kind) override;

    // --- reading back ------------------------------------------------------------------------
    const std::vector<std::string>& Names() const { return mNames; }
    const std::vector<std::uint32_t>& Categories() const { return mCategories; }
    const std::vector<const AAXComponentDescriptor*>& Components() const { return mComponents; }
    /// The registered procedure of a kind, or null.
    CreateObjectProc ProcPtr(AAX_EProcPtrID kind) const;

private:
    std::vector<std::unique_ptr<AAXComponentDescriptor>> mOwnedComponents;
    // Non-owning list of the components that were added; the pointers stay valid while this effect
    // lives.
    std::vector<const AAXComponentDescriptor*> mComponents;
    std::vector<std::string> mNames;
    std::vector<std::uint32_t> mCategories;
    // One procedure per kind, kept in a map keyed by kind.
    std::map<AAX_EProcPtrID, CreateObjectProc> mProcs;
};

class AAXCollection : public IAAXCollection {
public:
    IAAXEffectDescriptor* NewDescriptor() override;
    AAX_Result AddEffect(std::string_view effectID, IAAXEffectDescriptor* effect) override;
    AAX_Result SetManufacturerName(std::string_view name) override;
    AAX_Result AddPackageName(std::string_view name) override;
    AAX_Result SetPackageVersion(std::uint32_t version) override;

    // --- reading back ------------------------------------------------------------------------
    struct Effect {
        std::string id;
        // Non-owning. ACFRegisterComponent casts the const away to hand it to the host as void*.
        const AAXEffectDescriptor* descriptor;
    };
    const std::vector<Effect>& Effects() const { return mEffects; }
    const std::string& ManufacturerName() const { return mManufacturerName; }
    const std::vector<std::string>& PackageNames() const { return mPackageNames; }
    std::optional<std::uint32_t> PackageVersion() const { return mPackageVersion; }

private:
    std::vector<std::unique_ptr<AAXEffectDescriptor>> mOwnedEffects;
    std::vector<Effect> mEffects;
    std::string mManufacturerName;
    std::vector<std::string> mPackageNames;
    // Empty until SetPackageVersion is called, so a reader can tell an unset version from version
    // 0.
    std::optional<std::uint32_t> mPackageVersion;
};

} // namespace iplug::aax
