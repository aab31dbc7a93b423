#!/usr/bin/env python3
"""Whole-process figures of fbdview, each against a floor or a baseline measured in the same run.

The commands of one comparison run in turns (the order rotating each round), and each figure is
the median over the rounds of the ratio within a round. Wall time is what a user waits; CPU time
(user + system of the process and every child it waited for) is what a run costs a shared
machine, whatever runs beside it. Each figure is printed with its goal and "ok" or "MISSED";
the exit status is 1 when a figure misses its goal. bench/processes.sh builds what this needs.
"""

import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BATCH_SIZES = {"300k": 300_000, "3M": 3_000_000}
COLD_LIST_SIZES = (1, 20, 50, 200)
SECTIONS = ("batch", "jobs", "load", "search", "memory", "sharing")


class Command:
    """A program to run: its arguments, extra environment and the file on standard input."""

    def __init__(self, argv, env=None, stdin=None, exits=(0,)):
        self.argv = [str(a) for a in argv]
        self.env = dict(os.environ, **(env or {}))
        self.stdin = stdin
        self.exits = exits

    def run(self):
        """Runs it once; returns its wall and CPU seconds."""
        with open(self.stdin or os.devnull, "rb") as stdin:
            start = time.perf_counter()
            process = subprocess.Popen(self.argv, stdin=stdin, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, env=self.env)
            _, status, usage = os.wait4(process.pid, 0)
            wall = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        if process.returncode not in self.exits:
            sys.exit(f"processes.py: {' '.join(self.argv)} exited with {process.returncode}")
        return wall, usage.ru_utime + usage.ru_stime


def measure(commands, runs):
    """Runs each named command once to warm up, then runs rounds of all of them in turn.
    Returns, for each name, a list of (wall, cpu) with one entry per round."""
    names = list(commands)
    for name in names:
        commands[name].run()
    results = {name: [] for name in names}
    for round_ in range(runs):
        shift = round_ % len(names)
        for name in names[shift:] + names[:shift]:
            wall, cpu = commands[name].run()
            results[name].append((wall, cpu))
    return results


def ratio(results, ours, base, kind):
    """The median over the rounds of ours / base, by wall (0) or CPU (1) time."""
    return statistics.median(a[kind] / b[kind] for a, b in zip(results[ours], results[base]))


def median_of(results, name, kind):
    return statistics.median(r[kind] for r in results[name])


WALL, CPU = 0, 1


class Report:
    """Prints each figure with its goal and keeps count of the missed ones."""

    def __init__(self):
        self.missed = []

    @staticmethod
    def heading(text):
        print(f"\n{text}", flush=True)

    def figure(self, label, value, goal=None, unit="", digits=2):
        """goal is ("<=", limit), (">=", limit) or None for a figure only reported."""
        text = f"{value:.{digits}f}{unit}"
        if goal is None:
            goal_text, mark = "report", ""
        else:
            op, limit = goal
            goal_text = f"{op} {limit:g}{unit}"
            met = value <= limit if op == "<=" else value >= limit
            mark = "ok" if met else "MISSED"
            if not met:
                self.missed.append(label)
        print(f"  {label:<58} {text:>9}  {goal_text:<10} {mark}", flush=True)


def write_lines(path, count):
    """Lines of the three kinds a host sends: both parameters, one, and a refused filter text."""
    rng = random.Random(1)
    with open(path, "w") as out:
        for _ in range(count):
            r = rng.random()
            if r < 0.5:
                line = {"DelayTime": rng.randint(-100, 20000),
                        "Filter": '{"filter_confirm":1,"filter_return":0}'}
            elif r < 0.8:
                line = {"DelayTime": rng.randint(0, 14400)}
            else:
                line = {"Filter": "x"}
            out.write(json.dumps(line, separators=(",", ":")) + "\n")


