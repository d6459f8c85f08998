// navareo-cli diff, textconv, merge and git-setup, run as programs on real
// files, and with git itself in a real repository.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "map_builder.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace {

using navareo::nav_record;
using navareo::testing::map_builder;
using navareo::testing::read_bytes;
using navareo::testing::run_cli;
using navareo::testing::shell_quoted;
using navareo::testing::temp_dir;
using navareo::testing::write_bytes;

// The 20 bytes of route data move the navigation data from offset 262280 to 262300, the offset
// that the error texts below contain.
map_builder town(std::vector<nav_record> records) {
  map_builder m;
  m.header.route_size = 20;
  m.records = std::move(records);
  return m;
}

// Each area has its own name and fxt. The constants are shared by the tests, so a test copies one
// before it changes a field.
const nav_record whole{0, 0, 255, 255, 1, "Whole City"}, old_town{0, 0, 96, 96, 2, "Old Town"},
    harbour{96, 0, 100, 96, 3, "Harbour Road"}, eastbank{196, 0, 60, 128, 4, "Eastbank"},
    university{156, 96, 44, 120, 7, "University"}, docks{128, 208, 72, 48, 12, "Docks"},
    pier{10, 10, 5, 5, 13, "Pier"}, mill{20, 20, 5, 5, 14, "Mill"};

