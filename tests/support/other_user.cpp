/*
 * Gives tests a second user and a second file system. The first part forks a child that gives up
 * root before it runs the test's work, and hands the result back as an exit status. The second
 * part builds an ext2 image with shell tools, attaches it to a loop device and mounts it; the
 * device name and the mounted flag record how far that got, so that clean-up undoes just those
 * steps.
 */
#include "support/other_user.h"

#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace navareo::testing {
namespace {

// The output of a shell command, its last line end removed; throws when it fails.
std::string output_of(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string out;
  char buffer[256];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  if (::pclose(pipe) != 0) throw std::runtime_error(command + " failed");
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace

void become_user(uid_t uid, const std::string& cache_home) {
  ::mkdir(cache_home.c_str(), 0700);
  // The order matters: setuid comes last because the steps before it need root, which is gone
  // afterwards.
  if (::chown(cache_home.c_str(), uid, uid) != 0 || ::setenv("XDG_CACHE_HOME", cache_home.c_str(), 1) != 0 ||
      ::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
    ::_exit(5);
}

int run_as(uid_t uid, const std::string& cache_home, const std::function<int()>& work) {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    become_user(uid, cache_home);
    int code = 2;
    try {
      code = work();
    } catch (...) {
      code = 2;
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ext2_mount::ext2_mount(const std::string& image, const std::string& mount_point)
    : image_(image), mount_point_(mount_point) {
  output_of("truncate -s 4M '" + image_ + "' && mkfs.ext2 -q -F -I 128 '" + image_ + "' 2>&1");
  ::mkdir(mount_point_.c_str(), 0755);
  try {
    mount_on(output_of("losetup -f --show '" + image_ + "'"));
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so the loop device has to
    // be freed here. The name is still empty when losetup itself failed.
    if (!loop_.empty()) ::system(("losetup -d '" + loop_ + "'").c_str());
    throw;
  }
}

void ext2_mount::mount_on(const std::string& loop) {
  // Stored before the mount is tried, so that a failed mount still leaves the name of the device
  // to detach.
  loop_ = loop;
  if (::mount(loop_.c_str(), mount_point_.c_str(), "ext2", 0, nullptr) != 0)
    throw std::runtime_error("cannot mount " + loop_ + " at " + mount_point_);
  mounted_ = true;
}

void ext2_mount::mount_again_elsewhere() {
  if (::umount(mount_point_.c_str()) != 0) throw std::runtime_error("cannot unmount " + mount_point_);
  // Cleared at once: if a later step throws, the destructor must not unmount a second time.
  mounted_ = false;
  // Taken while the old device is still attached, so that it is another one.
  const std::string other = output_of("losetup -f --show '" + image_ + "'");
  output_of("losetup -d '" + loop_ + "'");
  mount_on(other);
}

ext2_mount::~ext2_mount() {
  // MNT_DETACH takes the mount out of the tree even while some file on it is still open.
  if (mounted_) ::umount2(mount_point_.c_str(), MNT_DETACH);
  if (!loop_.empty()) {
    try {
      output_of("losetup -d '" + loop_ + "' 2>/dev/null");
    } catch (...) {
      // Detached already, or gone with the image.
    }
  }
}

}  // namespace navareo::testing
