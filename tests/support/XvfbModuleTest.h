// A test run through the built modules ("vst3", "vst2", "lv2", "clap" as its parameter) whose suite shares one
// private X server.
#pragma once

#include "BuiltModules.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace velqar_test {

class XvfbModuleTest : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() { Server() = std::make_unique<XvfbDisplay>(); }
    static void TearDownTestSuite() { Server().reset(); }
    void SetUp() override { ASSERT_TRUE(Server()->Ok()) << "Xvfb could not be started"; }
    bool Vst2() const { return GetParam() == "vst2"; }
    bool Lv2() const { return GetParam() == "lv2"; }
    bool Clap() const { return GetParam() == "clap"; }
    const std::string& Module() const { return Vst2() ? kVst2 : Lv2() ? kLv2 : Clap() ? kClap : kVst3; }

private:
    static std::unique_ptr<XvfbDisplay>& Server() {
        static std::unique_ptr<XvfbDisplay> server;
        return server;
    }
};

} // namespace velqar_test
