#!/usr/bin/env python3
"""Prints the ratios of a benchmark run: each benchmark against its peer."""
import json
import sys

PAIRS = [
    ("BM_LogFilteredOut", "BM_BareIntegerCompare", "filtered-out log call / bare integer compare"),
    ("BM_DelayedEventRoundTrip/10000", "BM_DelayedEventRoundTrip/0",
     "delayed event round trip, 10,000 outstanding / none"),
    ("BM_DelayedEventRoundTrip/100000", "BM_DelayedEventRoundTrip/0",
     "delayed event round trip, 100,000 outstanding / none"),
    ("BM_LogToFile/real_time/threads:2", "BM_LogToFile/real_time/threads:1",
     "log entries to a file, ns per entry, 2 threads / 1 thread"),
]


def main(path):
    with open(path) as f:
        runs = {b["name"]: b for b in json.load(f)["benchmarks"] if b.get("run_type") != "aggregate"}
    for name, peer, label in PAIRS:
        if name in runs and peer in runs:
            a, b = runs[name], runs[peer]
            print(f"{label}: {a['real_time']:.2f} / {b['real_time']:.2f} {a['time_unit']} = "
                  f"{a['real_time'] / b['real_time']:.2f}")
    for name, run in runs.items():
        if "items_per_second" in run:
            print(f"{name}: {run['items_per_second']:.0f} entries/s")


if __name__ == "__main__":
    main(sys.argv[1])
