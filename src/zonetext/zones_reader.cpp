#include "zonetext/zones_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "areas/entry_fields.h"
#include "base/cp1250.h"
#include "base/parse_int.h"
#include "zonetext/zones_text.h"

namespace navareo {
namespace {

constexpr std::size_t longest_name = name_size;  // the bytes of a record's name
// A field keeps at most this many bytes: far more than a name a record can
// hold (30 characters of at most 3 bytes) or a number anyone writes, and
// little enough that a huge field is refused when it passes this size,
// without being read to its end.
constexpr std::size_t longest_field = 1024;

// The longest start of a UTF-8 text that ends with a whole character.
std::string_view whole_characters(std::string_view utf8) {
  std::size_t end = utf8.size();
  std::size_t back = 0;
  while (end > 0 && back < 4 && (static_cast<unsigned char>(utf8[end - 1]) & 0xC0) == 0x80) {
    --end;
    ++back;
  }
  if (end == 0) return utf8.substr(0, 0);
  const auto lead = static_cast<unsigned char>(utf8[end - 1]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  return length == back + 1 ? utf8 : utf8.substr(0, end - 1);
}

// A name as a record stores it. cut: only its first longest_field bytes came.
// What a record cannot hold as written is refused rather than changed: a NUL
// (it would end the name early), a character without a byte in the code page,
// and more bytes than the record has room for.
std::string name_bytes(std::int64_t line, std::string_view utf8, bool cut) {
  // ASCII without NUL, as most names are, is the same in the code page.
  if (!cut && utf8.size() <= longest_name && std::all_of(utf8.begin(), utf8.end(), [](char c) {
        return c != '\0' && static_cast<unsigned char>(c) < 0x80;
      }))
    return std::string(utf8);
  if (utf8.find('\0') != std::string_view::npos) throw zones_error(line, "a name holds a NUL character");
  if (cut) utf8 = whole_characters(utf8);
  std::optional<std::string> name = cp1250_from_utf8(utf8);
  if (!name)
    throw zones_error(line, "the name \"" + shown_value(utf8) + "\" cannot be written in Windows-1250");
  if (cut || name->size() > longest_name)
    throw zones_error(line, "the name \"" + shown_value(utf8) + "\" is longer than " +
                                std::to_string(longest_name) + " bytes in Windows-1250");
  return std::move(*name);
}

// A number read with parse_int, the one conversion the table and the save
// use. A value outside 0 to 255 is refused: the save would keep its low 8 bits.
std::uint8_t number_byte(std::int64_t line, std::size_t column, std::string_view text) {
  const std::optional<std::int32_t> value = try_parse_int(text);
  if (value && *value >= 0 && *value <= max_area_value) return static_cast<std::uint8_t>(*value);
  const std::string name = column_names[column];
  if (text.find('\0') != std::string_view::npos) throw zones_error(line, name + " holds a NUL character");
  if (!value) throw zones_error(line, invalid_integer_message(shown_value(text)));
  throw zones_error(line, name + " " + shown_value(text) + " is outside 0 to 255");
}

nav_record record_of(std::int64_t line, std::string_view utf8_name,
                     const std::array<std::string_view, 5>& numbers) {
  nav_record r;
  r.name = name_bytes(line, utf8_name, false);
  std::uint8_t* const fields[] = {&r.left, &r.top, &r.width, &r.height, &r.fxt};
  for (std::size_t k = 0; k < numbers.size(); ++k) *fields[k] = number_byte(line, k + 1, numbers[k]);
  return r;
}

// ---- CSV ----

// Reads the zones of a CSV text that comes in pieces, byte by byte, keeping
// only the first longest_field bytes of the six fields of the line being
// read. The text must be UTF-8; it is checked as it comes, so that a file
// saved in another code page is named as such rather than read as names.
class csv_zones_parser {
 public:
  // Each zone goes to sink, or (sink null) to take as the bytes a record
  // stores, gathered over a piece so that a call carries many.
  csv_zones_parser(std::size_t most, const zone_sink* sink, const record_sink* take, csv_quotes quotes)
      : most_(most), sink_(sink), take_(take), quotes_(quotes) {
    if (quotes == csv_quotes::spreadsheet) separator_ = '\t';
  }

  std::int64_t line() const { return line_; }

  void feed(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      // Most bytes are plain ASCII inside a field: those are taken as a run.
      if ((state_ == state::plain || (state_ == state::quoted && !literal_quotes())) && need_ == 0) {
        const bool quoted = state_ == state::quoted;
        std::size_t end = at;
        while (end < bytes.size() && field_own(bytes[end], quoted)) ++end;
        if (end > at) {
          add(bytes.substr(at, end - at));
          at = end;
          continue;
        }
      }
      take(bytes[at++]);
    }
    flush();
  }

  void finish() {
    if (need_ > 0) not_utf8();
    while (state_ == state::quoted && literal_quotes()) unquote();
    switch (state_) {
      case state::quoted:
        throw zones_error(opened_, "a quoted field is not closed");
      case state::after_cr:
        throw zones_error(line_, "a carriage return that does not end the line");
      case state::field_start:
        if (!started_) break;  // the text ended with its last line
        [[fallthrough]];
      case state::plain:
      case state::closed:
        end_field();
        end_record();
    }
    // A text of blank lines, or none, has no header on any line.
    if (!header_seen_) throw zones_error(1, missing_header_text());
    flush();
  }

 private:
  enum class state { field_start, plain, quoted, closed, after_cr };

  void take(char c) {
    check_utf8(static_cast<unsigned char>(c));
    started_ = true;
    step(c);
  }

  void step(char c) {
    switch (state_) {
      case state::field_start:
        if (c == '"') {
          quoted_any_ = true;
          opened_ = line_;
          state_ = state::quoted;
          if (literal_quotes()) as_written_ = c;
          return;
        }
        state_ = state::plain;
        [[fallthrough]];
      case state::plain:
        if (!field_end(c)) {
          if (c == '"' && !literal_quotes())
            throw zones_error(line_, "a quote inside a field that does not start with one");
          add(c);
        }
        return;
      case state::quoted:
        if (literal_quotes()) {
          as_written_ += c;
          // No closing quote before the next tab, or a field longer than any
          // value: the opening quote was a character of the field.
          if (c == '\t' || (count_ < fields_.size() && fields_[count_].size() >= longest_field)) {
            unquote();
            return;
          }
        }
        if (c == '"') {
          state_ = state::closed;
          return;
        }
        if (c == '\n') ++line_;
        add(c);
        return;
      case state::closed:
        if (c == '"') {  // a doubled quote stands for one
          add(c);
          if (literal_quotes()) as_written_ += c;
          state_ = state::quoted;
        } else if (literal_quotes() && c != '\t' && c != '\n' && c != '\r') {
          as_written_ += c;
          unquote();
        } else if (!field_end(c)) {
          throw zones_error(line_, "text after the closing quote of a field");
        }
        return;
      case state::after_cr:
        if (c != '\n') throw zones_error(line_, "a carriage return that does not end the line");
        end_line();
        return;
    }
  }

  // Whether a quote is a character like any other unless it opens a field and
  // closes it before the next tab, as spreadsheets copy their cells.
  bool literal_quotes() const { return quotes_ == csv_quotes::spreadsheet; }

  // The field that started with a quote is read again as it was written,
  // its quotes as characters.
  void unquote() {
    const std::string written = std::move(as_written_);
    as_written_.clear();
    if (count_ < fields_.size()) fields_[count_].clear();
    line_ = opened_;
    quoted_any_ = false;
    state_ = state::plain;
    for (const char c : written) step(c);
  }

  // Ends the field when c ends it; false when c is the field's own.
  bool field_end(char c) {
    if (c == '\n') {
      end_field();
      end_line();
    } else if (c == '\r') {
      end_field();
      state_ = state::after_cr;
    } else if (is_separator(c)) {
      end_field();
      state_ = state::field_start;
    } else {
      return false;
    }
    return true;
  }

  // Commas separate the fields, or tabs when the header line is written with
  // them, as spreadsheets save "Unicode text".
  bool is_separator(char c) {
    if (separator_ != 0) return c == separator_;
    if (c != ',' && c != '\t') return false;
    separator_ = c;
    return true;
  }

  // Adds a record's bytes to those not yet handed over.
  void add_record(const std::uint8_t* record) {
    if (batch_size_ + record_size > batch_.size())
      batch_.resize(std::max<std::size_t>(2 * batch_.size(), 4096));
    std::memcpy(batch_.data() + batch_size_, record, record_size);
    batch_size_ += record_size;
  }

  void deliver(const nav_record& r) {
    if (!take_) {
      (*sink_)(r);
      return;
    }
    add_record(encode_record(r).data());
  }
  // Hands over the records gathered so far.
  void flush() {
    if (!take_ || batch_size_ == 0) return;
    (*take_)(std::span(batch_).first(batch_size_));
    batch_size_ = 0;
  }

  // An ASCII byte that is part of the field whatever comes next.
  static bool field_own(char c, bool quoted) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 || c == '"' || c == '\n') return false;
    return quoted || (c != ',' && c != '\t' && c != '\r');
  }

