/*
 * Assembles a complete map file as one byte vector, fills in a sample city and writes bytes to
 * disk. A caller sets the builder's fields, calls build() and can hand the result to
 * write_bytes(). build() is const and works on a copy of the header, so the same builder can be
 * changed and built again.
 */
#include "map_builder.h"

#include <fstream>
#include <stdexcept>

namespace navareo::testing {

std::vector<std::uint8_t> map_builder::build() const {
  cmp_header h = header;
  // The size must be set before the header is encoded. It covers the records and extra_nav_bytes
  // but not the trailer.
  if (set_nav_size)
    h.nav_size = static_cast<std::int32_t>(records.size() * record_size + extra_nav_bytes.size());
  std::vector<std::uint8_t> out;
  const auto head = encode_header(h);
  out.insert(out.end(), head.begin(), head.end());
  // Low byte first: 0x11223344 is written as 44 33 22 11.
  for (std::uint32_t v : base_table)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  // The LL constant makes the sum 64-bit, so large header sizes cannot overflow it. A zero or
  // negative total adds no filler.
  const std::int64_t rest = 108LL + h.route_size + h.object_size + h.column_size + h.block_size;
  if (rest > 0) out.insert(out.end(), static_cast<std::size_t>(rest), filler);
  for (const auto& r : records) {
    const auto b = encode_record(r);
    out.insert(out.end(), b.begin(), b.end());
  }
  out.insert(out.end(), extra_nav_bytes.begin(), extra_nav_bytes.end());
  out.insert(out.end(), trailer.begin(), trailer.end());
  return out;
}

std::vector<std::uint8_t> signature(const std::string& text) {
  // Text beyond 60 bytes is cut, and text of exactly 60 leaves no zero at the end.
  std::vector<std::uint8_t> s(60, 0);
  for (std::size_t i = 0; i < text.size() && i < 60; ++i) s[i] = static_cast<std::uint8_t>(text[i]);
  return s;
}

namespace {

// Nothing is masked, so each component must stay within 0 to 255.
std::uint32_t rgb(int r, int g, int b) { return static_cast<std::uint32_t>(r << 16 | g << 8 | b); }

}  // namespace

map_builder sample_city() {
  map_builder m;
  m.header = cmp_header{331, 1, 0, 96, 48, 160, 64, 0};
  const std::uint32_t water = rgb(40, 90, 170), grass = rgb(70, 140, 60), road = rgb(70, 70, 75),
                      line = rgb(220, 200, 60), park = rgb(50, 160, 70), sand = rgb(215, 195, 140);
  auto& t = m.base_table;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      // Later layers overwrite earlier ones: grass, buildings, roads, river, then park.
      std::uint32_t c = grass;
      // Buildings in blocks of 16 with shaded roofs.
      const int bx = x % 32, by = y % 32;
      if (bx >= 4 && bx < 28 && by >= 4 && by < 28) {
        // One shade per 32-pixel block: x=40, y=70 gives 120 + (37 + 106) % 90 = 173. The range
        // 120 to 209 keeps every offset below within a byte.
        const int shade = 120 + ((x / 32 * 37 + y / 32 * 53) % 90);
        c = rgb(shade, shade - 20, shade - 40);
        if (bx == 4 || by == 4) c = rgb(shade + 30, shade + 10, shade - 10);
      }
      // A road grid, with a yellow centre line.
      if (bx < 4 || by < 4) c = road;
      // Starting at 4 keeps the dashes out of the crossings.
      if ((bx == 1 || bx == 2) && by >= 4 && (y % 4) < 2) c = line;
      if ((by == 1 || by == 2) && bx >= 4 && (x % 4) < 2) c = line;
      // A river running down the east side, with a beach.
      const int river = 200 + (y / 8) % 6;
      // At y=20 the river starts at 202, so water spans 202 to 219 with sand at 201 and 220.
      if (x >= river && x < river + 18)
        c = water;
      else if (x == river - 1 || x == river + 18)
        c = sand;
      // A park in the middle.
      if (x >= 100 && x < 156 && y >= 100 && y < 156) c = ((x + y) % 9 == 0) ? rgb(30, 110, 40) : park;
      t[static_cast<std::size_t>(y * 256 + x)] = c;
    }
  }
  m.records = {
      {0, 0, 255, 255, 1, "Whole City"},    {0, 0, 96, 96, 2, "Old Town"},
      {96, 0, 100, 96, 3, "Harbour Road"},  {196, 0, 60, 128, 4, "Eastbank"},
      {0, 96, 100, 64, 5, "Market Square"}, {100, 100, 56, 56, 6, "Central Park"},
      {156, 96, 44, 64, 7, "University"},   {196, 128, 60, 128, 8, "Riverside"},
      {0, 160, 64, 96, 9, "Woodside"},      {64, 160, 64, 96, 10, "Brick Lane"},
      {128, 160, 72, 48, 11, "Station"},    {128, 208, 72, 48, 12, "Docks"},
  };
  m.trailer = signature("sample map made by the navareo sample generator");
  return m;
}

void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace navareo::testing
