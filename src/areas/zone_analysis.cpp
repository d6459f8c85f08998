#include "areas/zone_analysis.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <map>

#include "base/cp1250.h"
#include "base/parse_int.h"

namespace navareo {
namespace {

constexpr int words_per_row = grid_size / 64;

std::int64_t clip(std::int64_t v) { return std::clamp<std::int64_t>(v, 0, grid_size); }

// "1 area" / "3 areas"
std::string counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A finding about rows, its message starting with how many there are.
finding rows_finding(severity level, check_kind kind, std::vector<int> rows, const char* one,
                     const char* many, const std::string& rest) {
  std::string message = counted(rows.size(), one, many) + rest;
  return finding{level, kind, std::move(message), std::move(rows)};
}

}  // namespace

zone_list zones_of_rows(std::span<const area_row> rows) {
  zone_list out;
  out.areas.reserve(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const area_row& row = rows[r];
    std::array<std::int32_t, 5> v{};
    std::string reason;
    for (std::size_t i = 0; i < v.size() && reason.empty(); ++i) {
      if (i >= row.sub_items.size()) {
        reason = "List index out of bounds (" + std::to_string(i) + ")";
      } else if (const auto n = try_parse_int(row.sub_items[i])) {
        v[i] = *n;
      } else {
        reason = invalid_integer_message(row.sub_items[i]);
      }
    }
    const int index = static_cast<int>(r);
    if (!reason.empty())
      out.unreadable.push_back({index, std::move(reason)});
    else
      out.areas.push_back({index, v[0], v[1], v[2], v[3], v[4], row.caption});
  }
  return out;
}

zone_list zones_of_records(std::span<const std::uint8_t> nav_data, std::size_t count) {
  zone_list out;
  out.areas.reserve(count);
  append_records(out, nav_data, count);
  return out;
}

void append_records(zone_list& zones, std::span<const std::uint8_t> nav_data, std::size_t count) {
  // Every record reads, so a record's row is its place among the areas.
  for (std::size_t k = 0; k < count; ++k) {
    nav_record r = decode_record(nav_data.subspan(k * record_size, record_size));
    zones.areas.push_back(
        {static_cast<int>(zones.areas.size()), r.left, r.top, r.width, r.height, r.fxt, std::move(r.name)});
  }
}

block_rect covered_blocks(const zone_area& a) {
  // In 64 bits: a table text may hold any 32-bit number.
  const std::int64_t x0 = clip(a.left), y0 = clip(a.top);
  const std::int64_t x1 = clip(std::int64_t{a.left} + std::max<std::int64_t>(a.width, 0));
  const std::int64_t y1 = clip(std::int64_t{a.top} + std::max<std::int64_t>(a.height, 0));
  return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)};
}

std::int32_t coverage::owner_at(int x, int y) const {
  if (x < 0 || y < 0 || x >= grid_size || y >= grid_size) return -1;
  return owner[static_cast<std::size_t>(y * grid_size + x)];
}

namespace {

using row_bits = std::array<std::uint64_t, words_per_row>;

bool any_of_bits(const row_bits& a, const row_bits& b) {
  std::uint64_t any = 0;
  for (std::size_t w = 0; w < a.size(); ++w) any |= a[w] & b[w];
  return any != 0;
}

// The free blocks of the grid, row by row, under a tree over the rows whose
// every node holds the union of the free blocks of its rows. An area finds
// the rows where it can still win blocks by going down only into nodes whose
// union meets its columns, so an area that wins nothing costs a handful of
// node checks, however many rows it spans.
class free_grid {
 public:
  free_grid() {
    for (auto& n : tree_) n.fill(~std::uint64_t{0});
  }

  // Calls take(y, free_bits_of_row) for each row in [y_first, y_end) whose
  // free blocks meet columns, top row first.
  template <class Take>
  void visit(int y_first, int y_end, const row_bits& columns, Take&& take) {
    visit(1, 0, grid_size, y_first, y_end, columns, take);
  }

  // After take changed row y's bits: the unions above it follow.
  void row_changed(int y) {
    for (std::size_t n = (static_cast<std::size_t>(grid_size) + static_cast<std::size_t>(y)) / 2; n >= 1;
         n /= 2) {
      row_bits both;
      for (std::size_t w = 0; w < words_per_row; ++w) both[w] = tree_[2 * n][w] | tree_[2 * n + 1][w];
      // Bits only ever clear: where a union stays the same, so do all above it.
      if (both == tree_[n]) break;
      tree_[n] = both;
    }
  }

 private:
  template <class Take>
  void visit(std::size_t node, int lo, int hi, int y_first, int y_end, const row_bits& columns, Take& take) {
    if (hi <= y_first || lo >= y_end || !any_of_bits(tree_[node], columns)) return;
    if (hi - lo == 1) {
      take(lo, tree_[node]);
      return;
    }
    const int mid = (lo + hi) / 2;
    visit(2 * node, lo, mid, y_first, y_end, columns, take);
    visit(2 * node + 1, mid, hi, y_first, y_end, columns, take);
  }

