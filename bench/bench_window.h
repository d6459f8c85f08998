// What the benchmarks of the windows share: dialogs that never show, and a
// main that runs them on the offscreen platform with the scratch folder among
// the benchmark's files.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <fstream>
#include <optional>
#include <string>

#include "app/editor.h"
#include "bench_maps.h"

namespace navareo::bench {

// Answers every dialog without showing one.
class silent_dialogs : public window_dialogs {
 public:
  std::optional<std::string> open_file(QWidget*, const QString&) override { return std::nullopt; }
  std::optional<QColor> choose_colour(QWidget*, const QColor&) override { return std::nullopt; }
  void message(QWidget*, const QString&, bool) override {}
  unsaved_answer ask_save_changes(QWidget*, const QString&) override { return unsaved_answer::discard; }
  bool ask_discard_rows(QWidget*) override { return true; }
};

// The largest memory the program has held since the last reset_peak_memory
// (or its start), in MB, from the kernel's high-water mark.
inline double peak_memory_mb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// Starts the high-water mark afresh from what the program holds now, so that
// what building the benchmark's maps took is not counted.
inline void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Reports mb as the counter max_rss_mb (each benchmark of a program must
// report the same counters).
inline void note_peak_memory(benchmark::State& s, double mb = peak_memory_mb()) {
  s.counters["max_rss_mb"] = mb;
}

inline int run_window_benchmarks(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(bench_path("cache")));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace navareo::bench
