#include "core/IXMLPreset.h"

#include <sys/stat.h>

const char* const AcceptedPluginNames[] = {"Tormid", nullptr};

bool IXMLPreset::LoadDefaultPresetXML(iplug::IPluginBase* plugin, const std::string& folder,
                                      bool restrictToTable, bool withData, std::string* data) {
    const std::string path = folder + "/default.zrs";
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    // Reading preset documents arrives with the preset files; until then a default preset is ignored.
    return false;
}
