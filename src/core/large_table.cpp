#include "core/large_table.h"

#include <sys/mman.h>

#include <cstdlib>

void* AllocateLargeTable(size_t bytes) {
  constexpr size_t HUGE_PAGE = size_t{2} << 20;
  if (bytes < HUGE_PAGE) return std::malloc(bytes > 0 ? bytes : 1);
  bytes = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
  void* p = std::aligned_alloc(HUGE_PAGE, bytes);
  if (p) madvise(p, bytes, MADV_HUGEPAGE);  // a hint: without it the pages stay small
  return p;
}
