// Two small hand-made input files and a captured result stream.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/ma.h"
#include "core/config.h"
#include "sequence/sequence_data.h"
#include "support/common_fixture.h"

// First file: "q1" (1000 letters) and "q2" (500 letters); second file: "s1"
// (200 letters). K = 1 and Lambda = ln 10 make E = m * n / 10^score.
class OutputTest : public ::testing::Test {
 public:
  std::vector<unsigned char> first_letters, second_letters, reverse_letters;
  char name_q1[3] = "q1", name_q2[3] = "q2", name_s1[3] = "s1";
  char* first_names[2] = {name_q1, name_q2};
  char* second_names[1] = {name_s1};
  int first_sizes[2] = {1000, 500}, first_starts[2] = {0, 1000};
  int second_sizes[1] = {200}, second_starts[1] = {0};
  std::vector<MA> records;
  char* buffer = nullptr;
  size_t buffer_size = 0;

  void SetUp() override {
    first_letters.assign(1501, 0);
    second_letters.assign(201, 0);
    reverse_letters.assign(1501, 3);
    seqdata[0] = test_support::describe(first_letters, 2, first_names, first_sizes, first_starts);
    seqdata[1] = test_support::describe(second_letters, 1, second_names, second_sizes, second_starts);
    data_rev = reverse_letters.data();
    Parameters.K = 1.0;
    Parameters.Lambda = std::log(10.0);
    Parameters.output_limit = 1000000;
    selected_chunk = 0;
    output_file = open_memstream(&buffer, &buffer_size);
  }

  void TearDown() override {
    if (output_file) fclose(output_file);
    output_file = nullptr;
    free(buffer);
  }

  // Everything written to the result stream so far.
  std::string output() {
    fflush(output_file);
    return std::string(buffer, buffer_size);
  }

  static MA record(int left1, int right1, int left2, int right2, int score, int reverse,
                   int chunk1 = 0) {
    MA ma{};
    ma.left1 = left1;
    ma.right1 = right1;
    ma.left2 = left2;
    ma.right2 = right2;
    ma.score = score;
    ma.reverse = static_cast<int8_t>(reverse);
    ma.chunk1 = chunk1;
    return ma;
  }

  // Links the records in vector order; returns the head.
  MA* link() {
    for (size_t i = 0; i < records.size(); ++i)
      records[i].next = i + 1 < records.size() ? &records[i + 1] : nullptr;
    return records.empty() ? nullptr : &records[0];
  }
};
