// The usage screen.
#pragma once

#include <cstdio>

// Writes the usage screen (showing the values in force) to `out`.
void write_usage(FILE* out);
