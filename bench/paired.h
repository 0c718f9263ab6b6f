// A scenario timed against what it is compared with, the two in turn, A B A B …, after
// warm-up pairs that are not counted. The figure is the median of the pairs' ratios, with
// the lowest and highest pair beside it: a drift in the machine's speed, or write-back
// landing in one run, moves one pair and not the median, as it would move the best of
// each side taken apart.
#pragma once

#include <functional>
#include <stdexcept>

namespace zeb::bench {

// One side of a pair. `Prepare` runs untimed before every timed run of `Run`: it puts back
// what the last run changed and leaves the files on disk, so that neither side starts
// with the other's write-back pending. `Run` throws std::runtime_error when the work fails.
struct Side {
  std::function<void()> Run;
  std::function<void()> Prepare = [] {};
};

struct Pair {
  Side Ours;
  Side Against;
};

// A row of bench/run.sh. `Name` is "<table>/<scenario>", the table one of those run.sh
// prints ("floor", "growth", "anigrowth"); `Title` is the row's text; the row meets
// `Target` when the median ratio is at most that. `Pairs` is the fewest pairs timed (short
// scenarios pair on for a few seconds): more steady a scenario whose pairs scatter.
struct Scenario {
  const char* Name;
  const char* Title;
  double Target;
  int Pairs = 21;
};

// Registers the scenario with Google Benchmark. `make` runs when the scenario is selected,
// so that its fixtures are made only then. The run reports the counters ours_ms and
// against_ms (medians), ratio (the median of the pairs' ratios), ratio_low, ratio_high,
// pairs and target; its label is the title.
void RegisterPair(const Scenario& scenario, std::function<Pair()> make);

}  // namespace zeb::bench
