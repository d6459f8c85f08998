#include "base/save_journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "map_builder.h"
#include "support/failure_of.h"
#include "support/other_user.h"
#include "support/paused_child.h"
#include "support/temp_dir.h"

namespace navareo {
namespace {

using testing::become_user;
using testing::ext2_mount;
using testing::failure_of;
using testing::folder_entries;
using testing::kill_and_reap;
using testing::other_uid;
using testing::paused_child;
using testing::read_bytes;
using testing::run_as;
using testing::start_paused;
using testing::stop_here;
using testing::temp_dir;
using testing::third_uid;
using bytes = std::vector<std::uint8_t>;

// The hidden journals in folder and those in scratch, as paths; journals kept
// aside are not among them.
std::vector<std::string> live_journals(const std::string& folder, const std::string& scratch) {
  std::vector<std::string> out;
  for (const auto& name : folder_entries(folder))
    if (name.starts_with(".") && name.ends_with(".navareo-journal")) out.push_back(folder + "/" + name);
  if (::access(scratch.c_str(), F_OK) == 0)
    for (const auto& name : folder_entries(scratch))
      if (name.starts_with("journal-") && name.find(".kept-") == std::string::npos)
        out.push_back(scratch + "/" + name);
  return out;
}

// A map with a second name, so that a save writes into the file itself, and
// a private scratch folder for its journal.
struct linked_map {
  temp_dir dir;
  std::string scratch = dir.file("scratch");
  std::string map;

