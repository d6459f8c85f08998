#include "cli/replace.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "areas/area_table.h"
#include "areas/entry_fields.h"
#include "base/cp1250.h"
#include "base/file_io.h"
#include "base/parse_int.h"
#include "base/ui_services.h"
#include "cli/cli_output.h"
#include "cli/command_line.h"
#include "cli/interrupted_save.h"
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

// The lexer reads the text through this iterator, one byte at a time, and the
// iterator notes the last byte handed out: the parser's events carry no
// position, and a fault found in an event is reported on that byte's line.
class noting_iterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  noting_iterator(const char* at, const char** last_read) : at_(at), last_read_(last_read) {}
  reference operator*() const {
    *last_read_ = at_;
    return *at_;
  }
  noting_iterator& operator++() {
    ++at_;
    return *this;
  }
  noting_iterator operator++(int) {
    noting_iterator before = *this;
    ++at_;
    return before;
  }
  friend bool operator==(const noting_iterator& a, const noting_iterator& b) { return a.at_ == b.at_; }

 private:
  const char* at_;
  const char** last_read_;
};

// How nlohmann-json's lexer words a fault inside a string, and how we do. A
// wording not found here gets the message for the place of the fault.
constexpr std::pair<std::string_view, const char*> string_faults[] = {
    {"missing closing quote", "a string is not closed"},
    {"control character", "a control character inside a string"},
    {"forbidden character after backslash", "an unknown escape in a string"},
    {"must be followed by 4 hex digits", "a \\u escape needs four hexadecimal digits"},
    {"surrogate", "a lone surrogate in a string"},
    {"ill-formed UTF-8", "a string is not valid UTF-8"},
};

// Takes the parser's events for an array of zone objects and builds their
// records, refusing anything else at once. A parse fault is named by where it
// happens in that shape, as a person reading the text would describe it.
class zones_handler {
 public:
  using json = nlohmann::json;

  explicit zones_handler(std::string_view text) : text_(text), last_read_(text.data()) {}
  const char** last_read() { return &last_read_; }
  std::vector<nav_record> take() { return std::move(zones_); }
  // The line (counted from 1) of the byte at offset. Every zone asks for the
  // line it starts on, in reading order, so the count goes on from the last
  // offset asked about: one pass over the text in all.
  int line_at(std::size_t offset) {
    offset = std::min(offset, text_.size());
    if (offset < counted_to_) {
      counted_to_ = 0;
      lines_before_ = 0;
    }
    lines_before_ += std::count(text_.begin() + counted_to_, text_.begin() + offset, '\n');
    counted_to_ = offset;
    return 1 + static_cast<int>(lines_before_);
  }

