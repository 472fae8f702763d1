/*
 * Checks and decodes state chunks without a running plug-in by building StateSchema, an
 * IPluginBase that declares the product's parameters from VelqarParamSpecs with their defaults.
 * DescribeStateProblem runs CheckStateChunk against one shared schema. StateParamValues runs that
 * check first, then restores the chunk into a fresh schema and reads back every parameter's value.
 */
#include "core/StateDiagnosis.h"

#include "core/StateChunk.h"
#include "core/VelqarConfig.h"
#include "core/VelqarParamTable.h"
#include "platform/plug/IPluginBase.h"

namespace {

/// The product's identity and host parameters, declared as the plug-in declares them, and nothing
/// else: all a state is checked against.
class StateSchema final : public iplug::IPluginBase {
public:
    StateSchema() : iplug::IPluginBase(MakeVelqarConfig(iplug::PluginFormat::VST3)) {
        for (const ParamSpec& spec : VelqarParamSpecs())
            DeclareParam(*GetParam(spec.index), spec, spec.defaultValue);
    }
};

} // namespace

std::string DescribeStateProblem(std::span<const std::uint8_t> chunk, int& end) {
    // Created on the first call and only read by the check, so every call uses the same instance.
    static const StateSchema schema;
    iplug::IByteChunk bytes;
    bytes.PutBytes(chunk.data(), static_cast<int>(chunk.size()));
    std::string problem;
    end = CheckStateChunk(schema, bytes, 0, &problem);
    return end < 0 ? problem : std::string();
}

std::vector<double> StateParamValues(std::span<const std::uint8_t> chunk) {
    int end = 0;
    // Both an empty problem and a positive end are needed before anything is read.
    if (!DescribeStateProblem(chunk, end).empty() || end <= 0) return {};
    // A new schema for each call, because reading changes its values and a parameter the document
    // does not name must keep its default.
    StateSchema schema;
    iplug::IByteChunk bytes;
    bytes.PutBytes(chunk.data(), static_cast<int>(chunk.size()));
    // The read must report the same end as the check did, or no values are returned.
    if (ReadStateChunkInto(schema, bytes, 0, false, nullptr) != end) return {};
    std::vector<double> values;
    for (int i = 0; i < schema.NParams(); ++i) values.push_back(schema.GetParam(i)->Value());
    return values;
}
