#!/usr/bin/env python3
"""Makes the benchmark corpora in a directory, deterministically from a seed.

  asm/        an assembler tree of .asm files in nested directories
  text.txt    one large file of such lines
  zeb.txt     a converted source with a placeholder every 40 bytes or so
  kanji.txt   its 1000-record correspondence file
  small10k/ and small100k/ (or small1k/ and small10k/ for --quick): many small files
  the read-floor shapes, each in a directory of its own:
  floor-tree/ 5 000 files of 1 000 short assembler lines in 350 directories
              (50 of 7: each top directory and its six subdirectories)
  floor-text/text.txt   one 100 MB file of such lines
  floor-moxi/moxi.txt   100 MB with 0 to 3 placeholders a line, and
  floor-moxi/kanji.txt  its 1000-record correspondence file
  floor-files10k/ and floor-files100k/ (floor-files1k/ and floor-files10k/
              for --quick): files of 5 short lines each, 25 to a directory,
              the directories two levels deep
  floor-patterns/  800 directories of 10 files each, among them P00.ASM to
              P19.ASM, each in one directory of its own (80 for --quick)
  the shapes measured against ripgrep (a tenth of each for --quick):
  peer-tree/  50 000 files of short lines, 30 KB on average (1.5 GB), 25 to a
              directory, the directories two levels deep
  peer-text/TEXT.ASM    one 2 GB file of short lines
  floor-asm/BIG.ASM     one 1 GB file of assembler lines of 13 bytes (tabs
                        among them) and CR LF
  peer-files/ 200 000 files of 5 short lines each, 25 to a directory

With --floor only the floor shapes are made; with --asm only asm/, the same
tree as in the full set.
"""
import argparse
import os
import random

MNEMONICS = ["mov", "add", "sub", "cmp", "jne", "jmp", "call", "push", "pop", "xor",
             "inc", "dec", "lea", "int", "ret", "shl", "and", "or", "test", "loop"]
REGISTERS = ["ax", "bx", "cx", "dx", "si", "di", "bp", "sp", "al", "ah", "dl", "es:[di]"]
COMMENT_WORDS = ["counter", "next", "entry", "buffer", "loop", "check", "the", "value",
                 "\x8c\x76\x8e\x5a"]


def make_lines(rng, count):
    lines = []
    for _ in range(count):
        kind = rng.random()
        if kind < 0.10:
            lines.append(b"")
        elif kind < 0.22:
            words = " ".join(rng.choice(COMMENT_WORDS) for _ in range(rng.randint(2, 9)))
            lines.append(b"; " + words.encode("latin-1"))
        elif kind < 0.25:
            lines.append(b"label%d:" % rng.randint(0, 9999))
        elif kind < 0.252:
            lines.append(b"\tdb\t'" + b"x" * rng.randint(600, 3000) + b"'")
        else:
            line = b"\t%s\t%s,%s" % (rng.choice(MNEMONICS).encode(), rng.choice(REGISTERS).encode(),
                                     rng.choice(REGISTERS).encode())
            if rng.random() < 0.4:
                line += b"\t\t; " + rng.choice(COMMENT_WORDS).encode("latin-1")
            lines.append(line)
    return lines


def write_source(path, rng, pool, size, crlf):
    end = b"\r\n" if crlf else b"\n"
    chunks = []
    written = 0
    while written < size:
        line = rng.choice(pool) + end
        chunks.append(line)
        written += len(line)
    with open(path, "wb") as f:
        f.write(b"".join(chunks))
    return written


def make_directories(root, rng, count):
    """A nested tree of count directories, each below one made before it."""
    names = ["SRC", "LIB", "IO", "MATH", "UTIL", "DRV", "SYS", "APP"]
    directories = [root]
    os.makedirs(root, exist_ok=True)
    while len(directories) < count:
        parent = rng.choice(directories)
        if parent.count(os.sep) - root.count(os.sep) >= 6:
            continue
        child = os.path.join(parent, rng.choice(names) + str(len(directories)))
        os.makedirs(child, exist_ok=True)
        directories.append(child)
    return directories


