// The diagonal tables of a strand context (the last hit's S2 end and the
// tuple later hits walk from, per slot), kept from one scan to the next.
// Between scans every slot is clear (-1, none), so a scan that needs no
// more slots than the tables hold neither allocates nor clears them; each
// scan clears what it touched before it ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/tuple.h"
#include "core/tuple_slots.h"

struct DiagTables {
  int* pos;
  TupleSlots tuples;  // the tuple each diagonal's later hits walk from
  size_t slots;
  // The compact form of pos (16 bits a slot), for the scans that use it
  // instead; its contents are set by each scan that uses it.
  uint16_t* pos16;
  size_t slots16;
  int* used;  // the diagonals recorded in the current record
  size_t used_size;
};

// Makes the tables hold at least `slots` clear slots. Tables of 2 MiB and
// more are asked for in huge pages, which the scan's scattered slot reads
// need far fewer address translations for.
void ReadyDiagTables(DiagTables* tables, size_t slots);

// Makes the compact table hold at least `slots` slots (contents unset).
void ReadyCompactTable(DiagTables* tables, size_t slots);

// The list of recorded diagonals (last_chunk_diag_used) with room for at
// least n entries, kept with the tables; its contents are only read after
// they were written.
int* DiagUsedList(DiagTables* tables, int n);

// Gives the tables and the list back (a context that scans no more).
void FreeDiagTables(DiagTables* tables);
