// The command line: option parser, argument readers, seed preparation and
// the exits through the usage screen.
#pragma once

#include <cstdio>

#include "driver/usage.h"

// Recognises argv[*index] (which begins with '-'), reads its value(s) and
// stores them; leaves *index on the last argument consumed. Ends the process
// on -h, -v and on every error.
void parse_option(int argc, char** argv, int* index);

// Argument readers: advance *index to the value argv[*index + 1], convert it
// and store it; the error lines name the option argv[*index] as typed.
void read_int_argument(int argc, char** argv, int* index, int* destination, int min, int max);
void read_double_argument(int argc, char** argv, int* index, double* destination, double min,
                          double max);
// "<int>,<int>"; both destinations are written only when both values are valid.
void read_int_pair_argument(int argc, char** argv, int* index, int* first, int min1, int max1,
                            int* second, int min2, int max2);

// Rewrites jokers, computes spans and weights and sorts the seed table by span.
void PrepareSeeds();

// Writes the usage screen to standard error and ends the process with `status`.
[[noreturn]] void usage(int status);
// "** ERROR:\n  " + the three parts + "\n", the usage screen, exit status 1.
[[noreturn]] void command_line_error(const char* part1, const char* part2, const char* part3);
