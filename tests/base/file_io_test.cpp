/*
 * Runs the reading, scratch-file and replacing calls on real files in temporary folders and checks
 * both the error texts and what is left on disk. A replace can end in two ways: the rename of a
 * temporary file, which gives the map a new inode, or a write into the file itself under a
 * journal, which keeps the inode. Comparing inodes tells the two apart. Failures come from
 * injected_io_faults(), a state shared by the tests, so it has to be cleared before a call that
 * must succeed.
 */
#include "base/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "base/save_journal.h"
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
  // On Linux a plain read-only open of a folder succeeds, so a successful open does not yet prove
  // there is a file to read. The text is the same as for a missing file.
  EXPECT_EQ(failure_of([&] { read_file(dir.path()); }), "Cannot open file " + dir.path());
  const auto p = dir.write("a.bin", {1, 2, 3});
  EXPECT_EQ(read_file(p), (byte_buffer{1, 2, 3}));
}

TEST(file_io, scratch_files_never_follow_a_symbolic_link) {
  temp_dir dir;
  const auto victim = dir.write("victim", {9, 9});
  // The link stands where the scratch file would go. Following it would put the byte 1 into
  // victim, which must still hold 9, 9 at the end.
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
  // lstat looks at the link itself, where stat would follow it. A rename onto the name link.cmp
  // would have turned the link into a regular file and left map.cmp with its old bytes.
  ASSERT_EQ(::lstat(dir.file("link.cmp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"link.cmp", "map.cmp"}));
}

TEST(file_io, atomic_replace_refuses_a_read_only_file) {
  temp_dir dir;
  const auto target = dir.write("map.cmp", {1, 2, 3});
  // A rename needs write permission on the folder only, so it would replace a 0444 file without
  // complaint. Root may even open such a file for writing, so under root the refusal has to come
  // from the mode.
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
  // Each row sets one fault by position: the number of bytes after which writes fail, then the
  // flags for a full disk, a failing flush and a failing rename.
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
    // EXPECT_THROW lets the test go on even when it fails, so this reset is reached and the faults
    // do not leak into the next round.
    injected_io_faults() = {};
    EXPECT_EQ(read_bytes(target), (std::vector<std::uint8_t>{1, 2, 3})) << c.what;
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"map.cmp"}) << c.what;
    // The same call without a fault must succeed, which shows that the failed attempt left nothing
    // that blocks a later save.
    replace_file_atomically(target, data);
    EXPECT_EQ(read_bytes(target), data) << c.what;
  }
}

TEST(file_io, private_dir_is_created_with_mode_0700) {
  temp_dir dir;
  // Neither cache nor navareo exists yet, so the missing parent has to be made as well.
  const std::string path = dir.file("cache/navareo");
  ensure_private_dir(path);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ensure_private_dir(path);  // again: nothing to do
}

// Clears the injected faults on entry and again on exit. The destructor also runs when an ASSERT
// returns early or an exception unwinds the test, so a fault or a step hook cannot reach the next
// test.
struct fault_scope {
  fault_scope() { injected_io_faults() = {}; }
  ~fault_scope() { injected_io_faults() = {}; }
  fault_scope(const fault_scope&) = delete;
  fault_scope& operator=(const fault_scope&) = delete;
};

