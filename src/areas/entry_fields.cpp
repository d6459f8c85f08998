#include "areas/entry_fields.h"

namespace navareo {

void entry_fields::set_text(field f, std::string text) {
  auto& current = texts_[static_cast<std::size_t>(f)];
  if (current == text) return;
  current = std::move(text);
  // Listeners may set texts again (the clamp does); copy-free iteration by
  // index keeps this safe even if one adds a listener.
  for (std::size_t i = 0; i < listeners_.size(); ++i) listeners_[i](f);
}

}  // namespace navareo
