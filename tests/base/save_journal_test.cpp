#include "base/save_journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "support/failure_of.h"
#include "support/paused_child.h"
#include "support/temp_dir.h"

namespace navareo {
namespace {

using testing::failure_of;
using testing::folder_entries;
using testing::kill_and_reap;
using testing::paused_child;
using testing::read_bytes;
using testing::start_paused;
using testing::stop_here;
using testing::temp_dir;
using bytes = std::vector<std::uint8_t>;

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
  std::vector<std::string> journals() const { return folder_entries(scratch); }
  std::string journal() const {
    const auto names = journals();
    return names.size() == 1 ? scratch + "/" + names[0] : "";
  }
};

// Where a save in a child process stops to be killed: at the step of that
// name, or after that many pieces of its writes (64 bytes each).
struct stop_point {
  std::string step;
  int piece = 0;
};

// Runs the save in a child process that stops for good at the point and is
// killed there. False when the save ended before it got there.
bool kill_save_at(const linked_map& m, const bytes& data, const stop_point& at) {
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
    m.save(data);
    return 0;
  });
  kill_and_reap(child.pid);
  return child.paused;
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

TEST(save_journal, journals_are_looked_for_only_in_a_private_folder) {
  const bytes old = pattern(3000, 6);
  const linked_map m(old);
  ASSERT_TRUE(kill_save_at(m, saved_over(old, 2000, 2500, 7), {journal_step::file_written, 0}));
  const bytes torn = read_bytes(m.map);
  ASSERT_EQ(::chmod(m.scratch.c_str(), 0777), 0);
  EXPECT_EQ(undo_interrupted_save(m.map, m.scratch), std::nullopt);
  EXPECT_EQ(read_bytes(m.map), torn);
  EXPECT_EQ(m.journals().size(), 1u);
  ASSERT_EQ(::chmod(m.scratch.c_str(), 0700), 0);
  // Nothing to do for a file that has no journal, or is not there.
  EXPECT_EQ(undo_interrupted_save(m.dir.file("missing.cmp"), m.scratch), std::nullopt);
  EXPECT_EQ(undo_interrupted_save(m.map, m.dir.file("no-such-folder")), std::nullopt);
}

}  // namespace
}  // namespace navareo
