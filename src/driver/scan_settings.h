// The scan's settings taken from the run's configuration.
#pragma once

#include "seed/scan.h"

// The run's seeds and letter tables.
SeedTable RunSeedTable();

// The run-wide settings, with the dot budget of a run over every record.
ScanSettings RunScanSettings();

// Progress dots of the scan of first-file record `chunk1`.
int RecordDotBudget(int chunk1);
