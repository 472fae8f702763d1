#pragma once
// Where the build puts velqar-host and the loadable modules the tests run through it.

#include "support/TestPaths.h"

#include <string>

namespace velqar_test {

inline const std::string kHost = std::string(velqar_test::BinaryDir()) + "/tools/velqar-host/velqar-host";
inline const std::string kVst3 = std::string(velqar_test::BinaryDir()) + "/Velqar.vst3";
inline const std::string kVst2 = std::string(velqar_test::BinaryDir()) + "/vst2/Velqar.so";
inline const std::string kLv2 = std::string(velqar_test::BinaryDir()) + "/Velqar.lv2";
inline const std::string kClap = std::string(velqar_test::BinaryDir()) + "/Velqar.clap";

} // namespace velqar_test
