/*
 * Merges two edited maps with their common base, keeping our version where both changed the same
 * thing and recording a conflict text for it. Each side is first expressed in shared area ids, so
 * the order can be merged as sequences of numbers; removals are settled on that merged order, and
 * only then are the records filled in field by field. The start of the file and the bytes behind
 * the areas are merged on their own. The steps share the order, the conflicts and the result as
 * members of one merger, and run fixes their sequence. The navigation size is written last, from
 * the final records and leftover.
 */
#include "mapfile/map_merge.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "mapfile/map_diff.h"
#include "mapfile/sequence_match.h"

namespace navareo {
namespace {

// In the merged order, both marks an area that the two sides agree on; the other two name the side
// whose stretch it was taken from.
enum class side { both, ours, theirs };

// One side's map seen from the base: each area as a number that a base area
// keeps across both sides (its base row) or that is new to this side.
struct side_view {
  std::vector<std::uint32_t> ids;
  std::vector<std::optional<std::size_t>> row_of_base;  // its row of each base area
  std::vector<bool> moved;                              // base areas out of their order here
  std::vector<std::optional<std::size_t>> base_at;      // position in the base of each id in order
};

// Base areas have the ids 0 to nb - 1, and an area new to this side gets first_new_id plus its
// row. The caller must choose first_new_id so that the ranges of the two sides do not meet.
side_view view_from_base(const map_parts& base, const map_parts& map, std::uint32_t first_new_id) {
  const std::size_t nb = base.records.size();
  side_view v;
  v.row_of_base.resize(nb);
  v.moved.assign(nb, false);
  const auto links = link_areas(base.records, map.records);
  v.ids.resize(map.records.size());
  // Every row starts out as new; the loop over the links then overwrites those that come from a
  // base area.
  for (std::size_t j = 0; j < map.records.size(); ++j)
    v.ids[j] = first_new_id + static_cast<std::uint32_t>(j);
  for (std::size_t i = 0; i < nb; ++i) {
    if (!links[i]) continue;
    v.ids[links[i]->new_row] = static_cast<std::uint32_t>(i);
    v.row_of_base[i] = links[i]->new_row;
  }
  // The base areas that stay in order here; the others moved.
  std::vector<std::uint32_t> base_ids(nb);
  // Ids equal base rows, so the base as a sequence is just 0, 1, 2 and so on. Ids new to the side
  // are nb or higher and cannot match in it.
  for (std::size_t i = 0; i < nb; ++i) base_ids[i] = static_cast<std::uint32_t>(i);
  std::vector<bool> in_order(nb, false);
  v.base_at.resize(map.records.size());
  for (const auto& [i, j] : common_subsequence(base_ids, v.ids)) {
    in_order[i] = true;
    v.base_at[j] = i;
  }
  // An area counts as moved when this side has it but outside the common sequence. For base 0 1 2
  // and a side 2 0 1, a match of 0 and 1 leaves 2 as moved; an area the side removed is not moved.
  for (std::size_t i = 0; i < nb; ++i) v.moved[i] = v.row_of_base[i] && !in_order[i];
  return v;
}

// The fields of a record as byte ranges: left, top, width, height, fxt and
// the name's 30 bytes.
constexpr std::pair<std::size_t, std::size_t> record_fields[] = {{0, 1}, {1, 2}, {2, 3},
                                                                 {3, 4}, {4, 5}, {5, record_size}};

// One entry of the merged order. It carries an id rather than a record, because the record may
// still combine both sides.
struct placed {
  std::uint32_t id;
  side from;
};

// Whether every element of part appears in whole, in order.
bool subsequence(std::span<const std::uint32_t> part, std::span<const std::uint32_t> whole) {
  // One greedy pass is enough: taking the earliest match never spoils a later one. An empty part
  // is a subsequence of anything.
  std::size_t at = 0;
  for (const std::uint32_t x : whole)
    if (at < part.size() && part[at] == x) ++at;
  return at == part.size();
}

// Keeps references to the three maps, which must outlive it, and is good for a single run, since
// run moves the result out.
class merger {
 public:
  merger(const map_parts& base, const map_parts& ours, const map_parts& theirs)
      : base_(base), ours_(ours), theirs_(theirs) {}