def make_tree(root, rng, pool, files, total_bytes):
    """About 25 files a directory, as in a real source tree."""
    per_file = max(200, total_bytes // files)
    directories = make_directories(root, rng, max(1, files // 25))
    for made in range(files):
        name = "F%06d.asm" % made
        size = int(per_file * rng.uniform(0.3, 1.7))
        write_source(os.path.join(rng.choice(directories), name), rng, pool, size,
                     crlf=rng.random() < 0.3)


def make_converted(directory, rng, size):
    records = []
    for _ in range(1000):
        records.append(b"".join(bytes([rng.randint(0x88, 0x97), rng.randint(0x40, 0x7e)])
                                for _ in range(rng.randint(1, 12))))
    with open(os.path.join(directory, "kanji.txt"), "wb") as f:
        f.write(b"".join(r + b"\r\n" for r in records))
    chunks = []
    written = 0
    while written < size:
        pieces = [b"\tmov\t"]
        while sum(len(p) for p in pieces) < 70:
            pieces.append(b"_KNJ_%03d" % rng.randint(0, 999))
            pieces.append(rng.choice([b",ax\t; ", b" + ", b",[bx+", b"] ; ", b" ", b"\t"]) +
                          b"y" * rng.randint(0, 30))
        line = b"".join(pieces) + b"\r\n"
        chunks.append(line)
        written += len(line)
    with open(os.path.join(directory, "zeb.txt"), "wb") as f:
        f.write(b"".join(chunks))


def make_kanji_source(path, rng, size):
    """A source of kanji identifiers for ZEB, as MOXI restores zeb.txt: 4 MB
    of lines made from 1000 names, repeated up to the size."""
    names = []
    for _ in range(1000):
        # Kanji that code page 932 has (0x8940 on), so that iconv reads them too.
        names.append(b"".join(bytes([rng.randint(0x89, 0x97), rng.randint(0x40, 0x7e)])
                              for _ in range(rng.randint(1, 12))))
    chunks = []
    written = 0
    while written < min(size, 4 << 20):
        pieces = [b"\tmov\t"]
        while sum(len(p) for p in pieces) < 70:
            pieces.append(rng.choice(names))
            pieces.append(rng.choice([b",ax\t; ", b" + ", b",[bx+", b"] ; ", b" ", b"\t"]) +
                          b"y" * rng.randint(0, 30) + b" ")
        line = b"".join(pieces) + b"\r\n"
        chunks.append(line)
        written += len(line)
    block = b"".join(chunks)
    with open(path, "wb") as f:
        left = size
        while left >= len(block):
            f.write(block)
            left -= len(block)
        f.write(block[:block.rfind(b"\n", 0, left) + 1])


def short_lines(rng, count):
    """Assembler lines without the long ones: about 26 bytes each."""
    return [line for line in make_lines(rng, count * 2) if len(line) < 200][:count]


def make_floor_tree(root, rng, pool, files, lines_per_file):
    """50 directories of 7: each top directory and its six subdirectories."""
    directories = []
    for top in range(50):
        parent = os.path.join(root, "D%02d" % top)
        directories.append(parent)
        directories.extend(os.path.join(parent, "S%d" % sub) for sub in range(6))
    for directory in directories:
        os.makedirs(directory, exist_ok=True)
    for made in range(files):
        lines = [rng.choice(pool) + b"\n" for _ in range(lines_per_file)]
        with open(os.path.join(directories[made % len(directories)], "F%05d.ASM" % made), "wb") as f:
            f.write(b"".join(lines))


def make_floor_moxi(directory, rng, size):
    """Lines of about 40 bytes with 0 to 3 placeholders each."""
    records = [b"".join(bytes([rng.randint(0x88, 0x97), rng.randint(0x40, 0x7e)])
                        for _ in range(rng.randint(1, 12))) for _ in range(1000)]
    with open(os.path.join(directory, "kanji.txt"), "wb") as f:
        f.write(b"".join(r + b"\r\n" for r in records))
    words = [b"mov", b"ax,", b"; ", b"call", b"[bx+si]", b"db", b"0", b"_tmp", b"loop"]
    chunks = []
    written = 0
    while written < size:
        pieces = [b"\t"]
        for _ in range(rng.randint(0, 3)):
            pieces.append(rng.choice(words) + b" _KNJ_%03d " % rng.randint(0, 999))
        while sum(len(p) for p in pieces) < 30:
            pieces.append(rng.choice(words) + b" ")
        line = b"".join(pieces) + b"\r\n"
        chunks.append(line)
        written += len(line)
    with open(os.path.join(directory, "moxi.txt"), "wb") as f:
        f.write(b"".join(chunks))


def make_five_line_tree(root, rng, pool, files):
    """Files of 5 short lines, 25 to a directory, the directories two levels
    deep (25 below each top one), so that a larger tree differs from a smaller
    one in the number of its files and directories, not in their depth."""
    directories = [os.path.join(root, "D%03d" % (n // 25), "S%02d" % (n % 25))
                   for n in range(max(1, files // 25))]
    for directory in directories:
        os.makedirs(directory, exist_ok=True)
    for made in range(files):
        lines = [rng.choice(pool) + b"\n" for _ in range(5)]
        with open(os.path.join(directories[made % len(directories)], "F%06d.ASM" % made), "wb") as f:
            f.write(b"".join(lines))


def make_pattern_tree(root, rng, pool, directory_count):
    """A nested tree of directories of 10 files each; P00.ASM to P19.ASM stand
    one each in directories spread over the tree, so that each of 20 patterns
    matches one file."""
    directories = make_directories(root, rng, directory_count)
    for number, directory in enumerate(directories):
        for made in range(10):
            lines = [rng.choice(pool) + b"\n" for _ in range(20)]
            with open(os.path.join(directory, "F%03d%02d.ASM" % (number % 1000, made)), "wb") as f:
                f.write(b"".join(lines))
    step = len(directories) // 20
    for pattern in range(20):
        lines = [rng.choice(pool) + b"\n" for _ in range(20)]
        with open(os.path.join(directories[pattern * step + step // 2], "P%02d.ASM" % pattern), "wb") as f:
            f.write(b"".join(lines))


def short_text(rng, pool, size):
    """About size bytes of lines from the pool, made once: the large shapes are
    cut from it, so that gigabytes are written at the speed of the disk."""
    chunks = []
    written = 0
    while written < size:
        line = rng.choice(pool) + b"\n"
        chunks.append(line)
        written += len(line)
    return b"".join(chunks)


def lines_from(text, rng, size):
    """Whole lines of the text, about size bytes, from a place of the generator's choice."""
    start = text.find(b"\n", rng.randrange(len(text) // 2)) + 1
    end = text.index(b"\n", start + size) + 1
    return text[start:end]


def make_peer_tree(root, rng, text, files, file_bytes):
    """Two levels of directories (25 below each top one), 25 files in each."""
    directories = [os.path.join(root, "D%03d" % (n // 25), "S%02d" % (n % 25))
                   for n in range(max(1, files // 25))]
    for directory in directories:
        os.makedirs(directory, exist_ok=True)
    for made in range(files):
        with open(os.path.join(directories[made % len(directories)], "F%06d.ASM" % made), "wb") as f:
            f.write(lines_from(text, rng, int(file_bytes * rng.uniform(0.5, 1.5))))


def make_peer_text(path, rng, text, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        written = 0
        while written < size:
            piece = lines_from(text, rng, 4_000_000)
            f.write(piece)
            written += len(piece)


def make_sparse_tree(root, rng, text, files):
    """A tree of many small folders: about 1.2 directories a file, nested 1 to
    4 levels, the files put in directories drawn at random (0.8 a directory,
    most directories empty or holding one); sizes with a long tail: 95 % of
    1-20 KB, 4.6 % of 20-500 KB, and 16 (of 5 000) of 5-40 MB."""
    directories = []
    for _ in range(files * 6183 // 5000):
        above = [d for d in directories if d[1] < 4]
        parent = rng.choice(above) if above and rng.random() < 0.8 else (root, 0)
        directories.append((os.path.join(parent[0], "D%04d" % len(directories)), parent[1] + 1))
    for directory, _ in directories:
        os.makedirs(directory, exist_ok=True)
    large = max(1, files * 16 // 5000)
    for made in range(files):
        if made % (files // large) == files // large // 2 and made // (files // large) < large:
            size = rng.randint(5_000_000, 40_000_000)
        elif rng.random() < 0.046:
            size = rng.randint(20_000, 500_000)
        else:
            size = rng.randint(1_000, 20_000)
        directory = rng.choice(directories)[0]
        with open(os.path.join(directory, "F%05d.ASM" % made), "wb") as f:
            f.write(lines_from(text, rng, size) if size < len(text) // 2 else
                    b"".join(lines_from(text, rng, 4_000_000) for _ in range(size // 4_000_000 + 1))[:size])


def make_peers(directory, seed, scale):
    """The shapes measured against ripgrep, from a generator of their own."""
    rng = random.Random(seed + 2)
    short = short_lines(rng, 5000)
    text = short_text(rng, short, 16_000_000)
    make_peer_tree(os.path.join(directory, "peer-tree"), rng, text, 50_000 // scale, 30_000)
    make_peer_text(os.path.join(directory, "peer-text", "TEXT.ASM"), rng, text,
                   2_000_000_000 // scale)
    make_five_line_tree(os.path.join(directory, "peer-files"), rng, short, 200_000 // scale)
    make_sparse(directory, seed, scale)


def make_sparse(directory, seed, scale):
    rng = random.Random(seed + 3)
    text = short_text(rng, short_lines(rng, 5000), 16_000_000)
    make_sparse_tree(os.path.join(directory, "peer-sparse"), rng, text, 5000 // scale)
    make_sparse16(directory, rng, text)


def make_sparse16(directory, rng, text):
    """peer-sparse16: the sparse tree's directories and file names, every
    file 16 KB, so that the walk, not the few large files, is the work."""
    source = os.path.join(directory, "peer-sparse")
    target = os.path.join(directory, "peer-sparse16")
    for top, _, names in sorted(os.walk(source)):
        here = os.path.join(target, os.path.relpath(top, source))
        os.makedirs(here, exist_ok=True)
        for name in sorted(names):
            with open(os.path.join(here, name), "wb") as f:
                f.write(lines_from(text, rng, 16_000))


def make_asm_text(path, rng, size):
    """Assembler lines of 13 bytes of ASCII text, tabs among them, each ended
    by CR LF: the shortest lines dunex lists, in one large file."""
    operations = [b"MOV", b"ADD", b"SUB", b"CMP", b"JMP", b"INC", b"DEC", b"PUSH", b"POP", b"INT"]
    registers = [b"AX", b"BX", b"CX", b"DX", b"SI", b"DI", b"BP"]
    lines = []
    for _ in range(4000):
        text = (b"\t" + rng.choice(operations) + b"\t" + rng.choice(registers) + b"," +
                rng.choice(registers) + b"         ")[:13]
        lines.append(text + b"\r\n")
    piece = b"".join(rng.choice(lines) for _ in range(4_000_000 // 15))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        written = 0
        while written < size:
            f.write(piece)
            written += len(piece)


def make_floor(directory, seed, scale):
    """From a generator of their own, so that --floor makes the same shapes."""
    rng = random.Random(seed + 1)
    short = short_lines(rng, 5000)
    make_floor_tree(os.path.join(directory, "floor-tree"), rng, short, 5000 // scale, 1000)
    os.makedirs(os.path.join(directory, "floor-text"), exist_ok=True)
    write_source(os.path.join(directory, "floor-text", "text.txt"), rng, short,
                 100_000_000 // scale, crlf=False)
    os.makedirs(os.path.join(directory, "floor-moxi"), exist_ok=True)
    make_floor_moxi(os.path.join(directory, "floor-moxi"), rng, 100_000_000 // scale)
    for files in (10_000 // scale, 100_000 // scale):
        make_five_line_tree(os.path.join(directory, "floor-files%dk" % (files // 1000)), rng, short,
                            files)
    make_pattern_tree(os.path.join(directory, "floor-patterns"), rng, short, 800 // scale)
    make_peers(directory, seed, scale)
    make_asm_text(os.path.join(directory, "floor-asm", "BIG.ASM"), rng, 1_000_000_000 // scale)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("directory")
    parser.add_argument("--quick", action="store_true", help="a tenth of every size")
    parser.add_argument("--floor", action="store_true", help="only the floor shapes")
    parser.add_argument("--asm", action="store_true", help="only the assembler tree")
    parser.add_argument("--seed", type=int, default=1983)
    parser.add_argument("--zeb", type=int, metavar="MB",
                        help="only zeb-MB/source.asm, a kanji source of MB million bytes")
    parser.add_argument("--sparse", action="store_true", help="only peer-sparse, the sparse tree, and peer-sparse16")
    args = parser.parse_args()
    scale = 10 if args.quick else 1
    rng = random.Random(args.seed)
    pool = make_lines(rng, 5000)
    os.makedirs(args.directory, exist_ok=True)
    if args.zeb:
        directory = os.path.join(args.directory, "zeb-%d" % args.zeb)
        os.makedirs(directory, exist_ok=True)
        make_kanji_source(os.path.join(directory, "source.asm"), rng, args.zeb * 1_000_000)
        return
    if args.sparse:
        make_sparse(args.directory, args.seed, scale)
        return
    if args.floor:
        make_floor(args.directory, args.seed, scale)
        return
    make_tree(os.path.join(args.directory, "asm"), rng, pool, 20000 // scale, 200_000_000 // scale)
    if args.asm:
        return
    write_source(os.path.join(args.directory, "text.txt"), rng, pool, 200_000_000 // scale, crlf=False)
    make_converted(args.directory, rng, 200_000_000 // scale)
    small = [(10_000 // scale, "small%dk" % (10 // scale)), (100_000 // scale, "small%dk" % (100 // scale))]
    for files, name in small:
        make_tree(os.path.join(args.directory, name), rng, pool, files, files * 2000)
    make_floor(args.directory, args.seed, scale)


if __name__ == "__main__":
    main()
