#!/usr/bin/python3
"""Loads moxil's standard forms into the tools that read them, and rebuilds
every alignment from the input letters.

usage: check_formats.py MOXIL FIRST.fa [SECOND.fa]

Exit status 0 when every check passes, 77 when a tool is missing (the test
is then skipped), 1 otherwise.
"""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

import warnings

warnings.simplefilter("ignore")  # Biopython's notes on its other readers
SKIP = 77
try:
    from Bio import SearchIO, SeqIO
except ImportError:
    print("skipped: Biopython is not installed (Debian package python3-biopython)")
    sys.exit(SKIP)
for tool, package in (("bedtools", "bedtools"), ("maf-convert", "last-align")):
    if shutil.which(tool) is None:
        print(f"skipped: {tool} is not installed (Debian package {package})")
        sys.exit(SKIP)

FORMS = ("blast6", "psl", "bed", "paf", "maf")
COMPLEMENT = str.maketrans("ACGTURYKMSWBDHVNacgturykmswbdhvn", "TGCAAYRMKSWVHDBNtgcaayrmkswvhdbn")
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        if len(failures) <= 20:
            print("FAIL:", what)


def revcomp(text):
    return text.translate(COMPLEMENT)[::-1]


def same_letter(x, y):
    """The alignment text's identity: case ignored, U as T."""
    x, y = x.upper().replace("U", "T"), y.upper().replace("U", "T")
    return x == y


def plain_fasta(path, directory):
    """An uncompressed copy for the tools (and its letters by record id)."""
    name = os.path.join(directory, os.path.basename(path).removesuffix(".gz"))
    if not os.path.exists(name):
        opener = gzip.open if path.endswith(".gz") else open
        with opener(path, "rt") as source, open(name, "w") as copy:
            copy.write(source.read())
    return name


def run(moxil, arguments, directory):
    done = subprocess.run([moxil] + arguments, cwd=directory, capture_output=True, text=True)
    if done.returncode != 0:
        print(done.stderr[-2000:])
        sys.exit(1)
    return done.stdout


