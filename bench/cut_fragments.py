#!/usr/bin/python3
"""Cuts COUNT fragments of LENGTH letters, evenly spaced, from the first
record of a FASTA file (plain or gzip) and writes them as FASTA records named
PREFIX1, PREFIX2, ... with their origin in the defline.

    bench/cut_fragments.py GENOME COUNT LENGTH PREFIX [SPACING] > fragments.fa

SPACING (default: the genome length / COUNT) is the distance between the
starts of consecutive fragments; a fragment that would pass the genome's end
stops there. The cut is the same on every run."""
import gzip
import sys


def first_record(path):
    opener = gzip.open if path.endswith(".gz") else open
    letters = []
    seen = False
    with opener(path, "rt") as f:
        for line in f:
            if line.startswith(">"):
                if seen:
                    break
                seen = True
                continue
            letters.append(line.strip())
    return "".join(letters)


def main():
    path, count, length, prefix = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    genome = first_record(path)
    spacing = int(sys.argv[5]) if len(sys.argv) > 5 else len(genome) // count
    out = sys.stdout
    for k in range(count):
        start = k * spacing
        if start >= len(genome):
            sys.exit("fragment %d starts after the genome's end" % (k + 1))
        piece = genome[start:start + length]
        out.write(">%s%d %d-%d\n" % (prefix, k + 1, start + 1, start + len(piece)))
        for i in range(0, len(piece), 60):
            out.write(piece[i:i + 60] + "\n")


if __name__ == "__main__":
    main()