// Returns what the shell command prints, with error output merged in. The exit status is dropped,
// so callers take an empty result of a normally silent tool as success. The redirection is added
// at the end of the text and so covers only the last command of a list joined with semicolons.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// Follows symbolic links. When stat fails, the test is marked as failed but goes on with a zeroed
// structure. The word struct is needed in the return type because a function named stat exists
// too.
struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(file_io, only_regular_files_are_opened_and_never_block) {
  temp_dir dir;
  ASSERT_EQ(::mkfifo(dir.file("pipe.cmp").c_str(), 0600), 0);
  // A plain open of a FIFO for reading waits for a writer, and /dev/zero never comes to an end, so
  // a read that accepted either would hang. /dev/null would pass for an empty file.
  for (const std::string& path : {dir.file("pipe.cmp"), std::string("/dev/zero"), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(failure_of([&] { read_file(path); }),
              "Cannot open file " + path + ": it is not a regular file");
  }
}

TEST(file_io, scratch_folder_must_be_a_private_folder_of_this_user) {
  temp_dir dir;
  ensure_private_dir(dir.file("good"));
  struct folder_case {
    const char* what;
    std::function<std::string()> make;  // returns the folder
  };
  // Each folder is made only when its case runs. The open one gets its mode from a chmod after the
  // mkdir, because the umask can clear bits of the mode given to mkdir.
  const std::vector<folder_case> cases = {
      {"open to everybody",
       [&] {
         ::mkdir(dir.file("open").c_str(), 0700);
         ::chmod(dir.file("open").c_str(), 0777);
         return dir.file("open");
       }},
      {"a symbolic link to a private folder",
       [&] {
         ::symlink(dir.file("good").c_str(), dir.file("link").c_str());
         // The folder behind the link would be accepted under its own name, so the refusal here is
         // about the link. The check after the loop makes sure that nothing was written through
         // it.
         return dir.file("link");
       }},
      {"of another user",
       [&] {
         ::mkdir(dir.file("theirs").c_str(), 0700);
         // Only root can give a folder away; anyone else finds the system's.
         if (::geteuid() == 0) {
           EXPECT_EQ(::chown(dir.file("theirs").c_str(), 65534, 65534), 0);
           return dir.file("theirs");
         }
         return std::string("/root");
       }},
  };
  const std::uint8_t data[] = {1};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = c.make();
    EXPECT_THROW(ensure_private_dir(folder), std::runtime_error);
    // Only the start of the message is compared, which leaves open whether a reason follows the
    // path.
    EXPECT_TRUE(failure_of([&] {
                  write_scratch_file(folder + "/zonedata.txt", data);
                }).starts_with("Cannot create file " + folder + "/zonedata.txt"));
    EXPECT_FALSE(file_exists(folder + "/zonedata.txt"));
  }
  EXPECT_FALSE(file_exists(dir.file("good/zonedata.txt")));

  // In a good folder: a FIFO or a link in a scratch file's place is refused at once.
  ASSERT_EQ(::mkfifo(dir.file("good/zonedata.txt").c_str(), 0600), 0);
  EXPECT_EQ(failure_of([&] { write_scratch_file(dir.file("good/zonedata.txt"), data); }),
            "Cannot create file " + dir.file("good/zonedata.txt"));
  EXPECT_EQ(failure_of([&] { read_scratch_file(dir.file("good/zonedata.txt")); }),
            "Cannot open file " + dir.file("good/zonedata.txt"));
}

