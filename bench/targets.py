#!/usr/bin/env python3
"""The speed targets, each our command against its peer on the floor corpora:
the two run in turn (ours, peer; peer, ours; ...) so that the machine's load
falls on both alike, and the table gives the medians of the rounds.

  bench/targets.py BIN CORPUS [ROUNDS]
"""
import os
import statistics
import subprocess
import sys
import time


def run_once(command, directory, cpus):
    # The child inherits the CPUs of this process as it is started: no
    # taskset to exec and no preexec hook to slow the start of one side.
    everything = os.sched_getaffinity(0)
    start = time.perf_counter()
    if cpus:
        os.sched_setaffinity(0, cpus)
    try:
        child = subprocess.Popen(command, cwd=directory, shell=isinstance(command, str),
                                 stdout=subprocess.DEVNULL)
    finally:
        os.sched_setaffinity(0, everything)
    if child.wait() != 0:
        raise SystemExit(f"{command} failed")
    return time.perf_counter() - start


def measure(ours, peer, rounds):
    """Medians of ours and peer, each (command, directory, cpus), run in turn."""
    times = ([], [])
    run_once(*ours)
    run_once(*peer)
    for turn in range(rounds):
        order = (0, 1) if turn % 2 == 0 else (1, 0)
        for side in order:
            times[side].append(run_once(*(ours, peer)[side]))
    return statistics.median(times[0]), statistics.median(times[1])


def main():
    bin_dir, corpus = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 11
    usable = sorted(os.sched_getaffinity(0))
    one = {usable[0]}
    vimro, dunex, moxi = (os.path.join(bin_dir, name) for name in ("vimro", "dunex", "MOXI"))
    tree = os.path.join(corpus, "floor-tree")
    text = os.path.join(corpus, "floor-text")
    pipe = os.path.join(corpus, "floor-moxi")
    files = sorted((d for d in os.listdir(corpus) if d.startswith("floor-files")),
                   key=lambda d: int(d[len("floor-files"):-1]))
    patterns = os.path.join(corpus, "floor-patterns")
    find_cat = ["find", ".", "-name", "*.ASM", "-exec", "cat", "{}", "+"]
    twenty = ["P%02d.ASM" % n for n in range(20)]
    three = ["*.ASM", "F*.ASM", "?0*.ASM"]
    rows = [
        # Both on the same CPU, so that what else runs there weighs on both.
        ("vimro, one thread, vs `find -exec cat`", "1.30x", 1.05,
         ([vimro, "*.ASM"], tree, one), (find_cat, tree, one)),
        ("vimro, all cores, vs `find -exec cat`", "(one thread)", 0.40,
         ([vimro, "*.ASM"], tree, None), (find_cat, tree, None)),
        ("dunex vs `cat -n`, one 100 MB file", "1.14x", 0.80,
         ([dunex, "text.txt"], text, None), (["cat", "-n", "text.txt"], text, None)),
        ("dunex -L80 vs `cat -n`", "1.22x", 0.90,
         ([dunex, "-L80", "text.txt"], text, None), (["cat", "-n", "text.txt"], text, None)),
        ("`MOXI T <in \\| cat` vs `cat <in \\| cat`, 100 MB", "2.3x", 1.30,
         (f"{moxi} kanji.txt <moxi.txt | cat >/dev/null", pipe, None),
         ("cat <moxi.txt | cat >/dev/null", pipe, None)),
        (f"vimro {files[1][11:]} files / {files[0][11:]} files of 5 lines", "7-10x", 10.5,
         ([vimro, "*.ASM"], os.path.join(corpus, files[1]), None),
         ([vimro, "*.ASM"], os.path.join(corpus, files[0]), None)),
        ("dunex 20 patterns / 1 pattern, 800 directories", "17x", 2.0,
         ([dunex] + twenty, patterns, None), ([dunex, twenty[0]], patterns, None)),
        # Each of the three finds every file, so every file is found three
        # times and counted once: the most the patterns can cost.
        ("vimro 3 patterns / 1 pattern, the same 5 000 files", "(new)", 1.20,
         ([vimro] + three, tree, None), ([vimro, "*.ASM"], tree, None)),
        ("vimro 3 patterns / 1 pattern, one thread", "(new)", 1.20,
         ([vimro] + three, tree, one), ([vimro, "*.ASM"], tree, one)),
    ]
    print(f"Machine: {os.cpu_count()} cores, this run may use {len(usable)}; "
          f"medians of {rounds} interleaved rounds")
    print()
    print("| what | today | target | measured | ours s | peer s | |")
    print("|---|---:|---:|---:|---:|---:|---|", flush=True)
    for what, today, target, ours, peer in rows:
        print(f"  {what} ...", file=sys.stderr)
        mine, theirs = measure(ours, peer, rounds)
        ratio = mine / theirs
        verdict = "met" if ratio <= target else "NOT met"
        if "all cores" in what and len(usable) < 4:
            verdict = f"not measurable: {len(usable)} CPUs"
        print(f"| {what} | {today} | <= {target:.2f}x | {ratio:.2f}x | {mine:.3f} | {theirs:.3f} "
              f"| {verdict} |", flush=True)


if __name__ == "__main__":
    main()
