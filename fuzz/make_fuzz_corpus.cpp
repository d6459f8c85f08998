// Writes the seed inputs of the fuzz targets into <folder>/<target>/. The map
// files are tiny: a route size of 28 - 262280 puts the navigation data right
// after the header, so the fuzzer reaches the records without carrying the
// 256 KiB base table around.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "format/cmp_format.h"
#include "map_builder.h"

namespace {

using bytes = std::vector<std::uint8_t>;
using navareo::cmp_header;
using navareo::nav_record;

// Added to fixed_part_size this gives 28, the offset at which tiny_map starts writing the records.
constexpr std::int32_t right_after_header = 28 - navareo::fixed_part_size;

// Joins the encoded header, the records and the tail without any check that they agree. The sizes
// in the header are written as the caller gives them, so a seed can claim more or less navigation
// data than it holds.
bytes tiny_map(cmp_header header, const std::vector<nav_record>& records, const bytes& tail = {}) {
  bytes out;
  const auto head = navareo::encode_header(header);
  out.insert(out.end(), head.begin(), head.end());
  for (const auto& r : records) {
    const auto b = navareo::encode_record(r);
    out.insert(out.end(), b.begin(), b.end());
  }
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// Builds seven prefix bytes and then a body of the given length, which need not match the picture
// size. Each size is split low byte first: a width of 256 is stored as 258, that is 2 and then 1.
// The header length goes through a signed byte, so it must lie between -128 and 127.
bytes raw_input(int format, int width, int height, int header, int flags, std::size_t body,
                std::uint8_t seed) {
  // Stored as the target reads them: format + 1, sizes + 2.
  bytes out{static_cast<std::uint8_t>(format + 1),
            static_cast<std::uint8_t>((width + 2) & 255),
            static_cast<std::uint8_t>((width + 2) >> 8),
            static_cast<std::uint8_t>((height + 2) & 255),
            static_cast<std::uint8_t>((height + 2) >> 8),
            static_cast<std::uint8_t>(static_cast<std::int8_t>(header)),
            static_cast<std::uint8_t>(flags)};
  // The step of 37 is odd, so the pattern runs through all 256 byte values before it repeats, and
  // a shifted row or swapped channel shows up as different bytes.
  for (std::size_t i = 0; i < body; ++i) out.push_back(static_cast<std::uint8_t>(seed + i * 37));
  return out;
}

// Copies the characters alone; no terminating zero reaches the seed.
bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

void put(const std::filesystem::path& folder, const std::string& name, const bytes& data) {
  std::filesystem::create_directories(folder);
  navareo::testing::write_bytes((folder / name).string(), data);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_corpus FOLDER\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];

  const auto load = root / "load_cmp";
  const std::vector<nav_record> three = {{0, 0, 255, 255, 1, "Whole City"},
                                         {10, 20, 30, 40, 2, "Old Town"},
                                         {1, 2, 3, 4, 5, "a name of exactly thirty bytes"}};
  // The last field is the size of the navigation data: three records of 35 bytes make 105.
  cmp_header h{331, 1, 0, right_after_header, 0, 0, 0, 105};
  put(load, "three-records.cmp", tiny_map(h, three));
  // Two records take 70 bytes, so 72 leaves a remainder of 2, filled by the two 0xEE bytes of the
  // tail. The signature comes after the navigation data.
  h.nav_size = 72;
  put(load, "remainder-and-signature.cmp", tiny_map(h, {three[0], three[1]}, [] {
        bytes tail{0xEE, 0xEE};
        const auto sig = navareo::testing::signature("junction 25 tiny");
        tail.insert(tail.end(), sig.begin(), sig.end());
        return tail;
      }()));
  put(load, "version-330-empty.cmp", tiny_map({330, 2, 7, right_after_header, 0, 0, 0, 0}, {}));
  // The three negative sizes add up to -262252, the same sum as right_after_header, so the record
  // is again found at offset 28.
  put(load, "split-sizes.cmp", tiny_map({331, 1, 0, -100000, -100000, -62252, 0, 35}, {three[1]}));
  put(load, "header-only.cmp", tiny_map({331, 1, 0, 96, 48, 160, 64, 0}, {}));
  // The header claims 80 bytes, but two records supply 70, so the data ends 10 bytes early.
  put(load, "nav-past-end.cmp", tiny_map({331, 1, 0, right_after_header, 0, 0, 0, 80}, {three[0], three[1]}));
  put(load, "negative-nav-size.cmp", tiny_map({331, 1, 0, right_after_header, 0, 0, 0, -35}, {three[0]}));
  // The two sizes add up to 4294967294, which does not fit 32 bits and would wrap to -2 there.
  put(load, "wrapped-start.cmp", tiny_map({331, 1, 0, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 35}, {three[2]}));
  // Twenty bytes are fewer than the 28 of a header.
  put(load, "short.cmp", bytes(20, 0x4B));

  const auto raw = root / "raw_image";
  put(raw, "32bit-16x16.raw", raw_input(7, 16, 16, 28, 3, 28 + 16 * 16 * 4, 1));
  // A picture of 256 x 4 at 4 bytes per pixel needs 4096 bytes; 1000 follow the header.
  put(raw, "32bit-short.raw", raw_input(7, 256, 4, 28, 3, 28 + 1000, 2));
  // Rows are packed without padding: 10 pixels of 3 bytes make 30, and 5 rows make 150.
  put(raw, "24bit-w10.raw", raw_input(6, 10, 5, 0, 3, 150, 3));
  put(raw, "16bit.raw", raw_input(5, 7, 3, 2, 3, 2 + 42, 4));
  put(raw, "15bit.raw", raw_input(4, 9, 2, 0, 3, 36, 5));
  put(raw, "8bit.raw", raw_input(3, 13, 3, 4, 3, 4 + 39, 6));
  // The body holds 5 bytes for each of the 4 rows, which is 11 / 2 rounded down.
  put(raw, "4bit-odd.raw", raw_input(2, 11, 4, 0, 3, 20, 7));
  put(raw, "1bit-w10.raw", raw_input(1, 10, 6, 1, 3, 7, 8));
  put(raw, "device.raw", raw_input(0, 3, 3, 0, 3, 12, 9));
  put(raw, "custom.raw", raw_input(8, 3, 3, 0, 1, 12, 10));
  // The header length of 100 lies beyond the 8 bytes of the body.
  put(raw, "header-past-end.raw", raw_input(7, 2, 2, 100, 1, 8, 11));

  const auto ints = root / "parse_int";
  // Numbers the seeds from 1 in list order, so a text inserted in the middle renames those after
  // it.
  int n = 0;
  for (const char* s : {"0", "  -2147483648", "2147483647", "2147483648", "+12", "-", "$7fffffff",
                        "0XFFFFFFFF", "x1", "$123456789", " 0x", "000000000000042", "12 ", "255", "-0"})
    put(ints, "int-" + std::to_string(++n), text(s));

  // The first byte picks the form: 0 CSV, 1 JSON.
  const auto zones = root / "replace";
  const auto form = [](std::uint8_t which, const std::string& s) {
    bytes out{which};
    out.insert(out.end(), s.begin(), s.end());
    return out;
  };
  put(zones, "csv-header-only", form(0, "name,left,top,width,height,fxt\n"));
  // Mixes both line ends, an empty line, a non-ASCII name and a quoted name that spans two lines.
  // Doubled quotes stand for one, so the second record is named Old, "Town".
  put(zones, "csv-quoted",
      form(0,
           "name,left,top,width,height,fxt\r\nWhole City,0,0,255,255,1\r\n\"Old, "
           "\"\"Town\"\"\",10,20,30,40,2\r\n"
           "\n\xC5\xA0\xC4\x8D\xC5\x99,1,2,3,4,$ff\n\"two\nlines\",  300,-1,0x10,X7F,+5\n"));
  put(zones, "json-empty", form(1, "[]"));
  // The second object has its keys in another order and gives some numbers as strings.
  put(zones, "json-mixed",
      form(1,
           "[{\"name\":\"Whole City\",\"left\":0,\"top\":0,\"width\":255,\"height\":255,\"fxt\":1},\n"
           " {\"fxt\":\"0x1F\",\"name\":\"Old \\\"Town\\\" \\u0160\\n\",\"left\":\"10\",\"top\":20,"
           "\"width\":30,\"height\":40}]\n"));
  // Starts with a UTF-8 byte order mark and holds a surrogate pair, an exponent, a negative zero,
  // a fraction and an integer too large for 64 bits.
  put(zones, "json-escapes",
      form(1,
           "\xEF\xBB\xBF[\r\n{\"name\": \"\\b\\f\\/\\u00e9\\ud83d\\ude00\", \"left\": 1e2, \"top\": -0,\r\n"
           "\"width\": \"$ff\", \"height\": 99999999999999999999, \"fxt\": 1.5}]"));
  return 0;
}
