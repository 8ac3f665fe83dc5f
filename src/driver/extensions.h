// Long options added beyond the original command line, and their block of
// the usage screen.
#pragma once

#include <cstdio>

// Reads argv[*index] when it is one of the added options (leaving *index on
// its last argument); false when it is none of them.
bool parse_extension_option(int argc, char** argv, int* index);

// The "Extensions:" block that follows the usage screen.
void write_extensions_usage(FILE* out);

// Ends the run when the --dotplot file is the file the results go to (the
// -o file or standard output).
void check_dotplot_file();
