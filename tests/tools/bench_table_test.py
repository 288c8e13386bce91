#!/usr/bin/env python3
"""The benchmark table prints every figure it was given (no nan, no 0.0 for a
sub-microsecond figure), sets a figure beside an earlier run's with --compare,
and never writes its record over an earlier one."""
import json
import os
import subprocess
import sys
import tempfile

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "bench-table")
RUN = {"benchmarks": [
    {"name": "append/ours", "real_time": 120.0, "time_unit": "ms"},
    {"name": "append/sqlite", "real_time": 100.0, "time_unit": "ms"},
    {"name": "BM_Evaluate/UPPER(NAME)", "real_time": 350.0, "time_unit": "ns"},
    {"name": "BM_ScanOnly/iterations:1", "real_time": 12.5, "time_unit": "ms"},
    {"name": "broken/ours", "error_occurred": True, "error_message": "disk full"},
    {"name": "open_screen/n10", "real_time": 5.0, "time_unit": "ms"},
    {"name": "open_screen/n1000", "real_time": 7.5, "time_unit": "ms"},
]}


def run(*args):
    return subprocess.run([sys.executable, TABLE, *args], capture_output=True, text=True)


def main():
    failures = []

    def expect(cond, what, out):
        if not cond:
            failures.append("%s\n--- output ---\n%s" % (what, out))

    with tempfile.TemporaryDirectory() as d:
        now = os.path.join(d, "now.json")
        with open(now, "w") as f:
            json.dump(RUN, f)
        earlier = os.path.join(d, "earlier.json")
        r = run("--save", earlier, now)
        out = r.stdout
        expect(r.returncode == 0, "a plain run succeeds", out + r.stderr)
        expect("nan" not in out, "no figure prints as nan", out)
        expect("3.50e-04" in out, "a sub-microsecond figure keeps its digits", out)
        expect("BM_ScanOnly" in out and "12.500" in out, "a figure without a peer has its own row", out)
        expect("1.20" in out, "ours is set beside its peer", out)
        expect("FAILED: broken/ours: disk full" in out, "a failed benchmark is named", out)
        expect("open_screen" in out and "1.50" in out, "directory sizes side by side", out)

        half = {"benchmarks": [dict(b, real_time=b["real_time"] / 2) for b in RUN["benchmarks"]
                               if not b.get("error_occurred")]}
        faster = os.path.join(d, "faster.json")
        with open(faster, "w") as f:
            json.dump(half, f)
        r = run("--compare", earlier, faster)
        expect(r.returncode == 0 and "now/earlier" in r.stdout and "0.50" in r.stdout,
               "--compare sets each figure beside the earlier run's", r.stdout + r.stderr)

        with open(earlier) as f:
            kept = f.read()
        r = run("--save", earlier, faster)
        with open(earlier) as f:
            expect(r.returncode != 0 and f.read() == kept, "an earlier record is never overwritten",
                   r.stdout + r.stderr)

        r = run("--compare", os.path.join(d, "missing.json"), now)
        expect(r.returncode == 2 and "missing.json" in r.stderr, "a missing earlier run is named", r.stderr)

    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
