// A child process to be killed at a chosen moment: it runs some work that
// calls `stop` where the kill should come; the parent learns that the child
// got there through a pipe, so no timing is guessed.
#pragma once

#include <sys/types.h>

#include <functional>

namespace navareo::testing {

// Stops the child for good, once the parent has heard that it is there.
using stop_here = std::function<void()>;

struct paused_child {
  pid_t pid = -1;
  bool paused = false;  // false: the work ended before it called stop
};

// Forks; the child runs work(stop) and exits with what it returns (2 when it
// throws). Returns once the child has called stop or has ended; the caller
// kills and reaps it (kill_and_reap) or reaps it.
paused_child start_paused(const std::function<int(const stop_here& stop)>& work);

// SIGKILL (harmless when the child has already ended), then the child's
// status from waitpid.
int kill_and_reap(pid_t pid);

}  // namespace navareo::testing
