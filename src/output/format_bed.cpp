// BED6 on the first-file record: chrom, start, end, name (the second-file
// record and its 0-based half-open range), score (bit score within 0..1000),
// strand. No header and no track line.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "output/standard_forms.h"

void write_bed(FILE* out, const StandardEntry& e) {
  int start1 = e.reverse ? e.size1 - e.right1 : e.left1;
  int end1 = e.reverse ? e.size1 - e.left1 : e.right1;
  long score = std::lround(std::clamp(e.bits, 0.0, 1000.0));
  std::fprintf(out, "%.*s\t%d\t%d\t%.*s:%d-%d\t%ld\t%c\n", static_cast<int>(e.name1.size()),
               e.name1.data(), start1, end1, static_cast<int>(e.name2.size()), e.name2.data(),
               e.left2, e.right2, score, e.reverse ? '-' : '+');
}
