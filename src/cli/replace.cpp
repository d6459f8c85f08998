#include "cli/replace.h"

#include <iostream>

namespace navareo {

int run_replace(const std::vector<std::string>&) {
  std::cerr << "navareo-cli: replace is not available yet\n";
  return 2;
}

}  // namespace navareo
