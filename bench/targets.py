#!/usr/bin/env python3
"""The speed targets, each our command against its peer on the floor and peer
corpora: the two run in turn (ours, peer; peer, ours; ...) so that the
machine's load falls on both alike, and the table gives the ratio of the
medians of the rounds, with the spread of the ratios of single rounds.

  bench/targets.py BIN CORPUS [ROUNDS [WORD]]

With WORD only the rows whose text holds it are measured.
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
    """Medians of ours and peer, each (command, directory, cpus), run in turn,
    and the lowest and highest ratio of one round's pair."""
    times = ([], [])
    run_once(*ours)
    run_once(*peer)
    for turn in range(rounds):
        order = (0, 1) if turn % 2 == 0 else (1, 0)
        for side in order:
            times[side].append(run_once(*(ours, peer)[side]))
    ratios = [mine / theirs for mine, theirs in zip(*times)]
    return statistics.median(times[0]), statistics.median(times[1]), min(ratios), max(ratios)


def floor_rows(bin_dir, corpus, one, two, six):
    """The rows of the floor and peer corpora (generate.py --floor and the
    peers); the 2-CPU rows run both commands on the same two CPUs."""
    vimro, dunex, moxi = (os.path.join(bin_dir, name) for name in ("vimro", "dunex", "MOXI"))
    tree = os.path.join(corpus, "floor-tree")
    text = os.path.join(corpus, "floor-text")
    pipe = os.path.join(corpus, "floor-moxi")
    files = sorted((d for d in os.listdir(corpus) if d.startswith("floor-files")),
                   key=lambda d: int(d[len("floor-files"):-1]))
    patterns = os.path.join(corpus, "floor-patterns")
    find_cat = ["find", ".", "-name", "*.ASM", "-exec", "cat", "{}", "+"]
    find_cat_n = ["find", ".", "-name", "*.ASM", "-exec", "cat", "-n", "{}", "+"]
    # The peers as a user types them: ripgrep counting every line of the
    # tree's .ASM files, its walk and reads on every core or on one.
    ripgrep = ["rg", "-c", "", "--no-ignore", "-g", "*.ASM", "."]
    ripgrep_one = ["rg", "-j1", "-c", "", "--no-ignore", "-g", "*.ASM", "."]
    peer_tree = os.path.join(corpus, "peer-tree")
    peer_text = os.path.join(corpus, "peer-text")
    peer_files = os.path.join(corpus, "peer-files")
    peer_sparse = os.path.join(corpus, "peer-sparse")
    peer_sparse16 = os.path.join(corpus, "peer-sparse16")
    # The peer shapes are a tenth for --quick: the 2 GB file tells which.
    text_bytes = os.path.getsize(os.path.join(peer_text, "TEXT.ASM"))
    scale = 10 if text_bytes < 1_000_000_000 else 1
    tree_files = f"{50_000 // scale:,}".replace(",", " ") + " files"
    tiny_files = f"{200_000 // scale:,}".replace(",", " ") + " files"
    big_file = f"one {2 / scale:g} GB file"
    twenty = ["P%02d.ASM" % n for n in range(20)]
    three = ["*.ASM", "F*.ASM", "?0*.ASM"]
    asm = os.path.join(corpus, "floor-asm")
    paper = ["--page", "60", "--tabs", "8", "-L80", "BIG.ASM"]
    return [
        # Both on the same CPU, so that what else runs there weighs on both.
        ("vimro, one thread, vs `find -exec cat`", "1.30x", 1.05,
         ([vimro, "*.ASM"], tree, one), (find_cat, tree, one)),
        ("vimro, all cores, vs `find -exec cat`", "(one thread)", 0.40,
         ([vimro, "*.ASM"], tree, None), (find_cat, tree, None)),
        # The forms for programs write the same rows from the same loop.
        ("vimro --json vs vimro, all cores", "2.1x", 1.10,
         ([vimro, "--json", "*.ASM"], tree, None), ([vimro, "*.ASM"], tree, None)),
        ("vimro --csv vs vimro, all cores", "2.6x", 1.10,
         ([vimro, "--csv", "*.ASM"], tree, None), ([vimro, "*.ASM"], tree, None)),
        ("dunex vs `cat -n`, one 100 MB file", "1.14x", 0.80,
         ([dunex, "text.txt"], text, None), (["cat", "-n", "text.txt"], text, None)),
        ("dunex -L80 vs `cat -n`", "1.22x", 0.90,
         ([dunex, "-L80", "text.txt"], text, None), (["cat", "-n", "text.txt"], text, None)),
        ("dunex, one CPU, vs `cat -n`, 1 GB of 13-byte lines", "0.94x", 0.35,
         ([dunex, "BIG.ASM"], asm, one), (["cat", "-n", "BIG.ASM"], asm, one)),
        ("dunex -L80, one CPU, vs `cat -n`, 1 GB of 13-byte lines", "0.94x", 0.35,
         ([dunex, "-L80", "BIG.ASM"], asm, one), (["cat", "-n", "BIG.ASM"], asm, one)),
        ("dunex host form vs Shift-JIS, --tabs 8 -L80 --page 60, one CPU", "(new)", 1.30,
         ([dunex, "--utf8"] + paper, asm, one), ([dunex] + paper, asm, one)),
        ("dunex, one CPU, vs `cat`, 1 GB of 13-byte lines", "15.5x", None,
         ([dunex, "BIG.ASM"], asm, one), (["cat", "BIG.ASM"], asm, one)),
        ("`dunex \\| cat`, one CPU, vs `cat \\| cat`, 1 GB of 13-byte lines", "(new)", None,
         (f"{dunex} BIG.ASM | cat >/dev/null", asm, one), ("cat BIG.ASM | cat >/dev/null", asm, one)),
        # The file cut into pieces listed on every core, written in order.
        ("dunex, all cores, vs `cat`, 1 GB of 13-byte lines", "15.5x", 2.0,
         ([dunex, "BIG.ASM"], asm, None), (["cat", "BIG.ASM"], asm, None)),
        ("`dunex \\| cat`, all cores, vs `cat \\| cat`, 1 GB of 13-byte lines", "(one thread)", 2.0,
         (f"{dunex} BIG.ASM | cat >/dev/null", asm, None),
         ("cat BIG.ASM | cat >/dev/null", asm, None)),
        ("dunex, 2 CPUs, vs `cat`, 1 GB of 13-byte lines", "(one thread)", None,
         ([dunex, "BIG.ASM"], asm, two), (["cat", "BIG.ASM"], asm, two)),
        ("`dunex \\| cat`, 2 CPUs, vs `cat \\| cat`, 1 GB of 13-byte lines", "(one thread)", None,
         (f"{dunex} BIG.ASM | cat >/dev/null", asm, two), ("cat BIG.ASM | cat >/dev/null", asm, two)),
        ("`MOXI T <in \\| cat` vs `cat <in \\| cat`, 100 MB", "2.3x", 1.30,
         (f"{moxi} kanji.txt <moxi.txt | cat >/dev/null", pipe, None),
         ("cat <moxi.txt | cat >/dev/null", pipe, None)),
        (f"vimro {files[1][11:]} files / {files[0][11:]} files of 5 lines", "7-10x", 10.5,
         ([vimro, "*.ASM"], os.path.join(corpus, files[1]), None),
         ([vimro, "*.ASM"], os.path.join(corpus, files[0]), None)),
        # A later pattern from the same start searches the directories the
        # first walk entered, without the walk.
        ("dunex 20 patterns / 1 pattern, 800 directories", "2.55x", 1.5,
         ([dunex] + twenty, patterns, None), ([dunex, twenty[0]], patterns, None)),
        # The tree's files listed on the workers, written in the order found.
        (f"dunex, all cores, vs `find -exec cat -n`, {tree_files}", "0.49x", 0.25,
         ([dunex, "*.ASM"], peer_tree, None), (find_cat_n, peer_tree, None)),
        (f"dunex, one CPU, vs `find -exec cat -n`, {tree_files}", "(new)", None,
         ([dunex, "*.ASM"], peer_tree, one), (find_cat_n, peer_tree, one)),
        (f"dunex, 2 CPUs, vs `find -exec cat -n`, {tree_files}", "(new)", None,
         ([dunex, "*.ASM"], peer_tree, two), (find_cat_n, peer_tree, two)),
        (f"vimro, one CPU, vs `find -exec cat`, {tree_files}", "1.9x", 1.0,
         ([vimro, "*.ASM"], peer_tree, one), (find_cat, peer_tree, one)),
        (f"vimro, one CPU, vs `wc -l`, {big_file}", "6x", 2.5,
         ([vimro, "*.ASM"], peer_text, one), (["wc", "-l", "TEXT.ASM"], peer_text, one)),
        (f"vimro, all cores, vs `cat`, {big_file}", "6x", 0.5,
         ([vimro, "*.ASM"], peer_text, None), (["cat", "TEXT.ASM"], peer_text, None)),
        (f"vimro, all cores, vs ripgrep, {tiny_files}", "0.84-1.11x", 0.8,
         ([vimro, "*.ASM"], peer_files, None), (ripgrep, peer_files, None)),
        (f"vimro, one CPU, vs `rg -j1`, {tiny_files}", "1.9x", 1.2,
         ([vimro, "*.ASM"], peer_files, one), (ripgrep_one, peer_files, one)),
        # Four threads open files at once on any machine: more CPUs are no slower.
        (f"vimro, all cores / 6 CPUs, {tiny_files}", "1.44x", 1.05,
         ([vimro, "*.ASM"], peer_files, None), ([vimro, "*.ASM"], peer_files, six)),
        ("vimro, all cores, vs ripgrep, sparse tree", "1.60x", 1.0,
         ([vimro, "*.ASM"], peer_sparse, None), (ripgrep, peer_sparse, None)),
        ("vimro, one CPU, vs `rg -j1`, sparse tree", "(new)", 0.5,
         ([vimro, "*.ASM"], peer_sparse, one), (ripgrep_one, peer_sparse, one)),
        ("vimro, all cores, vs ripgrep, sparse tree, every file 16 KB", "1.65x", None,
         ([vimro, "*.ASM"], peer_sparse16, None), (ripgrep, peer_sparse16, None)),
        ("vimro, 2 CPUs, vs ripgrep, sparse tree", "0.30x", None,
         ([vimro, "*.ASM"], peer_sparse, two), (ripgrep, peer_sparse, two)),
        ("vimro, 2 CPUs, vs ripgrep, sparse tree, every file 16 KB", "1.00x", None,
         ([vimro, "*.ASM"], peer_sparse16, two), (ripgrep, peer_sparse16, two)),
        (f"vimro, 2 CPUs, vs ripgrep, {tiny_files}", "0.71x", None,
         ([vimro, "*.ASM"], peer_files, two), (ripgrep, peer_files, two)),
        (f"vimro, 2 CPUs, vs ripgrep, {tree_files}", "0.36x", None,
         ([vimro, "*.ASM"], peer_tree, two), (ripgrep, peer_tree, two)),
        (f"vimro, 2 CPUs, vs `cat`, {big_file}", "1.34x", None,
         ([vimro, "*.ASM"], peer_text, two), (["cat", "TEXT.ASM"], peer_text, two)),
        (f"vimro, all cores, vs ripgrep, {tree_files}", "2.7x", 1.0,
         ([vimro, "*.ASM"], peer_tree, None), (ripgrep, peer_tree, None)),
        (f"vimro, one CPU, vs `rg -j1`, {tree_files}", "1.0x", 1.2,
         ([vimro, "*.ASM"], peer_tree, one), (ripgrep_one, peer_tree, one)),
        # Each of the three finds every file, so every file is found three
        # times and counted once: the most the patterns can cost.
        ("vimro 3 patterns / 1 pattern, the same 5 000 files", "(new)", 1.20,
         ([vimro] + three, tree, None), ([vimro, "*.ASM"], tree, None)),
        ("vimro 3 patterns / 1 pattern, one thread", "(new)", 1.20,
         ([vimro] + three, tree, one), ([vimro, "*.ASM"], tree, one)),
    ]