  void add(char c) { add(std::string_view(&c, 1)); }
  void add(std::string_view run) {
    started_ = true;
    if (count_ >= fields_.size()) return;  // a field too many: only counted
    std::string& field = fields_[count_];
    if (field.size() + run.size() > longest_field) {
      field.append(run.substr(0, longest_field - field.size()));
      over_long();
    }
    field.append(run);
  }

  // A field longer than any value a record can take: refused at once.
  [[noreturn]] void over_long() {
    if (!header_seen_) header_fault();
    if (count_ == 0) name_bytes(record_line_, fields_[0], true);
    throw zones_error(record_line_, std::string(column_names[count_]) + " \"" + shown_value(fields_[count_]) +
                                        "\" is too long for a number");
  }

  void end_field() {
    ++count_;
    as_written_.clear();
  }

  void end_line() {
    end_record();
    next_line();
    state_ = state::field_start;
    started_ = false;
  }

  // The next line starts, and so does the record read from it.
  void next_line() {
    ++line_;
    record_line_ = line_;
  }

  void end_record() {
    const std::size_t count = count_;
    const bool blank = !quoted_any_ && count == 1 && fields_[0].empty();
    count_ = 0;
    quoted_any_ = false;
    if (!blank) use_record(count);
    for (std::string& field : fields_) field.clear();
  }

