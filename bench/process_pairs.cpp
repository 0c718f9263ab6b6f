// Times two commands as whole processes, from the start to the exit of each, in turn
// A B A B … after warm-up pairs, and prints the medians of A's and B's times in
// milliseconds, the median of the pairs' ratios A/B, the lowest and highest pair's and the
// number of pairs:
//
//   zeb_process_pairs [--pairs N] [--before 'SHELL COMMAND'] A [ARG...] --vs B [ARG...]
//
// --before runs a shell command, untimed, before every run of either side: one that
// clears what the last run wrote. The commands' output goes to /dev/null, as to a reader
// that takes it all at once. A command that fails ends the timing with its status.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kWarmUpPairs = 3;

struct Command {
  std::vector<char*> Argv;  // ends with a null pointer
};

// Seconds from the start of the command to its exit; -1 when it could not run or failed.
double Run(const Command& command) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t child;
  int status = 0;
  bool ran = posix_spawnp(&child, command.Argv[0], &actions, nullptr, command.Argv.data(), environ) == 0 &&
             waitpid(child, &status, 0) == child;
  auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (!ran || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "zeb_process_pairs: %s failed (status %d)\n", command.Argv[0], status);
    return -1;
  }
  return std::chrono::duration<double>(end - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double TimedRun(const Command& command, const Command& before) {
  if (!before.Argv.empty() && Run(before) < 0) return -1;
  return Run(command);
}

int Usage() {
  std::fprintf(stderr, "usage: zeb_process_pairs [--pairs N] [--before 'SHELL COMMAND'] A [ARG...] --vs B [ARG...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int pairs = 101, at = 1;
  Command before, a, b;
  char shell[] = "/bin/sh", dashC[] = "-c";
  for (; at + 1 < argc && argv[at][0] == '-'; at += 2) {
    if (std::strcmp(argv[at], "--pairs") == 0) {
      pairs = std::atoi(argv[at + 1]);
    } else if (std::strcmp(argv[at], "--before") == 0) {
      before.Argv = {shell, dashC, argv[at + 1], nullptr};
    } else {
      return Usage();
    }
  }
  Command* filling = &a;
  for (; at < argc; ++at) {
    if (std::strcmp(argv[at], "--vs") == 0 && filling == &a) {
      filling = &b;
    } else {
      filling->Argv.push_back(argv[at]);
    }
  }
  if (pairs < 1 || a.Argv.empty() || b.Argv.empty()) return Usage();
  a.Argv.push_back(nullptr);
  b.Argv.push_back(nullptr);

  std::vector<double> ours, theirs, ratios;
  for (int i = 0; i < kWarmUpPairs + pairs; ++i) {
    double ta = TimedRun(a, before), tb = TimedRun(b, before);
    if (ta < 0 || tb < 0) return 1;
    if (i < kWarmUpPairs) continue;
    ours.push_back(ta);
    theirs.push_back(tb);
    ratios.push_back(ta / tb);
  }
  std::printf("%.3f %.3f %.3f %.3f %.3f %d\n", Median(ours) * 1e3, Median(theirs) * 1e3, Median(ratios),
              *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()), pairs);
  return 0;
}
