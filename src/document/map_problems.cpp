#include "document/map_problems.h"

#include <algorithm>
#include <utility>

namespace navareo {

std::vector<finding> find_problems(const map_analysis& analysis, const area_table& table) {
  zone_checker checker;
  for (const unreadable_row& u : analysis.zones.unreadable) checker.add_unreadable(u);
  zone_area area;  // reused: its name keeps its buffer from area to area
  const auto& areas = analysis.zones.areas;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const zone_area& z = areas[i];
    area.row = z.row;
    area.left = z.left;
    area.top = z.top;
    area.width = z.width;
    area.height = z.height;
    area.fxt = z.fxt;
    const area_row* row = table.row(z.row);
    if (row)
      area.name.assign(row->caption);
    else
      area.name.clear();
    // Only whether the area wins no block counts, which the analysis keeps per row.
    checker.add(area, analysis.is_hidden(z.row) ? 0 : 1);
  }
  return checker.findings(analysis.cover);
}

bool map_problems::update(const map_analysis& analysis, const area_table& table) {
  if (known_ && analysis.whole == whole_ && analysis.touched.size() == touched_) return false;
  std::vector<finding> now = find_problems(analysis, table);
  const bool fresh = !std::exchange(known_, true);
  whole_ = analysis.whole;
  touched_ = analysis.touched.size();
  if (!fresh && now == findings_) return false;
  findings_ = std::move(now);
  errors_ = static_cast<std::size_t>(std::count_if(
      findings_.begin(), findings_.end(), [](const finding& f) { return f.level == severity::error; }));
  return true;
}

void map_problems::forget() {
  known_ = false;
  findings_.clear();
  errors_ = 0;
}

namespace {

std::string counted(std::size_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

}  // namespace

std::string problem_counts_text(std::size_t errors, std::size_t warnings) {
  if (errors == 0 && warnings == 0) return "no problems";
  if (warnings == 0) return counted(errors, "error");
  if (errors == 0) return counted(warnings, "warning");
  return counted(errors, "error") + ", " + counted(warnings, "warning");
}

}  // namespace navareo
