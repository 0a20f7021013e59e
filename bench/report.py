#!/usr/bin/env python3
"""Prints bench/run's table: per group, our program first, then each peer with
the ratio of our median to the peer's."""
import glob
import json
import os
import re
import sys

OURS = ("vimro", "dunex", "MOXI", "ZEB")


def load(directory):
    groups = {}
    for path in sorted(glob.glob(os.path.join(directory, "*.json"))):
        base = os.path.basename(path)[:-5]
        group, name = base.split(".", 1)
        result = json.load(open(path))["results"][0]
        rss_path = os.path.join(directory, base + ".rss")
        rss = int(open(rss_path).read().split()[-1]) / 1024 if os.path.exists(rss_path) else 0
        groups.setdefault(group, []).append((name, result["median"], rss))
    for path in sorted(glob.glob(os.path.join(directory, "*.once"))):
        group, name = os.path.basename(path)[:-5].split(".", 1)
        seconds, rss = open(path).read().split()[-2:]
        groups.setdefault(group, []).append((name + " (1 run)", float(seconds), int(rss) / 1024))
    return groups


def main():
    groups = load(sys.argv[1])
    print("Machine: " + sys.argv[2])
    print()
    print("| corpus | command | median s | max RSS MiB | ours / this |")
    print("|---|---|---:|---:|---:|")
    order = ["asm tree", "text file numbered", "text file -L80", "converted source", "kanji source",
             "scaling"]
    for group in order:
        rows = groups.get(group, [])
        ours = [r for r in rows if r[0].split()[0] in OURS]
        ours.sort(key=lambda r: int((re.findall(r"\d+", r[0]) or ["0"])[0]))
        peers = [r for r in rows if r[0].split()[0] not in OURS]
        for name, median, rss in ours:
            print(f"| {group} | **{name}** | {median:.3f} | {rss:.1f} | |")
        for name, median, rss in peers:
            ratio = ours[0][1] / median if ours and median > 0 else float("nan")
            print(f"| {group} | {name} | {median:.3f} | {rss:.1f} | {ratio:.2f} |")
        if group == "scaling" and len(ours) >= 2:
            print(f"| scaling | {ours[-1][0]} / {ours[0][0]} | {ours[-1][1] / ours[0][1]:.1f} x | | |")


if __name__ == "__main__":
    main()
