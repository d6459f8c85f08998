#include "cli/cover.h"

#include <iostream>
#include <optional>
#include <stdexcept>

#include "areas/gap_cover.h"
#include "areas/zone_analysis.h"
#include "cli/command_line.h"
#include "cli/interrupted_save.h"
#include "format/nav_reader.h"
#include "mapfile/write_navigation.h"
#include "zonetext/zones_reader.h"
#include "zonetext/zones_text.h"

namespace navareo {
namespace {

// The map's gaps, with its records read in pieces; each piece also goes to
// `keep` when it is given (the records of the new file).
gap_plan plan_of_file(const std::string& path, byte_sink* keep) {
  nav_reader map(path);
  map.header();
  const std::size_t count = map.check_records();
  coverage_builder cover(false);
  fxt_use used;
  map.for_each_piece([&](std::size_t first, std::span<const std::uint8_t> piece) {
    if (keep) keep->append(piece);
    for (std::size_t i = 0; i * record_size < piece.size(); ++i) {
      const nav_record r = decode_record(piece.subspan(i * record_size, record_size));
      cover.add({static_cast<int>(first + i), r.left, r.top, r.width, r.height, r.fxt, {}});
      used.add(r.fxt);
    }
  });
  gap_plan plan = plan_gaps(cover.cover(), used);
  if (plan.result == gap_plan::outcome::no_free_fxt) throw std::runtime_error(no_free_fxt_text);
  if (count + plan.rects.size() > most_areas)
    throw std::runtime_error("more areas than a map can hold (" + std::to_string(most_areas) + ")");
  return plan;
}

// The plan's areas as records, one after the other.
byte_buffer gap_records(const gap_plan& plan) {
  byte_buffer out;
  out.reserve(plan.rects.size() * record_size);
  for (const gap_rect& r : plan.rects) {
    const record_bytes b = encode_record({static_cast<std::uint8_t>(r.left), static_cast<std::uint8_t>(r.top),
                                          static_cast<std::uint8_t>(r.width),
                                          static_cast<std::uint8_t>(r.height), plan.fxt, gap_name});
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

int dry_run(const std::string& path) {
  return run_guarded([&] {
    undo_interrupted_save_and_say_so(path);
    const gap_plan plan = plan_of_file(path, nullptr);
    const byte_buffer records = gap_records(plan);
    const int status = print_text(zones_csv(records, plan.rects.size()));
    if (status == exit_done && plan.result == gap_plan::outcome::nothing_to_cover)
      std::cerr << plan.message() << '\n';
    return status;
  });
}

}  // namespace

int run_cover(const std::vector<std::string>& args) {
  auto parsed = command_line_or_exit(args, {{"--dry-run"}, {}, 1, "cover takes one FILE"});
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const command_args& arguments = std::get<command_args>(parsed);
  const std::string& path = arguments.positional[0];
  if (arguments.has("--dry-run")) return dry_run(path);

  // A map with nothing to cover is left alone before anything is made to
  // write it, so that one that cannot be written gets the answer a dry run
  // gives. Anything else, errors included, is for the write to say.
  std::optional<gap_plan> plan;
  try {
    undo_interrupted_save_and_say_so(path);
    plan = plan_of_file(path, nullptr);
  } catch (const std::exception&) {
    plan.reset();
  }
  if (plan && plan->result == gap_plan::outcome::nothing_to_cover) return print_text(plan->message() + "\n");
  plan.reset();
  const int status = run_guarded([&] {
    undo_interrupted_save_and_say_so(path);
    write_navigation(
        path,
        [&](byte_sink& records) {
          plan = plan_of_file(path, &records);
          if (plan->result == gap_plan::outcome::nothing_to_cover) return false;
          records.append(gap_records(*plan));
          return true;
        },
        told_write());
    return exit_done;
  });
  if (status != exit_done || !plan) return status;
  // The map is changed by now: a summary that cannot be printed does not
  // make the command a failure, which a script would take for an unchanged map.
  if (print_text(plan->message() + "\n") != exit_done)
    std::cerr << "navareo-cli: " << path << " was changed all the same: the new zones are saved in it\n";
  return exit_done;
}

}  // namespace navareo
