#include "cli/render_launcher.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>

#ifndef NAVAREO_RENDER_FROM_BINDIR
#define NAVAREO_RENDER_FROM_BINDIR "../libexec/navareo"
#endif

namespace navareo {

int exec_render(const std::vector<std::string>& args) {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = ".";
  if (n > 0) {
    self[n] = '\0';
    dir = self;
    dir.erase(dir.rfind('/'));
  }
  // Only fixed places next to this program: nothing from the command line or
  // the environment decides which program runs.
  const std::string candidates[] = {dir + "/navareo-render",
                                    dir + "/" NAVAREO_RENDER_FROM_BINDIR "/navareo-render"};
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("navareo-render"));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& program : candidates) {
    if (::access(program.c_str(), X_OK) != 0) continue;
    ::execv(program.c_str(), argv.data());
    std::cerr << "navareo-cli: cannot start " << program << ": " << std::strerror(errno) << '\n';
    return 1;
  }
  std::cerr << "navareo-cli: render is not available (navareo-render is not installed)\n";
  return 1;
}

}  // namespace navareo