  merged_map run() {
    const auto nb = static_cast<std::uint32_t>(base_.records.size());
    // The id ranges follow each other: with 10 base areas and 12 of ours, new areas of ours start
    // at 10 and those of theirs at 22.
    o_ = view_from_base(base_, ours_, nb);
    t_ = view_from_base(base_, theirs_, nb + static_cast<std::uint32_t>(ours_.records.size()));
    merge_order();
    // Needs the complete merged order, and must come before fill_records, which writes one record
    // for each entry left in it.
    settle_removals();
    merge_start();
    merge_tail();
    fill_records();
    // The header is read back from the merged start so that the fields chosen by merge_start
    // survive. The size needs the final record count and the leftover bytes, so this has to follow
    // merge_tail and fill_records.
    out_.map.header = decode_header(out_.map.start);
    out_.map.header.nav_size =
        static_cast<std::int32_t>(out_.map.records.size() * record_size + out_.map.leftover.size());
    const header_bytes head = encode_header(out_.map.header);
    std::copy(head.begin(), head.end(), out_.map.start.begin());
    // Conflicts were collected step by step; the sort puts them in the order of the file, by the
    // key each one was given.
    std::sort(conflicts_.begin(), conflicts_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& c : conflicts_) out_.conflicts.push_back(std::move(c.second));
    return std::move(out_);
  }

 private:
  // The record of an id on a side, or nothing when that side has no such area.
  const record_bytes* record_on(side s, std::uint32_t id) const {
    // An id of nb or more belongs to one side, and the caller must ask for that side. With 10 base
    // areas and 12 of ours, id 13 is row 3 of ours and id 25 is row 3 of theirs.
    const auto nb = base_.records.size();
    if (s == side::ours) {
      if (id < nb) return o_.row_of_base[id] ? &ours_.records[*o_.row_of_base[id]] : nullptr;
      return &ours_.records[id - nb];
    }
    if (id < nb) return t_.row_of_base[id] ? &theirs_.records[*t_.row_of_base[id]] : nullptr;
    return &theirs_.records[id - nb - ours_.records.size()];
  }

  // The order key is 0 for the header and the other data, twice the base row for a stretch, and
  // twice the base row plus 1 for a single area, so a stretch comes before the areas in it.
  void conflict(std::size_t order, std::string text) {
    conflicts_.emplace_back(order, "conflict: " + std::move(text));
  }

  // The sequences of ids merged three ways: between the base areas that both
  // sides keep in order, a stretch changed by one side only takes that side.
  void merge_order() {
    const std::size_t nb = base_.records.size();
    // For each base area, its row on a side, set only while it is in order there. A moved area
    // stays empty and so cannot serve as a meeting point.
    std::vector<std::optional<std::size_t>> in_ours(nb), in_theirs(nb);
    for (std::size_t j = 0; j < o_.ids.size(); ++j)
      if (o_.base_at[j]) in_ours[*o_.base_at[j]] = j;
    for (std::size_t k = 0; k < t_.ids.size(); ++k)
      if (t_.base_at[k]) in_theirs[*t_.base_at[k]] = k;
    std::vector<std::uint32_t> base_ids(nb);
    for (std::size_t i = 0; i < nb; ++i) base_ids[i] = static_cast<std::uint32_t>(i);

    std::size_t i = 0, j = 0, k = 0;
    while (i < nb || j < o_.ids.size() || k < t_.ids.size()) {
      // All three cursors stand on the same base area, so there is nothing to decide. An empty
      // entry compares unequal to any row.
      if (i < nb && in_ours[i] == j && in_theirs[i] == k) {
        order_.push_back({static_cast<std::uint32_t>(i), side::both});
        ++i, ++j, ++k;
        continue;
      }
      // Looks for the next base area in order on both sides; what lies before it is one stretch.
      // If i itself is such an area but a side has additions before it, the base part is empty and
      // just j or k advances, so the loop still makes progress.
      std::size_t i2 = i;
      while (i2 < nb && !(in_ours[i2] && in_theirs[i2])) ++i2;
      // With no meeting point left, the stretch runs to the end of all three sequences.
      const std::size_t j2 = i2 < nb ? *in_ours[i2] : o_.ids.size();
      const std::size_t k2 = i2 < nb ? *in_theirs[i2] : t_.ids.size();
      chunk(std::span(base_ids).subspan(i, i2 - i), std::span(o_.ids).subspan(j, j2 - j),
            std::span(t_.ids).subspan(k, k2 - k), i);
      i = i2, j = j2, k = k2;
    }
  }