  explicit linked_map(const bytes& content) {
    ensure_private_dir(scratch);
    map = dir.write("map.cmp", content);
    EXPECT_EQ(::link(map.c_str(), dir.file("twin.cmp").c_str()), 0);
  }
  void save(const bytes& data) const {
    replace_options options;
    options.journal_dir = scratch;
    replace_file_atomically(map, data, options);
  }
  // The journals waiting for an open: beside the map, or in the scratch folder.
  std::vector<std::string> journals() const { return live_journals(dir.path(), scratch); }
  std::string journal() const {
    const auto paths = journals();
    return paths.size() == 1 ? paths[0] : "";
  }
};

// Where a save in a child process stops to be killed: at the step of that
// name, or after that many pieces of its writes (64 bytes each).
struct stop_point {
  std::string step;
  int piece = 0;
};

// Runs save in a child process that stops for good at the point and is
// killed there. False when the save ended before it got there.
bool kill_at(const stop_point& at, const std::function<void()>& save) {
  const paused_child child = start_paused([&](const stop_here& stop) {
    io_faults& f = injected_io_faults();
    f.write_piece = 64;
    if (!at.step.empty())
      f.at_step = [stop, step = at.step](const char* s) {
        if (step == s) stop();
      };
    else
      f.after_write = [stop, left = at.piece](std::size_t) mutable {
        if (--left == 0) stop();
      };
    save();
    return 0;
  });
  kill_and_reap(child.pid);
  return child.paused;
}

bool kill_save_at(const linked_map& m, const bytes& data, const stop_point& at) {
  return kill_at(at, [&] { m.save(data); });
}

void overwrite(const std::string& path, const bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

bytes pattern(std::size_t size, std::uint8_t seed) {
  bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return b;
}

// Like a save of a map: a new size field in the header, the bytes before the
// navigation data kept, the navigation data replaced and longer or shorter.
bytes saved_over(const bytes& old, std::size_t kept, std::size_t nav_size, std::uint8_t seed) {
  bytes b(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(kept));
  b[24] ^= 0x5A;
  const bytes nav = pattern(nav_size, seed);
  b.insert(b.end(), nav.begin(), nav.end());
  return b;
}

TEST(save_journal, a_save_killed_at_any_moment_is_undone_by_the_next_open_or_was_complete) {
  const bytes old = pattern(6000, 1);
  struct save_case {
    const char* what;
    bytes data;
  };
  const std::vector<save_case> cases = {{"the file grows", saved_over(old, 4500, 2500, 9)},
                                        {"the file shrinks", saved_over(old, 4500, 700, 3)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<stop_point> points;
    for (const char* step :
         {journal_step::journal_written, journal_step::journal_flushed, journal_step::file_written,
          journal_step::file_flushed, journal_step::journal_removed})
      points.push_back({step, 0});
    // Then after every piece of the writes, until the save ends first.
    for (int piece = 1; piece < 1000; ++piece) points.push_back({"", piece});
    int undone = 0, incomplete = 0, complete = 0, reached = 0;
    for (const auto& at : points) {
      SCOPED_TRACE(at.step.empty() ? "piece " + std::to_string(at.piece) : at.step);
      const linked_map m(old);
      if (!kill_save_at(m, c.data, at)) {
        if (at.step.empty()) break;
        continue;
      }
      ++reached;
      const bool had_journal = !m.journals().empty();
      const std::optional<std::string> notice = undo_interrupted_save(m.map, m.scratch);
      const bytes now = read_bytes(m.map);
      ASSERT_TRUE(now == old || now == c.data) << now.size() << " bytes";
      EXPECT_EQ(m.journals(), std::vector<std::string>{});
      if (notice) {
        EXPECT_EQ(*notice, interrupted_save_undone_text(m.map));
        EXPECT_EQ(now, old);
        ++undone;
      } else if (now == old) {
        EXPECT_TRUE(had_journal);  // killed while the journal was being written
        ++incomplete;
      } else {
        ++complete;
      }
    }
    // Killed in every stretch: the journal's write, the file's, after the journal went.
    EXPECT_GT(undone, 10);
    EXPECT_GT(incomplete, 10);
    EXPECT_GT(complete, 0);
    EXPECT_GT(reached, 40);
  }
}

TEST(save_journal, only_the_ranges_the_save_changes_are_journaled_and_written) {
  // 1 MB of map data before the navigation data; the save changes the size
  // field and the navigation data only.
  const bytes old = pattern(1 << 20, 5);
  const bytes data = saved_over(old, old.size() - 3500, 4000, 8);
  const linked_map m(old);
  ASSERT_TRUE(kill_save_at(m, data, {journal_step::journal_flushed, 0}));
  struct stat st {};
  ASSERT_EQ(::stat(m.journal().c_str(), &st), 0);
  EXPECT_LT(st.st_size, 4000);  // the 3500 old bytes of the navigation data, 1 of the header, and its own
  EXPECT_EQ(undo_interrupted_save(m.map, m.scratch), interrupted_save_undone_text(m.map));
  EXPECT_EQ(read_bytes(m.map), old);
  m.save(data);
  EXPECT_EQ(read_bytes(m.map), data);
  EXPECT_EQ(m.journals(), std::vector<std::string>{});
}

TEST(save_journal, an_incomplete_journal_is_removed_without_a_word_and_the_file_left_alone) {
  const bytes old = pattern(3000, 2);
  const bytes data = saved_over(old, 2000, 1500, 4);
  struct damage_case {
    const char* what;
    std::function<void(const std::string& journal)> damage;
  };
  const std::vector<damage_case> cases = {
      {"cut short", [](const std::string& j) { ASSERT_EQ(::truncate(j.c_str(), 100), 0); }},
      {"empty", [](const std::string& j) { ASSERT_EQ(::truncate(j.c_str(), 0), 0); }},
      {"a byte changed",
       [](const std::string& j) {
         bytes b = read_bytes(j);
         b[b.size() / 2] ^= 1;
         overwrite(j, b);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const linked_map m(old);
    // A complete journal, made incomplete; the file not touched yet.
    ASSERT_TRUE(kill_save_at(m, data, {journal_step::journal_flushed, 0}));
    c.damage(m.journal());
    EXPECT_EQ(undo_interrupted_save(m.map, m.scratch), std::nullopt);
    EXPECT_EQ(m.journals(), std::vector<std::string>{});
    EXPECT_EQ(read_bytes(m.map), old);
  }
}

TEST(save_journal, a_rollback_that_cannot_be_written_refuses_the_file_and_keeps_the_journal) {
  const bytes old = pattern(3000, 6);
  const bytes data = saved_over(old, 2000, 2500, 7);
  const linked_map m(old);
  ASSERT_TRUE(kill_save_at(m, data, {journal_step::file_written, 0}));
  const bytes torn = read_bytes(m.map);
  ASSERT_NE(torn, old);
  const std::string journal = m.journal();
  // Read-only: as for a save, a file without write permission stays
  // untouched, root's process included.
  ASSERT_EQ(::chmod(m.map.c_str(), 0444), 0);
  EXPECT_EQ(failure_of([&] { undo_interrupted_save(m.map, m.scratch); }),
            "Cannot open file " + m.map +
                ": an interrupted save of it has to be undone, and the file cannot be written (it is "
                "read-only); its journal " +
                journal + " stays for the next open");
  EXPECT_EQ(read_bytes(m.map), torn);
  EXPECT_EQ(m.journal(), journal);
  // The save of a file in that state is refused as well.
  EXPECT_EQ(failure_of([&] { m.save(data); }), "Cannot create file " + m.map);

  // With permission again, the next open rolls back.
  ASSERT_EQ(::chmod(m.map.c_str(), 0644), 0);
  EXPECT_EQ(undo_interrupted_save(m.dir.file("twin.cmp"), m.scratch),
            interrupted_save_undone_text(m.dir.file("twin.cmp")));
  EXPECT_EQ(read_bytes(m.map), old);
  EXPECT_EQ(m.journals(), std::vector<std::string>{});
}

TEST(save_journal, a_journal_in_use_by_a_running_save_is_left_to_it) {
  const bytes old = pattern(3000, 6);
  const bytes data = saved_over(old, 2000, 2500, 7);
  const linked_map m(old);
  ASSERT_TRUE(kill_save_at(m, data, {journal_step::file_written, 0}));
  const bytes torn = read_bytes(m.map);
  // As the save that writes it holds it.
  const int held = ::open(m.journal().c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  EXPECT_EQ(
      failure_of([&] { undo_interrupted_save(m.map, m.scratch); }),
      "Cannot open file " + m.map + ": another program is saving it; try again when that save has ended");
  EXPECT_EQ(read_bytes(m.map), torn);
  ::close(held);
  EXPECT_EQ(undo_interrupted_save(m.map, m.scratch), interrupted_save_undone_text(m.map));
  EXPECT_EQ(read_bytes(m.map), old);
}

TEST(save_journal, a_save_over_an_interrupted_one_undoes_it_first) {
  const bytes old = pattern(3000, 6);
  const bytes first = saved_over(old, 2000, 2500, 7);
  const bytes second = saved_over(old, 2000, 300, 8);
  const linked_map m(old);
  ASSERT_TRUE(kill_save_at(m, first, {journal_step::file_written, 0}));
  m.save(second);
  EXPECT_EQ(read_bytes(m.map), second);
  EXPECT_EQ(m.journals(), std::vector<std::string>{});
  // Killed now, the rollback goes to the undone state, not the torn one.
  ASSERT_TRUE(kill_save_at(m, first, {journal_step::file_written, 0}));
  EXPECT_TRUE(undo_interrupted_save(m.map, m.scratch).has_value());
  EXPECT_EQ(read_bytes(m.map), second);
}

// The journals kept aside in folder (or scratch): renamed, never applied.
std::vector<std::string> kept_journals(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& name : folder_entries(folder))
    if (name.find(".kept-") != std::string::npos) out.push_back(folder + "/" + name);
  return out;
}

// Runs work as the user uid and returns the text it returns, or "threw"
// when it failed.
std::string told_as(uid_t uid, const std::string& cache_home, const std::function<std::string()>& work) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  const int status = run_as(uid, cache_home, [&] {
    ::close(fds[0]);
    const std::string text = work();
    return ::write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 3;
  });
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  return status == 0 ? text : "threw";
}

// What the open of path by the user uid says ("" for nothing).
std::string undo_as(uid_t uid, const std::string& cache_home, const std::string& path) {
  return told_as(uid, cache_home, [&] { return undo_interrupted_save(path).value_or(""); });
}

// A map shared by several users: in a folder that only root can write, open
// for everybody to write, so that every other user's save goes into the file
// itself with its journal in that user's own scratch folder.
struct shared_map {
  temp_dir dir;
  std::string folder = dir.file("shared");
  std::string map = folder + "/town.cmp";

  explicit shared_map(const bytes& content) {
    EXPECT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0);
    testing::write_bytes(map, content);
    EXPECT_EQ(::chmod(map.c_str(), 0666), 0);
  }
  std::string cache_of(uid_t uid) const { return dir.file("cache-" + std::to_string(uid)); }
  std::string scratch_of(uid_t uid) const { return cache_of(uid) + "/navareo"; }
  // The save of the user uid, and what it tells the user.
  std::string save_as(uid_t uid, const bytes& data) const {
    return told_as(uid, cache_of(uid), [&] {
      std::string told;
      replace_options options;
      options.notice = [&](const std::string& text) { told += text; };
      replace_file_atomically(map, data, options);
      return told;
    });
  }
  bool kill_save_as(uid_t uid, const bytes& data, const stop_point& at) const {
    return kill_at(at, [&] {
      become_user(uid, cache_of(uid));
      replace_file_atomically(map, data);
    });
  }
};

TEST(save_journal, a_save_into_a_folder_it_cannot_write_keeps_its_journal_in_the_private_scratch_folder) {
  const bytes old = pattern(3000, 6);
  const shared_map m(old);
  // Said by every such save; the journal stays in the scratch folder only
  // while the save runs.
  EXPECT_EQ(m.save_as(other_uid, old), journal_in_scratch_text(m.map));
  ASSERT_TRUE(m.kill_save_as(other_uid, saved_over(old, 2000, 2500, 7), {journal_step::file_written, 0}));
  const bytes torn = read_bytes(m.map);
  ASSERT_EQ(live_journals(m.folder, m.scratch_of(other_uid)).size(), 1u);
  ASSERT_EQ(live_journals(m.folder, m.scratch_of(other_uid))[0].rfind(m.scratch_of(other_uid), 0), 0u);
  // Only a private folder is trusted.
  ASSERT_EQ(::chmod(m.scratch_of(other_uid).c_str(), 0777), 0);
  EXPECT_EQ(undo_as(other_uid, m.cache_of(other_uid), m.map), "");
  EXPECT_EQ(read_bytes(m.map), torn);
  ASSERT_EQ(::chmod(m.scratch_of(other_uid).c_str(), 0700), 0);
  EXPECT_EQ(undo_as(other_uid, m.cache_of(other_uid), m.map), interrupted_save_undone_text(m.map));
  EXPECT_EQ(read_bytes(m.map), old);
  EXPECT_EQ(live_journals(m.folder, m.scratch_of(other_uid)), std::vector<std::string>{});
  // Nothing to do for a file that has no journal, or is not there.
  EXPECT_EQ(undo_interrupted_save(m.folder + "/missing.cmp", m.scratch_of(other_uid)), std::nullopt);
  EXPECT_EQ(undo_interrupted_save(m.map, m.dir.file("no-such-folder")), std::nullopt);
}

TEST(save_journal, another_users_full_save_is_not_undone_by_a_journal_it_could_not_see) {
  const bytes old = pattern(3000, 6);
  const shared_map m(old);
  ASSERT_TRUE(m.kill_save_as(other_uid, saved_over(old, 2000, 2500, 7), {journal_step::file_written, 0}));
  // The other user finds nothing to undo and saves the map in full.
  EXPECT_EQ(undo_as(third_uid, m.cache_of(third_uid), m.map), "");
  const bytes theirs = saved_over(old, 2000, 2500, 8);
  EXPECT_EQ(m.save_as(third_uid, theirs), journal_in_scratch_text(m.map));
  ASSERT_EQ(read_bytes(m.map), theirs);
  // The first user's next open keeps the journal aside, once.
  const std::string said = undo_as(other_uid, m.cache_of(other_uid), m.map);
  const auto kept = kept_journals(m.scratch_of(other_uid));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(said, journal_no_longer_matches_text(m.map, kept[0]));
  EXPECT_EQ(read_bytes(m.map), theirs);
  EXPECT_EQ(undo_as(other_uid, m.cache_of(other_uid), m.map), "");
  EXPECT_EQ(read_bytes(m.map), theirs);
}

// The owner's journal beside a shared map is seen by every user who opens the
// map; one who cannot remove it leaves it, and it no longer matches once the
// map is saved again.
TEST(save_journal, a_journal_beside_a_shared_map_is_applied_by_the_other_users_too) {
  const bytes old = pattern(3000, 6);
  const shared_map m(old);
  // A second name, so that the owner's save writes into the file itself.
  ASSERT_EQ(::link(m.map.c_str(), (m.folder + "/twin.cmp").c_str()), 0);
  const std::string scratch = m.dir.file("root-scratch");
  ASSERT_TRUE(kill_at({journal_step::file_written, 0}, [&] {
    replace_options options;
    options.journal_dir = scratch;
    replace_file_atomically(m.map, saved_over(old, 2000, 2500, 7), options);
  }));
  ASSERT_EQ(live_journals(m.folder, scratch), std::vector<std::string>{journal_beside(m.map)});
  EXPECT_EQ(undo_as(other_uid, m.cache_of(other_uid), m.map), interrupted_save_undone_text(m.map));
  EXPECT_EQ(read_bytes(m.map), old);
  // Its folder is not theirs: the journal stays, and has nothing more to undo.
  EXPECT_EQ(live_journals(m.folder, scratch), std::vector<std::string>{journal_beside(m.map)});
  EXPECT_EQ(undo_as(third_uid, m.cache_of(third_uid), m.map), "");
  const bytes theirs = saved_over(old, 2000, 1000, 8);
  EXPECT_EQ(m.save_as(third_uid, theirs), journal_in_scratch_text(m.map));
  const auto notice = undo_interrupted_save(m.map, scratch);
  const auto kept = kept_journals(m.folder);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(notice, journal_no_longer_matches_text(m.map, kept[0]));
  EXPECT_EQ(read_bytes(m.map), theirs);
}

TEST(save_journal, a_file_changed_after_the_save_died_is_left_as_it_is_and_the_journal_kept_aside) {
  const bytes old = pattern(3000, 6);
  const bytes data = saved_over(old, 2000, 2500, 7);
  struct change_case {
    const char* what;
    std::function<void(const linked_map&, const std::string& backup)> change;
  };
  const std::vector<change_case> cases = {
      {"put back with cp from an older copy",
       [](const linked_map& m, const std::string& backup) {
         ASSERT_EQ(std::system(("cp '" + backup + "' '" + m.map + "'").c_str()), 0);
       }},
      {"cut", [](const linked_map& m, const std::string&) { ASSERT_EQ(::truncate(m.map.c_str(), 2500), 0); }},
      {"appended to",
       [](const linked_map& m, const std::string&) {
         std::ofstream(m.map, std::ios::binary | std::ios::app) << "trailer";
       }},
      {"saved by another program, with a change where the save changed nothing",
       [](const linked_map& m, const std::string&) {
         bytes b = read_bytes(m.map);
         b[100] ^= 0xFF;
         overwrite(m.map, b);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const linked_map m(old);
    bytes older = old;
    older[2500] ^= 1;
    const std::string backup = m.dir.write("backup.cmp", older);
    ASSERT_TRUE(kill_save_at(m, data, {"", 60}));
    c.change(m, backup);
    const bytes changed = read_bytes(m.map);
    const auto notice = undo_interrupted_save(m.map, m.scratch);
    const auto kept = kept_journals(m.dir.path());
    ASSERT_EQ(kept.size(), 1u) << (notice ? *notice : "nothing said");
    EXPECT_EQ(notice, journal_no_longer_matches_text(m.map, kept[0]));
    EXPECT_EQ(read_bytes(m.map), changed);
    EXPECT_EQ(m.journals(), std::vector<std::string>{});
    EXPECT_EQ(undo_interrupted_save(m.map, m.scratch), std::nullopt);
  }
}

TEST(save_journal, a_journal_beside_the_map_is_applied_only_when_its_owner_or_the_user_wrote_it_alone) {
  const bytes old = pattern(3000, 6);
  struct trust_case {
    const char* what;
    uid_t owner;
    mode_t mode;
  };
  for (const auto& c :
       {trust_case{"of another user", third_uid, 0644}, trust_case{"open to others", 0, 0666}}) {
    SCOPED_TRACE(c.what);
    const linked_map m(old);
    ASSERT_TRUE(kill_save_at(m, saved_over(old, 2000, 2500, 7), {journal_step::file_written, 0}));
    const bytes torn = read_bytes(m.map);
    const std::string journal = m.journal();
    ASSERT_EQ(journal, journal_beside(m.map));
    ASSERT_EQ(::chown(journal.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(::chmod(journal.c_str(), c.mode), 0);
    EXPECT_EQ(undo_interrupted_save(m.map, m.scratch), journal_not_trusted_text(m.map, journal));
    EXPECT_EQ(read_bytes(m.map), torn);
    EXPECT_EQ(m.journal(), journal);
    // Its owner's again, written by the owner alone: applied.
    ASSERT_EQ(::chown(journal.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(journal.c_str(), 0644), 0);
    EXPECT_EQ(undo_interrupted_save(m.map, m.scratch), interrupted_save_undone_text(m.map));
    EXPECT_EQ(read_bytes(m.map), old);
  }
}

TEST(save_journal, a_new_file_on_a_reused_inode_of_a_file_system_without_birth_times_is_left_as_written) {
  temp_dir dir;
  ext2_mount disk(dir.file("disk.img"), dir.file("mnt"));
  const std::string scratch = dir.file("scratch");
  ensure_private_dir(scratch);
  const std::string map = disk.root() + "/town.cmp";
  const bytes old = pattern(3000, 6);
  testing::write_bytes(map, old);
  ASSERT_EQ(::link(map.c_str(), (disk.root() + "/twin.cmp").c_str()), 0);
  struct stat before {};
  ASSERT_EQ(::stat(map.c_str(), &before), 0);
  ASSERT_TRUE(kill_at({journal_step::file_written, 0}, [&] {
    replace_options options;
    options.journal_dir = scratch;
    replace_file_atomically(map, saved_over(old, 2000, 2500, 7), options);
  }));
  // Both names gone; a new map takes the inode.
  ASSERT_EQ(::unlink(map.c_str()), 0);
  ASSERT_EQ(::unlink((disk.root() + "/twin.cmp").c_str()), 0);
  const bytes unrelated = pattern(4000, 9);
  testing::write_bytes(map, unrelated);
  struct stat after {};
  ASSERT_EQ(::stat(map.c_str(), &after), 0);
  ASSERT_EQ(after.st_ino, before.st_ino);
  const auto notice = undo_interrupted_save(map, scratch);
  const auto kept = kept_journals(disk.root());
  ASSERT_EQ(kept.size(), 1u) << (notice ? *notice : "nothing said");
  EXPECT_EQ(notice, journal_no_longer_matches_text(map, kept[0]));
  EXPECT_EQ(read_bytes(map), unrelated);
}

TEST(save_journal, a_file_system_mounted_again_under_another_device_number_still_rolls_back) {
  const bytes old = pattern(3000, 6);
  const bytes data = saved_over(old, 2000, 2500, 7);
  // Beside the map (root can write its folder), and in the scratch folder of
  // a user who cannot.
  for (const bool beside : {true, false}) {
    SCOPED_TRACE(beside ? "journal beside the map" : "journal in the scratch folder");
    temp_dir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ext2_mount disk(dir.file("disk.img"), dir.file("mnt"));
    ASSERT_EQ(::chmod(disk.root().c_str(), 0755), 0);
    const std::string map = disk.root() + "/town.cmp";
    testing::write_bytes(map, old);
    const std::string cache = dir.file("cache");
    const uid_t user = beside ? 0 : other_uid;
    if (beside) {
      ASSERT_EQ(::link(map.c_str(), (disk.root() + "/twin.cmp").c_str()), 0);
    } else {
      ASSERT_EQ(::chmod(map.c_str(), 0666), 0);
    }
    ASSERT_TRUE(kill_at({journal_step::file_written, 0}, [&] {
      become_user(user, cache);
      replace_file_atomically(map, data);
    }));
    struct stat before {};
    ASSERT_EQ(::stat(map.c_str(), &before), 0);
    disk.mount_again_elsewhere();
    struct stat after {};
    ASSERT_EQ(::stat(map.c_str(), &after), 0);
    ASSERT_NE(after.st_dev, before.st_dev);
    ASSERT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(undo_as(user, cache, map), interrupted_save_undone_text(map));
    EXPECT_EQ(read_bytes(map), old);
    EXPECT_EQ(live_journals(disk.root(), cache + "/navareo"), std::vector<std::string>{});
  }
}

// Random saves killed at random writes, each followed by a random change from
// outside and an open: after the open the file is never older than the last
// write that ended. An outside change is never one that leaves exactly a
// state the save itself passes through (no content tells those apart), so a
// cut or an addition never lands on a length of a whole number of records.
TEST(save_journal,
     whatever_follows_a_killed_save_the_open_never_leaves_the_file_older_than_the_last_complete_write) {
  std::mt19937 random(20261218);
  auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
  constexpr std::size_t start = 2000;  // the bytes before the navigation data
  constexpr std::size_t record = 35;
  std::uint8_t next_seed = 1;
  // A new write: the same start with a new size field, new records.
  const bytes head = pattern(start, 3);
  auto new_version = [&] {
    bytes b = saved_over(head, start, record * static_cast<std::size_t>(pick(0, 60)), ++next_seed);
    b[25] = next_seed;  // never the same bytes twice
    return b;
  };
  const linked_map m(new_version());
  std::vector<bytes> complete = {read_bytes(m.map)};
  int undone = 0, kept = 0, rounds_killed = 0;
  enum change { none, cp, other_save, cut, append };
  for (int round = 0; round < 80; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bytes before = complete.back();
    const bytes saving = new_version();
    // Killed while the journal or the file is being written, or once the
    // file is written and before it is flushed.
    const stop_point at =
        pick(0, 2) == 0 ? stop_point{journal_step::file_written, 0} : stop_point{"", pick(1, 60)};
    if (!kill_save_at(m, saving, at)) {
      complete.push_back(saving);
      continue;
    }
    ++rounds_killed;
    std::vector<bytes> allowed;
    bytes now = read_bytes(m.map);
    const auto whole_records = [&](std::size_t n) { return n >= start && (n - start) % record == 0; };
    switch (pick(none, append)) {
      case none:
        allowed = {before, saving};
        break;
      case cp: {
        const bytes& copy =
            complete[static_cast<std::size_t>(pick(0, static_cast<int>(complete.size()) - 1))];
        const std::string from = m.dir.write("copy.cmp", copy);
        ASSERT_EQ(std::system(("cp '" + from + "' '" + m.map + "'").c_str()), 0);
        allowed = {copy};
        break;
      }
      case other_save:
        overwrite(m.map, new_version());
        allowed = {read_bytes(m.map)};
        break;
      case cut: {
        std::size_t to = static_cast<std::size_t>(pick(1, static_cast<int>(now.size())));
        while (whole_records(to)) --to;
        ASSERT_EQ(::truncate(m.map.c_str(), static_cast<off_t>(to)), 0);
        allowed = {read_bytes(m.map)};
        break;
      }
      case append: {
        std::size_t extra = static_cast<std::size_t>(pick(1, 100));
        while (whole_records(now.size() + extra)) ++extra;
        now.resize(now.size() + extra, 0x5A);
        overwrite(m.map, now);
        allowed = {now};
        break;
      }
    }
    std::optional<std::string> notice;
    ASSERT_NO_THROW(notice = undo_interrupted_save(m.map, m.scratch));
    const bytes after = read_bytes(m.map);
    ASSERT_TRUE(std::find(allowed.begin(), allowed.end(), after) != allowed.end())
        << after.size() << " bytes, " << (notice ? *notice : "nothing said");
    if (notice && notice->starts_with("An interrupted")) ++undone;
    if (notice && notice->starts_with("A journal")) ++kept;
    EXPECT_EQ(m.journals(), std::vector<std::string>{});
    complete.push_back(after);
  }
  // Both ways out were taken.
  EXPECT_GT(rounds_killed, 30);
  EXPECT_GT(undone, 0);
  EXPECT_GT(kept, 0);
}

}  // namespace
}  // namespace navareo
