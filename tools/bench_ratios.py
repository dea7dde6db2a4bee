#!/usr/bin/env python3
"""Prints the ratios of a benchmark run: each benchmark against its peer.

Usage: bench_ratios.py RESULTS.json RATIOS.txt
RATIOS.txt has one pair a line: "benchmark | peer | label" ('#' starts a comment).
"""
import json
import sys


def read_pairs(path):
    pairs = []
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                name, peer, label = (part.strip() for part in line.split("|", 2))
                pairs.append((name, peer, label))
    return pairs


def main(results_path, ratios_path):
    with open(results_path) as f:
        runs = {b["name"]: b for b in json.load(f)["benchmarks"] if b.get("run_type") != "aggregate"}
    for name, peer, label in read_pairs(ratios_path):
        if name in runs and peer in runs:
            a, b = runs[name], runs[peer]
            print(f"{label}: {a['real_time']:.2f} / {b['real_time']:.2f} {a['time_unit']} = "
                  f"{a['real_time'] / b['real_time']:.2f}")
    for name, run in runs.items():
        if "items_per_second" in run:
            print(f"{name}: {run['items_per_second']:.0f} items/s")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
