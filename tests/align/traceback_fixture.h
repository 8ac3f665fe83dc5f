// Shared helpers of the traceback tests: letter codes, hand-built alignments,
// the default scoring and a capture of the result stream.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/ma.h"
#include "core/config.h"
#include "core/tuple.h"
#include "support/common_fixture.h"

namespace traceback_fixture {

using test_support::codes;
// Match 5, transversion -4, transition -3, other -4, gaps -16/-4, delta 3.
using test_support::default_scoring;

// A seed segment: first-sequence start, second-sequence start, length.
struct Segment {
  int start1, start2, size;
};

// An alignment from (left1, left2) to (right1, right2) over the segments;
// the tuples live as long as the returned vector.
struct HandAlignment {
  std::vector<tuple> tuples;
  MA ma{};
};

inline void build(HandAlignment* a, int left1, int left2, int right1, int right2,
                  const std::vector<Segment>& segments) {
  a->tuples.resize(segments.size());
  for (size_t n = 0; n < segments.size(); n++) {
    const Segment& s = segments[n];
    a->tuples[n] = tuple{nullptr, s.start2 + s.size, s.start2 - s.start1, s.size};
    if (n > 0) a->tuples[n - 1].next = &a->tuples[n];
  }
  a->ma = MA{};
  a->ma.tuples = a->tuples.empty() ? nullptr : &a->tuples[0];
  a->ma.left1 = left1;
  a->ma.left2 = left2;
  a->ma.right1 = right1;
  a->ma.right2 = right2;
}

// Sends the result stream to a temporary file while alive.
class ResultCapture {
 public:
  ResultCapture() { output_file = std::tmpfile(); }
  ~ResultCapture() {
    if (output_file) std::fclose(output_file);
    output_file = nullptr;
  }
  std::string text() {
    std::fflush(output_file);
    std::rewind(output_file);
    std::string out;
    int ch;
    while ((ch = std::fgetc(output_file)) != EOF) out.push_back(static_cast<char>(ch));
    std::fclose(output_file);
    output_file = std::tmpfile();
    return out;
  }
};

}  // namespace traceback_fixture
