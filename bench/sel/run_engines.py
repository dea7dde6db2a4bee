#!/usr/bin/env python3
"""Runs the same small programs on the expression language and on other script
engines, whole process by whole process, and prints their times side by side
with the ratios of ours against each.

Usage: run_engines.py --sel PATH [--runs N] [--only NAME,...] [--engines NAME,...]

Each program of bench/sel/scripts runs --runs times (default 3) on every
engine; the median is kept, less the median of the engine's empty script (its
start-up). A ratio above 1 means ours took longer. Each engine's output is
compared with node's; a cell whose output differs is marked '*' and the
difference listed below the table (number formatting may differ on purpose).

The programs: fib (recursive calls), loop (integer arithmetic in a 10^6 loop),
strbuild (a string of 10^4 pieces), json (parse and stringify a generated
1 MB document, five rounds) and template (10^4 expansions of a 1 KB template
with 20 blocks: ours runs template.tpl with --repeat, the others build the
same text in a loop).
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scripts")
PROGRAMS = ["fib", "loop", "strbuild", "json", "template"]
TEMPLATE_EXPANSIONS = 10000
JSON_SEED = 2026
JSON_SIZE = 1 << 20

# name -> (command before the script, script suffix, text put before each script)
ENGINES = {
    "tessary-sel": (None, ".sel.js", ""),
    "duk": (["duk"], ".js", ""),
    "mujs": (["mujs"], ".js", ""),
    "lua5.4": (["lua5.4"], ".lua", ""),
    "node --jitless": (["node", "--jitless"], ".js",
                       "var print = function (s) { process.stdout.write(s + '\\n'); };\n"),
}
REFERENCE = "node --jitless"


def json_document(size, seed):
    """A reproducible JSON text of about size bytes: records of integers,
    booleans, null, short strings and nested arrays. Strings hold only letters,
    digits and spaces, so the text can sit in any engine's quoted literal."""
    rng = random.Random(seed)
    words = ["alpha", "beta", "gamma", "delta", "host", "agent", "disk", "load", "up", "down"]
    records = []
    length = 2
    while length < size:
        record = ('{"id":%d,"name":"%s %d","active":%s,"owner":null,"tags":[%s],'
                  '"stats":{"load":%d,"users":%d,"disk":[%s]}}') % (
            len(records), rng.choice(words), rng.randrange(1000),
            "true" if rng.random() < 0.5 else "false",
            ",".join('"%s"' % rng.choice(words) for _ in range(rng.randrange(1, 5))),
            rng.randrange(100), rng.randrange(10000),
            ",".join(str(rng.randrange(1 << 30)) for _ in range(rng.randrange(1, 6))))
        records.append(record)
        length += len(record) + 1
    return '{"records":[' + ",".join(records) + "]}"


def prelude(program, engine, work):
    """What goes before a program: the JSON text for json."""
    if program != "json":
        return ""
    text = json_document(JSON_SIZE, JSON_SEED)
    return ("local text = '%s'\n" if engine == "lua5.4" else "var text = '%s';\n") % text


def command(engine, program, sel, work):
    """The command that runs program on engine, writing the script it needs
    into work."""
    base, suffix, head = ENGINES[engine]
    if engine == "tessary-sel" and program == "template":
        return [sel, "--repeat", str(TEMPLATE_EXPANSIONS), "-t",
                os.path.join(SCRIPTS, "template.tpl")]
    with open(os.path.join(SCRIPTS, program + suffix)) as f:
        body = f.read()
    path = os.path.join(work, "%s-%s%s" % (program, engine.split()[0], suffix))
    with open(path, "w") as f:
        f.write(head + prelude(program, engine, work) + body)
    return ([sel] if base is None else base) + [path]


def run(cmd, runs):
    """The median wall time of runs runs in seconds, and the last output;
    None and the error text when the program fails."""
    times = []
    out = b""
    for _ in range(runs):
        start = time.perf_counter()
        done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        times.append(time.perf_counter() - start)
        if done.returncode != 0:
            return None, done.stderr.decode(errors="replace").strip()[:300]
        out = done.stdout
    return statistics.median(times), out


