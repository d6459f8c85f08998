#include "cli/render.h"

#include <iostream>

namespace navareo {

int run_render(const std::vector<std::string>&) {
  std::cerr << "navareo-cli: render is not available yet\n";
  return 2;
}

}  // namespace navareo
