/*
 * Reads the three maps, merges them in memory and rewrites OURS only when the merged bytes differ
 * from its present ones. The work runs inside run_guarded, and conflicted, declared outside it,
 * carries the merge's outcome past it to the exit status. Conflicts are printed after the write.
 */
#include "cli/merge.h"

#include "cli/command_line.h"
#include "cli/interrupted_save.h"
#include "mapfile/map_merge.h"
#include "mapfile/write_navigation.h"

namespace navareo {

int run_merge(const std::vector<std::string>& args) {
  auto parsed = command_line_or_exit(args, {{}, {}, 3, "merge takes BASE, OURS and THEIRS"});
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const std::vector<std::string>& paths = std::get<command_args>(parsed).positional;
  const std::string& ours_path = paths[1];
  bool conflicted = false;
  const int status = run_guarded([&] {
    // Done for all three paths before the first read, since it can change what a file holds.
    for (const std::string& path : paths) undo_interrupted_save_and_say_so(path);
    const map_parts base = read_map_parts(paths[0]);
    const map_parts ours = read_map_parts(ours_path);
    const map_parts theirs = read_map_parts(paths[2]);
    const merged_map merged = merge_maps(base, ours, theirs);
    conflicted = !merged.conflicts.empty();
    if (merged.map.bytes() != ours.bytes()) {
      navigation_write how = told_write();
      how.start = merged.map.start;
      how.after = merged.map.trailer;
      write_navigation(
          ours_path,
          [&](byte_sink& records) {
            // Handed over in pieces, not one write per record.
            byte_buffer piece;
            for (const record_bytes& r : merged.map.records) {
              piece.insert(piece.end(), r.begin(), r.end());
              // A piece goes out on reaching 65536 bytes, so it exceeds that by less than one
              // record.
              if (piece.size() >= (std::size_t{1} << 16)) {
                records.append(piece);
                piece.clear();
              }
            }
            piece.insert(piece.end(), merged.map.leftover.begin(), merged.map.leftover.end());
            records.append(piece);
            return true;
          },
          how);
    }
    std::string text;
    for (const std::string& line : merged.conflicts) text += line + "\n";
    return print_text(text);
  });
  // Tested before conflicted, which is already set when a write fails: a failed write with
  // conflicts gives 2, not 1.
  if (status != exit_done) return 2;
  return conflicted ? 1 : 0;
}

}  // namespace navareo
