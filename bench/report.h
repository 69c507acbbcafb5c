// Every benchmark prints its figures as rows of one table, tab-separated and
// marked so that scripts/bench.sh can gather them from all the benchmarks of
// a run: benchmark, measure, figure, target, verdict.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

inline constexpr char kRowMark[] = "ROW";

// verdict: "met", "missed", or "" for a figure that has no target of its own.
inline void ReportRow(const std::string& benchmark, const std::string& measure, const std::string& figure,
                      const std::string& target, const std::string& verdict)
{
    std::printf("%s\t%s\t%s\t%s\t%s\t%s\n", kRowMark, benchmark.c_str(), measure.c_str(), figure.c_str(),
                target.c_str(), verdict.c_str());
    std::fflush(stdout);
}

inline std::string Verdict(bool met)
{
    return met ? "met" : "missed";
}

// The value with the given number of decimals.
inline std::string Fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    return text;
}

// The value below which the given share of the samples lie (nearest rank).
inline double Percentile(std::vector<double> samples, double share)
{
    if (samples.empty()) {
        return 0.0;
    }
    std::sort(samples.begin(), samples.end());
    auto rank = static_cast<std::size_t>(share * static_cast<double>(samples.size()));
    rank = std::min(rank, samples.size() - 1);
    return samples[rank];
}

inline double Median(const std::vector<double>& samples)
{
    return Percentile(samples, 0.5);
}

inline constexpr double kP99Share = 0.99;

// "median / p99 unit", one decimal each.
inline std::string MedianAndP99(const std::vector<double>& samples, const char* unit)
{
    return Fixed(Median(samples), 1) + " / " + Fixed(Percentile(samples, kP99Share), 1) + " " + unit;
}