TEST(file_io, without_home_or_cache_variables_the_scratch_folder_is_in_the_home_of_the_user) {
  const char* names[] = {"HOME", "XDG_CACHE_HOME"};
  std::vector<std::optional<std::string>> saved;
  for (const char* n : names) {
    const char* v = std::getenv(n);
    // The value is copied because the unsetenv that follows may invalidate the pointer from
    // getenv. nullopt marks a variable that was not set, so that it stays unset afterwards instead
    // of coming back empty.
    saved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    ::unsetenv(n);
  }
  // The variables are put back right after this call and before the first ASSERT, which could
  // otherwise return and leave the later tests without them.
  const std::string path = scratch_dir_path();
  for (std::size_t i = 0; i < 2; ++i)
    if (saved[i]) ::setenv(names[i], saved[i]->c_str(), 1);
  const passwd* pw = ::getpwuid(::geteuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(path, std::string(pw->pw_dir) + "/.cache/navareo");
}

// Runs fn in a child process as the user "nobody" when this test runs as
// root (who may write anywhere), as itself otherwise; true when fn did.
bool as_ordinary_user(const std::function<bool()>& fn) {
  // A failed expectation in the child would not reach the parent's test result, so fn answers with
  // a bool that travels as the exit status.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The group goes first, since a process that has given up root may no longer change it. If
    // either call fails, the child exits with 3 and fn is not run with root's rights. _exit skips
    // the exit handlers and buffers inherited from the parent.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    ::_exit(fn() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal has no exit status and counts as false, the same as one whose fn
  // said no.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(file_io, a_replace_that_would_change_what_the_file_is_writes_into_the_file_itself) {
  struct case_ {
    const char* what;
    std::function<void(const temp_dir&, const std::string& map)> setup;
  };
  const bool root = ::geteuid() == 0;
  // Each setup rules out a rename. It would leave a second name on the old inode with the old
  // bytes; a 0555 folder takes no temporary file from an ordinary user; and such a user cannot
  // give a new file to root.
  const std::vector<case_> cases = {
      {"a second hard link",
       [](const temp_dir& d, const std::string& map) {
         ASSERT_EQ(::link(map.c_str(), d.file("other-name.cmp").c_str()), 0);
       }},
      {"a folder that cannot be written",
       [](const temp_dir& d, const std::string&) { ASSERT_EQ(::chmod(d.file("maps").c_str(), 0555), 0); }},
      {"an owner that cannot be given to a new file",
       [root](const temp_dir&, const std::string& map) {
         // Root's file, open for everybody to write, in the user's folder.
         if (root) {
           ASSERT_EQ(::chown(map.c_str(), 0, 0), 0);
         }
         ASSERT_EQ(::chmod(map.c_str(), 0666), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only root can make a file of another user to try this on.
    if (!root && std::string(c.what).starts_with("an owner")) continue;
    temp_dir dir;
    const uid_t user = root ? 65534 : ::geteuid();
    const gid_t group = root ? 65534 : ::getegid();
    ASSERT_EQ(::mkdir(dir.file("maps").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("scratch").c_str(), 0700), 0);
    const std::string map = dir.write("maps/map.cmp", {1, 2, 3, 4, 5});
    for (const auto& p : {dir.path(), dir.file("maps"), dir.file("scratch"), map})
      ASSERT_EQ(::chown(p.c_str(), user, group), 0);
    // Runs after the loop that hands everything to the user; before it, the map given to root in
    // the owner case would be handed straight back.
    c.setup(dir, map);
    const struct stat before = stat_of(map);
    const std::vector<std::uint8_t> data = {7, 8, 9};
    EXPECT_TRUE(as_ordinary_user([&] {
      replace_options options;
      options.journal_dir = dir.file("scratch");
      const file_identity after = replace_file_atomically(map, data, options);
      // The child's answer is true only when the identity returned by the replace has the old
      // inode, so a call that throws or renames does not pass.
      return after.inode == before.st_ino;
    }));
    const struct stat after = stat_of(map);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(read_bytes(map), data);
    EXPECT_EQ(folder_entries(dir.file("scratch")), std::vector<std::string>{});  // the copy is gone
    for (const auto& name : folder_entries(dir.file("maps")))
      EXPECT_FALSE(name.starts_with(".navareo")) << name;
    ::chmod(dir.file("maps").c_str(), 0755);
  }
}

TEST(file_io, a_failed_write_into_the_file_itself_restores_it_or_leaves_its_journal) {
  for (const bool restore_fails : {false, true}) {
    SCOPED_TRACE(restore_fails ? "the old bytes cannot be written back" : "the old bytes are written back");
    fault_scope scope;
    temp_dir dir;
    ensure_private_dir(dir.file("scratch"));
    const std::vector<std::uint8_t> old(3000, 0x11);
    const std::string map = dir.write("map.cmp", old);
    // The second name forces the write into the file itself, the way that needs a journal.
    ASSERT_EQ(::link(map.c_str(), dir.file("twin.cmp").c_str()), 0);
    // Once the journal is safe, the new content fails after 100 bytes.
    injected_io_faults().at_step = [restore_fails](const char* step) {
      // The hook is called with the name of each step and waits for this one, so the journal's own
      // writes do not meet the fault.
      if (std::string(step) != journal_step::journal_flushed) return;
      injected_io_faults().fail_write_after = 100;
      // With fail_once only the new content fails and the old bytes can be written back at once.
      // Without it the write-back fails too, and the journal has to stay.
      injected_io_faults().fail_once = !restore_fails;
    };
    replace_options options;
    options.journal_dir = dir.file("scratch");
    const std::string message =
        failure_of([&] { replace_file_atomically(map, std::vector<std::uint8_t>(5000, 0x22), options); });
    // Cleared before the checks, because undo_interrupted_save below has to write the old bytes
    // for real.
    injected_io_faults() = {};
    EXPECT_TRUE(message.starts_with("Cannot write file " + map + ": ")) << message;
    // Beside the map, in a folder that can take it.
    const std::string journal = journal_beside(map);
    const bool kept = ::access(journal.c_str(), F_OK) == 0;
    EXPECT_EQ(folder_entries(dir.file("scratch")), std::vector<std::string>{});
    if (restore_fails) {
      ASSERT_TRUE(kept);
      EXPECT_TRUE(message.ends_with("; its old content is kept in " + journal +
                                    ", and the next open of the file puts it back"))
          << message;
      // The map is left torn here, so the match with the old content at the end can only come from
      // applying the journal.
      EXPECT_NE(read_bytes(map), old);
      EXPECT_EQ(undo_interrupted_save(map, dir.file("scratch")), interrupted_save_undone_text(map));
      EXPECT_NE(::access(journal.c_str(), F_OK), 0);
    } else {
      EXPECT_FALSE(kept);
    }
    EXPECT_EQ(read_bytes(map), old);
  }
}

TEST(file_io, the_replace_keeps_owner_setuid_acls_and_extended_attributes) {
  // The tools must be there; whether the file system takes ACLs and user
  // attributes is found out on the file itself.
  ASSERT_EQ(::system("command -v setfacl >/dev/null && command -v setfattr >/dev/null && "
                     "command -v getfacl >/dev/null && command -v getfattr >/dev/null"),
            0)
      << "install acl and attr (scripts/install-deps)";
  temp_dir dir;
  const std::string map = dir.write("map.cmp", {1, 2, 3});
  ASSERT_EQ(::chmod(map.c_str(), 06750), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(map.c_str(), 65534, 65534), 0);
  }
  ::chmod(map.c_str(), 06750);  // a change of owner clears the two bits
  const std::string q = "'" + map + "'";
  // Empty output means that the file system took the entry. With an ACL, the group bits of the
  // file mode show the mask, here r, so the mode to compare with is read after this step.
  const bool acls = run("setfacl -m u:65534:r,g::r,m::r " + q).empty();
  const bool attributes = run("setfattr -n user.navareo.test -v kept " + q).empty();
  // -n prints numeric ids, so the dump does not depend on user names, and -m - lists attributes of
  // all namespaces instead of the user ones alone.
  const std::string dump = "getfacl -p -n " + q + "; getfattr -d -m - " + q;
  const std::string before = run(dump);
  const struct stat st = stat_of(map);

  const std::vector<std::uint8_t> data = {4, 5, 6, 7};
  replace_file_atomically(map, data);
  const struct stat now = stat_of(map);
  EXPECT_NE(now.st_ino, st.st_ino);  // this was the rename
  EXPECT_EQ(read_bytes(map), data);
  EXPECT_EQ(now.st_uid, st.st_uid);
  EXPECT_EQ(now.st_gid, st.st_gid);
  EXPECT_EQ(now.st_mode, st.st_mode);
  EXPECT_EQ(run(dump), before);
  if (acls) {
    // Shows that the entry was in the first dump, since two dumps that both lack it would be equal
    // as well.
    EXPECT_NE(before.find("user:65534:r--"), std::string::npos) << before;
  }
  if (attributes) {
    EXPECT_NE(before.find("user.navareo.test=\"kept\""), std::string::npos) << before;
  }
  ::testing::Test::RecordProperty("acls", acls ? "tested" : "not supported here");
  ::testing::Test::RecordProperty("attributes", attributes ? "tested" : "not supported here");
}

TEST(file_io, temporary_files_of_killed_saves_are_removed_and_running_ones_kept) {
  temp_dir dir;
  const std::string map = dir.write("map.cmp", {1});
  const std::string stale = dir.write(".navareo-save-stale123", {9});
  const std::string running = dir.write(".navareo-save-running1", {9});
  // A flock lock belongs to the open file, not to the process, so it also conflicts with a lock
  // tried through another open in this same process. The unlocked stale file is taken for the
  // leftover of a dead save.
  const int held = ::open(running.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);  // as a save that still runs holds it
  const std::uint8_t data[] = {2};
  replace_file_atomically(map, data);
  EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{".navareo-save-running1", "map.cmp"}));
  ::close(held);
}

TEST(file_io, a_file_changed_since_it_was_read_is_not_replaced) {
  temp_dir dir;
  const std::string map = dir.write("map.cmp", {1, 2, 3});
  replace_options options;
  // The identity is taken before the second write, as a program would keep it from the time it
  // read the file. That write takes the length from 3 to 4 bytes, so the two states differ in more
  // than their times.
  options.expected = identity_of_path(map);
  dir.write("map.cmp", {1, 2, 3, 4});
  const std::uint8_t data[] = {7};
  EXPECT_EQ(failure_of([&] { replace_file_atomically(map, data, options); }), changed_on_disk_text(map));
  EXPECT_EQ(read_bytes(map), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"map.cmp"});
}

