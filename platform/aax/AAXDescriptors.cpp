/*
 * Builds plugin descriptions in memory as a tree: a collection owns effect descriptors, each
 * effect owns component descriptors, and each component owns property maps. Every New* method
 * stores the new object in an owning vector and hands back a raw pointer that stays valid for the
 * owner's lifetime. The matching Add* or Set* call accepts only a pointer made by that same owner,
 * so objects must be created through New* before they are attached. A process-wide trace sink,
 * guarded by one mutex, receives assertion text.
 */
#include "platform/aax/AAXDescriptors.h"

#include <algorithm>
#include <mutex>

namespace iplug::aax {

namespace {

// Function-local statics are built on first use, so the lock and sink exist before any caller can
// reach them, whatever the static initialisation order.
std::mutex& TraceLock() {
    static std::mutex lock;
    return lock;
}
TraceSink& Sink() {
    static TraceSink sink;
    return sink;
}

// Whether p is one of the objects in owned.
template <typename T, typename U> bool Owns(const std::vector<std::unique_ptr<T>>& owned, const U* p) {
    // Compares addresses only, in a linear scan, so a pointer created by a different owner is
    // rejected even if its type matches.
    return std::any_of(owned.begin(), owned.end(), [p](const std::unique_ptr<T>& o) { return o.get() == p; });
}

} // namespace

void SetTraceSink(TraceSink sink) {
    std::lock_guard<std::mutex> guard(TraceLock());
    Sink() = std::move(sink);
}

void TraceAssertion(std::string_view condition) {
    std::lock_guard<std::mutex> guard(TraceLock());
    // The sink runs while the lock is held, so it must not call SetTraceSink or TraceAssertion
    // itself.
    if (Sink()) Sink()(condition);
}

// ---- property map ---------------------------------------------------------------------------------

AAX_Result AAXPropertyMap::AddProperty(AAX_EProperty id, std::int32_t value) {
    // Adding the same id again overwrites the value, so the last call wins and the call never
    // fails.
    mValues[id] = value;
    return AAX_SUCCESS;
}

std::optional<std::int32_t> AAXPropertyMap::Get(AAX_EProperty id) const {
    const auto it = mValues.find(id);
    if (it == mValues.end()) return std::nullopt;
    return it->second;
}

// ---- component ------------------------------------------------------------------------------------

AAX_Result AAXComponentDescriptor::AddAudioIn(AAX_EStemFormat format) {
    // Formats with zero or fewer channels are refused, and each single stem can be set once; a
    // second call fails and keeps the first format.
    if (ChannelsOfStemFormat(format) <= 0 || mAudioIn) return AAX_ERROR_INVALID_ARGUMENT;
    mAudioIn = format;
    return AAX_SUCCESS;
}

AAX_Result AAXComponentDescriptor::AddAudioOut(AAX_EStemFormat format) {
    if (ChannelsOfStemFormat(format) <= 0 || mAudioOut) return AAX_ERROR_INVALID_ARGUMENT;
    mAudioOut = format;
    return AAX_SUCCESS;
}

AAX_Result AAXComponentDescriptor::AddSideChainIn(AAX_EStemFormat format) {
    if (ChannelsOfStemFormat(format) <= 0 || mSideChainIn) return AAX_ERROR_INVALID_ARGUMENT;
    mSideChainIn = format;
    return AAX_SUCCESS;
}

AAX_Result AAXComponentDescriptor::AddAuxOutputStem(AAX_EStemFormat format, std::string_view name) {
    // Unlike the single stems, any number of aux outputs may be added, and their names are neither
    // checked nor required to be unique.
    if (ChannelsOfStemFormat(format) <= 0) return AAX_ERROR_INVALID_ARGUMENT;
    mAuxOutputs.emplace_back(format, std::string(name));
    return AAX_SUCCESS;
}

AAX_Result AAXComponentDescriptor::AddMeter(AAX_CTypeID id, std::string_view name) {
    // Meter ids and MIDI node names are stored as given, with no duplicate check.
    mMeters.push_back({id, std::string(name)});
    return AAX_SUCCESS;
}

AAX_Result AAXComponentDescriptor::AddMIDINode(AAX_EMIDINodeType type, std::string_view name,
                                               std::uint32_t channelMask) {
    mMIDINodes.push_back({type, std::string(name), channelMask});
    return AAX_SUCCESS;
}

IAAXPropertyMap* AAXComponentDescriptor::NewPropertyMap() {
    mOwnedMaps.push_back(std::make_unique<AAXPropertyMap>());
    return mOwnedMaps.back().get();
}

AAX_Result AAXComponentDescriptor::SetProperties(IAAXPropertyMap* properties) {
    if (properties == nullptr) return AAX_ERROR_NULL_OBJECT;
    // The static_cast below relies on this check, which proves the map came from this component's
    // NewPropertyMap. A later call replaces the pointer, while the earlier map stays owned.
    if (!Owns(mOwnedMaps, properties)) return AAX_ERROR_INVALID_ARGUMENT;
    mProperties = static_cast<const AAXPropertyMap*>(properties);
    return AAX_SUCCESS;
}

// ---- effect ---------------------------------------------------------------------------------------

IAAXComponentDescriptor* AAXEffectDescriptor::NewComponentDescriptor() {
    mOwnedComponents.push_back(std::make_unique<AAXComponentDescriptor>());
    return mOwnedComponents.back().get();
}

AAX_Result AAXEffectDescriptor::AddComponent(IAAXComponentDescriptor* component) {
    if (component == nullptr) return AAX_ERROR_NULL_OBJECT;
    if (!Owns(mOwnedComponents, component)) return AAX_ERROR_INVALID_ARGUMENT;
    const auto* c = static_cast<const AAXComponentDescriptor*>(component);
    // Each component can be attached once; a second AddComponent with the same pointer returns
    // AAX_ERROR_DUPLICATE_ENTRY.
    if (std::find(mComponents.begin(), mComponents.end(), c) != mComponents.end())
        return AAX_ERROR_DUPLICATE_ENTRY;
    mComponents.push_back(c);
    return AAX_SUCCESS;
}

AAX_Result AAXEffectDescriptor::AddName(std::string_view name) {
    if (name.empty()) return AAX_ERROR_INVALID_ARGUMENT;
    mNames.emplace_back(name);
    return AAX_SUCCESS;
}

AAX_Result AAXEffectDescriptor::AddCategory(std::uint32_t category) {
    mCategories.push_back(category);
    return AAX_SUCCESS;
}

AAX_Result AAXEffectDescriptor::AddProcPtr(CreateObjectProc proc, AAX_EProcPtrID kind) {
    if (proc == nullptr) return AAX_ERROR_NULL_OBJECT;
    if (kind != kAAX_ProcPtrID_Create_EffectParameters && kind != kAAX_ProcPtrID_Create_EffectGUI)
        return AAX_ERROR_INVALID_ARGUMENT;
    // A second proc of the same kind replaces the first.
    mProcs[kind] = proc;
    return AAX_SUCCESS;
}

CreateObjectProc AAXEffectDescriptor::ProcPtr(AAX_EProcPtrID kind) const {
    const auto it = mProcs.find(kind);
    return it != mProcs.end() ? it->second : nullptr;
}

// ---- collection -----------------------------------------------------------------------------------

IAAXEffectDescriptor* AAXCollection::NewDescriptor() {
    mOwnedEffects.push_back(std::make_unique<AAXEffectDescriptor>());
    return mOwnedEffects.back().get();
}

AAX_Result AAXCollection::AddEffect(std::string_view effectID, IAAXEffectDescriptor* effect) {
    if (effect == nullptr) return AAX_ERROR_NULL_OBJECT;
    if (effectID.empty() || !Owns(mOwnedEffects, effect)) return AAX_ERROR_INVALID_ARGUMENT;
    // Both the id and the descriptor must be new: adding descriptor D as "a" and then as "b" fails
    // on the second call.
    for (const Effect& e : mEffects)
        if (e.id == effectID || e.descriptor == effect) return AAX_ERROR_DUPLICATE_ENTRY;
    mEffects.push_back({std::string(effectID), static_cast<const AAXEffectDescriptor*>(effect)});
    return AAX_SUCCESS;
}

AAX_Result AAXCollection::SetManufacturerName(std::string_view name) {
    // Unlike AddPackageName, an empty name is accepted, and each call replaces the previous one.
    mManufacturerName.assign(name);
    return AAX_SUCCESS;
}

AAX_Result AAXCollection::AddPackageName(std::string_view name) {
    if (name.empty()) return AAX_ERROR_INVALID_ARGUMENT;
    mPackageNames.emplace_back(name);
    return AAX_SUCCESS;
}

AAX_Result AAXCollection::SetPackageVersion(std::uint32_t version) {
    mPackageVersion = version;
    return AAX_SUCCESS;
}

} // namespace iplug::aax
