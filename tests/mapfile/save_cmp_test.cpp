/*
 * Drives save_navigation_data against real files in a fresh folder and compares the bytes on disk,
 * the messages and the editor state afterwards. A test opens a map through load_cmp, edits the
 * table and saves; the rows become 35-byte records in the scratch files, the new 28-byte header
 * goes to newheader.txt, and the map file is replaced last. The editor_state ties these steps
 * together: it carries the scratch folder, the opened path, the header and nav_start, so the
 * scratch folder has to be prepared and the map loaded before a save can succeed. Further tests
 * inject write faults, change the map behind the editor's back, or alter the table from inside the
 * save's event calls. The last ones cover preparing, deleting and joining scratch files.
 */
#include "mapfile/save_cmp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>

#include "map_builder.h"
#include "mapfile/load_cmp.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace navareo {
namespace {

using testing::folder_entries;
using testing::map_builder;
using testing::read_bytes;
using testing::recording_ui;
using testing::temp_dir;
using bytes = std::vector<std::uint8_t>;

// One editor window's worth of state: a map file "map.cmp" and a scratch
// folder "scratch" side by side in a fresh folder.
struct session {
  // Declared first because map_path is initialised from it, and members are initialised in
  // declaration order.
  temp_dir dir;
  editor_state state;
  area_table table;
  recording_ui ui;
  failure_reporter reporter;
  std::vector<std::string> reported;
  std::string map_path = dir.file("map.cmp");

  session() {
    // The sink holds this session's address, so a copied or moved session would still report into
    // the old one.
    reporter.set_sink([this](const std::string& m) { reported.push_back(m); });
    // Sets state.scratch_dir, which scratch() and the save build their paths from, so it has to
    // run before either is used.
    prepare_scratch_files(state, reporter, dir.file("scratch"));
  }

  // Writes the map and opens it as the window would.
  void open(const map_builder& m) {
    testing::write_bytes(map_path, m.build());
    load_cmp(map_path, state, table, ui);
    // Drops whatever the load reported, so that later checks on ui.messages see the save alone.
    ui.messages.clear();
  }

