#include "cli/render_launcher.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>
#include <stdexcept>

#ifndef NAVAREO_RENDER_FROM_BINDIR
#define NAVAREO_RENDER_FROM_BINDIR "../libexec/navareo"
#endif

namespace navareo {

std::optional<std::string> executable_path() {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return std::nullopt;
  return std::string(self, static_cast<std::size_t>(n));
}

std::string render_program(const std::optional<std::string>& self) {
  // A relative path or a bare name would be looked up from the current
  // folder, which anyone who can write there controls.
  if (!self || !self->starts_with('/'))
    throw std::runtime_error(
        "render cannot find navareo-render: the location of navareo-cli is unknown (/proc/self/exe cannot be "
        "read)");
  const std::string dir = self->substr(0, self->rfind('/'));
  // Only fixed places next to this program: nothing from the command line or
  // the environment decides which program runs.
  const std::string candidates[] = {dir + "/navareo-render",
                                    dir + "/" NAVAREO_RENDER_FROM_BINDIR "/navareo-render"};
  for (const auto& program : candidates)
    if (::access(program.c_str(), X_OK) == 0) return program;
  throw std::runtime_error("render is not available (navareo-render is not installed)");
}

int exec_render(const std::vector<std::string>& args, const std::optional<std::string>& self) {
  std::string program;
  try {
    program = render_program(self);
  } catch (const std::runtime_error& e) {
    std::cerr << "navareo-cli: " << e.what() << '\n';
    return 1;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("navareo-render"));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  std::cerr << "navareo-cli: cannot start " << program << ": " << std::strerror(errno) << '\n';
  return 1;
}

}  // namespace navareo