def summary(out):
    """Output short enough to compare and show: the text, or its size."""
    if len(out) <= 40:
        return out.decode(errors="replace").strip()
    return "%d bytes" % len(out)


def main():
    parser = argparse.ArgumentParser(
        description=__doc__.split("\n\n")[0],
        epilog=__doc__.split("\n\n", 2)[2], formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--sel", required=True, help="the tessary-sel program")
    parser.add_argument("--runs", type=int, default=3, help="runs per program and engine (3)")
    parser.add_argument("--only", help="programs to run, comma-separated (all: %s)" % ",".join(PROGRAMS))
    parser.add_argument("--engines", help="engines to run, comma-separated (all: %s)" % ",".join(ENGINES))
    args = parser.parse_args()

    programs = args.only.split(",") if args.only else PROGRAMS
    engines = args.engines.split(",") if args.engines else list(ENGINES)
    for name in programs:
        if name not in PROGRAMS:
            parser.error("unknown program %s" % name)
    for name in engines:
        if name not in ENGINES:
            parser.error("unknown engine %s" % name)
    missing = [e for e in engines if e != "tessary-sel" and shutil.which(ENGINES[e][0][0]) is None]
    if missing:
        print("not installed, left out: %s (scripts/setup installs them)" % ", ".join(missing))
        engines = [e for e in engines if e not in missing]

    work = tempfile.mkdtemp(prefix="bench-engines-")
    try:
        startup = {}
        for engine in engines:
            startup[engine], _ = run(command(engine, "empty", args.sel, work), args.runs)
        results = {}  # (program, engine) -> (seconds or None, output or error)
        for program in programs:
            for engine in engines:
                seconds, out = run(command(engine, program, args.sel, work), args.runs)
                if seconds is not None and startup[engine] is not None:
                    seconds = max(seconds - startup[engine], 0.0)
                results[program, engine] = (seconds, out)
                sys.stderr.write(".")
                sys.stderr.flush()
        sys.stderr.write("\n")
    finally:
        shutil.rmtree(work)

    width = max(len(e) for e in engines) + 2
    print("Milliseconds per program, start-up subtracted (median of %d runs)" % args.runs)
    print("%-10s" % "program" + "".join("%*s" % (width, e) for e in engines))
    print("%-10s" % "start-up" + "".join(
        "%*s" % (width, "-" if startup[e] is None else "%.1f" % (startup[e] * 1000)) for e in engines))
    notes = []
    for program in programs:
        reference = results.get((program, REFERENCE))
        row = "%-10s" % program
        for engine in engines:
            seconds, out = results[program, engine]
            if seconds is None:
                row += "%*s" % (width, "failed")
                notes.append("%s on %s failed: %s" % (program, engine, out))
                continue
            mark = ""
            if reference and reference[0] is not None and engine != REFERENCE and out != reference[1]:
                mark = "*"
                notes.append("%s on %s printed %s, node %s" % (
                    program, engine, summary(out), summary(reference[1])))
            row += "%*s" % (width, "%.1f%s" % (seconds * 1000, mark))
        print(row)

    if "tessary-sel" in engines:
        others = [e for e in engines if e != "tessary-sel"]
        print()
        print("Ratio ours / other (above 1: ours slower)")
        print("%-10s" % "program" + "".join("%*s" % (width, e) for e in others))
        for program in programs:
            ours = results[program, "tessary-sel"][0]
            row = "%-10s" % program
            for engine in others:
                theirs = results[program, engine][0]
                if ours is None or theirs is None or theirs <= 0:
                    row += "%*s" % (width, "-")
                else:
                    row += "%*s" % (width, "%.2f" % (ours / theirs))
            print(row)
    for note in notes:
        print("* " + note)


if __name__ == "__main__":
    main()