def lines(text):
    return [line for line in text.split("\n") if line]


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__)
        return 1
    moxil = os.path.abspath(sys.argv[1])
    for path in sys.argv[2:]:
        if not os.path.exists(path):
            print(f"skipped: {path} is not there")
            return SKIP
    work = tempfile.mkdtemp(prefix="moxil_formats_")
    try:
        files = [plain_fasta(p, work) for p in sys.argv[2:]]
        records1 = {r.id: str(r.seq) for r in SeqIO.parse(files[0], "fasta")}
        records2 = {r.id: str(r.seq) for r in SeqIO.parse(files[-1], "fasta")}
        runs = [["--format", f] for f in FORMS] + [["-d", "3"], ["-d", "5"]]
        with ThreadPoolExecutor(max_workers=4) as pool:
            outputs = list(pool.map(lambda a: run(moxil, a + files, work), runs))
        out = dict(zip(FORMS + ("d3", "d5"), outputs))
        for form in FORMS:
            with open(os.path.join(work, "out." + form), "w") as f:
                f.write(out[form])
        light = [line.split("\t") for line in lines(out["d3"])[1:]]
        count = len(light)
        check(count > 0, "the run found alignments")
        maf = check_maf(out["maf"], records1, records2, count)
        paf = check_paf(out["paf"], records1, records2, count, maf)
        check_blast6(work, light, paf)
        check_psl(work, out, light, maf)
        check_bed(work, files[0], light, maf)
        print(f"{count} alignments in every form checked: {os.path.basename(files[0])}"
              f" x {os.path.basename(files[-1])}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        kinds = {}
        for what in failures:
            kind = re.sub(r"\d+", "N", what.split(":")[0])
            kinds[kind] = kinds.get(kind, 0) + 1
        for kind, number in sorted(kinds.items()):
            print(f"{number} failed: {kind}")
    return 1 if failures else 0


def check_maf(text, records1, records2, count):
    """Every block's rows are the records' letters on the stated strand."""
    check(text.startswith("##maf version=1"), "MAF header line")
    blocks = [b for b in text.split("\n\n") if b.startswith("a ")]
    check(len(blocks) == count, f"MAF blocks {len(blocks)} == {count}")
    alignments = []
    for n, block in enumerate(blocks):
        a, s2, s1 = block.split("\n")
        check(re.fullmatch(r"a score=-?\d+ E=\S+", a) is not None, f"MAF a line {a}")
        rows = []
        for line, records in ((s2, records2), (s1, records1)):
            _, name, start, size, strand, source, aligned = line.split()
            start, size, source = int(start), int(size), int(source)
            letters = records[name]
            check(source == len(letters), f"MAF source size of {name}")
            on_strand = letters if strand == "+" else revcomp(letters)
            check(aligned.replace("-", "") == on_strand[start:start + size],
                  f"MAF block {n}: the row of {name} is its letters from {start} ({strand})")
            rows.append((name, start, size, strand, aligned))
        check(rows[0][3] == "+", "MAF: the second-file row is on its forward strand")
        check(len(rows[0][4]) == len(rows[1][4]), "MAF rows of equal length")
        alignments.append({"row2": rows[0][4], "row1": rows[1][4], "strand": rows[1][3],
                           "start1": rows[1][1], "size1": rows[1][2],
                           "start2": rows[0][1], "size2": rows[0][2],
                           "len1": len(records1[rows[1][0]]), "name1": rows[1][0],
                           "name2": rows[0][0], "score": int(a.split()[1][6:])})
    return alignments


def columns_counts(row1, row2):
    identical = mismatches = gaps = opens = 0
    previous = None
    for x, y in zip(row1, row2):
        kind = "1" if y == "-" else "2" if x == "-" else "p"
        if kind == "p":
            identical += same_letter(x, y)
            mismatches += not same_letter(x, y)
        else:
            gaps += 1
            opens += kind != previous
        previous = kind
    return identical, mismatches, gaps, opens


def check_paf(text, records1, records2, count, maf):
    """Rebuild each alignment from the CIGAR against both records."""
    rows = [line.split("\t") for line in lines(text)]
    check(len(rows) == count, f"PAF lines {len(rows)} == {count}")
    rebuilt = []
    for n, (f, m) in enumerate(zip(rows, maf)):
        qname, qlen, qs, qe, strand, tname, tlen, ts, te, nmatch, alen, mapq = f[:12]
        tags = dict((t[:2], t[5:]) for t in f[12:])
        qs, qe, ts, te, qlen, tlen = map(int, (qs, qe, ts, te, qlen, tlen))
        query = records1[qname]
        target = records2[tname]
        check(qlen == len(query) and tlen == len(target), f"PAF {n}: record lengths")
        q = query[qs:qe] if strand == "+" else revcomp(query[qs:qe])
        t = target[ts:te]
        row1, row2, i, j = [], [], 0, 0
        for length, op in re.findall(r"(\d+)([MID])", tags["cg"]):
            length = int(length)
            if op == "M":
                row1.append(q[i:i + length]); row2.append(t[j:j + length]); i += length; j += length
            elif op == "I":
                row1.append(q[i:i + length]); row2.append("-" * length); i += length
            else:
                row1.append("-" * length); row2.append(t[j:j + length]); j += length
        check(i == len(q) and j == len(t), f"PAF {n}: the CIGAR spans both ranges")
        row1, row2 = "".join(row1), "".join(row2)
        identical, mismatches, gaps, _ = columns_counts(row1, row2)
        check(int(nmatch) == identical, f"PAF {n}: residue matches {nmatch} == {identical}")
        check(int(alen) == len(row1), f"PAF {n}: block length")
        check(int(tags["NM"]) == mismatches + gaps, f"PAF {n}: NM")
        check(mapq == "255", f"PAF {n}: no mapping quality")
        check(int(tags["AS"]) == m["score"], f"PAF {n}: AS is the MAF score")
        # The same alignment as the MAF block (which holds the letters as stored).
        check(row1.upper() == m["row1"].upper() and row2.upper() == m["row2"].upper(),
              f"PAF {n}: same columns as the MAF block")
        expected_qs = m["start1"] if strand == "+" else m["len1"] - m["start1"] - m["size1"]
        check(strand == m["strand"] and qs == expected_qs and ts == m["start2"],
              f"PAF {n}: coordinates agree with MAF")
        rebuilt.append({"identical": identical, "columns": len(row1), "mismatches": mismatches,
                        "row1": row1, "row2": row2, "ZE": float(tags["ZE"]),
                        "ZB": float(tags["ZB"])})
    return rebuilt


def agrees(printed, value):
    """Whether the printed number is `value` to the digits it shows."""
    if printed == "0.0":
        return value < 1e-180
    mantissa = printed.split("e")[0]
    decimals = len(mantissa.split(".")[1]) if "." in mantissa else 0
    unit = 10.0 ** -decimals * (10.0 ** int(printed.split("e")[1]) if "e" in printed else 1)
    # Bit scores above 99.9 are printed truncated, the others rounded.
    return abs(float(printed) - value) <= unit * (1.0 if "e" not in printed and decimals == 0
                                                  else 0.5) + 1e-12 * abs(value)


def check_blast6(work, light, paf):
    hsps = [h for q in SearchIO.parse(os.path.join(work, "out.blast6"), "blast-tab")
            for hit in q for h in hit.hsps]
    check(len(hsps) == len(light), f"blast-tab reads {len(hsps)} of {len(light)} lines")
    raw = {}
    for line in lines(open(os.path.join(work, "out.blast6")).read()):
        f = line.split("\t")
        raw[(int(f[6]) - 1, min(int(f[8]), int(f[9])) - 1, int(f[7]), max(int(f[8]), int(f[9])))] = f
    hsps.sort(key=lambda h: (h.query_start, h.hit_start, h.query_end, h.hit_end))
    order = sorted(range(len(light)), key=lambda n: (int(light[n][0]) - 1,
                                                     min(int(light[n][2]), int(light[n][3])) - 1,
                                                     int(light[n][1]), int(light[n][3])))
    for h, n in zip(hsps, order):
        row, p = light[n], paf[n]
        # Biopython's coordinates are 0-based half-open, the light table's 1-based.
        check((h.query_start + 1, h.query_end) == (int(row[0]), int(row[1])),
              f"blast6 {n}: query range")
        check((h.hit_start + 1, h.hit_end) == (int(row[2]), int(row[3])), f"blast6 {n}: subject")
        check(h.aln_span == p["columns"] and h.mismatch_num == p["mismatches"],
              f"blast6 {n}: length and mismatches")
        check(abs(h.ident_pct - 100.0 * p["identical"] / p["columns"]) < 0.0006,
              f"blast6 {n}: identity {h.ident_pct}")
        check(h.query_strand == 1 and h.hit_strand == (1 if row[6] == "f" else -1),
              f"blast6 {n}: strand")
        f = raw[(h.query_start, h.hit_start, h.query_end, h.hit_end)]
        check(h.bitscore == float(f[11]) and agrees(f[11], float(row[7])),
              f"blast6 {n}: bit score {f[11]} vs {row[7]}")
        check(h.evalue == float(f[10]) and agrees(f[10], float(row[8])),
              f"blast6 {n}: E-value {f[10]} vs {row[8]}")


def check_psl(work, out, light, maf):
    path = os.path.join(work, "out.psl")
    mine = [line.split("\t") for line in lines(out["psl"])]
    hsps = [h for q in SearchIO.parse(path, "blat-psl") for hit in q for h in hit.hsps]
    check(len(hsps) == len(light), f"blat-psl reads {len(hsps)} of {len(light)} lines")
    # The same lines as -d 5 apart from its names and track lines.
    d5 = [line.split("\t") for line in lines(out["d5"]) if not line.startswith("track ")]
    check(len(d5) == len(mine), "PSL as many lines as -d 5")
    for n, (a, b) in enumerate(zip(mine, d5)):
        check(a[:9] + a[10:13] + a[14:] == b[:9] + b[10:13] + b[14:], f"PSL {n} == -d 5 line")
    read = {}
    for h in hsps:
        ranges = h.query_range_all, h.hit_range_all
        key = (h.query_id, h.hit_id, min(r[0] for r in ranges[0]), max(r[1] for r in ranges[0]),
               min(r[0] for r in ranges[1]), max(r[1] for r in ranges[1]),
               h.fragments[0].query_strand)
        read.setdefault(key, []).append(h)
    for n, (f, m) in enumerate(zip(mine, maf)):
        matches, mism, rep, ncount = map(int, f[:4])
        # Alignments that share both ranges are told apart by their counts.
        same = read.get((f[9], f[13], int(f[11]), int(f[12]), int(f[15]), int(f[16]),
                         1 if f[8] == "+" else -1), [])
        check(same, f"blat-psl {n}: the line's ranges")
        check(any(h.ident_num == matches + rep and h.mismatch_num == mism
                  and h.query_gapopen_num == int(f[4]) and h.hit_gapopen_num == int(f[6])
                  for h in same), f"blat-psl {n}: counts as read")
        sizes = [int(x) for x in f[18].rstrip(",").split(",")]
        check(matches + mism + rep + ncount == sum(sizes), f"PSL {n}: counts add up")
        want = [0, 0, 0, 0]
        for x, y in zip(m["row1"], m["row2"]):
            if x == "-" or y == "-":
                continue
            if x in "Nn" or y in "Nn":
                want[3] += 1
            elif x.upper() == y.upper():
                want[2 if x.islower() else 0] += 1
            else:
                want[1] += 1
        check([matches, mism, rep, ncount] == want, f"PSL {n}: counts {f[:4]} vs {want}")
    # LAST reads the MAF: its PSL has the same blocks, coordinates and inserts.
    converted = subprocess.run(["maf-convert", "psl", os.path.join(work, "out.maf")],
                               capture_output=True, text=True)
    check(converted.returncode == 0, "maf-convert psl: " + converted.stderr[-300:])
    theirs = [line.split("\t") for line in lines(converted.stdout)]
    check(len(theirs) == len(mine), f"maf-convert psl: {len(theirs)} lines")
    for n, (a, b) in enumerate(zip(mine, theirs)):
        check(a[4:] == b[4:], f"maf-convert psl {n}: {b[4:9]} vs {a[4:9]}")
    sam = subprocess.run(["maf-convert", "sam", os.path.join(work, "out.maf")],
                         capture_output=True, text=True)
    check(sam.returncode == 0, "maf-convert sam: " + sam.stderr[-300:])
    records = [line for line in lines(sam.stdout) if not line.startswith("@")]
    check(len(records) == len(mine), f"maf-convert sam: {len(records)} records")


def check_bed(work, first, light, maf):
    bed = os.path.join(work, "out.bed")
    rows = [line.split("\t") for line in lines(open(bed).read())]
    check(len(rows) == len(light), "BED lines")
    check(all(len(r) == 6 and 0 <= int(r[4]) <= 1000 and r[5] in "+-" for r in rows),
          "BED6 fields")

    def tool(*arguments):
        done = subprocess.run(["bedtools", *arguments], capture_output=True, text=True)
        check(done.returncode == 0 and "Error" not in done.stderr,
              f"bedtools {arguments[0]}: {done.stderr[-300:]}")
        return lines(done.stdout)

    sorted_bed = os.path.join(work, "sorted.bed")
    with open(sorted_bed, "w") as f:
        f.write("\n".join(tool("sort", "-i", bed)) + "\n")
    check(len(lines(open(sorted_bed).read())) == len(rows), "bedtools sort keeps every line")
    merged = tool("merge", "-s", "-i", sorted_bed)
    strands = {r[5] for r in rows}
    check(0 < len(merged) <= len(rows), "bedtools merge -s merges")
    hits = tool("intersect", "-s", "-u", "-a", bed, "-b", bed)
    check(len(hits) == len(rows), "bedtools intersect -s finds every line on its strand")
    if "-" in strands and "+" in strands:
        opposite = tool("intersect", "-S", "-u", "-a", bed, "-b", bed)
        check(len(opposite) < len(rows), "intersect -S separates the strands")
    fasta = tool("getfasta", "-s", "-tab", "-fi", first, "-bed", bed)
    check(len(fasta) == len(rows), "bedtools getfasta: one sequence per line")
    for n, (line, m) in enumerate(zip(fasta, maf)):
        check(line.split("\t")[1] == m["row1"].replace("-", ""),
              f"getfasta {n}: the alignment's first-file letters")
    for n, (r, m) in enumerate(zip(rows, maf)):
        check(r[3] == f"{m['name2']}:{m['start2']}-{m['start2'] + m['size2']}",
              f"BED {n}: name is the second-file range")


if __name__ == "__main__":
    sys.exit(main())
