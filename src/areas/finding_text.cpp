/*
 * Builds a finding's line piece by piece: severity, message, then the rows in brackets, which are
 * left out when f.rows is empty.
 */
#include "areas/finding_text.h"

#include <algorithm>

namespace navareo {

std::string finding_line(const finding& f, std::size_t rows_listed) {
  std::string out = std::string(severity_name(f.level)) + ": " + f.message;
  if (f.rows.empty()) return out;
  const std::size_t listed = std::min(f.rows.size(), rows_listed);
  // Seven rows stored, more_rows 3 and rows_listed 5 give 5 listed and 5 more.
  const std::size_t more = f.more_rows + (f.rows.size() - listed);
  out += listed + more == 1 ? " (row " : " (rows ";
  for (std::size_t k = 0; k < listed; ++k) {
    if (k > 0) out += ", ";
    out += std::to_string(f.rows[k] + 1);
  }
  if (more > 0) out += " and " + std::to_string(more) + " more";
  return out + ")";
}

}  // namespace navareo