class Bench:
    """The sections of the run: each section_ method measures and prints one group."""

    def __init__(self, args, work):
        self.args = args
        self.work = work
        build = os.path.abspath(args.build)
        self.fbdview = os.path.join(build, "bin", "fbdview")
        self.plugin = os.path.join(build, "lib", "fbd", "plugins", "libalarmdelay.so")
        self.floors = os.path.join(build, "bench")
        self.baseline = os.path.abspath(args.baseline) if args.baseline else None
        self.report = Report()
        self._lines = {}

    def floor(self, name):
        return os.path.join(self.floors, name)

    def plugin_of(self, fbdview):
        """The plug-in built beside an fbdview: each build is measured with its own."""
        return os.path.join(os.path.dirname(fbdview), "..", "lib", "fbd", "plugins",
                            "libalarmdelay.so")

    def batch(self, size, jobs=1, fbdview=None):
        fbdview = fbdview or self.fbdview
        return Command([fbdview, "check", "--batch", self.lines(size), "--jobs", jobs,
                        "--plugin", self.plugin_of(fbdview)], exits=(0, 1))

    def lines(self, size):
        """The input file of a size, written when first asked for."""
        if size not in self._lines:
            self._lines[size] = os.path.join(self.work, f"{size}.jsonl")
            write_lines(self._lines[size], BATCH_SIZES[size])
        return self._lines[size]

    # check --batch with one job against the two floors, and against a baseline build.
    def section_batch(self):
        for size in BATCH_SIZES:
            commands = {
                "ours": self.batch(size),
                "fresh": Command([self.floor("batchfloor"), self.plugin, "fresh"],
                                 stdin=self.lines(size)),
                "reused": Command([self.floor("batchfloor"), self.plugin, "reused"],
                                  stdin=self.lines(size)),
            }
            if self.baseline:
                commands["baseline"] = self.batch(size, fbdview=self.baseline)
            runs = self.runs_for(size)
            self.report.heading(f"check --batch, {size} lines, 1 job ({runs} rounds)")
            results = measure(commands, runs)
            for base, goal, what in (("fresh", ("<=", 1.2), "fresh-block floor"),
                                     ("reused", None, "reused-block floor")):
                for kind, kind_name in ((CPU, "CPU"), (WALL, "wall")):
                    self.report.figure(f"{size} lines / {what}, {kind_name}",
                                       ratio(results, "ours", base, kind), goal, "x")
            if self.baseline:
                self.report.figure(f"{size} lines / baseline build, wall",
                                   ratio(results, "ours", "baseline", WALL), None, "x")
            self.report.figure(f"{size} lines, wall", median_of(results, "ours", WALL), None, " s")

    def runs_for(self, size):
        # A round of 3 M lines takes tens of seconds; fewer rounds keep the run short.
        return self.args.runs if BATCH_SIZES[size] < 1_000_000 else self.args.large_runs

    # --jobs N against one job on the large input.
    def section_jobs(self):
        size = "3M"
        commands = {jobs: self.batch(size, jobs) for jobs in (1, 2, 4, 8)}
        runs = self.runs_for(size)
        self.report.heading(f"check --batch --jobs N, {size} lines ({os.cpu_count()} cores, "
                            f"{runs} rounds)")
        results = measure(commands, runs)
        goals = {2: (">=", 1.8), 4: (">=", 3.4), 8: None}
        for jobs, goal in goals.items():
            self.report.figure(f"--jobs {jobs}, speed-up: wall of 1 job / wall",
                               ratio(results, 1, jobs, WALL), goal, "x")
        for jobs in goals:
            self.report.figure(f"--jobs {jobs}, CPU / CPU of 1 job",
                               ratio(results, jobs, 1, CPU), None, "x")

    # Commands that work on one block, and fbdview's start, against bare programs.
    def section_load(self):
        loadfloor = Command([self.floor("loadfloor"), self.plugin])
        commands = {
            "describe": Command([self.fbdview, "describe", "--plugin", self.plugin]),
            "check": Command([self.fbdview, "check", "--set", "DelayTime=5", "--plugin",
                              self.plugin], exits=(0, 1)),
            "loadfloor": loadfloor,
            "list": Command([self.fbdview, "list"],
                            env={"FBD_PROBE_CACHE": os.path.join(self.work, "list.json")}),
            "startfloor": Command([self.floor("startfloor")]),
        }
        self.report.heading(f"one block, and the start ({self.args.runs} rounds)")
        results = measure(commands, self.args.runs)
        for name, label in (("describe", "describe --plugin"), ("check", "check --set")):
            for kind, kind_name in ((WALL, "wall"), (CPU, "CPU")):
                self.report.figure(f"{label} / bare loader, {kind_name}",
                                   ratio(results, name, "loadfloor", kind), None, "x")
        self.report.figure("list, warm / bare QCoreApplication, wall",
                           ratio(results, "list", "startfloor", WALL), ("<=", 3), "x")

    def plugin_folder(self, name, count, plugin):
        folder = os.path.join(self.work, name)
        os.mkdir(folder)
        for i in range(count):
            shutil.copyfile(plugin, os.path.join(folder, f"libblock{i}.so"))
        return folder

    def list_command(self, folder, fbdview=None, cache=""):
        return Command([fbdview or self.fbdview, "list"],
                       env={"FBD_PLUGIN_PATH": folder, "FBD_PROBE_CACHE": cache})

    # A search: a warm list of 200 plug-ins against one, and cold lists of 1 to 200.
    def section_search(self):
        folders = {n: self.plugin_folder(f"plugins{n}", n, self.plugin) for n in COLD_LIST_SIZES}
        commands = {f"cold{n}": self.list_command(folders[n]) for n in COLD_LIST_SIZES}
        for n in (1, 200):
            commands[f"warm{n}"] = self.list_command(
                folders[n], cache=os.path.join(self.work, f"warm{n}.json"))
        if self.baseline:
            folder = self.plugin_folder("baseline200", 200, self.plugin_of(self.baseline))
            commands["baseline200"] = self.list_command(folder, fbdview=self.baseline)
        self.report.heading(f"a search ({os.cpu_count()} cores, {self.args.runs} rounds)")
        results = measure(commands, self.args.runs)
        self.report.figure("list, warm, 200 plug-ins / 1, CPU",
                           ratio(results, "warm200", "warm1", CPU), ("<=", 2), "x")
        for n in COLD_LIST_SIZES:
            per_plugin = 1000 * median_of(results, f"cold{n}", CPU) / n
            self.report.figure(f"list, cold, {plugins(n)}, CPU for each plug-in", per_plugin,
                               ("<=", 3) if n >= 20 else None, " ms")
        for n in COLD_LIST_SIZES:
            self.report.figure(f"list, cold, {plugins(n)}, wall",
                               1000 * median_of(results, f"cold{n}", WALL), None, " ms", 0)
        if self.baseline:
            self.report.figure("list, cold, 200 plug-ins / baseline build, wall",
                               ratio(results, "cold200", "baseline200", WALL), ("<=", 1.05), "x")
            self.report.figure("list, cold, 200 plug-ins, baseline build, CPU for each",
                               1000 * median_of(results, "baseline200", CPU) / 200, None, " ms")

    # The largest process of check --batch, its input through a pipe.
    def section_memory(self):
        self.report.heading("check --batch, peak resident memory of the largest process "
                            "(95 MiB: 100 MB)")
        # Short lines, whose answers are five times their size, hold the most answers waiting.
        short = os.path.join(self.work, "short.jsonl")
        with open(short, "w") as out:
            for _ in range(50):
                out.write('{"DelayTime":5}\n' * 100_000)
        feeds = (("5 M short lines", ["cat", short], (1, 8)),
                 ("one line of 1 GB", ["head", "-c", "1G", "/dev/zero"], (4,)))
        for what, feed_argv, job_counts in feeds:
            for jobs in job_counts:
                self.report.figure(f"{what} through a pipe, --jobs {jobs}",
                                   self.peak(feed_argv, jobs) / 2**20, ("<=", 95), " MiB", 0)

    def peak(self, feed_argv, jobs):
        """Bytes. GNU time forks fbdview from a small process: a child forked from this one
        would count this one's pages until it executes fbdview."""
        kib_file = os.path.join(self.work, "peak")
        feed = subprocess.Popen(feed_argv, stdout=subprocess.PIPE)
        check = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", kib_file, self.fbdview,
                                "check", "--batch", "-", "--jobs", str(jobs), "--plugin",
                                self.plugin], stdin=feed.stdout, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        feed.stdout.close()
        feed.wait()
        if check.returncode not in (0, 1):
            sys.exit(f"processes.py: check --batch - --jobs {jobs} exited with "
                     f"{check.returncode}")
        with open(kib_file) as f:
            return int(f.read().split()[-1]) * 1024

    # How evenly the workers of --jobs N share the lines: the CPU time of each.
    def section_sharing(self):
        self.report.heading("check --batch --jobs N, 3M lines: CPU seconds of each process, "
                            "sampled from /proc every 20 ms (one run each)")
        for jobs in (2, 4, 8):
            parent, workers = sample_workers(self.batch("3M", jobs))
            total = sum(workers)
            shares = ", ".join(f"{w:.2f} ({100 * w / total:.0f} %)" for w in workers)
            print(f"  --jobs {jobs}: fbdview {parent:.2f}; workers {shares}", flush=True)
            self.report.figure(f"--jobs {jobs}, busiest worker / mean of the workers",
                               max(workers) / (total / len(workers)), None, "x")


