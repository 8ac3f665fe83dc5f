// Reads each file given with the program's reader, several times, and prints
// the best wall time with the letters per second (MB/s of letters).
//   read_bench FILE...
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "sequence/sequence_data.h"

int main(int argc, char** argv) {
  constexpr int ROUNDS = 5;
  for (int i = 1; i < argc; i++) {
    double best = 1e30;
    int letters = 0;
    for (int round = 0; round < ROUNDS; round++) {
      auto start = std::chrono::steady_clock::now();
      SequenceData d = CreateData(argv[i]);
      std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
      if (spent.count() < best) best = spent.count();
      letters = d.size;
      std::free(d.data);
    }
    std::printf("%s\t%d letters\t%.3f s\t%.0f MB/s of letters\n", argv[i], letters, best,
                letters / best / 1e6);
  }
  return 0;
}
