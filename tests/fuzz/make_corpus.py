#!/usr/bin/env python3
"""Writes the fixed seed corpus of the fuzz targets into tests/fuzz/corpus/<target>/.

The named seeds are made here, deterministically, so that they can be rebuilt and reviewed:
    python3 tests/fuzz/make_corpus.py
The files named by a SHA-1 are what longer fuzzing runs found, reduced to the inputs that reach
new code, and reproducers of findings go in by hand; this script leaves them alone. To refresh
them from a grown corpus (build/fuzz/corpus/<target>/):
    build/fuzz/tests/bin/fuzz_<target> -merge=1 -use_counters=0 NEW_FOLDER tests/fuzz/corpus/<target> \
        build/fuzz/corpus/<target>
and copy the files of NEW_FOLDER that are not there yet into tests/fuzz/corpus/<target>/.
"""

import pathlib
import random
import struct

HERE = pathlib.Path(__file__).resolve().parent

# ---- line_input: an options byte (bits 0-2 interrupt interval, bit 3 CR LF seen at once, bits
# 4-5 the editing keys: none, the usual control keys, or "#" and "@"), then the bytes typed.
LINE_INPUT = {
    "numbers": b"\x00" + b"12\n-5\n+7\n0\n",
    "edges": b"\x08" + b"32767\n-32768\n32768\n-32769\n-0\n+0\n00000000000000000000012\n",
    "malformed": b"\x03" + b"x\n12x\n-\n+\n--5\n1-2\n",
    "blanks_and_rest": b"\x00" + b" \t\r\n\n  42 trailing words\n\t-7\tx\n",
    "crlf": b"\x08" + b"3\r\n5\r\n0\r\n",
    "cr_only": b"\x00" + b"3\r5\r0\r",
    "nul_bytes": b"\x05" + b"\x00\n5\x00\n\x007\n 9 \x00\x00\n",
    "editing": b"\x02" + b"123\x7f\x7f4\n9\x08\x088\n\xc3\xa9\x7f5\n\x1b[A6\n",
    "edit_keys": b"\x12" + b"99\x15-5\n8 zz \x17\x179\n\x04\x0412\x04\n\x043\n",
    "printable_edit_keys": b"\x20" + b"12#3@45\n#@6\n\x04\n",
    "high_bytes": b"\x01" + bytes(range(128, 256)) + b"\n1\n",
    "long_token": b"\x00" + b"1" * 5000 + b"\n2\n",
    "long_line_after_number": b"\x08" + b"7 " + b"z" * 6000 + b"\n8\n",
    "long_blank_line": b"\x00" + b" " * 5000 + b"-3\n",
    "no_line_end": b"\x00" + b"17",
    "empty": b"\x00",
}

# ---- unit_ops: working size and how Fatal ends, poison word, four capacities, then steps. Each step is an
# operation number (see enum Op in unit_ops_fuzz.cpp), the number it acts on, and its operands.
OPS = ["Load", "SetInt", "Copy", "Clear", "Normalize", "BitLength", "AbsGE", "MaxOf",
       "ShiftLeftWords", "ShlBits", "Shl1", "Shr1", "TwoNth", "Add", "Sub", "SubInt",
       "Complement", "Multiply", "MulInt", "Power", "AlignShift", "Divide", "WriteVln", "Root",
       "Compare", "Set64", "Text"]
SIZES = [1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32, 40, 45, 64, 100, 180, 250, 500, 999, 1000]


FATAL_WAYS = ["exit", "throw", "return"]  # enum FatalWay


def header(size, capacities=(0, 0, 0, 0), fatal_way="exit"):
    """capacities: bytes below 96 give the working size itself, 224 to 254 one of SIZES, 255
    five times the working size (at most 1000)."""
    first = SIZES.index(size) + len(SIZES) * FATAL_WAYS.index(fatal_way)
    return bytes([first]) + b"\x5a\x5a" + bytes(capacities)


def capacity(size):
    """The capacity byte that gives a number size words, whatever the working size."""
    return next(b for b in range(224, 255) if b % len(SIZES) == SIZES.index(size))


def op(name, number, *operands):
    return bytes([OPS.index(name), number]) + bytes(operands)


def load_generated(number, length_kind, shape, seed, sign, length=None):
    # Load kind 2: generated words; length kind 6 or 7 reads a Range(0, capacity).
    body = bytes([length_kind])
    if length is not None:
        body += struct.pack("<H", length) if length > 255 else bytes([length])
    return op("Load", number, 2) + body + bytes([shape]) + struct.pack(">Q", seed) + bytes([sign])


def load_words(number, words, sign):
    return op("Load", number, 0, len(words)) + b"".join(struct.pack("<H", w) for w in words) + \
        bytes([sign])


