/*
 * Builds the zone label from the state's current file and area count.
 */
#include "format/editor_state.h"

namespace navareo {

std::string zone_label_text(const editor_state& state) {
  return "file : \"" + state.current_file + "\" zones : " + std::to_string(state.area_count);
}

}  // namespace navareo