  void take(std::span<const std::uint32_t> ids, side from) {
    for (const std::uint32_t id : ids) order_.push_back({id, from});
  }

  void chunk(std::span<const std::uint32_t> base, std::span<const std::uint32_t> ours,
             std::span<const std::uint32_t> theirs, std::size_t base_row) {
    // Areas that both sides added alike are the same area.
    const std::size_t nb = base_.records.size();
    const std::size_t first_theirs = nb + ours_.records.size();
    // Additions have different ids on the two sides even when their bytes are equal, so those are
    // compared by record. A base id equals only itself here; changes to its fields are left to
    // fill_records.
    const auto alike = [&](std::uint32_t x, std::uint32_t y) {
      if (x == y) return true;
      if (x < nb || y < nb) return false;
      return *record_on(x < first_theirs ? side::ours : side::theirs, x) ==
             *record_on(y < first_theirs ? side::ours : side::theirs, y);
    };
    const auto same = [&](std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
      return std::equal(a.begin(), a.end(), b.begin(), b.end(), alike);
    };
    // A side equal to the base did nothing here, so the other side's stretch stands, even when it
    // is empty because areas were removed. The same change on both sides is taken once, from ours.
    if (same(ours, base)) return take(theirs, side::theirs);
    if (same(theirs, base) || same(ours, theirs)) return take(ours, side::ours);
    // Additions at one place do not exclude each other, so both are taken without a conflict.
    if (base.empty()) {
      // Both added areas at one place: ours first.
      take(ours, side::ours);
      return take(theirs, side::theirs);
    }
    const auto set_of = [](std::span<const std::uint32_t> ids) {
      return std::unordered_set<std::uint32_t>(ids.begin(), ids.end());
    };
    // The ids of the stretch are consecutive, so a range test is enough. A base area moved here
    // from elsewhere falls outside the range and is treated like an addition.
    const auto in_base = [&](std::uint32_t id) { return id >= base_row && id < base_row + base.size(); };
    // One side only removed base areas here, the other only added areas
    // around them: the additions without the removed areas.
    const auto removed_from = [&](std::span<const std::uint32_t> kept, std::span<const std::uint32_t> grown,
                                  side from) {
      // For a base stretch 5 6, nothing left in ours and 5 20 6 in theirs, the result is 20: 5 and
      // 6 are gone from the kept side, and 20 is not of this stretch.
      const auto still = set_of(kept);
      for (const std::uint32_t id : grown)
        if (!in_base(id) || still.count(id)) order_.push_back({id, from});
    };
    const bool ours_removes = subsequence(ours, base), theirs_removes = subsequence(theirs, base);
    if (ours_removes && subsequence(base, theirs)) return removed_from(ours, theirs, side::theirs);
    if (theirs_removes && subsequence(base, ours)) return removed_from(theirs, ours, side::ours);
    // Both sides only removed, so the removals add up: for base 5 6 with ours 5 and theirs 6,
    // nothing remains.
    if (ours_removes && theirs_removes) {
      const auto in_ours = set_of(ours), in_theirs = set_of(theirs);
      for (const std::uint32_t id : base)
        if (in_ours.count(id) && in_theirs.count(id)) order_.push_back({id, side::both});
      return;
    }
    // Neither side's order can be derived from the other's, so our stretch stands and the text
    // shows both.
    take(ours, side::ours);
    conflict(base_row * 2, "rows " + std::to_string(base_row + 1) + " to " +
                               std::to_string(base_row + base.size()) + " of the base — ours: " +
                               names_of(ours, side::ours) + "; theirs: " + names_of(theirs, side::theirs));
  }