  void use_record(std::size_t count) {
    if (!header_seen_) {
      if (count != fields_.size() || !std::equal(fields_.begin(), fields_.end(), column_names.begin()))
        header_fault();
      header_seen_ = true;
      return;
    }
    if (count != fields_.size())
      throw zones_error(record_line_, "expected 6 fields, found " + std::to_string(count));
    if (++zones_ > most_) throw zones_error(record_line_, too_many_areas_text(most_));
    deliver(
        record_of(record_line_, fields_[0], {fields_[1], fields_[2], fields_[3], fields_[4], fields_[5]}));
  }

  [[noreturn]] void header_fault() const { throw zones_error(record_line_, missing_header_text()); }

  void check_utf8(unsigned char b) {
    if (need_ == 0) {
      if (b < 0x80) return;
      if (b >= 0xC2 && b <= 0xDF) {
        need_ = 1;
        code_ = b & 0x1Fu;
        smallest_ = 0x80;
      } else if ((b & 0xF0) == 0xE0) {
        need_ = 2;
        code_ = b & 0x0Fu;
        smallest_ = 0x800;
      } else if (b >= 0xF0 && b <= 0xF4) {
        need_ = 3;
        code_ = b & 0x07u;
        smallest_ = 0x10000;
      } else {
        not_utf8();
      }
      return;
    }
    if ((b & 0xC0) != 0x80) not_utf8();
    code_ = (code_ << 6) | (b & 0x3Fu);
    // Overlong forms, surrogates and values past U+10FFFF are no characters.
    if (--need_ == 0 && (code_ < smallest_ || code_ > 0x10FFFF || (code_ >= 0xD800 && code_ <= 0xDFFF)))
      not_utf8();
  }

  [[noreturn]] void not_utf8() const {
    throw zones_error(line_, "line " + std::to_string(line_) + " is not UTF-8; save the file as UTF-8", true);
  }

  std::size_t most_;
  const zone_sink* sink_;
  const record_sink* take_;
  csv_quotes quotes_;
  std::string as_written_;  // a quoted field as written, while a quote may be its own character
  // Records not yet handed to take_: the first batch_size_ bytes.
  std::vector<std::uint8_t> batch_;
  std::size_t batch_size_ = 0;
  state state_ = state::field_start;
  std::int64_t line_ = 1;         // the line being read
  std::int64_t record_line_ = 1;  // the line the record being read started on
  std::int64_t opened_ = 1;       // the line of the last opening quote
  bool started_ = false;          // the record has a byte
  bool quoted_any_ = false;
  bool header_seen_ = false;
  char separator_ = 0;  // not known before the header line shows it
  std::array<std::string, 6> fields_;
  std::size_t count_ = 0;  // fields of the record ended so far
  std::size_t zones_ = 0;
  int need_ = 0;  // continuation bytes still to come of the character being read
  char32_t code_ = 0;
  char32_t smallest_ = 0;
};

