// SPDX-License-Identifier: MIT
// What every benchmark reports its figures with: the median of a run's
// rounds, and the machine's load beside it, so that a figure taken on a
// busy machine says so.
#pragma once

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace common {

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The load averages over 1, 5 and 15 minutes, as the kernel gives them.
inline std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

inline const char* verdict(bool met)
{
    return met ? "met" : "MISSED";
}

} // namespace common