def unit_ops_seeds():
    seeds = {}
    full = lambda n, s, seed, sign: load_generated(n, 3, s, seed, sign)  # a full-capacity number
    for size in (4, 40, 180, 1000):
        seeds[f"arith_{size}"] = header(size) + full(0, 4, 1, 0) + full(1, 2, 2, 1) + \
            op("Add", 0, 1) + op("Sub", 1, 0) + op("Multiply", 2, 1) + load_words(3, [7], 0) + \
            op("Divide", 0, 1) + op("WriteVln", 2, 1) + op("Root", 3, 3)
    seeds["small_words"] = header(8, (200, 201, 202, 3)) + load_words(0, [65535, 65535], 0) + \
        load_words(1, [1], 0) + op("Add", 0, 1) + op("Shl1", 0) + op("Shr1", 0) + \
        op("Complement", 0, 2) + op("AbsGE", 0, 1) + op("BitLength", 0) + op("Normalize", 0)
    seeds["shifts"] = header(6) + load_words(0, [40960, 61440], 0) + op("ShlBits", 0, 2, 4) + \
        op("ShiftLeftWords", 0, 2) + op("TwoNth", 1, 2, 17) + op("ShlBits", 1, 0, 0xFF, 0xFF)
    seeds["capacity_errors"] = header(3) + full(0, 0, 3, 0) + op("Shl1", 0) + full(1, 0, 4, 0) + \
        op("Add", 1, 0) + op("Copy", 0, 1) + op("Clear", 0, 7) + op("MulInt", 0, 1, 5)
    seeds["power_and_root"] = header(100) + load_words(0, [10], 0) + op("Power", 0, 3, 9) + \
        op("Root", 0, 3, 0) + load_words(1, [65535, 3], 1) + op("Root", 1, 3, 1) + \
        op("Power", 1, 0, 20)
    seeds["divide_signs"] = header(10) + load_words(0, [7], 1) + load_words(1, [2], 0) + \
        op("Divide", 1, 0) + load_words(2, [0, 36864], 0) + load_words(3, [1], 0) + \
        op("Divide", 3, 1) + load_words(0, [0], 0) + op("Divide", 0, 0)
    seeds["write_modes"] = header(40) + full(0, 4, 5, 0) + op("WriteVln", 0, 0) + \
        op("WriteVln", 0, 1) + op("WriteVln", 0, 2) + op("WriteVln", 0, 4) + \
        op("Load", 1, 1, 4) + op("WriteVln", 1, 0)
    # A capacity above the working size (byte 255): WriteVln of a number longer than ProdAcc is
    # refused, between two products that work in ProdAcc.
    seeds["write_refused_between_products"] = header(40, (255, 0, 0, 0)) + \
        load_generated(0, 6, 4, 7, 0, length=183) + load_words(1, [3], 0) + \
        op("Multiply", 1, 1) + op("WriteVln", 0, 1) + op("Multiply", 1, 1)
    # Numbers longer than the working size: every operation that needs a work number for them
    # refuses, under each way Fatal can end, and the unit goes on.
    for way in FATAL_WAYS:
        seeds[f"above_working_size_{way}"] = \
            header(40, (capacity(180), capacity(1000), 0, 0), way) + full(0, 4, 6, 1) + \
            load_words(2, [5, 7], 0) + op("Multiply", 2, 0) + op("Multiply", 0, 2) + \
            op("MulInt", 0, 1, 9) + op("Divide", 1, 2, 1) + op("Divide", 0, 1, 1) + \
            op("Power", 0, 3, 5) + op("Root", 0, 3, 4) + full(1, 2, 7, 0) + op("Root", 1, 3, 0) + \
            op("Text", 1, 0, 0, 0, 0, 3) + op("Add", 1, 0) + op("ShlBits", 0, 1, 3) + \
            op("WriteVln", 0, 1)
    seeds["root_first_estimate_too_long"] = header(4, (capacity(1000), 0, 0, 0), "throw") + \
        full(0, 4, 8, 0) + op("Root", 0, 3, 0) + op("Root", 1, 3, 0)
    rng = random.Random(20261222)
    for k in range(16):
        seeds[f"random_{k:02d}"] = bytes(rng.randrange(256) for _ in range(rng.choice((64, 256, 1024))))
    # Inputs of up to the 4096 bytes that run_fuzzers.sh allows.
    for k in range(4):
        seeds[f"random_long_{k}"] = bytes(rng.randrange(256) for _ in range(4096 - 700 * k))
    return seeds


# ---- integer_ops: a capacity byte (odd: 256 bits, even: Integer), then steps. Each step is an
# operation number (see enum Op in integer_ops_fuzz.cpp), the number it writes, and its operands.
INT_OPS = ["Load", "Binary", "Compound", "Builtin", "Shift", "Unary", "Compare", "Text", "Stream",
           "Convert"]
