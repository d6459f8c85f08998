#include "cli/replace.h"

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>

#include "areas/area_table.h"
#include "areas/entry_fields.h"
#include "base/cp1250.h"
#include "base/file_io.h"
#include "base/parse_int.h"
#include "base/ui_services.h"
#include "cli/cli_output.h"
#include "cli/command_line.h"
#include "mapfile/editor_state.h"
#include "mapfile/load_cmp.h"
#include "mapfile/save_cmp.h"

namespace navareo {
namespace {

// One zone as the table would hold it, turned into its record by the save's
// own rule, so that replace and save can never disagree about a text. What a
// record cannot hold as written is refused rather than changed: a number
// outside 0 to 255 (the save would keep its low 8 bits), a NUL (it would end
// the name early), and text that is not UTF-8.
nav_record record_of(int line, const std::string& utf8_name, std::vector<std::string> numbers) {
  if (utf8_name.find('\0') != std::string::npos) throw zones_error(line, "a name holds a NUL character");
  const std::optional<std::string> name = cp1250_from_utf8(utf8_name);
  if (!name) throw zones_error(line, "the name \"" + utf8_name + "\" cannot be written in Windows-1250");
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    const std::string& text = numbers[k];
    const std::string column(column_names[k + 1]);
    if (text.find('\0') != std::string::npos) throw zones_error(line, column + " holds a NUL character");
    const auto value = try_parse_int(text);
    if (value && (*value < 0 || *value > 255))
      throw zones_error(line, column + " " + text + " is outside 0 to 255");
  }
  try {
    return make_nav_record(area_row{*name, std::move(numbers)});
  } catch (const std::runtime_error& e) {
    throw zones_error(line, e.what());
  }
}

// ---- CSV ----

struct csv_record {
  int line = 0;
  std::vector<std::string> fields;
  bool blank = false;  // an empty line
};

class csv_reader {
 public:
  explicit csv_reader(std::string_view text) : text_(text) {
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;  // a byte order mark some editors add
  }

  std::optional<csv_record> next() {
    if (pos_ >= text_.size()) return std::nullopt;
    csv_record record;
    record.line = line_;
    bool quoted_any = false;
    for (;;) {
      std::string field;
      if (peek() == '"') {
        quoted_any = true;
        read_quoted(field);
      } else {
        read_plain(field);
      }
      record.fields.push_back(std::move(field));
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      end_line();
      break;
    }
    record.blank = !quoted_any && record.fields.size() == 1 && record.fields[0].empty();
    return record;
  }

 private:
  int peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1; }
  bool at_field_end() const { return peek() == -1 || peek() == ',' || peek() == '\n' || peek() == '\r'; }

  void read_quoted(std::string& field) {
    const int opened = line_;
    ++pos_;
    for (;;) {
      if (pos_ >= text_.size()) throw zones_error(opened, "a quoted field is not closed");
      const char c = text_[pos_++];
      if (c == '"') {
        if (peek() != '"') break;
        ++pos_;
      } else if (c == '\n') {
        ++line_;
      }
      field += c;
    }
    if (!at_field_end()) throw zones_error(line_, "text after the closing quote of a field");
  }

  void read_plain(std::string& field) {
    while (!at_field_end()) {
      if (peek() == '"') throw zones_error(line_, "a quote inside a field that does not start with one");
      field += text_[pos_++];
    }
  }