  std::string names_of(std::span<const std::uint32_t> ids, side s) const {
    if (ids.empty()) return "no areas";
    std::string out;
    std::size_t listed = 0;
    for (const std::uint32_t id : ids) {
      // The test comes before the sixth name is added, so seven areas give five names and "and 2
      // more".
      if (listed++ == 5) {
        out += " and " + std::to_string(ids.size() - 5) + " more";
        break;
      }
      out += (out.empty() ? "" : ", ") + shown_name(decode_record(*record_on(s, id)).name);
    }
    return out;
  }

  // An area one side removed and the other changed or moved keeps our side
  // of it, as does an area both sides moved to different places.
  void settle_removals() {
    const std::size_t nb = base_.records.size();
    // A base id occurs at most once in each side's sequence, so a count goes no higher than 2:
    // once from a stretch of ours and once from one of theirs.
    std::vector<std::uint8_t> count(nb, 0);
    for (const placed& p : order_)
      if (p.id < nb) ++count[p.id];
    std::vector<placed> kept;
    kept.reserve(order_.size());
    std::vector<bool> present(nb, false);
    for (const placed& p : order_) {
      if (p.id < nb) {
        const std::uint32_t i = p.id;
        // What ours removed stays out, even if theirs changed or moved it; the loop below reports
        // that case as a conflict.
        if (!o_.row_of_base[i]) continue;
        // Taken from both sides at different places: the copy at our place stays and this one is
        // dropped, or the area would be written twice.
        if (count[i] > 1 && p.from == side::theirs) {
          conflict(i * 2 + 1, "base row " + std::to_string(i + 1) + " " + base_name(i) +
                                  " — ours: moved to row " + std::to_string(*o_.row_of_base[i] + 1) +
                                  "; theirs: moved to row " + std::to_string(*t_.row_of_base[i] + 1));
          continue;
        }
        present[i] = true;
      }
      kept.push_back(p);
    }
    order_ = std::move(kept);
    std::vector<std::uint32_t> missing;
    for (std::uint32_t i = 0; i < nb; ++i) {
      // A removal on one side is a conflict only if the other side changed or moved the area. If
      // theirs removed an area that ours left alone, it is neither reported nor put back.
      const bool ours_has = o_.row_of_base[i].has_value(), theirs_has = t_.row_of_base[i].has_value();
      if (!ours_has && theirs_has && side_changed(t_, side::theirs, i))
        conflict(i * 2 + 1, "base row " + std::to_string(i + 1) + " " + base_name(i) +
                                " — ours: removed; theirs: " + side_text(side::theirs, i));
      if (ours_has && !theirs_has && side_changed(o_, side::ours, i))
        conflict(i * 2 + 1, "base row " + std::to_string(i + 1) + " " + base_name(i) +
                                " — ours: " + side_text(side::ours, i) + "; theirs: removed");
      // Lost between two stretches that were merged apart, or removed by
      // theirs while ours changed it: back at our place.
      if (ours_has && !present[i] && (theirs_has || side_changed(o_, side::ours, i))) missing.push_back(i);
    }
    if (!missing.empty()) put_back_at_our_place(missing);
  }

  std::string base_name(std::uint32_t i) const { return shown_name(decode_record(base_.records[i]).name); }

  // The side must still have the area, as record_on would otherwise give null; the callers test
  // row_of_base first.
  bool side_changed(const side_view& v, side s, std::uint32_t i) const {
    return v.moved[i] || *record_on(s, i) != base_.records[i];
  }

