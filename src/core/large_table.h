// Memory for large tables read at scattered places (diagonal slots, key
// index runs): from 2 MiB on it is asked for in huge pages, which need far
// fewer address translations; smaller ones come from malloc. Either kind is
// given back with free().
#pragma once

#include <cstddef>

// nullptr when the memory cannot be had.
void* AllocateLargeTable(size_t bytes);