TEST(navareo_cli_diff, exit_status_lines_and_json) {
  temp_dir dir;
  // Docks goes from row 4 to row 3 only because Old Town above it is gone, and diff prints no line
  // for it. University changes its left edge as well, so its line carries both row numbers.
  const std::string a = dir.write("a.cmp", town({whole, old_town, university, docks}).build());
  nav_record moved_university = university;
  moved_university.left = 150;
  const std::string b = dir.write("b.cmp", town({whole, moved_university, docks, pier}).build());
  auto r = run_cli("diff " + shell_quoted(a) + " " + shell_quoted(a), dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  r = run_cli("diff " + shell_quoted(a) + " " + shell_quoted(b), dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "- row 2  Old Town: 0,0,96,96 fxt 2\n"
            "~ row 3 → 2  University: left 156 → 150\n"
            "+ row 4  Pier: 10,10,5,5 fxt 13\n");
  r = run_cli("diff --json " + shell_quoted(a) + " " + shell_quoted(b), dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\"same\": false"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"change\": \"changed\",\n      \"old_row\": 3"), std::string::npos) << r.out;

  // Trouble is 2, as diff(1) has it: a missing file, a hostile one, wrong
  // arguments.
  map_builder huge = town({whole});
  // Turning set_nav_size off lets the header's false size reach the file. It claims 2147483632
  // bytes of navigation data where the file holds one record of 35.
  huge.header.nav_size = 0x7FFFFFF0;
  huge.set_nav_size = false;
  const std::string h = dir.write("huge.cmp", huge.build());
  for (const std::string& args :
       {"diff " + shell_quoted(a) + " " + shell_quoted(dir.file("none.cmp")),
        "diff " + shell_quoted(a) + " " + shell_quoted(h), "diff " + shell_quoted(a)}) {
    SCOPED_TRACE(args);
    r = run_cli(args, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.starts_with("navareo-cli: ")) << r.err;
  }
  EXPECT_NE(
      run_cli("diff " + shell_quoted(a) + " " + shell_quoted(h), dir).err.find("does not fit in the file"),
      std::string::npos);

  // A huge sparse file is refused, not read into memory.
  const std::string sparse = dir.write("sparse.cmp", town({whole}).build());
  // truncate lengthens the file with a hole, so the 2 TiB take almost no disk space where sparse
  // files are supported. The count in the message is 2199023255552 - 262300 - 35 = 2199022993217.
  ASSERT_EQ(::truncate(sparse.c_str(), std::int64_t{2} << 40), 0);
  r = run_cli("diff " + shell_quoted(a) + " " + shell_quoted(sparse), dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(
      r.err,
      "navareo-cli: it has 2,199,022,993,217 bytes after its navigation data, more than the 67,108,864 that "
      "are compared or merged\n");
}

TEST(navareo_cli_textconv, prints_the_report_other_data_and_one_area_a_line) {
  temp_dir dir;
  map_builder m = town({whole, docks});
  m.trailer = navareo::testing::signature("sig");
  const std::string path = dir.write("a.cmp", m.build());
  const auto r = run_cli("textconv " + shell_quoted(path), dir);
  EXPECT_EQ(r.status, 0);
  // These are the lines of report without the blank ones and the file name at its top. Git hands a
  // textconv program temporary files, so a name in the text would show up as a change. The 262,272
  // bytes of other data equal the distance from the end of the 28-byte header to the navigation
  // data at 262300.
  EXPECT_EQ(r.out,
            "file format version (must be 331) : 331\nstyle file : 1\nsample number : 0\n"
            "size of route data : 20\nsize of object data : 0\nsize of colmuns data : 0\n"
            "size of block colmuns data 0\nsize of navigation data : 70\ntrash after end : 60 bytes\n\n"
            "junction 25 signature : sig\n"
            "other data : 262,272 bytes, CRC-32 A5F5E653\n"
            "zones : 2\n"
            "Whole City: 0,0,255,255 fxt 1\n"
            "Docks: 128,208,72,48 fxt 12\n");
  EXPECT_EQ(r.err, "");

  // A map that does not load says why in its text, so git goes on.
  map_builder huge = town({whole});
  huge.header.nav_size = 0x7FFFFFF0;
  huge.set_nav_size = false;
  const auto h = run_cli("textconv " + shell_quoted(dir.write("huge.cmp", huge.build())), dir);
  // Git treats a failing textconv program as a fatal error, so the reason goes to standard output
  // with status 0. diff gives the same kind of file status 2.
  EXPECT_EQ(h.status, 0);
  EXPECT_TRUE(
      h.out.ends_with("size of navigation data : 2147483632\nthe map cannot be read: its navigation data "
                      "(2147483632 bytes at offset 262300) does not fit in the file (262335 bytes)\n"))
      << h.out;
}

// merge writes the merged map over OURS (0), our side of a conflict with
// both sides printed (1), and leaves OURS as it was on trouble (2).
TEST(navareo_cli_merge, writes_ours_or_leaves_it_as_it_was) {
  temp_dir dir;
  const std::string base = dir.write("base.cmp", town({whole, old_town, docks}).build());
  // Theirs changes Docks and adds Mill, while ours only adds Pier at the top, so the first merge
  // has no area that both sides touched.
  nav_record docks_theirs = docks;
  docks_theirs.fxt = 14;
  const std::string theirs = dir.write("theirs.cmp", town({whole, old_town, docks_theirs, mill}).build());
  const std::vector<std::uint8_t> ours_bytes = town({pier, whole, old_town, docks}).build();
  const std::string ours = dir.write("ours.cmp", ours_bytes);
  // The order is base, ours, theirs, and the second path is also the one written to. The string
  // holds paths only, so it stays usable after ours is rewritten below.
  const std::string args = shell_quoted(base) + " " + shell_quoted(ours) + " " + shell_quoted(theirs);

  // A map that cannot be written, and wrong arguments.
  ASSERT_EQ(::chmod(ours.c_str(), 0444), 0);
  auto r = run_cli("merge " + args, dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "navareo-cli: Cannot create file " + ours + "\n");
  EXPECT_EQ(read_bytes(ours), ours_bytes);
  // Makes the map writable again, without which the successful merge below would fail in the same
  // way.
  ASSERT_EQ(::chmod(ours.c_str(), 0644), 0);
  EXPECT_EQ(run_cli("merge " + shell_quoted(base) + " " + shell_quoted(ours), dir).status, 2);
  EXPECT_EQ(read_bytes(ours), ours_bytes);

  r = run_cli("merge " + args, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // Comparing with a freshly built map checks the row order and the bytes outside the records
  // along with the areas: Pier stays first and Mill comes last.
  EXPECT_EQ(read_bytes(ours), town({pier, whole, old_town, docks_theirs, mill}).build());

  // Both sides now change the fxt of Docks, from 12 to 13 in ours and to 14 in theirs, which
  // cannot be settled. The merge above replaced ours, so the file has to be written anew.
  nav_record docks_ours = docks;
  docks_ours.fxt = 13;
  write_bytes(ours, town({whole, old_town, docks_ours}).build());
  r = run_cli("merge " + args, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "conflict: row 3 Docks — ours: 128,208,72,48 fxt 13; theirs: 128,208,72,48 fxt 14\n");
  // A conflict does not stop the rest of the merge: our Docks stays, and Mill is still taken over
  // from theirs.
  EXPECT_EQ(read_bytes(ours), town({whole, old_town, docks_ours, mill}).build());
}

// A repository of its own, with git's user and global settings its own too,
// so that nothing of the machine's configuration counts.
class git_repository {
 public:
  // Changes the environment of the whole test process, which the git commands started through
  // popen inherit. The old values are kept first, and the members below have already made the
  // repository's folder when this body runs.
  git_repository() {
    for (const char* name : {"HOME", "GIT_CONFIG_GLOBAL", "GIT_CONFIG_NOSYSTEM"}) {
      const char* v = std::getenv(name);
      // The value is copied into a string because the pointer from getenv may not outlive the
      // setenv calls that follow. nullopt records that a variable was not set, which differs from
      // being empty.
      saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    }
    ::setenv("HOME", dir_.path().c_str(), 1);
    write_bytes(dir_.file("gitconfig"), {});
    ::setenv("GIT_CONFIG_GLOBAL", dir_.file("gitconfig").c_str(), 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    // Naming the branch makes main exist whatever git's default is; the tests start their branches
    // from it.
    EXPECT_EQ(git("init -q -b main").status, 0);
    // Git refuses to commit without an identity, and the settings that could supply one are shut
    // out above.
    git("config user.name Tester");
    git("config user.email tester@example.com");
  }
  // Puts the variables back for the tests that run later in the same process, removing those that
  // were not set before.
  ~git_repository() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

  // status is the exit code, or -1 when the command did not end by exiting, for example because a
  // signal killed it.
  struct result {
    int status;
    std::string out;
  };
  // git with these (shell-quoted) arguments in the repository; its output
  // and errors together.
  result git(const std::string& args) const { return shell("git " + args); }
  // The command goes to the shell as it stands, so callers quote their own arguments. The && keeps
  // it from running in the wrong folder if cd fails.
  result shell(const std::string& command) const {
    const std::string full = "cd " + shell_quoted(path()) + " && " + command + " 2>&1";
    FILE* p = ::popen(full.c_str(), "r");
    result r{-1, {}};
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // Comes after reading to the end, since closing the pipe earlier could kill a command that is
    // still writing. pclose gives a wait status, which has to be unpacked into an exit code.
    const int raw = ::pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
  }
  // The repository is a folder inside dir_, so the gitconfig file lies outside the working tree
  // and does not show up in git status.
  std::string path() const { return dir_.file("repo"); }
  std::string file(const std::string& name) const { return path() + "/" + name; }
  const temp_dir& dir() const { return dir_; }

 private:
  temp_dir dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  // Exists for its initializer, which creates the repository's folder before the constructor body
  // runs git in it. Members are initialized in the order they are declared, so this one must stay
  // below dir_.
  int made_ = ::mkdir(dir_.file("repo").c_str(), 0700);
};

// Relies on commit -a, which stages tracked files only, so town.cmp must have been added before.
// Git also fails a commit without changes, so the map has to differ from the one on the current
// branch.
void commit_map(const git_repository& repo, const map_builder& m, const std::string& message) {
  write_bytes(repo.file("town.cmp"), m.build());
  const auto r = repo.git("commit -q -am " + shell_quoted(message));
  EXPECT_EQ(r.status, 0) << r.out;
}

// Two branches change, add, remove and reorder different areas of one map;
// git merges them without a conflict into exactly both sides' changes. A
// third branch that changes an area the merge changed too conflicts.
TEST(navareo_cli_git, merges_two_peoples_zones_and_shows_area_lines) {
  git_repository repo;
  const map_builder base = town({whole, old_town, harbour, eastbank, university, docks});
  write_bytes(repo.file("town.cmp"), base.build());

  auto setup = run_cli("git-setup " + shell_quoted(repo.path()), repo.dir());
  ASSERT_EQ(setup.status, 0) << setup.err;
  EXPECT_NE(setup.out.find("added *.cmp diff=navareo merge=navareo to"), std::string::npos) << setup.out;
  // A second run must find everything in place and report nothing as added or set. The attributes
  // file is then checked to hold its line exactly once.
  setup = run_cli("git-setup " + shell_quoted(repo.path()), repo.dir());
  EXPECT_EQ(setup.status, 0);
  EXPECT_EQ(setup.out.find("added"), std::string::npos) << setup.out;
  EXPECT_EQ(setup.out.find("set "), std::string::npos) << setup.out;
  EXPECT_EQ(read_bytes(repo.file(".gitattributes")),
            (std::vector<std::uint8_t>{'*', '.', 'c', 'm', 'p', ' ', 'd', 'i', 'f', 'f', '=',
                                       'n', 'a', 'v', 'a', 'r', 'e', 'o', ' ', 'm', 'e', 'r',
                                       'g', 'e', '=', 'n', 'a', 'v', 'a', 'r', 'e', 'o', '\n'}));
  // With the attributes in the base commit, each branch made from it has them. The attributes only
  // name the driver; the command behind a name comes from git's configuration.
  ASSERT_EQ(repo.git("add .gitattributes town.cmp").status, 0);
  ASSERT_EQ(repo.git("commit -q -m base").status, 0);

  // Ours: University changed, Pier added after Old Town, Eastbank removed,
  // Docks moved to the top.
  nav_record university_ours = university;
  university_ours.left = 150;
  ASSERT_EQ(repo.git("checkout -q -b ours").status, 0);
  commit_map(repo, town({docks, whole, old_town, pier, harbour, university_ours}), "ours");
  // Theirs: Harbour Road's fxt changed, Mill added at the end, Old Town
  // moved to the end.
  nav_record harbour_theirs = harbour;
  harbour_theirs.fxt = 30;
  // Names main as the starting point because the current branch is ours; without it theirs would
  // contain our commit and there would be nothing to merge.
  ASSERT_EQ(repo.git("checkout -q -b theirs main").status, 0);
  commit_map(repo, town({whole, harbour_theirs, eastbank, university, docks, mill, old_town}), "theirs");

  // git diff shows area lines.
  const auto diff = repo.git("diff main theirs -- town.cmp");
  EXPECT_EQ(diff.status, 0);
  // The newlines around each line make it match as a whole, so "fxt 3" cannot be satisfied by "fxt
  // 30". Old Town appears as added because its line moved to the end.
  for (const char* line : {"-Harbour Road: 96,0,100,96 fxt 3", "+Harbour Road: 96,0,100,96 fxt 30",
                           "+Mill: 20,20,5,5 fxt 14", "+Old Town: 0,0,96,96 fxt 2"})
    EXPECT_NE(diff.out.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n" << diff.out;
  EXPECT_NE(repo.git("log -p --format=%s -1 theirs").out.find("\n+Mill: 20,20,5,5 fxt 14\n"),
            std::string::npos);

  ASSERT_EQ(repo.git("checkout -q ours").status, 0);
  // Without --no-edit git could open an editor for the message of the merge commit and wait.
  const auto merge = repo.git("merge -q --no-edit theirs");
  EXPECT_EQ(merge.status, 0) << merge.out;
  // Ours gives Docks at the top, Pier, University at left 150 and no Eastbank; theirs gives
  // Harbour Road with fxt 30, Mill and Old Town at the end. Pier keeps its place between Whole
  // City and Harbour Road although Old Town, which it was added after, has moved away.
  EXPECT_EQ(read_bytes(repo.file("town.cmp")),
            town({docks, whole, pier, harbour_theirs, university_ours, mill, old_town}).build());
  // Empty output means that the merge was committed and that no stray file was left in the working
  // tree.
  EXPECT_EQ(repo.git("status --porcelain").out, "");

  // A third branch changes University too, differently.
  nav_record university_third = university;
  university_third.left = 140;
  university_third.fxt = 9;
  // Starting from main makes the base commit the common ancestor, where University has left 156
  // and fxt 7. Ours has 150 and this branch 140, so the two sides disagree.
  ASSERT_EQ(repo.git("checkout -q -b third main").status, 0);
  commit_map(repo, town({whole, old_town, harbour, eastbank, university_third, docks}), "third");
  ASSERT_EQ(repo.git("checkout -q ours").status, 0);
  const auto conflicted = repo.git("merge --no-edit third");
  EXPECT_EQ(conflicted.status, 1) << conflicted.out;
  EXPECT_NE(conflicted.out.find(
                "conflict: row 5 University — ours: 150,96,44,120 fxt 7; theirs: 140,96,44,120 fxt 9"),
            std::string::npos)
      << conflicted.out;
  EXPECT_NE(conflicted.out.find("CONFLICT"), std::string::npos) << conflicted.out;
  // UU is git's mark for a file changed on both sides and still unmerged, so the user has to
  // settle it before committing.
  EXPECT_EQ(repo.git("status --porcelain").out, "UU town.cmp\n");
  // Our University stays whole: fxt 9, which only the third branch changed, is not taken over by
  // itself. As that branch has no other change, the map equals the one before the merge.
  EXPECT_EQ(read_bytes(repo.file("town.cmp")),
            town({docks, whole, pier, harbour_theirs, university_ours, mill, old_town}).build());
}

TEST(navareo_cli_git, git_setup_outside_a_repository_fails) {
  temp_dir dir;
  ::setenv("GIT_CEILING_DIRECTORIES", dir.path().c_str(), 1);
  const auto r = run_cli("git-setup " + shell_quoted(dir.path()), dir);
  ::unsetenv("GIT_CEILING_DIRECTORIES");
  // Here failure is 1, unlike diff and merge, where 1 means differences or conflicts and trouble
  // is 2.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "navareo-cli: " + dir.path() + " is not in a git repository\n");
}

}  // namespace