  std::string side_text(side s, std::uint32_t i) const {
    const nav_record r = decode_record(*record_on(s, i));
    const nav_record b = decode_record(base_.records[i]);
    std::string text = r.name != b.name ? shown_name(r.name) + " " : "";
    text += shown_numbers(r);
    const bool moved = s == side::ours ? o_.moved[i] : t_.moved[i];
    if (moved)
      text +=
          " moved to row " + std::to_string((s == side::ours ? *o_.row_of_base[i] : *t_.row_of_base[i]) + 1);
    return text;
  }

  // Puts each id after the nearest area before it in our map that the result
  // holds.
  void put_back_at_our_place(const std::vector<std::uint32_t>& ids) {
    // Walks our map in order and remembers the last area that the result already holds. Neighbours
    // that are missing together share that anchor and keep our order: with 3 4 5 6 in ours and 4
    // and 5 missing, both go after 3.
    std::unordered_map<std::uint32_t, bool> wanted;
    for (const std::uint32_t id : ids) wanted[id] = true;
    std::unordered_map<std::uint32_t, bool> present;
    for (const placed& p : order_) present[p.id] = true;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> after;
    std::vector<std::uint32_t> at_front;
    std::optional<std::uint32_t> last;
    for (const std::uint32_t id : o_.ids) {
      if (wanted.count(id)) {
        (last ? after[*last] : at_front).push_back(id);
      } else if (present.count(id)) {
        last = id;
      }
    }
    std::vector<placed> rebuilt;
    rebuilt.reserve(order_.size() + ids.size());
    // Areas with nothing of the result before them in our map go to the very beginning.
    for (const std::uint32_t id : at_front) rebuilt.push_back({id, side::ours});
    for (const placed& p : order_) {
      rebuilt.push_back(p);
      if (const auto found = after.find(p.id); found != after.end())
        for (const std::uint32_t id : found->second) rebuilt.push_back({id, side::ours});
    }
    order_ = std::move(rebuilt);
  }

  // The records in the merged order; a base area changed by one side takes
  // that side's record.
  void fill_records() {
    const std::size_t nb = base_.records.size();
    out_.map.records.reserve(order_.size());
    for (const placed& p : order_) {
      // Ids from nb up exist on one side only, so there is nothing to merge; the range tells whose
      // record it is.
      if (p.id >= nb) {
        out_.map.records.push_back(
            *record_on(p.id < nb + ours_.records.size() ? side::ours : side::theirs, p.id));
        continue;
      }
      const record_bytes& b = base_.records[p.id];
      const record_bytes* o = record_on(side::ours, p.id);
      const record_bytes* t = record_on(side::theirs, p.id);
      // An area that one side removed has only the other side's record to offer, so it is taken
      // whole.
      if (!o || !t) {
        out_.map.records.push_back(o ? *o : t ? *t : b);
        continue;
      }
      // Field by field (the name's 30 bytes are one field): each side's
      // changes to different fields are both taken.
      record_bytes merged = b;
      bool clash = false;
      for (const auto& range : record_fields) {
        const std::size_t from = range.first, to = range.second;
        const auto field = [&](const record_bytes& r) { return std::span(r).subspan(from, to - from); };
        // Each field is compared with the base by itself. If ours turns left 156 into 150 and
        // theirs turns width 44 into 50, the result has both; the same new value on both sides is
        // no clash.
        const bool ours_changed = !std::ranges::equal(field(*o), field(b));
        const bool theirs_changed = !std::ranges::equal(field(*t), field(b));
        clash = clash || (ours_changed && theirs_changed && !std::ranges::equal(field(*o), field(*t)));
        // If ours did not change the field, theirs is right in both cases: it holds either their
        // change or the base value.
        const record_bytes& pick = ours_changed ? *o : *t;
        std::copy(pick.begin() + static_cast<std::ptrdiff_t>(from),
                  pick.begin() + static_cast<std::ptrdiff_t>(to),
                  merged.begin() + static_cast<std::ptrdiff_t>(from));
      }
      // One clashing field makes the whole record ours, so their changes to its other fields are
      // dropped too; the conflict text shows their full numbers.
      if (clash) {
        merged = *o;
        const nav_record ro = decode_record(*o), rt = decode_record(*t), rb = decode_record(b);
        const auto text = [&](const nav_record& r) {
          return (r.name != rb.name ? shown_name(r.name) + " " : "") + shown_numbers(r);
        };
        // The record is not appended yet, so the size plus 1 is its row in the result, counted
        // from 1.
        conflict(p.id * 2 + 1, "row " + std::to_string(out_.map.records.size() + 1) + " " +
                                   shown_name(rb.name) + " — ours: " + text(ro) + "; theirs: " + text(rt));
      }
      out_.map.records.push_back(merged);
    }
  }