// Turns the bytes of a file into the UTF-8 text the parser reads: a UTF-8
// byte order mark is dropped, and UTF-16 with a byte order mark (either byte
// order) is converted.
class csv_text_decoder {
 public:
  explicit csv_text_decoder(csv_zones_parser& parser) : parser_(parser) {}

  void feed(std::string_view bytes) {
    if (form_ == form::unknown) {
      const std::size_t taken = std::min(bytes.size(), std::size_t{3} - start_.size());
      start_.append(bytes.substr(0, taken));
      bytes.remove_prefix(taken);
      if (start_.size() < 3) return;
      decide();
    }
    take(bytes);
  }

  void finish() {
    if (form_ == form::unknown) decide();
    if (form_ != form::utf8 && (odd_ || high_)) not_utf16();
    parser_.finish();
  }

 private:
  enum class form { unknown, utf8, utf16le, utf16be };

  void decide() {
    const std::string_view start = start_;
    std::size_t mark = 0;
    if (start.starts_with("\xEF\xBB\xBF")) {
      form_ = form::utf8;
      mark = 3;
    } else if (start.starts_with("\xFF\xFE")) {
      form_ = form::utf16le;
      mark = 2;
    } else if (start.starts_with("\xFE\xFF")) {
      form_ = form::utf16be;
      mark = 2;
    } else {
      form_ = form::utf8;
    }
    take(start.substr(mark));
  }

  void take(std::string_view bytes) {
    if (form_ == form::utf8) {
      parser_.feed(bytes);
      return;
    }
    std::string text;
    text.reserve(bytes.size() * 3 / 2 + 4);
    for (const char c : bytes) {
      if (!odd_) {
        odd_ = static_cast<unsigned char>(c) | 0x100u;
        continue;
      }
      const char32_t first = odd_ & 0xFFu, second = static_cast<unsigned char>(c);
      odd_ = 0;
      const char32_t unit = form_ == form::utf16le ? first | (second << 8) : (first << 8) | second;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (!high_) fail(text);
        append_utf8(text, 0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00));
        high_ = 0;
      } else if (high_) {
        fail(text);
      } else if (unit >= 0xD800 && unit <= 0xDBFF) {
        high_ = unit;
      } else {
        append_utf8(text, unit);
      }
    }
    parser_.feed(text);
  }

  // The text before the fault is read first: a fault in it comes first, and
  // the line count reaches the line of this one.
  [[noreturn]] void fail(const std::string& text_before) {
    parser_.feed(text_before);
    not_utf16();
  }

  [[noreturn]] void not_utf16() const {
    const std::int64_t line = parser_.line();
    throw zones_error(line, "line " + std::to_string(line) + " is not valid UTF-16; save the file as UTF-8",
                      true);
  }

  csv_zones_parser& parser_;
  form form_ = form::unknown;
  std::string start_;      // the first bytes, until they tell the form
  std::uint32_t odd_ = 0;  // the first byte of a UTF-16 unit, with bit 8 set
  char32_t high_ = 0;      // a high surrogate waiting for its low one
};

// ---- JSON ----

// The JSON text as the lexer reads it: in pieces, one byte at a time. The
// parser's events carry no position, so this notes what a message needs as
// the bytes pass: the line of the last byte handed out, the first byte after
// an item that is not white space, and the start of the string being read.
// A string or number longer than any value of a zone is reported at once
// (too_long), before the lexer has gathered it.
class json_source {
 public:
  explicit json_source(const byte_reader& read) : read_(read), piece_(std::size_t{1} << 16) {}

  // start: the first bytes of the token; in_string: a string, not a number.
  std::function<void(std::string_view start, bool in_string)> too_long;

  bool at_end() {
    if (at_ < filled_) return false;
    at_ = 0;
    filled_ = read_(piece_);
    return filled_ == 0;
  }

  // Hands out the next byte (at_end() must have been false).
  char take() {
    const char c = piece_[at_++];
    const auto b = static_cast<unsigned char>(c);
    line_ = 1 + newlines_;
    if (c == '\n') ++newlines_;
    last_ = b;
    if (watched_ == pending && !white(b)) watched_ = b;
    follow_strings(c);
    return c;
  }

  std::int64_t line() const { return line_ > 0 ? line_ : 1; }
  bool last_was_nul() const { return line_ > 0 && last_ == 0; }

