#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "ConsoleSdk/NAND.h"

// Each test gets a storage folder of its own under the host's temporary directory.
class StorageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tavimo-save-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        Host::Nand::SetRoot(root_);
        Host::Nand::ClearCallLog();  // the tests read the storage calls from here on
    }
    void TearDown() override {
        Host::Nand::Restart();
        std::string command = "rm -rf '" + root_ + "'";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "could not remove " << root_;
    }

    static std::string Home(const std::string& name) { return std::string(Host::Nand::HomeDir()) + "/" + name; }
    static std::vector<uint8_t> Stored(const std::string& name) {
        std::vector<uint8_t> bytes;
        Host::Nand::ReadFile(Home(name), bytes);
        return bytes;
    }
    static bool IsStored(const std::string& name) { return Host::Nand::FileExists(Home(name)); }
    static void Store(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(Host::Nand::WriteFile(Home(name), bytes));
    }

    std::string root_;
};