  // The header's own fields one by one; the region sizes with the other data
  // they measure, as one.
  void merge_start() {
    const auto region = [](const map_parts& m) {
      return std::tuple(m.header.route_size, m.header.object_size, m.header.column_size, m.header.block_size);
    };
    const auto same_region = [&](const map_parts& a, const map_parts& b) {
      return region(a) == region(b) && std::ranges::equal(a.other_data(), b.other_data());
    };
    // Ours is the default, also when both sides changed the data differently; theirs is used only
    // when ours equals the base.
    const map_parts* from = &ours_;
    if (same_region(ours_, base_))
      from = &theirs_;
    else if (!same_region(theirs_, base_) && !same_region(ours_, theirs_))
      conflict(0, "the map's other data — ours: " + other_text(ours_) + "; theirs: " + other_text(theirs_));
    // This copies the chosen side's header too. Its region sizes fit the data and stay, while the
    // three fields below are merged separately and written over it.
    out_.map.start = from->start;
    cmp_header h = decode_header(out_.map.start);
    const auto field = [&](const char* name, auto member) {
      const auto b = base_.header.*member, o = ours_.header.*member, t = theirs_.header.*member;
      // Our value wins if we changed it, otherwise theirs, which may equal the base. With style 1
      // in the base, 2 in ours and 3 in theirs, the result is 2 and a conflict.
      h.*member = o != b ? o : t;
      if (o != b && t != b && o != t)
        conflict(0, std::string("header ") + name + " — ours: " + std::to_string(o) +
                        "; theirs: " + std::to_string(t));
    };
    field("file format version", &cmp_header::version);
    field("style file", &cmp_header::style_file);
    field("sample number", &cmp_header::sample_number);
    const header_bytes head = encode_header(h);
    std::copy(head.begin(), head.end(), out_.map.start.begin());
  }

  static std::string other_text(const map_parts& m) {
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", crc32(m.other_data()));
    return grouped(static_cast<std::int64_t>(m.other_data().size())) + " bytes, CRC-32 " + crc;
  }

  void merge_tail() {
    const auto same = [](const map_parts& a, const map_parts& b) {
      return a.leftover == b.leftover && a.trailer == b.trailer;
    };
    // Leftover and trailer are taken as a pair from one side and are not mixed.
    const map_parts* from = same(ours_, base_) ? &theirs_ : &ours_;
    if (!same(ours_, base_) && !same(theirs_, base_) && !same(ours_, theirs_))
      conflict(std::size_t(-1),
               "the bytes after the last area — ours: " +
                   grouped(static_cast<std::int64_t>(ours_.leftover.size() + ours_.trailer.size())) +
                   " bytes; theirs: " +
                   grouped(static_cast<std::int64_t>(theirs_.leftover.size() + theirs_.trailer.size())) +
                   " bytes");
    out_.map.leftover = from->leftover;
    out_.map.trailer = from->trailer;
  }

  const map_parts& base_;
  const map_parts& ours_;
  const map_parts& theirs_;
  side_view o_, t_;
  std::vector<placed> order_;
  // Each text with its sort key, kept apart from the result until run has sorted them.
  std::vector<std::pair<std::size_t, std::string>> conflicts_;
  merged_map out_;
};

}  // namespace

merged_map merge_maps(const map_parts& base, const map_parts& ours, const map_parts& theirs) {
  return merger(base, ours, theirs).run();
}

}  // namespace navareo