  // Turns the outcome into one string: the exception's text on failure, "" when the save returns
  // normally. A save the user cancels also gives "", so tests tell it apart by ui.messages and the
  // file's bytes.
  std::string save() {
    try {
      save_navigation_data(state, table, ui);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  // Replaces the table without touching the map file. Rows go in as raw texts, so a test can pass
  // bad numbers or fewer than five values.
  void set_rows(const std::vector<area_row>& rows) {
    table.clear();
    table.append_rows(rows);
  }

  // Reads from disk at each call, so a result kept before a save can be compared with one taken
  // after it.
  bytes map() const { return read_bytes(map_path); }
  std::string scratch(const char* name) const { return state.scratch_dir + "/" + name; }
  bytes scratch_bytes(const char* name) const { return read_bytes(scratch(name)); }
};

map_builder two_areas() {
  map_builder m;
  m.header.route_size = 8;
  m.records = {{10, 20, 30, 5, 7, "Park"}, {0, 0, 255, 255, 1, "All"}};
  return m;
}

// Does no bounds check: from + length must not exceed b.size(), which is why tests assert the
// file's size before slicing near its end.
bytes slice(const bytes& b, std::size_t from, std::size_t length) {
  return bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
               b.begin() + static_cast<std::ptrdiff_t>(from + length));
}

// What the file must hold after a save of these records: the same map with
// exactly these records and nothing after them.
bytes saved_form(map_builder m, std::vector<nav_record> records) {
  // The builder was passed by value, so the caller's map keeps its records, leftover bytes and
  // trailer for later comparisons.
  m.records = std::move(records);
  m.extra_nav_bytes.clear();
  m.trailer.clear();
  return m.build();
}

// 31 characters, 26 letters and 5 digits: one more than the 30 bytes a record has for the name.
const std::string name_31 = "abcdefghijklmnopqrstuvwxyz01234";

// With no rows the file ends exactly at nav_start: the two old records and the signature behind
// them are gone, and nav_size in header bytes 24 to 27 is zero.
TEST(save_cmp, an_empty_table_cuts_the_file_at_nav_start) {
  session s;
  map_builder m = two_areas();
  m.trailer = testing::signature("signed");
  s.open(m);
  s.table.clear();
  EXPECT_EQ(s.save(), "");
  const bytes saved = s.map();
  EXPECT_EQ(saved.size(), static_cast<std::size_t>(s.state.nav_start));
  EXPECT_EQ(slice(saved, 24, 4), (bytes{0, 0, 0, 0}));
  EXPECT_EQ(saved, saved_form(m, {}));
  EXPECT_EQ(s.scratch_bytes(navdata_done_file), bytes{});
  // zonedata.txt is written once per row, so a save without rows does not create it, while
  // navdata-done.txt exists and is empty.
  EXPECT_FALSE(file_exists(s.scratch(zone_data_file)));
  EXPECT_EQ(s.scratch_bytes(new_header_file), slice(saved, 0, 28));
  EXPECT_EQ(s.ui.messages, std::vector<std::string>{saved_message});
  EXPECT_EQ(s.state.area_count, 0);
}

// Follows three rows from text to bytes and back through a reload. The second row holds the odd
// inputs, the third an empty name.
TEST(save_cmp, rows_become_records_in_table_order_and_survive_a_reload) {
  session s;
  map_builder m = two_areas();
  m.header.version = 330;  // also a file that is not 331 keeps its header
  m.header.style_file = 1;
  m.header.sample_number = 2;
  // Two bytes too few for a record, plus a signature after the navigation data. Both lie behind
  // nav_start, so the save has to drop them.
  m.extra_nav_bytes = {0xEE, 0xEE};
  m.trailer = testing::signature("signed");
  s.open(m);
  const bytes before = s.map();
  // Numbers are parsed as integers and then cut to their low byte: "300" gives 300 - 256 = 44,
  // "0x10" gives 16, " 7" gives 7, "$FF" gives 255 and "-1" gives 255. Out-of-range values
  // therefore wrap here and are not clamped.
  s.set_rows({{"Park", {"10", "20", "30", "5", "7"}},
              {name_31, {"300", "0x10", " 7", "$FF", "-1"}},
              {"", {"1", "2", "3", "4", "5"}}});
  EXPECT_EQ(s.save(), "");

  const bytes saved = s.map();
  const auto start = static_cast<std::size_t>(s.state.nav_start);
  // Three records of 35 bytes make 105. This is an ASSERT because the slices below would read past
  // the end of a shorter file.
  ASSERT_EQ(saved.size(), start + 105);
  EXPECT_EQ(slice(saved, 0, 24), slice(before, 0, 24));
  // Style 1 and sample 2, each as two bytes with the low byte first; the save must carry them over
  // unchanged.
  EXPECT_EQ(slice(saved, 4, 4), (bytes{1, 0, 2, 0}));
  // 0x69 is 105, the new nav_size, low byte first.
  EXPECT_EQ(slice(saved, 24, 4), (bytes{0x69, 0, 0, 0}));
  EXPECT_EQ(slice(saved, 28, start - 28), slice(before, 28, start - 28));
  // The second record starts at 35: five number bytes, then the name from 40 to 69. The
  // 31-character name fills that space completely, with no terminating zero.
  EXPECT_EQ(slice(saved, start + 35, 5), (bytes{44, 16, 7, 255, 255}));
  EXPECT_EQ(slice(saved, start + 40, 30), bytes(name_31.begin(), name_31.begin() + 30));
  // The third record's name starts at 70 + 5; an empty name is stored as 30 zero bytes.
  EXPECT_EQ(slice(saved, start + 75, 30), bytes(30, 0));
  EXPECT_EQ(saved, saved_form(m, {{10, 20, 30, 5, 7, "Park"},
                                  {44, 16, 7, 255, 255, name_31.substr(0, 30)},
                                  {1, 2, 3, 4, 5, ""}}));

  // The scratch files as the save left them.
  EXPECT_EQ(s.scratch_bytes(navdata_done_file), slice(saved, start, 105));
  // zonedata.txt holds just the latest record, here the third at offset 70, while navdata-done.txt
  // collects them one after another.
  EXPECT_EQ(s.scratch_bytes(zone_data_file), slice(saved, start + 70, 35));
  EXPECT_EQ(s.scratch_bytes(new_header_file), slice(saved, 0, 28));
  EXPECT_EQ(s.ui.messages, std::vector<std::string>{saved_message});
  EXPECT_EQ(s.state.header.nav_size, 105);

  // A second save of the same table writes the same bytes.
  EXPECT_EQ(s.save(), "");
  EXPECT_EQ(s.map(), saved);

  // Opening the file again shows what was saved.
  editor_state reopened;
  // A fresh state and table, so the rows can come from nowhere but the file. They show the stored
  // bytes, 44 and not "300", and the shortened name.
  area_table table;
  recording_ui ui;
  load_cmp(s.map_path, reopened, table, ui);
  EXPECT_EQ(table.rows(), (std::vector<area_row>{{"Park", {"10", "20", "30", "5", "7"}},
                                                 {name_31.substr(0, 30), {"44", "16", "7", "255", "255"}},
                                                 {"", {"1", "2", "3", "4", "5"}}}));
}

// Uses the event callback as a probe: at each call it notes how far the two scratch files have
// got, which pins down the order of writes within a row.
TEST(save_cmp, scratch_files_grow_row_by_row) {
  session s;
  s.open(two_areas());
  s.set_rows(
      {{"A", {"1", "1", "1", "1", "1"}}, {"B", {"2", "2", "2", "2", "2"}}, {"C", {"3", "3", "3", "3", "3"}}});
  using seen = std::pair<std::size_t, std::string>;  // navdata-done.txt's size, zonedata.txt's name
  std::vector<seen> steps;
  s.ui.on_process_events = [&] {
    // Before the first row zonedata.txt does not exist yet; that is recorded as "-".
    const bytes zone = file_exists(s.scratch(zone_data_file)) ? s.scratch_bytes(zone_data_file) : bytes{};
    steps.push_back(
        {s.scratch_bytes(navdata_done_file).size(), zone.size() == 35 ? decode_record(zone).name : "-"});
  };
  EXPECT_EQ(s.save(), "");
  // Before each row, after its record is made, and once after the message.
  const std::vector<seen> expected = {{0, "-"},  {0, "A"},  {35, "A"}, {35, "B"},
                                      {70, "B"}, {70, "C"}, {105, "C"}};
  // Three rows give 2 * 3 + 1 = 7 calls. {0, "A"} shows that a record reaches zonedata.txt first;
  // {35, "A"} shows it appended to navdata-done.txt before row B begins.
  EXPECT_EQ(steps, expected);
}

// Each case breaks one thing after a good load. The save must then fail with the expected text and
// leave the map file, the header in memory and the message list as they were.
TEST(save_cmp, failures_leave_the_map_file_as_it_was) {
  struct failure_case {
    const char* what;
    std::function<void(session&)> setup;
    // A function, because the paths and nav_start in the texts are known only once the case's
    // session exists.
    std::function<std::string(const session&)> message;  // the exact message, or its start
  };
  const std::vector<failure_case> cases = {
      {"no map file opened yet", [](session& s) { s.state.current_file.clear(); },
       [](const session&) { return std::string("Cannot open file "); }},
      {"a text that is not a number", [](session& s) { s.table.set_sub_item(1, 2, "12a"); },
       [](const session&) { return std::string("'12a' is not a valid integer value"); }},
      {"a row without its fxt",
       [](session& s) {
         s.set_rows({{"A", {"1", "2", "3", "4"}}});
       },
       [](const session&) { return std::string("'' is not a valid integer value"); }},
      {"a scratch folder that cannot be written",
       [](session& s) { s.state.scratch_dir = s.dir.write("not-a-folder", {}); },
       [](const session& s) { return "Cannot create file " + s.state.scratch_dir + "/navdata-done.txt"; }},
      {"a read-only map file", [](session& s) { ASSERT_EQ(::chmod(s.map_path.c_str(), 0444), 0); },
       [](const session& s) { return "Cannot create file " + s.map_path; }},
      {"a map file shorter than nav_start",
       [](session& s) {
         // One byte short of nav_start, the closest length at which the navigation data can no
         // longer begin where the header says.
         ASSERT_EQ(::truncate(s.map_path.c_str(), s.state.nav_start - 1), 0);
         // Opened so: the load stops at the navigation data, and the file is
         // what was opened (a file changed since is another case).
         EXPECT_THROW(load_cmp(s.map_path, s.state, s.table, s.ui), std::runtime_error);
         // Set after the failed load, so the row to be saved does not depend on what that load did
         // to the table.
         s.set_rows({{"A", {"1", "2", "3", "4", "5"}}});
       },
       [](const session& s) {
         return "Cannot save " + s.map_path + ": the file has " + std::to_string(s.state.nav_start - 1) +
                " bytes, but its navigation data should start at offset " + std::to_string(s.state.nav_start);
       }},
      {"a header that puts nav_start inside itself",
       [](session& s) {
         map_builder m;
         // This block size brings nav_start down to 10, which is less than the 28 bytes of the
         // header, so writing records there would overwrite header fields.
         m.header.block_size = -262270;
         s.open(m);
         s.set_rows({{"A", {"1", "2", "3", "4", "5"}}});
       },
       [](const session& s) {
         return "Cannot save " + s.map_path +
                ": its header puts the navigation data at offset 10, inside the header";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    session s;
    s.open(two_areas());
    c.setup(s);
    // Taken after setup, since some cases change the file themselves; the save must keep that
    // state and not the one first opened.
    const bytes before = s.map();
    // A failed save must not leave a new nav_size in the state, or the header in memory would no
    // longer match the file.
    const header_bytes header_before = encode_header(s.state.header);
    EXPECT_EQ(s.save(), c.message(s));
    EXPECT_EQ(s.map(), before);
    EXPECT_EQ(encode_header(s.state.header), header_before);
    EXPECT_TRUE(s.ui.messages.empty());
    // The prefix of the temporary file the new map is written to; one left behind would show up
    // beside map.cmp.
    for (const auto& name : folder_entries(s.dir.path()))
      EXPECT_FALSE(name.starts_with(".navareo-save")) << name;
  }
}

// Rows are converted one at a time and not checked in advance. A is complete in both scratch files
// when B's empty third value stops the save, so neither file holds anything of B or C.
TEST(save_cmp, a_row_that_is_not_a_number_fails_at_its_own_turn) {
  session s;
  s.open(two_areas());
  s.set_rows(
      {{"A", {"1", "1", "1", "1", "1"}}, {"B", {"2", "2", "", "2", "2"}}, {"C", {"3", "3", "3", "3", "3"}}});
  EXPECT_EQ(s.save(), "'' is not a valid integer value");
  const auto a = encode_record({1, 1, 1, 1, 1, "A"});
  EXPECT_EQ(s.scratch_bytes(navdata_done_file), bytes(a.begin(), a.end()));
  EXPECT_EQ(s.scratch_bytes(zone_data_file), bytes(a.begin(), a.end()));
}

// No map was opened, so current_file is empty and the error text ends after "file ". The records
// are written before the map is needed; newheader.txt is not reached. With a single row both
// scratch files hold the same 35 bytes.
TEST(save_cmp, without_a_map_file_only_the_scratch_files_are_written) {
  session s;
  s.set_rows({{"A", {"1", "2", "3", "4", "5"}}});
  EXPECT_EQ(s.save(), "Cannot open file ");
  EXPECT_EQ(s.scratch_bytes(navdata_done_file), s.scratch_bytes(zone_data_file));
  EXPECT_EQ(folder_entries(s.dir.path()), std::vector<std::string>{"scratch"});
  EXPECT_EQ(folder_entries(s.state.scratch_dir),
            (std::vector<std::string>{navdata_done_file, zone_data_file}));
}

// The save must work from a copy of the rows taken before events run. The first call removes A and
// spoils B, the second removes B and spoils C, the third empties the table; reading the live table
// would lose rows or fail on "oops".
TEST(save_cmp, rows_changed_while_events_run_are_saved_as_they_were) {
  session s;
  map_builder m = two_areas();
  s.open(m);
  s.set_rows(
      {{"A", {"1", "1", "1", "1", "1"}}, {"B", {"2", "2", "2", "2", "2"}}, {"C", {"3", "3", "3", "3", "3"}}});
  s.ui.on_process_events = [&] {
    if (s.table.count() > 0) s.table.remove_row(0);
    if (s.table.count() > 0) s.table.set_sub_item(0, 0, "oops");
  };
  EXPECT_EQ(s.save(), "");
  EXPECT_EQ(s.map(), saved_form(m, {{1, 1, 1, 1, 1, "A"}, {2, 2, 2, 2, 2, "B"}, {3, 3, 3, 3, 3, "C"}}));
  // The count is that of the saved rows, although the table shown is empty by then.
  EXPECT_EQ(s.state.area_count, 3);
  EXPECT_EQ(s.table.count(), 0);
}

// Resets the injected faults however the test ends.
struct fault_scope {
  // The faults are shared by the whole process, so they are cleared on entry as well, in case
  // something earlier left them set.
  fault_scope() { injected_io_faults() = {}; }
  ~fault_scope() { injected_io_faults() = {}; }
  // A copy's destructor would clear the faults while the original is still in use.
  fault_scope(const fault_scope&) = delete;
  fault_scope& operator=(const fault_scope&) = delete;
};

// Whatever step of the replacement fails, the old map stays byte for byte, and the same session
// can save again once the fault is gone.
TEST(save_cmp, a_failing_map_file_write_leaves_the_old_file_and_no_temporary_file) {
  struct fault_case {
    const char* what;
    std::function<void(io_faults&)> set;
    std::string message_start;  // where it failed
  };
  // newheader.txt (28 bytes) is written through the same seam just before the
  // map file, so the short write lets it through and fails inside the map file.
  // A full disk stops the save already at newheader.txt, as a real one would.
  const std::vector<fault_case> cases = {
      {"a write that fails half-way", [](io_faults& f) { f.fail_write_after = 28 + 100000; },
       "Cannot write file "},
      {"a failing flush", [](io_faults& f) { f.fail_fsync = true; }, "Cannot write file "},
      {"a failing rename", [](io_faults& f) { f.fail_rename = true; }, "Cannot replace file "},
      {"a full disk", [](io_faults& f) { f.disk_full = true; }, "Stream write error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fault_scope scope;
    session s;
    map_builder m = two_areas();
    m.trailer = testing::signature("signed");
    s.open(m);
    // Makes the new content differ from the old, 99 in place of 10, so a map that was replaced
    // despite the error would be noticed.
    s.table.set_sub_item(0, 0, "99");
    const bytes before = s.map();
    const auto entries = folder_entries(s.dir.path());
    c.set(injected_io_faults());
    EXPECT_TRUE(s.save().starts_with(c.message_start));
    // Cleared before the checks so the second save runs without faults.
    injected_io_faults() = {};
    EXPECT_EQ(s.map(), before);
    EXPECT_EQ(folder_entries(s.dir.path()), entries);
    EXPECT_TRUE(s.ui.messages.empty());

    // The retry shows that the failed attempt left the table and state usable: the edited 99 is
    // still there and gets written.
    EXPECT_EQ(s.save(), "");
    EXPECT_EQ(s.map(), saved_form(m, {{99, 20, 30, 5, 7, "Park"}, {0, 0, 255, 255, 1, "All"}}));
    EXPECT_EQ(folder_entries(s.dir.path()), entries);
  }
}

// Two kinds of change are told apart. If the part before the zones is still the one that was
// opened, the user is asked; if it differs, the save refuses, because new records would be joined
// to map data they were not made for.
TEST(save_cmp, a_map_changed_on_disk_is_overwritten_only_when_the_user_says_so) {
  const std::vector<nav_record> ours = {{1, 1, 1, 1, 1, "Ours"}};
  struct change_case {
    const char* what;
    std::function<void(session&)> change;
    bool only_zones;  // else the save refuses without asking
  };
  const std::vector<change_case> cases = {
      {"another program replaced the zones",
       [](session& s) {
         // Renamed over the old name, so map.cmp is now a different file with three zones, while
         // the data before them is the same.
         map_builder theirs = two_areas();
         theirs.records = {{5, 5, 5, 5, 5, "Theirs"}, {6, 6, 6, 6, 6, "More"}, {7, 7, 7, 7, 7, "Most"}};
         testing::write_bytes(s.dir.file("new.cmp"), theirs.build());
         ASSERT_EQ(::rename(s.dir.file("new.cmp").c_str(), s.map_path.c_str()), 0);
       },
       true},
      {"the same bytes written again",
       [](session& s) {
         // Content and size are equal and just the modification time moves; that alone is enough
         // for the question to be asked.
         const bytes same = s.map();
         struct stat st {};
         ASSERT_EQ(::stat(s.map_path.c_str(), &st), 0);
         testing::write_bytes(s.map_path, same);
         // A later modification time, whatever the clock's steps.
         const timespec times[2] = {{0, UTIME_OMIT}, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
         // UTIME_OMIT leaves the access time alone; the modification time becomes the old one plus
         // a second.
         ASSERT_EQ(::utimensat(AT_FDCWD, s.map_path.c_str(), times, 0), 0);
       },
       true},
      {"the map data grew",
       [](session& s) {
         // A route_size of 20 in place of 8 lengthens the data before the zones, so the nav_start
         // remembered from the load no longer fits.
         map_builder bigger = two_areas();
         bigger.header.route_size = 20;
         testing::write_bytes(s.map_path, bigger.build());
       },
       false},
      {"a map byte changed, the size not",
       [](session& s) {
         bytes b = s.map();
         // Byte 33, just behind the 28-byte header. The size stays equal, so this is noticed only
         // by comparing the contents.
         b[28 + 5] ^= 0xFF;
         testing::write_bytes(s.map_path, b);
       },
       false},
      {"the name now links to another map",
       [](session& s) {
         map_builder other = two_areas();
         // Another filler gives other.cmp different map data under an otherwise equal layout.
         other.filler = 0x11;
         testing::write_bytes(s.dir.file("other.cmp"), other.build());
         ASSERT_EQ(::unlink(s.map_path.c_str()), 0);
         // A relative link target is resolved from the link's own folder, so this leads to the
         // other.cmp beside it.
         ASSERT_EQ(::symlink("other.cmp", s.map_path.c_str()), 0);
       },
       false},
  };
  for (const bool overwrite : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (overwrite ? ", overwrite" : ", cancel"));
      session s;
      s.open(two_areas());
      s.set_rows({{"Ours", {"1", "1", "1", "1", "1"}}});
      c.change(s);
      // Read after the change: this is the content a cancelled or refused save must leave. In the
      // link case it is read through the link.
      const bytes theirs = s.map();
      const bool other_exists = file_exists(s.dir.file("other.cmp"));
      const bytes other = other_exists ? read_bytes(s.dir.file("other.cmp")) : bytes{};
      s.ui.overwrite_answers = {overwrite};
      const std::string message = s.save();
      if (!c.only_zones) {
        // Expected for both answers: a yes waiting in overwrite_answers must not matter, since no
        // question may be asked.
        EXPECT_EQ(message, changed_beyond_zones_text(s.map_path));
        EXPECT_TRUE(s.ui.overwrite_questions.empty());
        EXPECT_EQ(s.map(), theirs);
        if (other_exists) {
          EXPECT_EQ(read_bytes(s.dir.file("other.cmp")), other);
        }
        EXPECT_TRUE(s.ui.messages.empty());
        continue;
      }
      EXPECT_EQ(message, "");
      // Asked exactly once, with the path of the map concerned.
      EXPECT_EQ(s.ui.overwrite_questions, std::vector<std::string>{s.map_path});
      // Cancelling is not an error: save() gave "", but the file is untouched and no saved message
      // appears.
      if (!overwrite) {
        EXPECT_EQ(s.map(), theirs);
        EXPECT_TRUE(s.ui.messages.empty());
        continue;
      }
      // The user's one record replaces the other program's zones completely; nothing is merged.
      EXPECT_EQ(s.map(), saved_form(two_areas(), ours));
      EXPECT_EQ(s.ui.messages, std::vector<std::string>{saved_message});
      // The save is now what the file is: the next one asks nothing.
      s.table.set_sub_item(0, 0, "2");
      EXPECT_EQ(s.save(), "");
      // Still the one question from the first save, so a successful save must also renew what the
      // editor remembers of the file.
      EXPECT_EQ(s.ui.overwrite_questions.size(), 1u);
      EXPECT_EQ(s.map(), saved_form(two_areas(), {{2, 1, 1, 1, 1, "Ours"}}));
    }
  }
}

// The save must hold on to its own path, header and rows from the start, because an event call may
// load another map into the same state and table.
TEST(save_cmp, another_map_opened_while_the_save_runs_changes_nothing_it_writes) {
  session s;
  map_builder first = two_areas();
  s.open(first);
  s.set_rows({{"A", {"1", "1", "1", "1", "1"}}, {"B", {"2", "2", "2", "2", "2"}}});
  map_builder second;
  second.header.route_size = 500;
  second.records = {{9, 9, 9, 9, 9, "Second"}};
  const std::string second_path = s.dir.write("second.cmp", second.build());
  bool opened = false;
  s.ui.on_process_events = [&] {
    if (opened) return;
    // Set before the load, so that an event call made from within load_cmp could not start a
    // second one.
    opened = true;
    load_cmp(second_path, s.state, s.table, s.ui);
  };
  EXPECT_EQ(s.save(), "");
  EXPECT_EQ(s.map(), saved_form(first, {{1, 1, 1, 1, 1, "A"}, {2, 2, 2, 2, 2, "B"}}));
  EXPECT_EQ(read_bytes(second_path), second.build());
  // What the window shows now is the second map, as it was loaded.
  EXPECT_EQ(s.state.current_file, second_path);
  // One record of 35 bytes, as in the second map. The finished save must not put its own 70 into
  // the header of a map it did not write.
  EXPECT_EQ(s.state.header.nav_size, 35);
}

// Neither cache nor navareo exists yet, so both levels have to be made.
TEST(save_cmp, start_up_empties_the_first_scratch_file_in_a_private_folder) {
  temp_dir dir;
  const std::string folder = dir.file("cache/navareo");
  failure_reporter reporter;
  std::vector<std::string> reported;
  reporter.set_sink([&](const std::string& m) { reported.push_back(m); });

  editor_state state;
  // Set to true so the check below proves that preparing the files clears it; the blocked folder
  // further down is tested the same way.
  state.loading = true;
  prepare_scratch_files(state, reporter, folder);
  EXPECT_EQ(state.scratch_dir, folder);
  EXPECT_FALSE(state.loading);
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // Access for the owner alone, with no bits for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(read_bytes(folder + "/navdata-done.txt"), bytes{});

  // A second start-up empties what an earlier save left.
  testing::write_bytes(folder + "/navdata-done.txt", {1, 2, 3});
  prepare_scratch_files(state, reporter, folder);
  EXPECT_EQ(read_bytes(folder + "/navdata-done.txt"), bytes{});
  EXPECT_TRUE(reported.empty());

  // A folder that cannot be made: reported, and start-up goes on.
  const std::string blocked = dir.write("file", {}) + "/navareo";
  // The parent of this path is a regular file, so the folder cannot be created. The error goes to
  // the reporter and is not thrown, scratch_dir is still set, and loading still ends.
  state.loading = true;
  prepare_scratch_files(state, reporter, blocked);
  EXPECT_EQ(reported, std::vector<std::string>{"Cannot create file " + blocked + "/navdata-done.txt"});
  EXPECT_EQ(state.scratch_dir, blocked);
  EXPECT_FALSE(state.loading);
}

// The save comes first so that navdata-done.txt, zonedata.txt and newheader.txt exist to be
// deleted. data-3.txt belongs to the join command and must stay.
TEST(save_cmp, close_deletes_the_three_scratch_files_and_nothing_else) {
  session s;
  s.open(two_areas());
  EXPECT_EQ(s.save(), "");
  testing::write_bytes(s.scratch("data-3.txt"), {1});
  delete_scratch_files(s.state);
  EXPECT_EQ(folder_entries(s.state.scratch_dir), std::vector<std::string>{"data-3.txt"});
  delete_scratch_files(s.state);  // nothing left to delete: no failure
  EXPECT_EQ(folder_entries(s.state.scratch_dir), std::vector<std::string>{"data-3.txt"});
}

TEST(save_cmp, test_command_joins_data_1_and_data_2) {
  session s;
  testing::write_bytes(s.scratch("data-1.txt"), {1, 2});
  EXPECT_THROW(join_test_files(s.state), std::runtime_error);
  // A missing second input must be found before the output is created, or a half-joined file would
  // remain.
  EXPECT_FALSE(file_exists(s.scratch("data-3.txt")));
  try {
    // Called again just to read the message; that it throws at all was checked above, so a silent
    // return here needs no extra check.
    join_test_files(s.state);
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + s.scratch("data-2.txt"));
  }
  testing::write_bytes(s.scratch("data-2.txt"), {3});
  join_test_files(s.state);
  EXPECT_EQ(s.scratch_bytes("data-3.txt"), (bytes{1, 2, 3}));
}

}  // namespace
}  // namespace navareo
