/*
 * Pairs the areas of two maps, turns whatever is unpaired or unequal into an ordered list of
 * differences, and formats that list as text. link_areas works in passes, from exact matches in
 * sequence to looser ones; a row claimed by one pass is out of reach of the later ones, so the
 * order of the passes decides the result. compare_maps combines those links with the header fields
 * and the byte stretches around the areas, and gives each area difference a sort key in the new
 * map's order. difference_lines works from that result alone and does not need the maps. No state
 * is kept between calls.
 */
#include "mapfile/map_diff.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <unordered_map>

#include "mapfile/sequence_match.h"

namespace navareo {
namespace {

// The view points into the record itself, so the vector holding the record must stay alive and
// unchanged as long as a map keyed by the view is in use.
std::string_view view_of(const record_bytes& r) {
  return {reinterpret_cast<const char*>(r.data()), r.size()};
}

// The name starts at byte 5, behind the five number bytes, and ends at the first zero or after
// name_size bytes, so a name of full length needs no zero. Bytes behind the zero are left out:
// records that differ only there have the same name here.
std::string_view name_of(const record_bytes& r) {
  const auto* name = reinterpret_cast<const char*>(r.data()) + 5;
  std::size_t n = 0;
  while (n < name_size && name[n] != 0) ++n;
  return {name, n};
}

// Packs the five number bytes into the low 40 bits, first byte highest, so two keys are equal
// exactly when all five bytes are. For example 156,96,44,64 with fxt 7 gives 0x9C602C4007.
std::uint64_t numbers_of(const record_bytes& r) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 5; ++i) key = key << 8 | r[i];
  return key;
}

// Whether two areas share a block: left, top, width and height are the
// records' first four bytes.
bool overlap(const record_bytes& a, const record_bytes& b) {
  // The bytes are promoted to int before the addition, so left 200 plus width 100 is 300 and does
  // not wrap. The comparisons are strict: areas that merely touch, such as left 10 width 5 beside
  // left 15, do not overlap.
  return a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
}

// How far a moved area's neighbours are looked at, in all: past this the
// moves of a map that was turned upside down are listed without them.
constexpr std::uint64_t priority_checks = std::uint64_t{1} << 21;

// The differing stretch of two byte strings; offset counts from their start.
std::optional<bytes_difference> bytes_compared(std::span<const std::uint8_t> a,
                                               std::span<const std::uint8_t> b) {
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t first = 0;
  while (first < common && a[first] == b[first]) ++first;
  // Equal up to the shorter length is not enough: when one string is a prefix of the other, the
  // extra bytes are the difference.
  if (first == common && a.size() == b.size()) return std::nullopt;
  std::size_t end = std::max(a.size(), b.size());
  // A common tail is cut off only for equal sizes, where positions correspond. With sizes 10 and
  // 12 and the first difference at 4, the length is 8, up to the end of the longer. The byte at
  // first differs, so the length cannot shrink to 0.
  if (a.size() == b.size())
    while (end > first && a[end - 1] == b[end - 1]) --end;
  return bytes_difference{static_cast<std::int64_t>(first), static_cast<std::int64_t>(end - first),
                          static_cast<std::int64_t>(a.size()), static_cast<std::int64_t>(b.size())};
}

// names may be a shortened list while count is the full number: three names with a count of 5 end
// in "and 2 more".
std::string names_listed(const std::vector<std::string>& names, std::size_t count) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  if (count > names.size()) out += " and " + std::to_string(count - names.size()) + " more";
  return out;
}

// Moved areas list this many of the areas whose priority against them turned.
constexpr std::size_t names_listed_at_most = 3;

}  // namespace

