#include "areas/entry_fields.h"

namespace navareo {

void entry_fields::set_text(field f, std::string text) {
  auto& current = texts_[static_cast<std::size_t>(f)];
  if (current == text) return;
  current = std::move(text);
  // Listeners may set texts again (the clamp does): that announces again, nested.
  listeners_.announce({table_change::kind::field_changed, static_cast<int>(f)});
}

}  // namespace navareo