  // Node 1 is the root; the children of node n are 2n and 2n + 1; row y is
  // the leaf grid_size + y.
  std::array<row_bits, 2 * grid_size> tree_;
};

}  // namespace

coverage build_coverage(std::span<const zone_area> areas) {
  coverage c;
  c.owner.assign(grid_blocks, -1);
  c.won.assign(areas.size(), 0);
  free_grid grid;
  for (std::size_t i = 0; i < areas.size() && c.uncovered > 0; ++i) {
    const block_rect r = covered_blocks(areas[i]);
    if (r.empty()) continue;
    row_bits columns{};
    for (int w = 0; w < words_per_row; ++w) {
      const int lo = std::max(r.x_first - 64 * w, 0), hi = std::min(r.x_end - 64 * w, 64);
      if (lo >= hi) continue;
      const std::uint64_t upto = hi == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << hi) - 1;
      columns[static_cast<std::size_t>(w)] = upto & ~((std::uint64_t{1} << lo) - 1);
    }
    const auto index = static_cast<std::int32_t>(i);
    std::int32_t won = 0;
    grid.visit(r.y_first, r.y_end, columns, [&](int y, row_bits& row) {
      for (std::size_t w = 0; w < words_per_row; ++w) {
        std::uint64_t taken = row[w] & columns[w];
        row[w] &= ~taken;
        // Counted while written: without a popcount instruction in the
        // target, std::popcount is a library call per word.
        for (; taken != 0; taken &= taken - 1, ++won)
          c.owner[static_cast<std::size_t>(y * grid_size) + 64 * w +
                  static_cast<std::size_t>(std::countr_zero(taken))] = index;
      }
      grid.row_changed(y);
    });
    c.won[i] = won;
    c.uncovered -= won;
  }
  return c;
}

std::vector<block_run> uncovered_runs(const coverage& cover) {
  std::vector<block_run> runs;
  if (cover.uncovered == 0) return runs;
  for (int y = 0; y < grid_size; ++y) {
    const std::int32_t* row = cover.owner.data() + static_cast<std::ptrdiff_t>(y) * grid_size;
    for (int x = 0; x < grid_size;) {
      if (row[x] >= 0) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < grid_size && row[x] < 0) ++x;
      runs.push_back({y, start, x});
    }
  }
  return runs;
}

std::vector<std::int32_t> hidden_areas(std::span<const zone_area> areas, const coverage& cover) {
  std::vector<std::int32_t> out;
  for (std::size_t i = 0; i < areas.size(); ++i)
    if (cover.won[i] == 0 && !covered_blocks(areas[i]).empty()) out.push_back(static_cast<std::int32_t>(i));
  return out;
}

std::vector<std::int32_t> areas_at(std::span<const zone_area> areas, int x, int y) {
  std::vector<std::int32_t> out;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const block_rect r = covered_blocks(areas[i]);
    if (x >= r.x_first && x < r.x_end && y >= r.y_first && y < r.y_end)
      out.push_back(static_cast<std::int32_t>(i));
  }
  return out;
}

const char* check_name(check_kind kind) {
  switch (kind) {
    case check_kind::unreadable_row:
      return "unreadable-row";
    case check_kind::uncovered_blocks:
      return "uncovered-blocks";
    case check_kind::hidden_area:
      return "hidden-area";
    case check_kind::zero_size:
      return "zero-size";
    case check_kind::past_edge:
      return "past-edge";
    case check_kind::empty_name:
      return "empty-name";
    case check_kind::fxt_conflict:
      return "fxt-conflict";
    case check_kind::code_page:
      return "code-page";
  }
  return "";
}

const char* severity_name(severity level) { return level == severity::error ? "error" : "warning"; }

bool name_fits_code_page(std::string_view name) {
  for (const char c : name) {
    const char32_t cp = cp1250_code_point(static_cast<unsigned char>(c));
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) return false;
  }
  return true;
}