std::vector<std::optional<area_link>> link_areas(const std::vector<record_bytes>& old_records,
                                                 const std::vector<record_bytes>& new_records) {
  // Equal records get equal numbers, so the matching compares numbers.
  std::unordered_map<std::string_view, std::uint32_t> numbering;
  // Both calls share one numbering, which is what makes an id comparable across the two maps. A
  // new record gets the current size of the map as its id, so ids run 0, 1, 2 in the order of
  // first appearance.
  const auto ids_of = [&](const std::vector<record_bytes>& records) {
    std::vector<std::uint32_t> ids;
    ids.reserve(records.size());
    for (const record_bytes& r : records)
      ids.push_back(
          numbering.try_emplace(view_of(r), static_cast<std::uint32_t>(numbering.size())).first->second);
    return ids;
  };
  const std::vector<std::uint32_t> old_ids = ids_of(old_records), new_ids = ids_of(new_records);
  const std::vector<matched_pair> pairs = common_subsequence(old_ids, new_ids);

  std::vector<std::optional<area_link>> links(old_records.size());
  std::vector<bool> taken(new_records.size(), false);
  // The walk over the gaps further down relies on these pairs rising in both rows.
  for (const auto& [i, j] : pairs) {
    links[i] = area_link{j, area_link::kind::kept};
    taken[j] = true;
  }
  // An area found unchanged elsewhere moved.
  std::unordered_map<std::uint32_t, std::deque<std::size_t>> left_over;
  // Equal records wait in a queue by row, so several copies of one area are paired in order: the
  // first left-over old one with the first left-over new one.
  for (std::size_t i = 0; i < old_records.size(); ++i)
    if (!links[i]) left_over[old_ids[i]].push_back(i);
  for (std::size_t j = 0; j < new_records.size(); ++j) {
    if (taken[j]) continue;
    const auto found = left_over.find(new_ids[j]);
    // An empty queue means the new map has more copies than the old one; the surplus stays untaken
    // for the later passes, or ends up as added.
    if (found == left_over.end() || found->second.empty()) continue;
    links[found->second.front()] = area_link{j, area_link::kind::moved};
    found->second.pop_front();
    taken[j] = true;
  }
  // Between two kept areas, an area removed and one added with the same
  // name, or else with the same numbers (a rename), are one changed area.
  std::size_t old_from = 0, new_from = 0;
  // Runs once more than there are pairs: the last pass covers the stretch from the last kept area
  // to the ends of both maps, or the whole maps when nothing was kept.
  for (std::size_t p = 0; p <= pairs.size(); ++p) {
    const std::size_t old_to = p < pairs.size() ? pairs[p].first : old_records.size();
    const std::size_t new_to = p < pairs.size() ? pairs[p].second : new_records.size();
    std::vector<std::size_t> olds, news;
    for (std::size_t i = old_from; i < old_to; ++i)
      if (!links[i]) olds.push_back(i);
    // Areas already linked as moved are skipped on both sides, so a gap offers only rows that
    // still have no partner.
    for (std::size_t j = new_from; j < new_to; ++j)
      if (!taken[j]) news.push_back(j);
    if (!olds.empty() && !news.empty()) {
      std::unordered_map<std::string_view, std::deque<std::size_t>> by_name;
      for (const std::size_t i : olds) by_name[name_of(old_records[i])].push_back(i);
      for (const std::size_t j : news) {
        auto found = by_name.find(name_of(new_records[j]));
        if (found == by_name.end() || found->second.empty()) continue;
        links[found->second.front()] = area_link{j, area_link::kind::changed};
        found->second.pop_front();
        taken[j] = true;
      }
      // The second look takes only what the names left over. An area that kept its name is
      // therefore never given away to another one that happens to have its old numbers.
      std::unordered_map<std::uint64_t, std::deque<std::size_t>> by_numbers;
      for (const std::size_t i : olds)
        if (!links[i]) by_numbers[numbers_of(old_records[i])].push_back(i);
      for (const std::size_t j : news) {
        if (taken[j]) continue;
        auto found = by_numbers.find(numbers_of(new_records[j]));
        if (found == by_numbers.end() || found->second.empty()) continue;
        links[found->second.front()] = area_link{j, area_link::kind::changed};
        found->second.pop_front();
        taken[j] = true;
      }
    }
    // The next gap starts just behind this kept pair.
    if (p < pairs.size()) {
      old_from = pairs[p].first + 1;
      new_from = pairs[p].second + 1;
    }
  }
  // An area left over on each side under a name that no other left-over
  // area has is that area changed, however far it went.
  std::unordered_map<std::string_view, std::pair<std::size_t, std::size_t>> lone;  // counts
  // Holds the last row seen for a name on each side, which is the row meant only when the matching
  // count in lone is 1.
  std::unordered_map<std::string_view, std::pair<std::size_t, std::size_t>> where;
  for (std::size_t i = 0; i < old_records.size(); ++i)
    if (!links[i]) {
      const auto name = name_of(old_records[i]);
      ++lone[name].first;
      where[name].first = i;
    }
  for (std::size_t j = 0; j < new_records.size(); ++j)
    if (!taken[j]) {
      const auto name = name_of(new_records[j]);
      ++lone[name].second;
      where[name].second = j;
    }
  // Two left-over areas of one name on either side make the partner ambiguous, so they stay
  // removed and added. Each name touches only its own rows, so the unordered iteration does not
  // affect the result.
  for (const auto& [name, counts] : lone)
    if (counts.first == 1 && counts.second == 1) {
      const auto [i, j] = where[name];
      links[i] = area_link{j, area_link::kind::changed};
      taken[j] = true;
    }
  return links;
}