  void end_line() {
    if (peek() == '\r') {
      if (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '\n')
        throw zones_error(line_, "a carriage return that does not end the line");
      ++pos_;
    }
    if (peek() == '\n') {
      ++pos_;
      ++line_;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// ---- JSON ----

class json_reader {
 public:
  explicit json_reader(std::string_view text) : text_(text) {
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;  // a byte order mark some editors add
  }

  std::vector<nav_record> zones() {
    std::vector<nav_record> out;
    skip_space();
    expect('[', "the zones must be an array");
    skip_space();
    if (peek() == ']') {
      ++pos_;
    } else {
      for (;;) {
        out.push_back(zone());
        skip_space();
        if (peek() == ',') {
          ++pos_;
          skip_space();
          continue;
        }
        expect(']', "expected \",\" or \"]\" after a zone");
        break;
      }
    }
    skip_space();
    if (pos_ < text_.size()) throw zones_error(line_, "text after the end of the array");
    return out;
  }

 private:
  int peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1; }

  void skip_space() {
    while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r') {
      if (text_[pos_] == '\n') ++line_;
      ++pos_;
    }
  }

  void expect(char c, const char* message) {
    if (peek() != static_cast<unsigned char>(c)) throw zones_error(line_, message);
    ++pos_;
  }

  nav_record zone() {
    const int start = line_;
    expect('{', "each zone must be an object");
    std::array<std::optional<std::string>, column_names.size()> values;
    skip_space();
    if (peek() == '}') {
      ++pos_;
    } else {
      for (;;) {
        skip_space();
        const int key_line = line_;
        const std::string key = string_value();
        std::size_t k = 0;
        while (k < column_names.size() && column_names[k] != key) ++k;
        if (k == column_names.size()) throw zones_error(key_line, "unknown key \"" + key + "\"");
        if (values[k]) throw zones_error(key_line, "the key \"" + key + "\" appears twice");
        skip_space();
        expect(':', "expected \":\" after a key");
        skip_space();
        values[k] = k == 0 ? name_value() : number_value();
        skip_space();
        if (peek() == ',') {
          ++pos_;
          continue;
        }
        expect('}', "expected \",\" or \"}\" in a zone");
        break;
      }
    }
    for (std::size_t k = 0; k < column_names.size(); ++k)
      if (!values[k]) throw zones_error(start, "the zone has no \"" + std::string(column_names[k]) + "\"");
    return record_of(start, *values[0], {*values[1], *values[2], *values[3], *values[4], *values[5]});
  }

  std::string name_value() {
    if (peek() != '"') throw zones_error(line_, "a name must be a string");
    return string_value();
  }

  // A number stays the text it was written as; parse_int judges it, so 1.5
  // fails as any other text that is not an integer.
  std::string number_value() {
    if (peek() == '"') return string_value();
    const std::size_t begin = pos_;
    if (peek() == '-') ++pos_;
    const std::size_t digits = pos_;
    while (peek() >= '0' && peek() <= '9') ++pos_;
    if (pos_ == digits) throw zones_error(line_, "expected a number or a string");
    if (peek() == '.') {
      ++pos_;
      while (peek() >= '0' && peek() <= '9') ++pos_;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      if (peek() == '+' || peek() == '-') ++pos_;
      while (peek() >= '0' && peek() <= '9') ++pos_;
    }
    return std::string(text_.substr(begin, pos_ - begin));
  }

  std::string string_value() {
    expect('"', "expected a string");
    std::string out;
    for (;;) {
      const int c = peek();
      if (c == -1) throw zones_error(line_, "a string is not closed");
      ++pos_;
      if (c == '"') return out;
      if (c < 0x20) throw zones_error(line_, "a control character inside a string");
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      const int e = peek();
      ++pos_;
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u':
          append_utf8(out, code_point());
          break;
        default:
          throw zones_error(line_, "an unknown escape in a string");
      }
    }
  }

