/*
 * Turns table rows or file records into areas, works out which area owns each block of the grid,
 * and reports the problems found. Ownership follows the order of the areas: coverage_builder gives
 * a block to the first area that covers it, and free_grid remembers what is left for later ones.
 * The counts of blocks won then feed zone_checker, which gathers facts area by area and words them
 * as findings at the end. analyse_zones runs these steps in order; update_moved repairs an
 * existing coverage after one area changes instead of building it anew.
 */
#include "areas/zone_analysis.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <functional>
#include <map>
#include <string_view>

#include "areas/row_numbers.h"
#include "base/counted.h"
#include "base/cp1250.h"

namespace navareo {
namespace {

// visit and keep_only write out words 0 to 3 by hand, so this has to stay 4, which is 256 columns
// at 64 bits a word.
constexpr int words_per_row = grid_size / 64;

}  // namespace

// Each row lands in one of the two lists and keeps its table index. With row 1 unreadable, rows 0
// and 2 become areas 0 and 1, so an area's position and its row number can differ.
zone_list zones_of_rows(std::span<const area_row> rows) {
  zone_list out;
  out.areas.reserve(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const area_row& row = rows[r];
    row_numbers n = read_row_numbers(row);
    const int index = static_cast<int>(r);
    const auto& v = n.value;
    if (!n.has(5))
      out.unreadable.push_back({index, std::move(n.reason)});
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

// nav_data must hold at least count * record_size bytes, as subspan does not check the range.
// Numbering goes on from what zones already holds: after three areas, the first new record gets
// row 3.
void append_records(zone_list& zones, std::span<const std::uint8_t> nav_data, std::size_t count) {
  // Every record reads, so a record's row is its place among the areas.
  for (std::size_t k = 0; k < count; ++k) {
    nav_record r = decode_record(nav_data.subspan(k * record_size, record_size));
    zones.areas.push_back(
        {static_cast<int>(zones.areas.size()), r.left, r.top, r.width, r.height, r.fxt, std::move(r.name)});
  }
}

// A point off the grid gives -1, the same answer as a block that no area owns.
std::int32_t coverage::owner_at(int x, int y) const {
  if (x < 0 || y < 0 || x >= grid_size || y >= grid_size) return -1;
  return owner[static_cast<std::size_t>(y * grid_size + x)];
}

namespace {

using row_bits = std::array<std::uint64_t, words_per_row>;

}  // namespace

// The free blocks of the grid, row by row, and which rows still have any. An
// area looks only at the rows of its range that have a free block, so once
// the map is covered an area that wins nothing costs a check a row, and no
// area ever costs more than its rows.
class coverage_builder::free_grid {
 public:
  // Every block starts free, which matches an owner array filled with -1.
  free_grid() {
    for (auto& r : rows_) r.fill(~std::uint64_t{0});
    rows_with_free_.fill(~std::uint64_t{0});
  }

  // Calls take(y, free_bits_of_row) for each row in [y_first, y_end) whose
  // free blocks meet columns; take may clear bits of the row.
  template <class Take>
  void visit(int y_first, int y_end, const row_bits& columns, Take&& take) {
    // y indexes the arrays unchecked, so the range must lie within the grid.
    for (int y = y_first; y < y_end; ++y) {
      const auto w = static_cast<std::size_t>(y / 64);
      const std::uint64_t bit = std::uint64_t{1} << (y % 64);
      if ((rows_with_free_[w] & bit) == 0) continue;
      row_bits& row = rows_[static_cast<std::size_t>(y)];
      // The row may have free blocks only outside the wanted columns; then take is not called for
      // it.
      if (((row[0] & columns[0]) | (row[1] & columns[1]) | (row[2] & columns[2]) | (row[3] & columns[3])) ==
          0)
        continue;
      take(y, row);
      // When take uses up the last free block of a row, its bit goes out and later areas pass over
      // the row without reading its words.
      if ((row[0] | row[1] | row[2] | row[3]) == 0) rows_with_free_[w] &= ~bit;
    }
  }

  // Only the blocks of `free` stay free.
  void keep_only(const std::array<row_bits, grid_size>& free) {
    // visit trusts rows_with_free_, so it is rebuilt to agree with the new rows. Row 70, for
    // example, is bit 6 of word 1.
    rows_ = free;
    rows_with_free_.fill(0);
    for (std::size_t y = 0; y < grid_size; ++y) {
      const row_bits& r = rows_[y];
      if ((r[0] | r[1] | r[2] | r[3]) != 0) rows_with_free_[y / 64] |= std::uint64_t{1} << (y % 64);
    }
  }

 private:
  std::array<row_bits, grid_size> rows_;
  row_bits rows_with_free_;  // bit y: row y has a free block
};

// Without keep_won, add still returns each count but cover_.won is not filled, so code that reads
// won by index needs it on.
coverage_builder::coverage_builder(bool keep_won)
    : grid_(std::make_unique<free_grid>()), keep_won_(keep_won) {
  cover_.owner.assign(grid_blocks, -1);
}

// Continues from a finished coverage. The new grid has every block free, which does not agree with
// that coverage, so keep_only must run before the first paint. The won counts are left to the
// caller to adjust.
coverage_builder::coverage_builder(adopt, coverage cover)
    : cover_(std::move(cover)), grid_(std::make_unique<free_grid>()), keep_won_(false) {}

// unique_ptr can delete free_grid only where the class is complete, which is here.
coverage_builder::~coverage_builder() = default;

// areas must already hold the moved area in its new place, because the freed blocks are handed out
// by what areas says now.
std::vector<std::int32_t> coverage_builder::update_moved(coverage& cover, std::span<const zone_area> areas,
                                                         std::int32_t first, block_rect before,
                                                         block_rect after) {
  return update_moved(
      cover, static_cast<std::int32_t>(areas.size()),
      [areas](std::int32_t i) { return covered_blocks(areas[static_cast<std::size_t>(i)]); }, first, before,
      after);
}

// Releases the blocks that the change can affect and lets the areas from first on compete for them
// again in their usual order. blocks_of(first) must give the after rectangle, and cover.won must
// have an entry for each area. The result is the sorted list of areas whose blocks may have
// changed.
std::vector<std::int32_t> coverage_builder::update_moved(coverage& cover, std::int32_t count,
                                                         const blocks_of_area& blocks_of, std::int32_t first,
                                                         block_rect before, block_rect after) {
  // The moved area is reported even when no block changes hands.
  std::vector<std::int32_t> changed{first};
  if (before == after) return changed;
  // The blocks to hand out again: those of either rectangle that the area
  // itself or a later one won, or that no area won. Blocks of earlier areas
  // stay theirs whatever this area does.
  std::array<row_bits, grid_size> free{};
  std::int32_t freed = 0;
  const auto release = [&](const block_rect& r) {
    for (int y = r.y_first; y < r.y_end; ++y)
      for (int x = r.x_first; x < r.x_end; ++x) {
        std::uint64_t& word = free[static_cast<std::size_t>(y)][static_cast<std::size_t>(x / 64)];
        const std::uint64_t bit = std::uint64_t{1} << (x % 64);
        // A block in both rectangles is released once; counting it twice would leave freed above
        // zero after the last block was won again, and the loop below could not stop early.
        if (word & bit) continue;
        std::int32_t& o = cover.owner[static_cast<std::size_t>(y * grid_size + x)];
        if (o >= 0 && o < first) continue;
        word |= bit;
        ++freed;
        // A block without an owner is already part of uncovered, so only the grid needs to know
        // that it is free.
        if (o < 0) continue;
        --cover.won[static_cast<std::size_t>(o)];
        // Neighbouring blocks often share an owner, so comparing with the last entry stops most
        // repeats cheaply; the sort and unique at the end remove the others.
        if (changed.back() != o) changed.push_back(o);
        o = -1;
        ++cover.uncovered;
      }
  };
  if (!before.empty()) release(before);
  if (!after.empty()) release(after);
  if (freed == 0) return changed;

  // cover is moved from until take() gives it back, so blocks_of must not read it during the loop.
  coverage_builder builder(adopt{}, std::move(cover));
  builder.grid_->keep_only(free);
  // Areas before first cannot win a released block: they would already own it. The loop ends as
  // soon as each released block has a new owner; if some stay uncovered, it runs through to the
  // last area.
  for (std::size_t k = static_cast<std::size_t>(first); k < static_cast<std::size_t>(count) && freed > 0;
       ++k) {
    const auto index = static_cast<std::int32_t>(k);
    // paint is called directly because add would number the areas from its own counter and not
    // from first.
    const std::int32_t won = builder.paint(blocks_of(index), index);
    if (won == 0) continue;
    freed -= won;
    builder.cover_.won[k] += won;
    changed.push_back(index);
  }
  cover = builder.take();
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  return changed;
}

std::int32_t coverage_builder::add(const zone_area& area) { return add(covered_blocks(area)); }

// An area takes an index even when it wins nothing, so indices in owner and entries in won stay in
// step with the order of the calls.
std::int32_t coverage_builder::add(const block_rect& blocks) {
  const std::int32_t index = added_++;
  std::int32_t won = 0;
  // Once the map is full no later area can win a block, and painting is skipped altogether.
  if (cover_.uncovered > 0) won = paint(blocks, index);
  if (keep_won_) cover_.won.push_back(won);
  return won;
}

coverage build_coverage(std::span<const zone_area> areas) {
  coverage_builder builder;
  for (const zone_area& a : areas) builder.add(a);
  return builder.take();
}

// Gives index the blocks of r that are still free and returns how many there were. The columns
// become one bit mask that is laid over each row, so blocks already won drop out 64 at a time. r
// must lie within the grid.
std::int32_t coverage_builder::paint(const block_rect& r, std::int32_t index) {
  if (r.empty()) return 0;
  coverage& c = cover_;
  free_grid& grid = *grid_;
  {
    row_bits columns{};
    // Columns 60 to 129 (x_end 130) touch words 0 to 2: w_end is 193 / 64 = 3. The mask gets bits
    // 60 to 63 of word 0, all of word 1 and bits 0 and 1 of word 2, 70 columns in all.
    const int w_first = r.x_first / 64, w_end = (r.x_end + 63) / 64;
    for (int w = w_first; w < w_end; ++w) {
      const int lo = std::max(r.x_first - 64 * w, 0), hi = std::min(r.x_end - 64 * w, 64);
      // Shifting a 64-bit value by 64 is undefined, so a full word is a case of its own.
      const std::uint64_t upto = hi == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << hi) - 1;
      columns[static_cast<std::size_t>(w)] = upto & ~((std::uint64_t{1} << lo) - 1);
    }
    std::int32_t won = 0;
    grid.visit(r.y_first, r.y_end, columns, [&](int y, row_bits& row) {
      for (auto w = static_cast<std::size_t>(w_first); w < static_cast<std::size_t>(w_end); ++w) {
        std::uint64_t taken = row[w] & columns[w];
        // Clearing the bits here is what makes the first area win: a later one no longer finds
        // them in the row.
        row[w] &= ~taken;
        // Counted while written: without a popcount instruction in the
        // target, std::popcount is a library call per word.
        for (; taken != 0; taken &= taken - 1, ++won) {
          const int x = static_cast<int>(64 * w) + std::countr_zero(taken);
          c.owner[static_cast<std::size_t>(y * grid_size + x)] = index;
        }
      }
    });
    // Keeps uncovered equal to the number of -1 entries in owner.
    c.uncovered -= won;
    return won;
  }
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
      // The end is exclusive: free blocks 3, 4 and 5 of a row give start 3 and end 6. A run stops
      // at the row's edge, so a gap over two rows gives two runs.
      runs.push_back({y, start, x});
    }
  }
  return runs;
}