def plugins(count):
    return f"{count} plug-in" + ("s" if count > 1 else "")


def process_table():
    """pid -> (parent pid, name, CPU seconds) of every process now."""
    table = {}
    tick = os.sysconf("SC_CLK_TCK")
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        table[int(entry)] = (int(fields[1]), name, (int(fields[11]) + int(fields[12])) / tick)
    return table


def sample_workers(command):
    """Runs command, watching its process tree; returns the CPU seconds of the program itself
    and of each fbdview-child under it, as last seen before each ended."""
    process = subprocess.Popen(command.argv, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, env=command.env)
    seen = {}
    while process.poll() is None:
        table = process_table()
        tree = {process.pid}
        # Three passes reach the children's children's children.
        for _ in range(3):
            tree |= {pid for pid, (ppid, _, _) in table.items() if ppid in tree}
        for pid in tree & table.keys():
            seen[pid] = table[pid]
        time.sleep(0.02)
    if process.returncode not in command.exits:
        sys.exit(f"processes.py: {' '.join(command.argv)} exited with {process.returncode}")
    parent = seen.get(process.pid, (0, "", 0.0))[2]
    workers = sorted((cpu for pid, (_, name, cpu) in seen.items()
                      if name == "fbdview-child"), reverse=True)
    return parent, workers or [0.0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-bench", help="the Release build (build-bench)")
    parser.add_argument("--runs", type=int, default=7, help="rounds of each comparison (7)")
    # As many as the others: with five, one noisy round moved the --jobs figures by 0.1.
    parser.add_argument("--large-runs", type=int, default=7,
                        help="rounds of the comparisons on 3 M lines (7)")
    parser.add_argument("--baseline", help="the fbdview of another build, to compare against")
    parser.add_argument("--only", default=",".join(SECTIONS),
                        help="sections to run, of " + ", ".join(SECTIONS))
    args = parser.parse_args()
    sections = args.only.split(",")
    unknown = set(sections) - set(SECTIONS)
    if unknown:
        parser.error("unknown sections: " + ", ".join(sorted(unknown)))

    with tempfile.TemporaryDirectory() as work:
        os.environ["XDG_RUNTIME_DIR"] = os.path.join(work, "runtime")
        os.mkdir(os.environ["XDG_RUNTIME_DIR"], 0o700)
        bench = Bench(args, work)
        print("ratios: the median over the rounds of ours / the other in the same round")
        for section in SECTIONS:
            if section in sections:
                getattr(bench, "section_" + section)()
    if bench.report.missed:
        print(f"\n{len(bench.report.missed)} missed: " + "; ".join(bench.report.missed))
    return 1 if bench.report.missed else 0


if __name__ == "__main__":
    sys.exit(main())