  // From now on, notes the first byte that is not white space, beginning
  // with the last byte handed out or with the next one.
  void watch(bool from_last) {
    watched_ = pending;
    if (from_last && line_ > 0 && !white(last_)) watched_ = last_;
  }
  // That byte; -1 when none has come yet.
  int watched() const { return watched_ == pending ? -1 : watched_; }

 private:
  static constexpr int pending = -2;
  static bool white(unsigned char b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r'; }

  // Outside a string a quote starts one; inside, a backslash escapes the
  // next byte and a quote ends it. The lexer reads the same way.
  // A number is the other token the lexer gathers: it is followed the same
  // way, as a run of the bytes a number can hold.
  void follow_strings(char c) {
    if (!in_string_) {
      const bool in_number =
          (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
      if (!in_number || !in_number_) {
        string_start_.clear();
        string_bytes_ = 0;
      }
      in_number_ = in_number;
      in_string_ = c == '"';
      if (in_number) keep(c, false);
      return;
    }
    if (escaped_) {
      escaped_ = false;
    } else if (c == '\\') {
      escaped_ = true;
    } else if (c == '"') {
      in_string_ = false;
      return;
    }
    keep(c, true);
  }

  void keep(char c, bool in_string) {
    // Enough for the 40 characters a message shows, and one to tell that
    // more follow.
    if (string_start_.size() < 4 * 41) string_start_ += c;
    if (++string_bytes_ > longest_field && too_long) too_long(string_start_, in_string);
  }

  const byte_reader& read_;
  std::vector<char> piece_;
  std::size_t at_ = 0, filled_ = 0;
  std::int64_t newlines_ = 0;
  std::int64_t line_ = 0;  // of the last byte handed out; 0 before the first
  unsigned char last_ = 0;
  int watched_ = pending;
  bool in_string_ = false, escaped_ = false, in_number_ = false;
  std::string string_start_;
  std::size_t string_bytes_ = 0;
};

// The lexer reads the text through this iterator; every copy reads the one
// source, and an iterator equals the end one when the text has ended.
class source_iterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  explicit source_iterator(json_source* source) : source_(source) {}
  char operator*() const { return source_->take(); }
  source_iterator& operator++() { return *this; }  // take() has moved on
  source_iterator operator++(int) { return *this; }
  friend bool operator==(const source_iterator& a, const source_iterator& b) {
    return a.ended() == b.ended();
  }

 private:
  bool ended() const { return !source_ || source_->at_end(); }
  json_source* source_;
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

  zones_handler(json_source& source, std::size_t most, const zone_sink& sink)
      : source_(source), most_(most), sink_(sink) {
    source_.too_long = [this](std::string_view start, bool in_string) { long_token(start, in_string); };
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
    zone_line_ = source_.line();
    values_ = {};
    return true;
  }

  bool key(json::string_t& key) {
    const std::size_t k = static_cast<std::size_t>(
        std::find_if(column_names.begin(), column_names.end(), [&key](const char* c) { return key == c; }) -
        column_names.begin());
    if (k == column_names.size()) fail_here("unknown key \"" + shown_value(key) + "\"");
    if (values_[k]) fail_here("the key \"" + key + "\" appears twice");
    key_ = k;
    at_ = place::after_key;
    source_.watch(false);
    return true;
  }

  bool end_object() {
    const std::int64_t line = zone_line_;
    for (std::size_t k = 0; k < column_names.size(); ++k)
      if (!values_[k]) throw zones_error(line, "the zone has no \"" + std::string(column_names[k]) + "\"");
    if (++zones_ > most_) throw zones_error(line, too_many_areas_text(most_));
    sink_(record_of(line, *values_[0], {*values_[1], *values_[2], *values_[3], *values_[4], *values_[5]}));
    at_ = place::in_array;
    after_item_ = true;
    source_.watch(false);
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
    (void)position;  // the fault is the last byte read
    throw zones_error(source_.line(), parse_fault(last_token, e));
  }

 private:
  enum class place { start, in_array, in_zone, after_key, done };

  bool number(const std::string& text) { return value(&text, true); }

  // A fault at the byte the lexer read last.
  [[noreturn]] void fail_here(const std::string& message) { throw zones_error(source_.line(), message); }

  // A value where the parser found one: only a zone's values are wanted.
  bool value(const std::string* text, bool is_number) {
    if (at_ == place::start) fail_here("the zones must be an array");
    if (at_ != place::after_key) fail_here("each zone must be an object");
    if (!text || (key_ == 0 && is_number)) fail_here(value_fault());
    values_[key_] = *text;
    at_ = place::in_zone;
    after_item_ = true;
    // The lexer reads one byte past a number to find its end.
    source_.watch(is_number);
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
          return invalid_integer_message(shown_value(last_token));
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
  int next_byte() const { return source_.watched(); }

  // A token longer than any value: what it would have been is refused.
  void long_token(std::string_view start, bool in_string) {
    switch (at_) {
      case place::after_key:
        if (key_ == 0) {
          if (!in_string) fail_here(value_fault());
          name_bytes(source_.line(), start, true);
        }
        fail_here(std::string(column_names[key_]) + " \"" + shown_value(start) +
                  "\" is too long for a number");
      case place::in_zone:
        if (!in_string) fail_here("expected a string");
        fail_here("unknown key \"" + shown_value(start) + "\"");
      case place::start:
        fail_here("the zones must be an array");
      case place::in_array:
        fail_here("each zone must be an object");
      case place::done:
        break;
    }
    fail_here("text after the end of the array");
  }

  json_source& source_;
  place at_ = place::start;
  bool after_item_ = false;  // in an array or a zone: an item has been read
  std::int64_t zone_line_ = 1;
  std::size_t key_ = 0;
  std::array<std::optional<std::string>, column_names.size()> values_;
  std::size_t most_;
  const zone_sink& sink_;
  std::size_t zones_ = 0;
};

// Hands out a text held in memory, as a file would be read.
byte_reader text_reader(std::string_view& text) {
  return [&text](std::span<char> into) {
    const std::size_t n = std::min(into.size(), text.size());
    std::copy_n(text.begin(), n, into.begin());
    text.remove_prefix(n);
    return n;
  };
}

}  // namespace

std::string too_many_areas_text(std::size_t most) {
  return "more areas than a map can hold (" + std::to_string(most) + ")";
}

std::string missing_header_text() { return "the first line must be the header " + zones_csv_header(); }

std::string shown_value(std::string_view utf8) {
  constexpr std::size_t shown = 40;
  std::string out;
  std::size_t characters = 0;
  for (const char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80 && characters++ == shown) return out + "\u2026";
    if (b == '\n') {
      out += "\\n";
    } else if (b == '\r') {
      out += "\\r";
    } else if (b == '\t') {
      out += "\\t";
    } else if (b < 0x20 || b == 0x7F) {
      static constexpr char digits[] = "0123456789abcdef";
      out += "\\x";
      out += digits[b >> 4];
      out += digits[b & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

void read_csv(const byte_reader& read, csv_zones_parser& parser) {
  csv_text_decoder decoder(parser);
  std::vector<char> piece(std::size_t{1} << 16);
  while (const std::size_t n = read(piece)) decoder.feed(std::string_view(piece.data(), n));
  decoder.finish();
}

}  // namespace

void read_zones_csv(const byte_reader& read, std::size_t most, const zone_sink& sink, csv_quotes quotes) {
  csv_zones_parser parser(most, &sink, nullptr, quotes);
  read_csv(read, parser);
}

void read_zone_records_csv(const byte_reader& read, std::size_t most, const record_sink& take) {
  csv_zones_parser parser(most, nullptr, &take, csv_quotes::strict);
  read_csv(read, parser);
}

void read_zones_json(const byte_reader& read, std::size_t most, const zone_sink& sink) {
  json_source source(read);
  zones_handler handler(source, most, sink);
  nlohmann::json::sax_parse(source_iterator(&source), source_iterator(nullptr), &handler);
  // The lexer takes a NUL byte for the end of the text. One inside a string
  // or before the end of the array fails the parse, so one that ended it now
  // follows the array, with whatever comes after it.
  if (source.last_was_nul()) throw zones_error(source.line(), "text after the end of the array");
}

std::vector<nav_record> zones_from_csv(std::string_view text, std::size_t most) {
  std::vector<nav_record> out;
  read_zones_csv(text_reader(text), most, [&out](const nav_record& r) { out.push_back(r); });
  return out;
}

std::vector<nav_record> zones_from_json(std::string_view text, std::size_t most) {
  std::vector<nav_record> out;
  read_zones_json(text_reader(text), most, [&out](const nav_record& r) { out.push_back(r); });
  return out;
}

}  // namespace navareo
