#!/usr/bin/env python3
"""Scores kelvoro-report's amount reading on documents with .meant sidecars.

Usage: scripts/score-amounts.py REPORT_TOOL FOLDER...

For each NN-kind.txt beside its NN-kind.meant: whether --meant gives the meant
total, and how many window corrections would reach it at most: each number
counted that should not be is one 金額に入れない (a line all of whose counted
numbers are wrong is one この行を金額に入れない); each number the reading saw
but left out that should count as it stands is one 金額に入れる; a number
that must count otherwise (a sign, a product) cannot be reached by a pick.
"""
import collections
import subprocess
import sys
from pathlib import Path


def meant(sidecar):
    total, counts = None, collections.Counter()
    for line in sidecar.read_text(encoding="utf-8").splitlines():
        f = line.split("\t")
        if f[0] == "total":
            total = f[1]
        elif f[0] == "count":
            counts[(int(f[1]), canon(f[2]))] += 1
    return total, counts


def canon(v):
    v = v.strip()
    if "." in v:
        v = v.rstrip("0").rstrip(".")
    return "0" if v in ("-0", "") else v


def reading(tool, doc):
    out = subprocess.run([tool, "--amounts", str(doc)], capture_output=True, text=True).stdout
    counted, seen, total = collections.Counter(), collections.Counter(), None
    for line in out.splitlines():
        f = line.split("\t")
        if f[0] == "TOTAL":
            total = f[1]
        if len(f) < 4 or ":" not in f[0]:
            continue
        ln = int(f[0].split(":")[0])
        if f[2]:
            counted[(ln, canon(f[2]))] += 1
        digits = "".join(c for c in f[1] if c.isdigit() or c == ".")
        seen[(ln, canon(digits))] += 1
    return total, counted, seen


def actions(expected, counted, seen):
    extra = counted - expected
    missing = expected - counted
    n = 0
    lines = collections.defaultdict(int)
    for (ln, _), k in extra.items():
        lines[ln] += k
    for ln, k in lines.items():
        on_line = sum(v for (l, _), v in counted.items() if l == ln)
        keep = sum(v for (l, _), v in expected.items() if l == ln)
        n += 1 if keep == 0 or k == 1 else k
        del on_line
    for key, k in missing.items():
        if seen[key] >= k:
            n += k
        else:
            return None  # a sign or a product no pick gives
    return n


def main():
    tool = sys.argv[1]
    right = within2 = docs = 0
    for folder in sys.argv[2:]:
        for sidecar in sorted(Path(folder).glob("*.meant")):
            doc = sidecar.with_suffix(".txt")
            total, expected = meant(sidecar)
            got, counted, seen = reading(tool, doc)
            n = actions(expected, counted, seen)
            ok = canon(got or "") == canon(total)
            docs += 1
            right += ok
            within2 += ok or (n is not None and n <= 2)
            print(f"{doc.name}\t{'right' if ok else 'wrong'}\tmeant {total}\tread {got}\tactions {n if n is not None else '-'}")
    print(f"right {right} of {docs}; within two corrections {within2} of {docs}")


if __name__ == "__main__":
    main()
