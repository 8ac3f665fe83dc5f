// The result printer: headers, output limit, track lines and the walk over
// the final list of alignments, in the form chosen with -d.
#pragma once

#include "core/ma.h"

// Writes the alignments of the list starting at `head`, in list order, to
// result_stream(): the header of forms 2, 3 and 4 (also for an empty list),
// then at most Parameters.output_limit entries.
void printResults(MA* head);

// The same list in the standard form `form` (a StandardForm): the MAF header
// (also for an empty list), then at most output_limit entries.
void printStandardResults(MA* head, int form, int output_limit);
