// The problems of the map document's rows, as the map window's list shows
// them: the findings of navareo-cli check (the same checks, the same texts)
// for the rows as the table holds them, including rows whose numbers do not
// read, which only the table can hold. Each finding lists all of its rows, so
// that choosing it can select every one; its line shows the first ones as
// check prints them.
//
// The findings are worked out again from the document's analysis, which the
// document keeps up to date row by row: one pass over the areas, without
// reading a text of the table other than the names. An update with the
// analysis unchanged since the last one costs nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "areas/area_table.h"
#include "areas/finding_text.h"
#include "areas/zone_analysis.h"
#include "document/map_analysis.h"

namespace navareo {

// The findings of the rows that analysis describes, in check's order. The
// names come from the table's rows.
std::vector<finding> find_problems(const map_analysis& analysis, const area_table& table);

class map_problems {
 public:
  // Brings the findings up to date with analysis, the current analysis of
  // table's rows. True when they are not what they were (always the first
  // time, and after forget).
  bool update(const map_analysis& analysis, const area_table& table);
  // Drops the findings: the next update works them out afresh. For a view
  // that stops showing them, so that they cost nothing while it is hidden.
  void forget();

  const std::vector<finding>& findings() const { return findings_; }
  std::size_t errors() const { return errors_; }
  std::size_t warnings() const { return findings_.size() - errors_; }

 private:
  bool known_ = false;
  std::uint64_t whole_ = 0;  // the analysis they were worked out from
  std::size_t touched_ = 0;  // and how many row updates it had then
  std::vector<finding> findings_;
  std::size_t errors_ = 0;
};

// A finding's line in the list: what navareo-cli check prints for it.
inline std::string problem_line(const finding& f) { return finding_line(f, check_rows_listed); }

// The counts for a status line: "2 errors, 3 warnings", "1 error", "1
// warning", "no problems".
std::string problem_counts_text(std::size_t errors, std::size_t warnings);

}  // namespace navareo
