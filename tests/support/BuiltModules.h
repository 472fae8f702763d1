#pragma once
// Where the build puts velqar-host and the loadable modules the tests run through it.

#include <string>

namespace velqar_test {

inline const std::string kHost = std::string(VELQAR_BINARY_DIR) + "/tools/velqar-host/velqar-host";
inline const std::string kVst3 = std::string(VELQAR_BINARY_DIR) + "/Velqar.vst3";
inline const std::string kVst2 = std::string(VELQAR_BINARY_DIR) + "/vst2/Velqar.so";
inline const std::string kLv2 = std::string(VELQAR_BINARY_DIR) + "/Velqar.lv2";

} // namespace velqar_test
