// navareo-render: the "render" command of navareo-cli, in a program of its
// own so that the other commands start without loading the picture libraries.
// navareo-cli runs it as: navareo-render ARGS...
#include <string>
#include <vector>

#include "cli/render.h"

int main(int argc, char** argv) {
  return navareo::run_render(std::vector<std::string>(argv + 1, argv + argc));
}