def zeb_rows(bin_dir, corpus, one, two):
    """ZEB against iconv on the kanji sources that generate.py --zeb makes
    (zeb-100 and zeb-1000, or what is there), from a file and through a pipe,
    on one CPU, on two and on every core, both writing a file (`> out`): ZEB
    reads a file twice, a pipe once with its converted text staged; iconv
    reads once."""
    zeb = os.path.join(bin_dir, "ZEB")
    iconv = "iconv -f CP932 -t UTF-8"
    rows = []
    made = sorted(int(d[len("zeb-"):]) for d in os.listdir(corpus) if d.startswith("zeb-"))
    for megabytes in made:
        directory = os.path.join(corpus, "zeb-%d" % megabytes)
        target = 1.3
        size = "1 GB" if megabytes == 1000 else "%d MB" % megabytes
        for cpus, on in ((one, "one CPU"), (two, "two CPUs"), (None, "all cores")):
            # The build that read the source whole, on the figures.
            before = {100: "1.72x", 1000: "2.06x"}.get(megabytes, "")
            rows.append((f"ZEB, {on}, vs `{iconv}`, {size}", before, target,
                         (f"{zeb} T.TXT <source.asm >out", directory, cpus),
                         (f"{iconv} <source.asm >out", directory, cpus)))
            rows.append((f"ZEB, {on}, vs `{iconv}`, {size} through a pipe", "(new)", target,
                         (f"cat source.asm | {zeb} P.TXT >out", directory, cpus),
                         (f"cat source.asm | {iconv} >out", directory, cpus)))
    return rows


