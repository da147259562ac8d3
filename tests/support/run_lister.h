#pragma once
// Runs quorrin-list as a whole process and collects what it writes and its
// exit status.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace quorrin::testing {

// Generous for a loaded machine; a lister that blocks on a FIFO never ends.
inline constexpr auto kRunDeadline = std::chrono::seconds(30);
inline constexpr uid_t kNobody = 65534;

struct ListerRun {
  std::string out;
  std::string err;
  int status = -1;
  bool timedOut = false;
  // Why the lister did not start ("exec ...: Permission denied"); empty when
  // it ran. A caller tells this apart from the lister's own failures.
  std::string startError;
};

// Runs quorrin-list (binary) with the given arguments, as the unprivileged
// user "nobody" when asked (root reads every file whatever its permissions),
// and kills it if it has not ended by the deadline. Run as "nobody", the
// binary must lie where "nobody" may execute it: see the callers. Given an
// input, the lister's standard input is a pipe that a thread fills with it.
inline ListerRun RunLister(const std::vector<std::string>& arguments, bool unprivileged = false,
                           const std::string& binary = QUORRIN_LIST_BINARY,
                           const std::string* input = nullptr) {
  int outPipe[2], errPipe[2], startPipe[2], inPipe[2] = {-1, -1};
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0 || pipe2(startPipe, O_CLOEXEC) != 0) return {};
  if (input != nullptr && pipe2(inPipe, O_CLOEXEC) != 0) return {};
  std::vector<std::string> argvText = {binary};
  argvText.insert(argvText.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : argvText) argv.push_back(text.data());
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    if (input != nullptr) dup2(inPipe[0], STDIN_FILENO);
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    close(outPipe[0]);
    close(errPipe[0]);
    close(startPipe[0]);
    // Written to the start pipe, which closes unread when exec succeeds.
    const auto failStart = [&](const char* step) {
      const std::string reason = std::string(step) + ": " + std::strerror(errno);
      (void)!write(startPipe[1], reason.data(), reason.size());
      _exit(127);
    };
    if (unprivileged) {
      if (setgroups(0, nullptr) != 0) failStart("setgroups");
      if (setgid(kNobody) != 0) failStart("setgid");
      if (setuid(kNobody) != 0) failStart("setuid");
    }
    execv(argv[0], argv.data());
    failStart(("exec " + binary).c_str());
  }
  close(outPipe[1]);
  close(errPipe[1]);
  close(startPipe[1]);
  std::thread feeder;
  if (input != nullptr) {
    close(inPipe[0]);
    feeder = std::thread([input, fd = inPipe[1]] {
      // A lister that stops reading early ends the writes with EPIPE.
      signal(SIGPIPE, SIG_IGN);
      for (std::size_t done = 0; done < input->size();) {
        const ssize_t put = write(fd, input->data() + done, input->size() - done);
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
      }
      close(fd);
    });
  }

  ListerRun run;
  const auto deadline = std::chrono::steady_clock::now() + kRunDeadline;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timedOut = true;
      kill(child, SIGKILL);
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (feeder.joinable()) feeder.join();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  char reason[512];
  for (ssize_t got; (got = read(startPipe[0], reason, sizeof reason)) > 0;) {
    run.startError.append(reason, static_cast<std::size_t>(got));
  }
  close(startPipe[0]);
  return run;
}

}  // namespace quorrin::testing
