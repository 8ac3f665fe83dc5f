// Regrouping: joins alignments of one strand that follow each other on nearby
// diagonals, in a sweep along the second sequence with growing windows.
#pragma once

struct Feature;

// Regroups the worker's MA list in place, group by group of equal chunk2.
void regroupAlignments(Feature* feature);