  bool null() { return value(nullptr, false); }
  bool boolean(bool) { return value(nullptr, false); }
  bool number_integer(json::number_integer_t v) { return number(std::to_string(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return number(std::to_string(v)); }
  // A number stays the text it was written as; parse_int judges it, so 1.5
  // fails as any other text that is not an integer.
  bool number_float(json::number_float_t, const json::string_t& text) { return number(text); }
  bool string(json::string_t& s) { return value(&s, false); }
  bool binary(json::binary_t&) { return value(nullptr, false); }

  bool start_object(std::size_t) {
    if (at_ != place::in_array) return value(nullptr, false);
    at_ = place::in_zone;
    after_item_ = false;
    zone_start_ = offset(last_read_);
    values_ = {};
    return true;
  }

  bool key(json::string_t& key) {
    const std::size_t k = static_cast<std::size_t>(
        std::find_if(column_names.begin(), column_names.end(), [&key](const char* c) { return key == c; }) -
        column_names.begin());
    if (k == column_names.size()) fail_here("unknown key \"" + key + "\"");
    if (values_[k]) fail_here("the key \"" + key + "\" appears twice");
    key_ = k;
    at_ = place::after_key;
    resume_ = offset(last_read_) + 1;
    return true;
  }

  bool end_object() {
    const int line = line_at(zone_start_);
    for (std::size_t k = 0; k < column_names.size(); ++k)
      if (!values_[k]) throw zones_error(line, "the zone has no \"" + std::string(column_names[k]) + "\"");
    zones_.push_back(
        record_of(line, *values_[0], {*values_[1], *values_[2], *values_[3], *values_[4], *values_[5]}));
    at_ = place::in_array;
    after_item_ = true;
    resume_ = offset(last_read_) + 1;
    return true;
  }

  bool start_array(std::size_t) {
    if (at_ != place::start) return value(nullptr, false);
    at_ = place::in_array;
    after_item_ = false;
    return true;
  }

  bool end_array() {
    at_ = place::done;
    return true;
  }

  bool parse_error(std::size_t position, const std::string& last_token, const json::exception& e) {
    // position counts the bytes read, the faulty one last.
    const int line = line_at(position > 0 ? position - 1 : 0);
    throw zones_error(line, parse_fault(last_token, e));
  }

 private:
  enum class place { start, in_array, in_zone, after_key, done };

  bool number(const std::string& text) { return value(&text, true); }

  // A fault at the byte the lexer read last.
  [[noreturn]] void fail_here(const std::string& message) {
    throw zones_error(line_at(offset(last_read_)), message);
  }

  // A value where the parser found one: only a zone's values are wanted.
  bool value(const std::string* text, bool is_number) {
    if (at_ == place::start) fail_here("the zones must be an array");
    if (at_ != place::after_key) fail_here("each zone must be an object");
    if (!text || (key_ == 0 && is_number)) fail_here(value_fault());
    values_[key_] = *text;
    at_ = place::in_zone;
    after_item_ = true;
    // The lexer reads one byte past a number to find its end.
    resume_ = offset(last_read_) + (is_number ? 0 : 1);
    return true;
  }

  const char* value_fault() const {
    return key_ == 0 ? "a name must be a string" : "expected a number or a string";
  }

  // The parser reports what it found; the message says what was wanted there.
  std::string parse_fault(const std::string& last_token, const json::exception& e) const {
    switch (at_) {
      case place::start:
        return "the zones must be an array";
      case place::in_array:
        return !after_item_ || next_byte() == ',' ? "each zone must be an object"
                                                  : "expected \",\" or \"]\" after a zone";
      case place::in_zone:
        if (after_item_ && next_byte() != ',') return "expected \",\" or \"}\" in a zone";
        return string_fault(last_token, e).value_or("expected a string");
      case place::after_key:
        if (next_byte() != ':') return "expected \":\" after a key";
        if (e.id == 406 && key_ != 0)  // a number too large for a double
          return invalid_integer_message(last_token);
        return string_fault(last_token, e).value_or(value_fault());
      case place::done:
        break;
    }
    return "text after the end of the array";
  }

  // Where a key or a value may be a string, a fault in the token that starts
  // with a quote is a fault inside that string.
  static std::optional<std::string> string_fault(const std::string& last_token, const json::exception& e) {
    if (!last_token.starts_with('"')) return std::nullopt;
    const std::string_view what = e.what();
    for (const auto& [words, message] : string_faults)
      if (what.find(words) != std::string_view::npos) return message;
    return std::nullopt;
  }

  // The first byte after the last item that is not white space; -1 at the end.
  int next_byte() const {
    std::size_t at = resume_;
    while (at < text_.size() &&
           (text_[at] == ' ' || text_[at] == '\t' || text_[at] == '\n' || text_[at] == '\r'))
      ++at;
    return at < text_.size() ? static_cast<unsigned char>(text_[at]) : -1;
  }

  std::size_t offset(const char* at) const { return static_cast<std::size_t>(at - text_.data()); }

  std::string_view text_;
  const char* last_read_;
  place at_ = place::start;
  bool after_item_ = false;  // in an array or a zone: an item has been read
  std::size_t resume_ = 0;   // where the text after the last item starts
  std::size_t zone_start_ = 0;
  std::size_t key_ = 0;
  std::size_t counted_to_ = 0;  // line_at has counted the line ends before this offset
  std::ptrdiff_t lines_before_ = 0;
  std::array<std::optional<std::string>, column_names.size()> values_;
  std::vector<nav_record> zones_;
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

std::vector<nav_record> zones_from_json(std::string_view text) {
  zones_handler handler(text);
  nlohmann::json::sax_parse(noting_iterator(text.data(), handler.last_read()),
                            noting_iterator(text.data() + text.size(), handler.last_read()), &handler);
  // The lexer takes a NUL byte for the end of the text. One inside a string
  // or before the end of the array fails the parse, so one found now follows
  // the array, with whatever comes after it.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos)
    throw zones_error(handler.line_at(nul), "text after the end of the array");
  return handler.take();
}

int run_replace(const std::vector<std::string>& args) {
  auto parsed = command_line_or_exit(args, {{"--json"}, {}, 2, "replace takes FILE and ZONES"});
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const command_args& arguments = std::get<command_args>(parsed);
  const bool json = arguments.has("--json");
  const std::string& map_path = arguments.positional[0];
  const std::string& zones_path = arguments.positional[1];

  try {
    undo_interrupted_save_and_say_so(map_path);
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
