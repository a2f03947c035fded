#pragma once
// A fresh world for each test (World::resetProgram): empty scene, no pending calls, time at zero,
// no class-wide instances, every engine system cleared, the program's settings at their defaults
// (no asset folder override, the default store file, an empty log).

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Assets.h"
#include "platform/core/Runtime.h"

namespace tobbin::testing {

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        World::resetProgram();
        Log::setEchoLevel(LogLevel::Error);
    }
    void TearDown() override {
        World::resetProgram();
        Log::setEchoLevel(LogLevel::Warning);
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i)
            Runtime::get().frame(1.0f / 60.0f);
    }
    static std::filesystem::path testData(const std::string& sub) {
        return std::filesystem::path(TOBBIN_TEST_DATA) / sub;
    }
};

// A folder under the system's temp folder that is removed at the end of the test.
class TempDir {
public:
    TempDir() {
        path_ = std::filesystem::temp_directory_path() /
                ("tobbin-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& relative, const std::string& text) const {
        auto p = path_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path path_;
};

}  // namespace tobbin::testing