def main():
    bin_dir, corpus = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 11
    only = sys.argv[4] if len(sys.argv) > 4 else ""
    usable = sorted(os.sched_getaffinity(0))
    one = {usable[0]}
    six = set(usable[:6])
    two = set(usable[:2])
    rows = zeb_rows(bin_dir, corpus, one, two)
    if os.path.isdir(os.path.join(corpus, "floor-tree")):
        rows += floor_rows(bin_dir, corpus, one, two, six)
    rows = [row for row in rows if only in row[0]]
    print(f"Machine: {os.cpu_count()} cores, this run may use {len(usable)}; "
          f"medians of {rounds} interleaved rounds")
    print()
    print("| what | before | target | measured | spread | ours s | peer s | |")
    print("|---|---:|---:|---:|---:|---:|---:|---|", flush=True)
    for what, today, target, ours, peer in rows:
        print(f"  {what} ...", file=sys.stderr)
        mine, theirs, lowest, highest = measure(ours, peer, rounds)
        ratio = mine / theirs
        verdict = "reported" if target is None else "met" if ratio <= target else "NOT met"
        if "all cores" in what and len(usable) < 4:
            verdict = f"not measurable: {len(usable)} CPUs"
        goal = "-" if target is None else f"<= {target:.2f}x"
        print(f"| {what} | {today} | {goal} | {ratio:.2f}x | {lowest:.2f}-{highest:.2f}x "
              f"| {mine:.3f} | {theirs:.3f} | {verdict} |", flush=True)


if __name__ == "__main__":
    main()
