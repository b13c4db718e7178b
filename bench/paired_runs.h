#pragma once
// A figure and its anchor timed as interleaved pairs (A B A B ...): on a
// machine that other work loads, each pair sees about the same load on both
// sides, so the ratio of a pair means more than either time alone. Prints the
// median of each side and the median and range of the pair ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct PairedRuns {
  std::vector<double> figure_ms, anchor_ms, ratios;

  static double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  double FigureMs() const { return Median(figure_ms); }
  double AnchorMs() const { return Median(anchor_ms); }
  double Ratio() const { return Median(ratios); }
  double Low() const {
    return ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end());
  }
  double High() const {
    return ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end());
  }
};

inline double TimeMs(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// `before` runs untimed ahead of every timed run of either side (to remove
// the last run's output, say); the first pair is a warm-up and not counted.
inline PairedRuns TimePairs(int pairs, const std::function<void()>& figure,
                            const std::function<void()>& anchor,
                            const std::function<void()>& before = {}) {
  PairedRuns runs;
  for (int i = 0; i <= pairs; ++i) {
    if (before) before();
    const double a = TimeMs(figure);
    if (before) before();
    const double b = TimeMs(anchor);
    if (i == 0) continue;
    runs.figure_ms.push_back(a);
    runs.anchor_ms.push_back(b);
    runs.ratios.push_back(b > 0 ? a / b : 0);
  }
  return runs;
}

// One line: what, the figure's median, the anchor's, the pair ratio's median
// and range, and the goal.
inline void PrintPairs(const std::string& what, const std::string& anchor, const PairedRuns& runs,
                       const std::string& goal = "") {
  std::printf("  %-46s %9.2f ms | %-34s %9.2f ms | ratio %5.2f (%.2f-%.2f, %zu pairs)%s%s\n",
              what.c_str(), runs.FigureMs(), anchor.c_str(), runs.AnchorMs(), runs.Ratio(),
              runs.Low(), runs.High(), runs.ratios.size(), goal.empty() ? "" : "  goal ",
              goal.c_str());
  std::fflush(stdout);
}
