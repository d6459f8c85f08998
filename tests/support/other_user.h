// Tests of files shared between users, run as root: a child process becomes
// another user, and a file system of its own is mounted from an image.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace navareo::testing {

// A user that no test file belongs to: nobody.
inline constexpr uid_t other_uid = 65534;
inline constexpr uid_t third_uid = 65533;

// Makes the calling process (a child of the test) the user uid, with uid as
// its only group and cache_home (made for it when missing) as its
// XDG_CACHE_HOME, so that it has its own scratch folder. Ends the process
// with status 5 when it cannot.
void become_user(uid_t uid, const std::string& cache_home);

// Runs work in a child process as the user uid (become_user) and returns
// what it returns (2 when it throws, -1 when the child did not exit).
int run_as(uid_t uid, const std::string& cache_home, const std::function<int()>& work);

// An ext2 file system in an image file, with inodes too small for birth
// times (128 bytes), mounted through a loop device at mount_point. The
// constructor throws when it cannot be made or mounted; the destructor
// unmounts it and frees the loop device.
class ext2_mount {
 public:
  ext2_mount(const std::string& image, const std::string& mount_point);
  ~ext2_mount();
  ext2_mount(const ext2_mount&) = delete;
  ext2_mount& operator=(const ext2_mount&) = delete;
  const std::string& root() const { return mount_point_; }
  // Unmounts it and mounts it again through another loop device, as a USB
  // stick plugged in again: its files get another device number.
  void mount_again_elsewhere();

 private:
  void mount_on(const std::string& loop);
  std::string image_, mount_point_, loop_;
  bool mounted_ = false;
};

}  // namespace navareo::testing
