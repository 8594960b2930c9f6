"""Prints bench/run's one table from the rows the benchmarks appended.

    python3 bench/table.py RESULTS
"""
import json
import sys


def number(value, unit):
    if value is None:
        return "-"
    return ("%.2f %s" if abs(value) < 10 else "%.1f %s") % (value, unit)


def main():
    with open(sys.argv[1]) as f:
        rows = [json.loads(line) for line in f if line.strip()]
    header = ("measure", "this program", "baseline", "against", "ratio", "goal", "")
    lines = [header]
    for r in rows:
        lines.append((r["name"], number(r["program"], r["unit"]), number(r["baseline"], r["unit"]),
                      r["against"] or "-", "-" if r["ratio"] is None else "%.2f" % r["ratio"],
                      r["goal"], "met" if r["met"] else "MISSED"))
    widths = [max(len(line[i]) for line in lines) for i in range(len(header))]
    rule = "  ".join("-" * w for w in widths)
    print(rule)
    for n, line in enumerate(lines):
        print("  ".join(cell.ljust(w) for cell, w in zip(line, widths)).rstrip())
        if n == 0:
            print(rule)
    print(rule)


if __name__ == "__main__":
    main()
