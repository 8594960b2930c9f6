"""The rows of bench/run's one table: each benchmark appends its rows to a
file of JSON lines (--results), and bench/table.py prints them together."""
import json


def append(path, name, program, baseline, unit, against, ratio, goal, met):
    """One row: `program` and `baseline` in `unit`, `against` naming the
    baseline, `goal` as text ("<= 1.10") and whether `met`."""
    if not path:
        return
    row = {"name": name, "program": program, "baseline": baseline, "unit": unit,
           "against": against, "ratio": ratio, "goal": goal, "met": bool(met)}
    with open(path, "a") as f:
        f.write(json.dumps(row) + "\n")
