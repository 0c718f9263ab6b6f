#include "bench/paired.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace zeb::bench {

namespace {

// The first pairs warm the page cache, the allocator and the branch predictors for both.
constexpr int kWarmUpPairs = 2;
// A side that runs for less than this is run several times for one figure, so that a
// single interrupt or a single late wake-up weighs little in it.
constexpr double kLeastSampleSeconds = 0.02;
// Short scenarios go on pairing for this long: on a busy machine every pair is a few
// time slices, and a steady median takes many of them.
constexpr double kLeastPairingSeconds = 5;
constexpr size_t kMostPairs = 1000;

double TimedRun(const Side& side) {
  side.Prepare();
  auto start = std::chrono::steady_clock::now();
  side.Run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A side's time: the mean of `runs` runs, each timed apart from its preparation.
struct Sample {
  const Side& Of;
  int Runs = 1;
  double Seconds() const {
    double total = 0;
    for (int i = 0; i < Runs; ++i) total += TimedRun(Of);
    return total / Runs;
  }
  // Enough runs for kLeastSampleSeconds, from the time of one.
  void FitTo(double oneRun) { Runs = std::max(1, int(kLeastSampleSeconds / std::max(oneRun, 1e-6) + 0.5)); }
};

double Median(std::vector<double> values) {
  size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + middle, values.end());
  if (values.size() % 2 == 1) return values[middle];
  return (values[middle] + *std::max_element(values.begin(), values.begin() + middle)) / 2;
}

}  // namespace

void RegisterPair(const Scenario& scenario, std::function<Pair()> make) {
  auto run = [scenario, make](benchmark::State& state) {
    state.SetLabel(scenario.Title);
    std::vector<double> oursTimes, againstTimes, ratios;
    try {
      Pair pair = make();
      Sample ours{pair.Ours}, against{pair.Against};
      for (int i = 0; i < kWarmUpPairs; ++i) {
        ours.FitTo(ours.Seconds());
        against.FitTo(against.Seconds());
      }
      for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto pairing = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
        while (ratios.size() < size_t(scenario.Pairs) ||
               (pairing() < kLeastPairingSeconds && ratios.size() < kMostPairs)) {
          double a = ours.Seconds(), b = against.Seconds();
          oursTimes.push_back(a);
          againstTimes.push_back(b);
          ratios.push_back(a / b);
        }
        state.SetIterationTime(Median(oursTimes));
      }
    } catch (const std::exception& failure) {
      state.SkipWithError(failure.what());
      return;
    }
    state.counters["ours_ms"] = Median(oursTimes) * 1e3;
    state.counters["against_ms"] = Median(againstTimes) * 1e3;
    state.counters["ratio"] = Median(ratios);
    state.counters["ratio_low"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_high"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["target"] = scenario.Target;
    state.counters["pairs"] = double(ratios.size());
  };
  // One iteration holds every pair; its time is ours' median.
  benchmark::RegisterBenchmark(scenario.Name, run)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace zeb::bench
