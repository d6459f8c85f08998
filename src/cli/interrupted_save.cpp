/*
 * Calls undo_interrupted_save for a map and prints the notice, if any, on standard error.
 */
#include "cli/interrupted_save.h"

#include <iostream>

#include "base/save_journal.h"

namespace navareo {

void undo_interrupted_save_and_say_so(const std::string& map_path) {
  if (const auto notice = undo_interrupted_save(map_path)) std::cerr << *notice << std::endl;
}

}  // namespace navareo