// An area with no blocks on the grid also wins none, but nothing hides it, so it is left out.
// cover must have been built from these same areas with its won counts kept.
std::vector<std::int32_t> hidden_areas(std::span<const zone_area> areas, const coverage& cover) {
  std::vector<std::int32_t> out;
  for (std::size_t i = 0; i < areas.size(); ++i)
    if (cover.won[i] == 0 && !covered_blocks(areas[i]).empty()) out.push_back(static_cast<std::int32_t>(i));
  return out;
}

// The indices come in area order, so in a coverage built from the same areas the first one
// returned owns the block and the others lie beneath it.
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
    case check_kind::control_character:
      return "control-character";
  }
  return "";
}

const char* severity_name(severity level) { return level == severity::error ? "error" : "warning"; }

namespace {

// What a byte of a name is: shown by the game, a control character (text
// output would break a line there), or a byte the code page leaves undefined.
enum name_byte : std::uint8_t { shown_byte = 0, control_byte = 1, undefined_byte = 2 };

// Looked up per byte: every record of a map goes through here.
const std::array<std::uint8_t, 256>& name_byte_kinds() {
  // Built on the first call and shared afterwards; the language makes the initialisation of a
  // local static thread-safe.
  static const std::array<std::uint8_t, 256> kinds = [] {
    std::array<std::uint8_t, 256> out{};
    for (std::size_t b = 0; b < out.size(); ++b) {
      const char32_t cp = cp1250_code_point(static_cast<unsigned char>(b));
      // Control bytes carry both bits, value 3, so name_fits_code_page rejects them as well, while
      // has_control_character looks at its own bit alone. From 0x80 up, a byte that maps to a
      // control code point counts as undefined.
      if (b < 0x20 || b == 0x7F)
        out[b] = control_byte | undefined_byte;
      else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F))
        out[b] = undefined_byte;
    }
    return out;
  }();
  return kinds;
}