  std::uint32_t hex4() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const int c = peek();
      ++pos_;
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        v |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        v |= static_cast<std::uint32_t>(c - 'A' + 10);
      else
        throw zones_error(line_, "a \\u escape needs four hexadecimal digits");
    }
    return v;
  }

  // After "\u": one character, joining a surrogate pair.
  std::uint32_t code_point() {
    const std::uint32_t first = hex4();
    if (first >= 0xDC00 && first <= 0xDFFF) throw zones_error(line_, "a lone surrogate in a string");
    if (first < 0xD800 || first > 0xDBFF) return first;
    if (!text_.substr(pos_).starts_with("\\u")) throw zones_error(line_, "a lone surrogate in a string");
    pos_ += 2;
    const std::uint32_t second = hex4();
    if (second < 0xDC00 || second > 0xDFFF) throw zones_error(line_, "a lone surrogate in a string");
    return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
  }

  static void append_utf8(std::string& out, std::uint32_t cp) {
    auto put = [&out](std::uint32_t b) { out += static_cast<char>(static_cast<unsigned char>(b)); };
    if (cp < 0x80) {
      put(cp);
    } else if (cp < 0x800) {
      put(0xC0 | cp >> 6);
      put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      put(0xE0 | cp >> 12);
      put(0x80 | (cp >> 6 & 0x3F));
      put(0x80 | (cp & 0x3F));
    } else {
      put(0xF0 | cp >> 18);
      put(0x80 | (cp >> 12 & 0x3F));
      put(0x80 | (cp >> 6 & 0x3F));
      put(0x80 | (cp & 0x3F));
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

int failure(const std::string& message) {
  std::cerr << "navareo-cli: " << message << '\n';
  return 1;
}

}  // namespace

std::vector<nav_record> zones_from_csv(std::string_view text) {
  csv_reader reader(text);
  std::optional<csv_record> record = reader.next();
  while (record && record->blank) record = reader.next();
  const std::vector<std::string> header(column_names.begin(), column_names.end());
  if (!record || record->fields != header)
    throw zones_error(record ? record->line : 1, "the first line must be the header " + zones_csv_header());
  std::vector<nav_record> out;
  while ((record = reader.next())) {
    if (record->blank) continue;
    auto& f = record->fields;
    if (f.size() != column_names.size())
      throw zones_error(record->line, "expected 6 fields, found " + std::to_string(f.size()));
    out.push_back(record_of(record->line, f[0], {f[1], f[2], f[3], f[4], f[5]}));
  }
  return out;
}

std::vector<nav_record> zones_from_json(std::string_view text) { return json_reader(text).zones(); }

int run_replace(const std::vector<std::string>& args) {
  auto parsed = command_line_or_exit(args, {{"--json"}, {}, 2, "replace takes FILE and ZONES"});
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const command_args& arguments = std::get<command_args>(parsed);
  const bool json = arguments.has("--json");
  const std::string& map_path = arguments.positional[0];
  const std::string& zones_path = arguments.positional[1];

  try {
    // The map must load, as in the window, to know its header and where its
    // navigation data starts. It is read once, and the table that a load
    // fills is not built: it would be thrown away.
    editor_state state;
    null_ui_services quiet;
    // Read once, and remembered as the window remembers a loaded map, so that
    // the write can tell whether the file changed in between.
    struct stat st {};
    const file_descriptor fd = open_regular_file(map_path, st);
    const byte_buffer old_file = read_range(fd, 0, static_cast<std::size_t>(st.st_size));
    state.current_file = map_path;
    report_map_file(map_path, old_file, state, quiet);
    auto loaded = std::make_shared<loaded_file>();
    loaded->identity = identity_of(st);
    if (state.nav_start >= static_cast<std::int32_t>(header_size) &&
        static_cast<std::size_t>(state.nav_start) <= old_file.size()) {
      loaded->prefix.assign(old_file.begin(), old_file.begin() + state.nav_start);
      loaded->has_prefix = true;
    }
    state.loaded = std::move(loaded);

    const byte_buffer zones_text = read_file(zones_path);
    const std::string_view text(reinterpret_cast<const char*>(zones_text.data()), zones_text.size());
    std::vector<nav_record> records;
    try {
      records = json ? zones_from_json(text) : zones_from_csv(text);
    } catch (const zones_error& e) {
      return failure(zones_path + ":" + std::to_string(e.line()) + ": " + e.what());
    }
    if (records.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) / record_size)
      return failure("Too many areas to save: " + std::to_string(records.size()));

    byte_buffer nav_data;
    nav_data.reserve(records.size() * record_size);
    for (const auto& r : records) {
      const record_bytes b = encode_record(r);
      nav_data.insert(nav_data.end(), b.begin(), b.end());
    }
    state.header.nav_size = static_cast<std::int32_t>(nav_data.size());
    // The map is written only if it is still the file that was read: nobody
    // answers a question here, so a change in between is a failure.
    if (!write_map_file(state, nav_data, quiet, ""))
      return failure(changed_on_disk_text(map_path) + "; nothing was written");
  } catch (const std::exception& e) {
    return failure(e.what());
  }
  return 0;
}

}  // namespace navareo