// Content made while it is written: appended in pieces, cut back and written
// over, then put in place; the same whether it goes through a temporary file
// or into the file itself.
TEST(file_io, a_replacement_written_piece_by_piece_holds_exactly_what_was_made) {
  struct case_ {
    const char* what;
    bool second_link;
  };
  for (const case_ c : {case_{"through a temporary file", false}, case_{"into the file itself", true}}) {
    SCOPED_TRACE(c.what);
    temp_dir dir;
    ASSERT_EQ(::mkdir(dir.file("scratch").c_str(), 0700), 0);
    const std::string map = dir.write("map.cmp", std::vector<std::uint8_t>(3000, 1));
    if (c.second_link) {
      ASSERT_EQ(::link(map.c_str(), dir.file("other.cmp").c_str()), 0);
    }
    const struct stat before = stat_of(map);
    // In pieces of odd sizes.
    std::vector<std::uint8_t> made;
    for (std::size_t k = 0; k < 5000; ++k) made.push_back(static_cast<std::uint8_t>(k * 7));
    replace_options options;
    options.journal_dir = dir.file("scratch");
    file_replacement out(map, options);
    // The piece sizes run 1, 4, 13, 40, 121, 364, 93 and so on, at most 1000. The step adds the
    // old n to the position before computing the next one, and std::min cuts the last piece to
    // what remains.
    for (std::size_t at = 0, n = 1; at < made.size(); at += n, n = n * 3 % 1000 + 1)
      out.append(std::span(made).subspan(at, std::min(n, made.size() - at)));
    out.append(std::vector<std::uint8_t>(600000, 0xEE));
    out.truncate(2000);  // a second pass starts again from here, and writes less
    out.append(std::span(made).subspan(2000));
    out.append(std::span(made).first(10));
    out.overwrite(1, std::vector<std::uint8_t>{9, 9});
    // 2000 bytes kept by the truncate, 3000 from the rest of made and 10 more give 5010. The
    // overwrite changes bytes 1 and 2 and leaves the size alone.
    EXPECT_EQ(out.size(), 5010);
    EXPECT_EQ(read_bytes(map), std::vector<std::uint8_t>(3000, 1));  // nothing shows before the commit
    const file_identity after = out.commit();
    std::vector<std::uint8_t> expected = made;
    expected.insert(expected.end(), made.begin(), made.begin() + 10);
    expected[1] = expected[2] = 9;
    EXPECT_EQ(read_bytes(map), expected);
    EXPECT_EQ(after, identity_of_path(map));
    // The inode survives exactly when there is a second link; otherwise the rename has brought in
    // a new one.
    EXPECT_EQ(after.inode == before.st_ino, c.second_link);
    const std::vector<std::string> left = c.second_link
                                              ? std::vector<std::string>{"map.cmp", "other.cmp", "scratch"}
                                              : std::vector<std::string>{"map.cmp", "scratch"};
    EXPECT_EQ(folder_entries(dir.path()), left);
  }
}