// The kinds of all the name's bytes, or-ed together.
std::uint8_t name_kinds(std::string_view name) {
  const auto& kinds = name_byte_kinds();
  std::uint8_t all = 0;
  for (const char c : name) all |= kinds[static_cast<unsigned char>(c)];
  return all;
}

}  // namespace

// An empty name passes, since no byte sets a bit.
bool name_fits_code_page(std::string_view name) { return name_kinds(name) == shown_byte; }

bool has_control_character(std::string_view name) { return (name_kinds(name) & control_byte) != 0; }

std::string quotable(std::string_view name) {
  std::string out;
  for (const char c : name) {
    // char may be signed; without the cast, bytes from 0x80 up would be negative and be escaped as
    // if below 0x20. A line feed becomes \x0A, and UTF-8 sequences go through whole.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(u));
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

// The rows of one finding: the first few, and how many there are in all.
struct row_list {
  std::vector<int> rows;
  std::size_t total = 0;

  void add(int row, std::size_t listed) {
    // total counts past the limit while rows stops at it: three rows with listed 2 keep two, and
    // to_finding passes on 1 as the rest.
    if (total++ < listed) rows.push_back(row);
  }
  bool empty() const { return total == 0; }
  finding to_finding(severity level, check_kind kind, const char* one, const char* many,
                     const std::string& rest) const {
    return finding{level, kind, counted(total, one, many) + rest, rows, total - rows.size()};
  }
};

// The areas that use one fxt number.
struct fxt_use {
  // What every area of the number touches comes first, in one cache line.
  row_list members;
  // Hashes of the names, gathered once a second name turns up and freed of
  // repeats when they reach twice what the last squeeze left, so that they
  // take at most 16 bytes a distinct name. Squeezed when the count is asked for.
  mutable std::vector<std::size_t> names;
  mutable std::size_t distinct_upto = 0;  // names[0 .. distinct_upto) are distinct
  std::int32_t fxt = 0;
  std::string first_name;
  std::vector<std::string> shown;  // the first few distinct names, in order of first use

  static constexpr std::size_t names_shown = 5;

  // names stays empty while the number has a single name, so no hashing or allocation for it
  // happens in the usual case.
  bool conflict() const { return !names.empty(); }
  void add(int row, std::string_view name, std::size_t listed) {
    members.add(row, listed);
    if (names.empty()) {
      if (name == first_name) return;
      // The first name's hash goes in late, together with the second name's, so that the count
      // includes it.
      names.push_back(std::hash<std::string_view>{}(first_name));
    }
    names.push_back(std::hash<std::string_view>{}(name));
    if (shown.size() < names_shown && std::find(shown.begin(), shown.end(), name) == shown.end())
      shown.emplace_back(name);
    // With distinct_upto 0 the first squeeze comes at 4096 hashes. If 100 remain, the next comes
    // at 4296, so the cost of sorting is spread over many adds.
    if (names.size() >= 2 * distinct_upto + 4096) distinct_upto = squeeze(names);
  }
  std::size_t distinct() const { return distinct_upto = squeeze(names); }
  // Leaves each hash once.
  static std::size_t squeeze(std::vector<std::size_t>& hashes) {
    // Sorting loses the order of first use, which is why shown holds its names separately.
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    return hashes.size();
  }
};

}  // namespace

struct zone_checker::state {
  std::size_t listed;
  std::vector<unreadable_row> unreadable;  // the first listed, and the first reason
  std::size_t unreadable_total = 0;
  row_list hidden, zero, past, unnamed, bad_names, controls;
  // Holds positions in uses, not pointers, because uses may move its elements as it grows. Numbers
  // outside 0 to 255 go through the map instead.
  std::array<int, 256> use_of_byte{};
  std::map<std::int32_t, int> use_of_other;
  std::vector<fxt_use> uses;
};

zone_checker::zone_checker(std::size_t rows_listed) : s_(std::make_unique<state>()) {
  s_->listed = rows_listed;
  // 0 is a valid position in uses, so -1 has to stand for a number not met yet.
  s_->use_of_byte.fill(-1);
}

zone_checker::~zone_checker() = default;

void zone_checker::add_unreadable(const unreadable_row& row) {
  if (s_->unreadable_total++ < s_->listed) s_->unreadable.push_back(row);
}

// won must be this area's count from the coverage. The checks are independent, so one area can
// appear under several findings.
void zone_checker::add(const zone_area& a, std::string_view name, std::int32_t won) {
  state& s = *s_;
  if (won == 0 && !covered_blocks(a).empty()) s.hidden.add(a.row, s.listed);
  if (a.width <= 0 || a.height <= 0) s.zero.add(a.row, s.listed);
  // The sums are made in 64 bits because left and width can each be any 32-bit number. Left 250
  // with width 6 ends at 256 and fits; width 7 does not.
  if (a.left < 0 || a.top < 0 || std::int64_t{a.left} + a.width > grid_size ||
      std::int64_t{a.top} + a.height > grid_size)
    s.past.add(a.row, s.listed);
  if (name.empty()) s.unnamed.add(a.row, s.listed);
  const std::uint8_t kinds = name_kinds(name);
  // A name with both kinds of bad byte is listed only under control characters.
  if (kinds & control_byte)
    s.controls.add(a.row, s.listed);
  else if (kinds != shown_byte)
    s.bad_names.add(a.row, s.listed);

  // The reference points into the array or a map node, neither of which moves when uses grows, so
  // it can be read again after emplace_back.
  int& slot = a.fxt >= 0 && a.fxt < 256 ? s.use_of_byte[static_cast<std::size_t>(a.fxt)]
                                        : s.use_of_other.try_emplace(a.fxt, -1).first->second;
  if (slot < 0) {
    slot = static_cast<int>(s.uses.size());
    fxt_use& u = s.uses.emplace_back();
    u.fxt = a.fxt;
    u.first_name = name;
    u.shown.emplace_back(name);
  }
  // The area that created the entry is added too: its name equals first_name, so it counts as a
  // member without starting a conflict.
  s.uses[static_cast<std::size_t>(slot)].add(a.row, name, s.listed);
}

// Words the gathered facts in a fixed order of kinds, so the order of the findings does not depend
// on which problem came up first.
std::vector<finding> zone_checker::findings(const coverage& cover) const {
  const state& s = *s_;
  std::vector<finding> out;

  if (s.unreadable_total > 0) {
    row_list rows;
    for (const auto& u : s.unreadable) rows.add(u.row, s.listed);
    // add counted only the rows that were kept, so the true total replaces its count and the
    // remainder comes out right.
    rows.total = s.unreadable_total;
    out.push_back(rows.to_finding(severity::error, check_kind::unreadable_row, "area has", "areas have",
                                  " numbers that cannot be read: " + s.unreadable.front().reason));
  }

  if (cover.uncovered > 0) {
    // owner runs row by row, so index 515 is x 3, y 2 (515 = 2 * 256 + 3).
    const auto first = std::find(cover.owner.begin(), cover.owner.end(), -1) - cover.owner.begin();
    out.push_back(finding{severity::warning,
                          check_kind::uncovered_blocks,
                          counted(static_cast<std::size_t>(cover.uncovered), "block is", "blocks are") +
                              " in no area, the first at x " + std::to_string(first % grid_size) + ", y " +
                              std::to_string(first / grid_size),
                          {},
                          0});
  }

  if (!s.hidden.empty())
    out.push_back(s.hidden.to_finding(severity::warning, check_kind::hidden_area, "area wins", "areas win",
                                      " no block: earlier areas cover all of it"));
  if (!s.zero.empty())
    out.push_back(s.zero.to_finding(severity::warning, check_kind::zero_size, "area has", "areas have",
                                    " no width or no height"));
  if (!s.past.empty())
    out.push_back(s.past.to_finding(severity::warning, check_kind::past_edge, "area runs", "areas run",
                                    " past the edge of the map, where the game cannot show it"));
  if (!s.unnamed.empty())
    out.push_back(s.unnamed.to_finding(severity::warning, check_kind::empty_name, "area has", "areas have",
                                       " no name"));

  // One text key, several names: the game can show only one of them.
  std::vector<const fxt_use*> conflicts;
  for (const fxt_use& u : s.uses)
    if (u.conflict()) conflicts.push_back(&u);
  // uses is in order of first use; sorting pointers gives the order by number without copying the
  // name lists.
  std::sort(conflicts.begin(), conflicts.end(),
            [](const fxt_use* a, const fxt_use* b) { return a->fxt < b->fxt; });
  for (const fxt_use* u : conflicts) {
    // Taken once, since each call sorts the hashes again.
    const std::size_t count = u->distinct();
    std::string message = "fxt " + std::to_string(u->fxt) + " has " + std::to_string(count) + " names:";
    for (std::size_t k = 0; k < u->shown.size(); ++k)
      message += (k == 0 ? " \"" : ", \"") + quotable(utf8_from_cp1250(u->shown[k])) + "\"";
    // Eight distinct names with five shown end in "and 3 more".
    if (count > u->shown.size()) message += " and " + std::to_string(count - u->shown.size()) + " more";
    out.push_back(finding{severity::error, check_kind::fxt_conflict, std::move(message), u->members.rows,
                          u->members.total - u->members.rows.size()});
  }

  if (!s.bad_names.empty())
    out.push_back(s.bad_names.to_finding(severity::error, check_kind::code_page, "name holds", "names hold",
                                         " characters that the map's code page cannot hold"));
  if (!s.controls.empty())
    out.push_back(s.controls.to_finding(severity::error, check_kind::control_character, "name holds",
                                        "names hold", " a control character"));
  return out;
}

// cover must come from zones.areas in the same order, as won[i] is read for area i.
std::vector<finding> check_zones(const zone_list& zones, const coverage& cover) {
  zone_checker checker;
  for (const unreadable_row& u : zones.unreadable) checker.add_unreadable(u);
  for (std::size_t i = 0; i < zones.areas.size(); ++i) checker.add(zones.areas[i], cover.won[i]);
  return checker.findings(cover);
}

// Style 1 and fxt 7 give "[001area007]". The padding is a minimum width, and even the longest pair
// of numbers, 22 characters in all, fits the buffer.
std::string fxt_key(std::uint16_t style, std::int32_t fxt) {
  char key[40];
  const int length =
      std::snprintf(key, sizeof key, "[%03darea%03d]", static_cast<int>(style), static_cast<int>(fxt));
  return std::string(key, static_cast<std::size_t>(length));
}

// The first area to use a number supplies its text; later ones add no line, even under another
// name.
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
  // The areas are moved into place first, then covered, then checked, since each step reads the
  // result of the one before.
  a.cover = build_coverage(a.zones.areas);
  a.findings = check_zones(a.zones, a.cover);
  return a;
}

}  // namespace navareo
