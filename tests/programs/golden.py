#!/usr/bin/env python3
"""Writes the golden dialogues of fibonacci and factorial.

The expected stdout and exit code of each case are computed here with Python integers and the
programs' formatting rules, independently of the programs themselves. Run it once after changing
a case and commit the files it writes:

    python3 tests/programs/golden.py
"""

import pathlib
import re

HERE = pathlib.Path(__file__).resolve().parent
RULE = "-" * 32
NUMBER = re.compile(r"[+-]?[0-9]+")


class InputError(Exception):
    pass


class Console:
    """Reads numbers as the console line input does: blanks and empty lines are skipped, the
    number ends at a blank or line end, the rest of its line is dropped, end of input gives 0."""

    def __init__(self, text):
        self.lines = text.split("\n")

    def read_int(self):
        while self.lines:
            line = self.lines.pop(0).replace("\t", " ").replace("\r", " ")
            tokens = [token for token in line.split(" ") if token]
            if not tokens:
                continue
            token = tokens[0]
            if not NUMBER.fullmatch(token):
                raise InputError(token)
            value = int(token)
            if not -32768 <= value <= 32767:
                raise InputError(token)
            return value
        return 0


def words(n):
    """Words of 16 bits that |n| needs."""
    return (abs(n).bit_length() + 15) // 16


def vln_text(n, one_word_zero=False):
    """What WriteVln(0, x) writes for the value n (one_word_zero: x is a zero of one word)."""
    n = abs(n)
    if n == 0 and not one_word_zero:
        return "VLN=   -000- "
    groups = []
    while True:
        n, group = divmod(n, 10**9)
        groups.append(group)
        if n == 0:
            break
    count = len(groups)
    text = "VLN= " + "+" * count
    for j in range(count, 0, -1):
        if j % 4 == count % 4:
            text += "\n --- "
        text += f"{groups[j - 1]}[{9 * (j - 1)}]  "
    return text


def fibonacci(console, out):
    capacity = 40 // 4
    out.append("Unit Init Now!\n" + RULE + "\n")
    while True:
        out.append("\nEnter Fibonacci Number - ")
        n = console.read_int()
        out.append("   1   " + vln_text(0, one_word_zero=True) + "\n")
        out.append("   2   " + vln_text(1) + "\n")
        prev, cur = 0, 1
        for i in range(3, n + 1):
            prev, cur = cur, cur + prev
            if words(cur) > capacity:
                out.append("Add Abs too big error\n")
                return 1
            out.append(f"{i:4d}  " + vln_text(cur) + "\n")
        if n == 0:
            break
    out.append(RULE + "\nDone!\n")
    return 0


def factorial(console, out):
    capacity = 180 // 4
    out.append("Unit Init Now!\n" + RULE + "\n")
    while True:
        out.append("\nEnter Factorial Number - ")
        n = console.read_int()
        fact = 1
        for i in range(2, n + 1):
            if words(fact) + 1 > capacity:  # the factor i takes one word
                out.append("multiply result - too big error\n")
            else:
                fact *= i
            out.append(f"{i:4d}  " + vln_text(fact) + "\n")
        if n == 0:
            break
    out.append(RULE + "\nDone!\n")
    return 0


def dialogue(program, text):
    out = []
    try:
        code = program(Console(text), out)
    except InputError:
        code = 2
    return "".join(out), code


CASES = {
    fibonacci: {
        "list_to_4": "4\n0\n",
        "index_10": "10\n0\n",
        "one_group_last": "45\n0\n",
        "two_groups_first": "46\n0\n",
        "two_groups_last": "88\n0\n",
        "three_groups_index_100": "100\n0\n",
        "six_groups_first": "218\n0\n",
        "six_groups_last": "233\n0\n",
        "fatal_at_234": "234\n0\n",
        "small_and_negative": "1\n2\n-7\n-32768\n3\n0\n",
        "zero_at_once": "0\n",
        "end_of_input_counts_as_zero": "5\n",
        "empty_input": "",
        "blanks_and_rest_of_line": "\n   \n\t 6 and more\n+3\n  0  x\n",
        "malformed": "3\n12x\n0\n",
        "sign_alone": "-\n",
        "out_of_range": "3\n32768\n0\n",
        "out_of_range_negative": "-32769\n",
    },
    factorial: {
        "list_to_3": "3\n0\n",
        "one_group_last": "12\n0\n",
        "two_groups_first": "13\n0\n",
        "three_groups_25": "25\n0\n",
        "eight_groups_50": "50\n0\n",
        "full_127": "127\n0\n",
        "past_capacity": "131\n0\n",
        "listing_goes_on_after_capacity": "129\n4\n0\n",
        "small_and_negative": "1\n2\n-5\n-32768\n0\n",
        "zero_at_once": "0\n",
        "end_of_input_counts_as_zero": "4\n",
        "blanks_and_rest_of_line": "\n \t\n  5 6 7\n0\n",
        "malformed": "4\n5.0\n",
        "out_of_range": "99999\n",
    },
}


def main():
    for program, cases in CASES.items():
        folder = HERE / program.__name__
        folder.mkdir(exist_ok=True)
        for name, text in cases.items():
            stdout, code = dialogue(program, text)
            (folder / f"{name}.in").write_text(text)
            (folder / f"{name}.out").write_text(stdout)
            (folder / f"{name}.code").write_text(f"{code}\n")


if __name__ == "__main__":
    main()
