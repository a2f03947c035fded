#pragma once
// A fresh world (input and pointer state with it) with one of the UI test scenes loaded at 1280x720.

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Assets.h"
#include "platform/core/Runtime.h"
#include "platform/input/Input.h"
#include "platform/services/Platform.h"
#include "platform/ui/EventSystem.h"

namespace tobbin::testing {

class UiSceneTest : public ::testing::Test {
protected:
    // Call from SetUp, inside ASSERT_NO_FATAL_FAILURE.
    static void loadUiScene(const char* scene) {
        World::resetProgram();
        Assets::setRoot(std::string(TOBBIN_TEST_DATA) + "/render");
        Platform::setScreenSize(1280, 720);
        ASSERT_TRUE(Runtime::get().loadScene(scene));
    }
    void TearDown() override { World::resetProgram(); }
};

}  // namespace tobbin::testing
