#include "document/map_problems.h"

#include <algorithm>
#include <utility>

#include "areas/row_numbers.h"
#include "base/counted.h"

namespace navareo {

std::vector<finding> find_problems(const map_analysis& analysis, const area_table& table) {
  zone_checker checker;
  zone_area area;  // reused: its name keeps its buffer from area to area
  const std::vector<area_row>& rows = table.rows();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // The rows' numbers are read as the analysis read them; the analysis
    // keeps no names, so they come from the table.
    row_numbers n = read_row_numbers(rows[r]);
    const int row = static_cast<int>(r);
    if (!n.has(5)) {
      checker.add_unreadable({row, std::move(n.reason)});
      continue;
    }
    area.row = row;
    area.left = n.value[0];
    area.top = n.value[1];
    area.width = n.value[2];
    area.height = n.value[3];
    area.fxt = n.value[4];
    area.name.assign(rows[r].caption);
    // Only whether the area wins no block counts, which the analysis keeps per row.
    checker.add(area, analysis.is_hidden(row) ? 0 : 1);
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

std::string problem_counts_text(std::size_t errors, std::size_t warnings) {
  if (errors == 0 && warnings == 0) return "no problems";
  if (warnings == 0) return counted(errors, "error");
  if (errors == 0) return counted(warnings, "warning");
  return counted(errors, "error") + ", " + counted(warnings, "warning");
}

}  // namespace navareo