std::vector<finding> check_zones(const zone_list& zones, const coverage& cover) {
  const auto& areas = zones.areas;
  std::vector<finding> out;

  if (!zones.unreadable.empty()) {
    std::vector<int> rows;
    for (const auto& u : zones.unreadable) rows.push_back(u.row);
    out.push_back(rows_finding(severity::error, check_kind::unreadable_row, std::move(rows), "area has",
                               "areas have",
                               " numbers that cannot be read: " + zones.unreadable.front().reason));
  }

  if (cover.uncovered > 0) {
    const auto first = std::find(cover.owner.begin(), cover.owner.end(), -1) - cover.owner.begin();
    out.push_back(finding{severity::warning,
                          check_kind::uncovered_blocks,
                          counted(static_cast<std::size_t>(cover.uncovered), "block is", "blocks are") +
                              " in no area, the first at x " + std::to_string(first % grid_size) + ", y " +
                              std::to_string(first / grid_size),
                          {}});
  }

  // The per-area checks, each gathering its rows in one pass.
  std::vector<int> hidden, zero, past, unnamed, bad_names;
  for (const std::int32_t i : hidden_areas(areas, cover))
    hidden.push_back(areas[static_cast<std::size_t>(i)].row);
  for (const zone_area& a : areas) {
    if (a.width <= 0 || a.height <= 0) zero.push_back(a.row);
    if (a.left < 0 || a.top < 0 || std::int64_t{a.left} + a.width > grid_size ||
        std::int64_t{a.top} + a.height > grid_size)
      past.push_back(a.row);
    if (a.name.empty()) unnamed.push_back(a.row);
    if (!name_fits_code_page(a.name)) bad_names.push_back(a.row);
  }
  if (!hidden.empty())
    out.push_back(rows_finding(severity::warning, check_kind::hidden_area, std::move(hidden), "area wins",
                               "areas win", " no block: earlier areas cover all of it"));
  if (!zero.empty())
    out.push_back(rows_finding(severity::warning, check_kind::zero_size, std::move(zero), "area has",
                               "areas have", " no width or no height"));
  if (!past.empty())
    out.push_back(rows_finding(severity::warning, check_kind::past_edge, std::move(past), "area runs",
                               "areas run", " past the edge of the map, where the game cannot show it"));
  if (!unnamed.empty())
    out.push_back(rows_finding(severity::warning, check_kind::empty_name, std::move(unnamed), "area has",
                               "areas have", " no name"));

  // One text key, several names: the game can show only one of them.
  struct fxt_use {
    std::int32_t fxt = 0;
    std::string_view first_name;
    bool conflict = false;
    std::vector<std::pair<int, std::string_view>> members;  // row and name of each area that uses it
  };
  std::vector<fxt_use> uses;
  std::array<int, 256> use_of_byte;
  use_of_byte.fill(-1);
  std::map<std::int32_t, int> use_of_other;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const zone_area& a = areas[i];
    int& slot = a.fxt >= 0 && a.fxt < 256 ? use_of_byte[static_cast<std::size_t>(a.fxt)]
                                          : use_of_other.try_emplace(a.fxt, -1).first->second;
    if (slot < 0) {
      slot = static_cast<int>(uses.size());
      uses.push_back({a.fxt, a.name, false, {}});
    }
    fxt_use& u = uses[static_cast<std::size_t>(slot)];
    u.conflict = u.conflict || a.name != u.first_name;
    u.members.emplace_back(a.row, a.name);
  }
  std::sort(uses.begin(), uses.end(), [](const fxt_use& a, const fxt_use& b) { return a.fxt < b.fxt; });
  std::vector<std::string_view> names;  // reused: no allocation per group
  for (fxt_use& u : uses) {
    if (!u.conflict) continue;
    // The names in order of first use; a long list is cut after a few.
    constexpr std::size_t names_shown = 5;
    std::vector<std::string_view> shown;
    std::vector<int> rows;
    names.clear();
    rows.reserve(u.members.size());
    for (const auto& [row, name] : u.members) {
      rows.push_back(row);
      names.push_back(name);
      if (shown.size() < names_shown && std::find(shown.begin(), shown.end(), name) == shown.end())
        shown.push_back(name);
    }
    std::sort(names.begin(), names.end());
    const auto distinct = static_cast<std::size_t>(std::unique(names.begin(), names.end()) - names.begin());
    std::string message = "fxt " + std::to_string(u.fxt) + " has " + std::to_string(distinct) + " names:";
    for (std::size_t k = 0; k < shown.size(); ++k)
      message += (k == 0 ? " \"" : ", \"") + utf8_from_cp1250(shown[k]) + "\"";
    if (distinct > shown.size()) message += " and " + std::to_string(distinct - shown.size()) + " more";
    out.push_back(finding{severity::error, check_kind::fxt_conflict, std::move(message), std::move(rows)});
  }

  if (!bad_names.empty())
    out.push_back(rows_finding(severity::error, check_kind::code_page, std::move(bad_names), "name holds",
                               "names hold", " characters that the map's code page cannot hold"));
  return out;
}

std::string fxt_key(std::uint16_t style, std::int32_t fxt) {
  char key[40];
  const int length =
      std::snprintf(key, sizeof key, "[%03darea%03d]", static_cast<int>(style), static_cast<int>(fxt));
  return std::string(key, static_cast<std::size_t>(length));
}

void fxt_lines_builder::add(std::int32_t fxt, std::string_view name) {
  bool& seen = fxt >= 0 && fxt < 256 ? seen_byte_[static_cast<std::size_t>(fxt)] : seen_other_[fxt];
  if (seen) return;
  seen = true;
  lines_.push_back(fxt_key(style_, fxt).append(name));
}

std::vector<std::string> fxt_lines(std::span<const zone_area> areas, std::uint16_t style) {
  fxt_lines_builder lines(style);
  for (const zone_area& a : areas) lines.add(a.fxt, a.name);
  return lines.take();
}

zone_analysis analyse_zones(zone_list zones) {
  zone_analysis a;
  a.zones = std::move(zones);
  a.cover = build_coverage(a.zones.areas);
  a.findings = check_zones(a.zones, a.cover);
  return a;
}

}  // namespace navareo
