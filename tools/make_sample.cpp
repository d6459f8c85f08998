// Writes the sample map that `make run` opens: make_sample OUT.cmp
#include <cstdio>

#include "map_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample OUT.cmp\n");
    return 2;
  }
  navareo::testing::write_bytes(argv[1], navareo::testing::sample_city().build());
  return 0;
}