map_difference compare_maps(const map_parts& old_map, const map_parts& new_map) {
  map_difference out;
  const cmp_header& a = old_map.header;
  const cmp_header& b = new_map.header;
  // The values are widened to 64 bits so that fields of different types fit one table.
  const std::pair<const char*, std::pair<std::int64_t, std::int64_t>> fields[] = {
      {"file format version", {a.version, b.version}},
      {"style file", {a.style_file, b.style_file}},
      {"sample number", {a.sample_number, b.sample_number}},
      {"size of route data", {a.route_size, b.route_size}},
      {"size of object data", {a.object_size, b.object_size}},
      {"size of colmuns data", {a.column_size, b.column_size}},
      {"size of block colmuns data", {a.block_size, b.block_size}},
  };
  for (const auto& [name, values] : fields)
    if (values.first != values.second) out.header.push_back({name, values.first, values.second});
  out.other_data = bytes_compared(old_map.other_data(), new_map.other_data());
  // bytes_compared counts from the start of the data behind the header; adding the header's size
  // makes it an offset in the file.
  if (out.other_data) out.other_data->offset += static_cast<std::int64_t>(header_size);
  {
    // Leftover and trailer are joined before comparing, so a different split of the same bytes
    // between the two is no difference.
    byte_buffer old_tail = old_map.leftover, new_tail = new_map.leftover;
    old_tail.insert(old_tail.end(), old_map.trailer.begin(), old_map.trailer.end());
    new_tail.insert(new_tail.end(), new_map.trailer.begin(), new_map.trailer.end());
    out.after_areas = bytes_compared(old_tail, new_tail);
  }

  const auto& olds = old_map.records;
  const auto& news = new_map.records;
  const auto links = link_areas(olds, news);
  // The inverse of links. It is well defined because link_areas gives each new row to at most one
  // old one.
  std::vector<std::optional<std::size_t>> old_of_new(news.size());
  for (std::size_t i = 0; i < olds.size(); ++i)
    if (links[i]) old_of_new[links[i]->new_row] = i;

  // Each difference with where it goes: a new row j sorts at 2j + 2, an area
  // removed after the area that is now at row r at 2r + 3.
  std::vector<std::pair<std::size_t, area_difference>> listed;
  // Key 1 puts areas removed ahead of every kept or changed one before new row 0, whose key is 2.
  // An area removed after the one now at row 4 gets 11, between row 4 with 10 and row 5 with 12.
  std::size_t after_key = 1;
  std::uint64_t checks_left = priority_checks;
  for (std::size_t i = 0; i < olds.size(); ++i) {
    if (!links[i]) {
      area_difference d;
      d.what = area_difference::kind::removed;
      d.old_row = i;
      d.old_record = decode_record(olds[i]);
      listed.emplace_back(after_key, std::move(d));
      continue;
    }
    const area_link& link = *links[i];
    // A moved area does not shift the key, since its new place says nothing about where its old
    // neighbours are. This must come before the test for kept areas, which are the usual anchors
    // for removed ones.
    if (link.how != area_link::kind::moved) after_key = 2 * link.new_row + 3;
    if (link.how == area_link::kind::kept) continue;
    area_difference d;
    d.what =
        link.how == area_link::kind::moved ? area_difference::kind::moved : area_difference::kind::changed;
    d.old_row = i;
    d.new_row = link.new_row;
    d.old_record = decode_record(olds[i]);
    d.new_record = decode_record(news[link.new_row]);
    // Each move costs one check per new area. With 2,000 areas the budget of 2,097,152 covers
    // 1,048 moves; later ones are still listed, with no names and counts of 0.
    if (d.what == area_difference::kind::moved && checks_left >= news.size()) {
      checks_left -= news.size();
      for (std::size_t j = 0; j < news.size(); ++j) {
        // An added area had no place in the old map, so no priority can have turned against it.
        if (j == link.new_row || !old_of_new[j]) continue;
        const std::size_t was = *old_of_new[j];
        // The lower row has priority. An area going from row 11 to row 2 is now over one that was
        // at 5 and is at 6, because their order turned.
        const bool over = j > link.new_row && was < i;
        const bool under = j < link.new_row && was > i;
        if (!over && !under) continue;
        if (!overlap(news[link.new_row], news[j])) continue;
        auto& names = over ? d.now_over : d.now_under;
        // The names stop at the limit while the count goes on, which lets names_listed say how
        // many more there are.
        if (names.size() < names_listed_at_most) names.push_back(shown_name(name_of(news[j])));
        ++(over ? d.over_count : d.under_count);
      }
    }
    listed.emplace_back(2 * link.new_row + 2, std::move(d));
  }
  for (std::size_t j = 0; j < news.size(); ++j) {
    if (old_of_new[j]) continue;
    area_difference d;
    d.what = area_difference::kind::added;
    d.new_row = j;
    d.new_record = decode_record(news[j]);
    listed.emplace_back(2 * j + 2, std::move(d));
  }
  // Areas removed after the same anchor share a key, and the stable sort keeps them in the old
  // map's order.
  std::stable_sort(listed.begin(), listed.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  out.areas.reserve(listed.size());
  for (auto& entry : listed) out.areas.push_back(std::move(entry.second));
  return out;
}

std::string area_text(const nav_record& record) {
  return shown_name(record.name) + ": " + shown_numbers(record);
}

std::vector<std::string> difference_lines(const map_difference& difference) {
  std::vector<std::string> lines;
  for (const header_difference& h : difference.header)
    lines.push_back("header: " + h.field + " " + std::to_string(h.old_value) + " → " +
                    std::to_string(h.new_value));
  if (const auto& d = difference.other_data) {
    std::string line =
        "the map's other data differs: " + grouped(d->length) + " bytes from offset " + grouped(d->offset);
    if (d->old_size != d->new_size)
      line += " (" + grouped(d->old_size) + " → " + grouped(d->new_size) + " bytes)";
    lines.push_back(line);
  }
  for (const area_difference& a : difference.areas) {
    // Rows are shown counted from 1. For an added or removed area one of the two texts comes from
    // the unused default 0 and is not printed.
    const std::string old_row = std::to_string(a.old_row + 1), new_row = std::to_string(a.new_row + 1);
    switch (a.what) {
      case area_difference::kind::added:
        lines.push_back("+ row " + new_row + "  " + area_text(a.new_record));
        break;
      case area_difference::kind::removed:
        lines.push_back("- row " + old_row + "  " + area_text(a.old_record));
        break;
      case area_difference::kind::changed: {
        std::string changes;
        const auto add = [&](const std::string& what) { changes += (changes.empty() ? "" : ", ") + what; };
        const nav_record& o = a.old_record;
        const nav_record& n = a.new_record;
        if (o.name != n.name) add("name " + shown_name(o.name) + " → " + shown_name(n.name));
        const std::pair<const char*, std::pair<int, int>> numbers[] = {{"left", {o.left, n.left}},
                                                                       {"top", {o.top, n.top}},
                                                                       {"width", {o.width, n.width}},
                                                                       {"height", {o.height, n.height}},
                                                                       {"fxt", {o.fxt, n.fxt}}};
        for (const auto& [name, v] : numbers)
          if (v.first != v.second)
            add(std::string(name) + " " + std::to_string(v.first) + " → " + std::to_string(v.second));
        // link_areas pairs equal records before it looks for changed ones, so a changed pair
        // differs somewhere in its bytes. When no decoded value differs, the difference lies
        // behind the name's end.
        if (changes.empty()) add("the bytes after the end of its name");
        lines.push_back("~ row " + old_row + " → " + new_row + "  " + shown_name(n.name) + ": " + changes);
        break;
      }
      case area_difference::kind::moved: {
        std::string line =
            shown_name(a.new_record.name) + " moved from row " + old_row + " to row " + new_row;
        // Stays empty when no overlapping area turned or the check budget was used up; the line
        // then tells only the two rows.
        std::string why;
        if (a.over_count > 0) why = "it now has priority over " + names_listed(a.now_over, a.over_count);
        if (a.under_count > 0)
          why += (why.empty() ? "" : "; ") + names_listed(a.now_under, a.under_count) +
                 (a.under_count == 1 ? " now has" : " now have") + " priority over it";
        if (!why.empty()) line += ": " + why;
        lines.push_back(line);
        break;
      }
    }
  }
  if (const auto& d = difference.after_areas)
    lines.push_back("the bytes after the last area differ (" + grouped(d->old_size) + " → " +
                    grouped(d->new_size) + " bytes)");
  return lines;
}

}  // namespace navareo
