// The one way the program writes JSON: zones --json, check --json and the
// map window's clipboard build their text from these, so strings are escaped
// alike everywhere. Output is standard JSON in UTF-8.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace navareo {

// A JSON string of UTF-8 text: quotes, backslashes and control characters
// escaped, everything else as it is.
std::string json_string(std::string_view utf8);
void append_json_string(std::string& out, std::string_view utf8);
// [1,2,3]
void append_json_numbers(std::string& out, std::span<const int> numbers);

}  // namespace navareo
