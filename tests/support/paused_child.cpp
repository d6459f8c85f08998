/*
 * Forks a child whose pipe tells the parent one of two things: a byte means that the work has
 * reached its stop, end of file means that the child ended without it. The parent blocks on that
 * single read.
 */
#include "support/paused_child.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace navareo::testing {

paused_child start_paused(const std::function<int(const stop_here& stop)>& work) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::close(fds[0]);
    const int signal_fd = fds[1];
    const stop_here stop = [signal_fd] {
      const char c = 'p';
      if (::write(signal_fd, &c, 1) != 1) ::_exit(4);
      // pause returns after a handled signal, hence the loop.
      for (;;) ::pause();
    };
    int code = 2;
    // Nothing may unwind into the test framework's copy in this process.
    try {
      code = work(stop);
    } catch (...) {
      code = 2;
    }
    ::_exit(code);
  }
  ::close(fds[1]);
  char c = 0;
  // Gives 0 at end of file, which can come only because the parent has closed its own write end
  // first.
  const bool paused = ::read(fds[0], &c, 1) == 1;
  ::close(fds[0]);
  return {pid, paused};
}

int kill_and_reap(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

}  // namespace navareo::testing