// A replacement given up, or one whose write or flush fails, leaves the file
// as it was and nothing else.
TEST(file_io, a_replacement_that_is_given_up_or_fails_leaves_the_file_as_it_was) {
  struct case_ {
    const char* what;
    bool commit;
    io_faults faults;
  };
  io_faults flush_fails;
  flush_fails.fail_fsync = true;
  io_faults write_fails;
  // The ten pieces below make 1000000 bytes, so this limit is passed with several pieces already
  // accepted.
  write_fails.fail_write_after = 700000;
  for (const case_& c : {case_{"given up", false, {}}, case_{"the flush fails", true, flush_fails},
                         case_{"a write fails", true, write_fails}}) {
    SCOPED_TRACE(c.what);
    temp_dir dir;
    const std::string map = dir.write("map.cmp", {1, 2, 3});
    const std::vector<std::uint8_t> piece(100000, 0x42);
    std::string failure;
    injected_io_faults() = c.faults;
    try {
      // Lives inside the try block, so its destructor has run before the folder is checked.
      // Leaving the block without a commit is how a replacement is given up.
      file_replacement out(map);
      for (int k = 0; k < 10; ++k) out.append(piece);
      if (c.commit) out.commit();
    } catch (const std::runtime_error& e) {
      failure = e.what();
    }
    injected_io_faults() = {};
    // commit doubles as the expected outcome: the case that is given up must leave failure empty,
    // and the two that commit must report a write error.
    EXPECT_EQ(failure.starts_with("Cannot write file " + map + ": "), c.commit) << failure;
    EXPECT_EQ(read_bytes(map), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"map.cmp"});
  }
}

}  // namespace
}  // namespace navareo
