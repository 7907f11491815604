#pragma once
// A file of a given size in the tests' temporary folder, named for this process (builds that test side by side
// share the folder), made sparse: nothing is written, so a file of gigabytes costs nothing. Removed with the
// object. For the tests of a reader's bound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

struct SparseFile {
    SparseFile(const std::string& name, uint64_t size)
        : path((std::filesystem::path(::testing::TempDir()) / (std::to_string(::getpid()) + "-" + name)).string()) {
        std::ofstream(path).close();
        std::filesystem::resize_file(path, size);
    }
    ~SparseFile() { std::filesystem::remove(path); }
    SparseFile(const SparseFile&) = delete;
    SparseFile& operator=(const SparseFile&) = delete;

    const std::string path;
};
