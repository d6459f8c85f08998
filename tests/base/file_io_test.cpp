#include "base/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "support/failure_of.h"
#include "support/temp_dir.h"

namespace navareo {
namespace {

using testing::failure_of;
using testing::folder_entries;
using testing::read_bytes;
using testing::temp_dir;

TEST(file_io, read_failures_carry_the_runtime_messages) {
  temp_dir dir;
  EXPECT_EQ(failure_of([&] { read_file(dir.file("missing.cmp")); }),
            "Cannot open file " + dir.file("missing.cmp"));
  EXPECT_EQ(failure_of([&] { read_file(dir.path()); }), "Cannot open file " + dir.path());
  const auto p = dir.write("a.bin", {1, 2, 3});
  EXPECT_EQ(read_file(p), (byte_buffer{1, 2, 3}));
}

TEST(file_io, scratch_files_never_follow_a_symbolic_link) {
  temp_dir dir;
  const auto victim = dir.write("victim", {9, 9});
  ASSERT_EQ(::symlink(victim.c_str(), dir.file("zonedata.txt").c_str()), 0);
  const std::uint8_t data[] = {1};
  EXPECT_EQ(failure_of([&] { write_scratch_file(dir.file("zonedata.txt"), data); }),
            "Cannot create file " + dir.file("zonedata.txt"));
  EXPECT_EQ(read_bytes(victim), (std::vector<std::uint8_t>{9, 9}));
}

TEST(file_io, atomic_replace_keeps_permissions_follows_links_and_leaves_no_temp) {
  temp_dir dir;
  const auto target = dir.write("map.cmp", {1, 2, 3});
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(::symlink("map.cmp", dir.file("link.cmp").c_str()), 0);
  const std::uint8_t data[] = {7, 8};
  replace_file_atomically(dir.file("link.cmp"), data);
  EXPECT_EQ(read_bytes(target), (std::vector<std::uint8_t>{7, 8}));
  struct stat st {};
  ASSERT_EQ(::lstat(dir.file("link.cmp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"link.cmp", "map.cmp"}));
}

TEST(file_io, atomic_replace_refuses_a_read_only_file) {
  temp_dir dir;
  const auto target = dir.write("map.cmp", {1, 2, 3});
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  const std::uint8_t data[] = {7};
  EXPECT_EQ(failure_of([&] { replace_file_atomically(target, data); }), "Cannot create file " + target);
  EXPECT_EQ(read_bytes(target), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(file_io, injected_faults_leave_the_file_as_it_was) {
  struct fault_case {
    const char* what;
    io_faults faults;
  };
  const fault_case cases[] = {
      {"write fails after 5 bytes", {5, false, false, false}},
      {"disk full", {std::nullopt, true, false, false}},
      {"flush fails", {std::nullopt, false, true, false}},
      {"rename fails", {std::nullopt, false, false, true}},
  };
  for (const auto& c : cases) {
    temp_dir dir;
    const auto target = dir.write("map.cmp", {1, 2, 3});
    const std::vector<std::uint8_t> data(100, 0x42);
    injected_io_faults() = c.faults;
    EXPECT_THROW(replace_file_atomically(target, data), std::runtime_error) << c.what;
    injected_io_faults() = {};
    EXPECT_EQ(read_bytes(target), (std::vector<std::uint8_t>{1, 2, 3})) << c.what;
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"map.cmp"}) << c.what;
    replace_file_atomically(target, data);
    EXPECT_EQ(read_bytes(target), data) << c.what;
  }
}

TEST(file_io, private_dir_is_created_with_mode_0700) {
  temp_dir dir;
  const std::string path = dir.file("cache/navareo");
  ensure_private_dir(path);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ensure_private_dir(path);  // again: nothing to do
}

}  // namespace
}  // namespace navareo
