#!/usr/bin/env python3
"""Writes platform/char_table.cpp from Python's Unicode data and its cp932 codec.

    python3 platform/make_char_table.py            # writes the file
    python3 platform/make_char_table.py --check    # exit 1 if it differs, 77 if
                                                   # this Python has another Unicode

The output depends only on the Unicode version of unicodedata (named in the
file) and on the cp932 codec, so the same Python writes the same bytes.

CP932 is read as the codec and glibc's iconv agree on it: the single bytes
80, A0 and FD-FF, which the codec reads as U+0080 and private-use characters
and iconv rejects, are no characters here. A code point has a CP932 form only
when that form reads back as the same code point: no best fit, so U+301C,
which glibc writes as 81 60 (read back as U+FF5E), has none.
"""

import sys
import unicodedata
from pathlib import Path

OUTPUT = Path(__file__).resolve().parent / "char_table.cpp"

CATEGORIES = [
    "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl", "No",
    "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Sm", "Sc", "Sk", "So",
    "Zs", "Zl", "Zp", "Cc", "Cf", "Cs", "Co", "Cn",
]

LEADS = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
FIRST_TRAIL, LAST_TRAIL = 0x40, 0xFC
TRAILS = LAST_TRAIL - FIRST_TRAIL + 1


def decode_cp932(code):
    try:
        text = code.decode("cp932")
    except UnicodeDecodeError:
        return None
    return ord(text) if len(text) == 1 else None


def single_byte(byte):
    if byte < 0x80 or 0xA1 <= byte <= 0xDF:
        return decode_cp932(bytes([byte]))
    return None


def double_byte_table():
    """Unicode of every lead/trail pair, 0 where the pair is no character."""
    table = []
    for lead in LEADS:
        for trail in range(FIRST_TRAIL, LAST_TRAIL + 1):
            value = decode_cp932(bytes([lead, trail])) if trail != 0x7F else None
            table.append(value or 0)
    return table


def preference(code):
    """Where several codes read as one character, Windows (and glibc) write
    the JIS X 0208 one, then NEC's row 13, then IBM's rows FA-FC, and NEC's
    copy of the IBM rows (ED-EE) last."""
    lead = code[0]
    rank = 3 if lead in (0xED, 0xEE) else 2 if lead >= 0xFA else 1 if lead == 0x87 else 0
    return (rank, code)


def cp932_forms(pairs):
    """Code point -> its CP932 code (one byte, or lead * 256 + trail)."""
    readable = {}
    for byte in range(0x100):
        value = single_byte(byte)
        if value is not None:
            readable[bytes([byte])] = value
    for index, value in enumerate(pairs):
        if value:
            lead = LEADS[index // TRAILS]
            trail = FIRST_TRAIL + index % TRAILS
            readable[bytes([lead, trail])] = value
    codes = {}
    for code, value in readable.items():
        codes.setdefault(value, []).append(code)
    return {value: int.from_bytes(min(found, key=preference), "big")
            for value, found in codes.items()}


def columns(code_point, forms):
    if code_point in forms:
        return 1 if forms[code_point] < 0x100 else 2
    if unicodedata.category(chr(code_point)) in ("Mn", "Me"):
        return 0
    return 2 if unicodedata.east_asian_width(chr(code_point)) in ("W", "F") else 1


def two_stage(values, block_size):
    """Blocks of block_size values, each kept once, and the index of each."""
    blocks, index, seen = [], [], {}
    for start in range(0, len(values), block_size):
        block = tuple(values[start:start + block_size])
        if block not in seen:
            seen[block] = len(blocks)
            blocks.append(block)
        index.append(seen[block])
    return blocks, index


def smallest_two_stage(values, sizes, value_bytes):
    best = None
    for size in sizes:
        blocks, index = two_stage(values, size)
        index_bytes = 1 if len(blocks) <= 0x100 else 2
        total = len(blocks) * size * value_bytes + len(index) * index_bytes
        if best is None or total < best[0]:
            best = (total, size, blocks, index, index_bytes)
    return best[1:]


def shift_of(size):
    return size.bit_length() - 1


def array_lines(name, c_type, values, per_line, width):
    lines = [f"const {c_type} {name}[{len(values)}] = {{"]
    for start in range(0, len(values), per_line):
        row = values[start:start + per_line]
        lines.append("    " + " ".join(f"0x{v:0{width}x}," for v in row))
    lines.append("};")
    return lines


def generate():
    pairs = double_byte_table()
    forms = cp932_forms(pairs)

    properties = []
    for code_point in range(0x110000):
        category = CATEGORIES.index(unicodedata.category(chr(code_point)))
        properties.append(category | columns(code_point, forms) << 5)
    p_size, p_blocks, p_index, p_index_bytes = smallest_two_stage(
        properties, [64, 128, 256, 512], 1)

    form_values = [forms.get(c, 0) for c in range(0x10000)]
    f_size, f_blocks, f_index, f_index_bytes = smallest_two_stage(
        form_values, [32, 64, 128, 256], 2)

    index_type = {1: "std::uint8_t", 2: "std::uint16_t"}
    out = [
        "// Written by platform/make_char_table.py from Unicode "
        f"{unicodedata.unidata_version} and the cp932",
        "// codec; edit the script, not this file.",
        "// clang-format off",
        '#include "platform/char_table.h"',
        "",
        "namespace char_table_data {",
        "",
        f"static_assert(property_block_shift == {shift_of(p_size)});",
        f"static_assert(form_block_shift == {shift_of(f_size)});",
        "",
        "// Unicode of each lead byte's pairs, trail bytes 40-FC; 0 for no character.",
    ]
    out += array_lines("cp932_pairs", "std::uint16_t", pairs, 12, 4)
    out.append("")
    out.append("// For each block of code points, its block of properties.")
    out += array_lines("property_index", index_type[p_index_bytes], p_index, 16,
                       2 * p_index_bytes)
    out.append("")
    out.append("// General category in bits 0-4, display columns in bits 5-6.")
    out += array_lines("properties", "std::uint8_t",
                       [v for block in p_blocks for v in block], 16, 2)
    out.append("")
    out.append("// For each block of the BMP, its block of CP932 codes.")
    out += array_lines("form_index", index_type[f_index_bytes], f_index, 16,
                       2 * f_index_bytes)
    out.append("")
    out.append("// CP932 code of each code point: one byte, or lead * 256 + trail; 0 for none.")
    out += array_lines("forms", "std::uint16_t",
                       [v for block in f_blocks for v in block], 12, 4)
    out += ["", "}  // namespace char_table_data", ""]
    return "\n".join(out), (p_size, p_index_bytes, len(p_index), len(p_blocks) * p_size,
                            f_size, f_index_bytes, len(f_index), len(f_blocks) * f_size)


def main():
    text, shape = generate()
    if "--shape" in sys.argv:
        print(shape)
        return 0
    if "--check" in sys.argv:
        # Another Unicode version writes other tables: nothing to compare.
        written = OUTPUT.read_text(encoding="ascii").split("\n", 1)[0]
        if f"Unicode {unicodedata.unidata_version} " not in written:
            print(f"this Python has Unicode {unicodedata.unidata_version}: not compared")
            return 77
        same = OUTPUT.exists() and OUTPUT.read_text(encoding="ascii") == text
        if not same:
            print(f"{OUTPUT} differs from what the script writes", file=sys.stderr)
        return 0 if same else 1
    OUTPUT.write_text(text, encoding="ascii")
    return 0


if __name__ == "__main__":
    sys.exit(main())