BINARY = ["+", "-", "*", "/", "%", "&", "|", "^"]
SHAPES = {"uniform": 0, "ones": 1, "power": 2}


def int_op(name, number, *operands):
    return bytes([INT_OPS.index(name), number]) + bytes(operands)


def int_generated(number, bits, shape, seed, negative, full=False):
    # bits: a 16-bit Range(0, capacity) read, or full: the capacity less 0 to 2 bits.
    body = bytes([0, 0]) if full else bytes([1]) + struct.pack("<H", bits)
    return int_op("Load", number, 0) + body + bytes([SHAPES[shape]]) + struct.pack(">Q", seed) + \
        bytes([negative])


def int_limit(number, top):
    return int_op("Load", number, 4, top)


def int_binary(target, a, b, symbol):
    return int_op("Binary", target, a, b, BINARY.index(symbol))


def int_builtin(target, a, symbol, form, value):
    # The operand as a long long (type byte 1).
    return int_op("Builtin", target, a, BINARY.index(symbol), form, 1) + struct.pack(">q", value)


def integer_ops_seeds():
    seeds = {}
    for name, capacity in (("small", 1), ("integer", 0)):
        g = lambda n, bits, shape, seed, neg: int_generated(n, bits, shape, seed, neg)
        seeds[f"arith_{name}"] = bytes([capacity]) + g(0, 200, "uniform", 1, 0) + \
            g(1, 130, "uniform", 2, 1) + b"".join(int_binary(2, 0, 1, s) for s in BINARY) + \
            int_op("Compound", 0, 0, BINARY.index("*")) + int_op("Compound", 1, 1, 3)
        seeds[f"limits_{name}"] = bytes([capacity]) + int_limit(0, 1) + int_limit(1, 0) + \
            int_binary(2, 0, 1, "-") + int_binary(2, 0, 0, "+") + int_op("Unary", 3, 0, 1) + \
            int_op("Unary", 0, 0, 5) + int_op("Unary", 1, 1, 6) + int_builtin(2, 0, "+", 0, 1) + \
            int_builtin(2, 1, "-", 1, -1) + int_op("Compare", 0, 1, 2) + struct.pack(">Q", 2**64 - 1)
        seeds[f"divide_{name}"] = bytes([capacity]) + g(0, 250, "ones", 3, 1) + \
            g(1, 70, "uniform", 4, 0) + int_binary(2, 0, 1, "/") + int_binary(3, 0, 1, "%") + \
            int_op("Load", 1, 2) + bytes(8) + int_binary(2, 0, 1, "/") + \
            int_builtin(3, 0, "%", 0, -7) + int_builtin(3, 0, "/", 1, 10**18)
        seeds[f"shifts_{name}"] = bytes([capacity]) + g(0, 100, "uniform", 5, 1) + \
            int_op("Shift", 1, 0, 1, 2) + struct.pack("<H", 37) + \
            int_op("Shift", 1, 0, 0, 2) + struct.pack("<H", 200) + \
            int_op("Shift", 0, 0, 3, 1, 2) + int_op("Shift", 2, 0, 1, 0) + struct.pack(">Q", 2**63)
        seeds[f"bits_{name}"] = bytes([capacity]) + g(0, 180, "power", 6, 1) + \
            g(1, 90, "uniform", 7, 1) + b"".join(int_binary(2, 0, 1, s) for s in "&|^") + \
            int_op("Unary", 3, 1, 1) + int_op("Unary", 3, 3, 2) + int_op("Compound", 0, 1, 6)
        seeds[f"text_{name}"] = bytes([capacity]) + g(0, 240, "uniform", 8, 1) + \
            b"".join(int_op("Text", 0, base, 1) for base in (2, 10, 16, 36)) + \
            int_op("Load", 2, 3, 1) + struct.pack("<H", 99) + bytes([0]) + struct.pack(">Q", 9) + \
            bytes([0, 7, 1]) + b"".join(int_op("Stream", 0, form, 3) for form in range(3))
        seeds[f"convert_{name}"] = bytes([capacity]) + g(0, 60, "uniform", 10, 1) + \
            int_op("Convert", 0, 1) + g(1, 54, "ones", 11, 0) + int_op("Convert", 1, 2) + \
            int_limit(3, 1) + int_op("Convert", 3, 2)
    rng = random.Random(20270105)
    for k in range(16):
        seeds[f"random_{k:02d}"] = bytes(rng.randrange(256) for _ in range(rng.choice((64, 256, 1024))))
    return seeds


def write(target, seeds):
    folder = HERE / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    write("line_input", LINE_INPUT)
    write("unit_ops", unit_ops_seeds())
    write("integer_ops", integer_ops_seeds())
