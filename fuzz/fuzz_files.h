// A private folder for the files a fuzz target has to go through (loading and
// the raw image read paths, not bytes). Made once per process, emptied and
// removed when the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace navareo::fuzzing {

// <private folder>/<name>
std::string fuzz_path(const std::string& name);

// Replaces the file <private folder>/<name> with the bytes and returns its path.
std::string write_fuzz_file(const std::string& name, const std::uint8_t* data, std::size_t size);

// Ends the process with a message: libFuzzer records the input as a crash.
[[noreturn]] void fail(const std::string& what);

}  // namespace navareo::fuzzing
