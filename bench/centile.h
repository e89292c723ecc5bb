// The value below which the fraction `p` of the measures lie (0 when there are none).
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

inline double centile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(p * double(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}
