#!/usr/bin/env python3
"""Writes the golden dialogues of root into tests/programs/root/.

The expected stdout and exit code of each case are computed here with Python integers, the
program's formatting rules and a plain model of the root's Newton passes (for the number of
dots), independently of the program itself. The root's value comes from math.isqrt. Run it
after changing a case and commit the files it writes:

    python3 tests/programs/root_golden.py
"""

import math
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
from golden import RULE, Console, InputError, vln_text, words  # noqa: E402

CAPACITY = 1000
TOO_BIG = "multiply result - too big error\n"


def newton_passes(n, x):
    """How many damped Newton passes Root(n, x) makes on x >= 1, one dot each."""
    a = max(x.bit_length() // n, 1)
    g = 1 << a
    for passes in range(1, 51):
        difference = x - g**n
        step = abs(difference) // (n * g ** (n - 1))
        step = min(step, g // 4)
        if step == 0:
            return passes
        g += step if difference >= 0 else -step
    return 50


def multiply(x, y, out):
    """Multiply(y, x): refused with a warning when the lengths add up to more than x holds."""
    if words(x) + words(y) > CAPACITY:
        out.append(TOO_BIG)
        return x
    return x * y


def root(console, out):
    out.append("Unit Init Now!\n")
    out.append(f"Max Number size = {CAPACITY * 16 // 3} decimal digits\n")
    while True:
        out.append(RULE + "\n")
        out.append("Enter Number - ")
        n = console.read_int()
        if n == 0:
            return 0
        out.append("Enter Precision  - ")
        p = console.read_int()
        x = 10
        if p > 1:
            exponent = 2 * p if p < 16384 else 32767  # 2p never wraps
            for _ in range(exponent - 1):
                x = multiply(x, 10, out)
        x = multiply(x, n, out)
        out.append(f"Intermediate Number has appx. {words(x) * 16 // 3} decimal digits\n")
        if x < 0:
            out.append("Illegal Root parameter\n")
            continue
        out.append("." * newton_passes(2, x))
        out.append("root is - " + vln_text(math.isqrt(x)) + "\n")


CASES = {
    "root_of_2_to_2_places": "2\n2\n0\n",
    "small_precisions": "2\n1\n2\n0\n2\n-3\n0\n",
    "one_and_nine": "1\n2\n9\n2\n1\n3\n0\n",
    "two_words_of_root": "1\n9\n2\n10\n0\n",
    "precision_897_hundred_groups": "1\n897\n0\n",
    "precision_898_more_groups": "10000\n898\n0\n",
    "largest_that_fits_2405": "2\n2405\n0\n",
    "first_that_does_not_fit_2406": "2\n2406\n0\n",
    "negative_number": "-2\n2\n-1\n0\n3\n3\n0\n",
    "large_numbers": "32767\n50\n-32768\n7\n0\n",
    "precision_16384_does_not_wrap": "5\n16384\n0\n",
    "zero_at_once": "0\n",
    "end_of_input_counts_as_zero": "3\n2\n",
    "malformed": "2\n2\n7\nx2\n",
    "out_of_range": "2\n40000\n",
}


def main():
    folder = HERE / "root"
    folder.mkdir(exist_ok=True)
    for name, text in CASES.items():
        out = []
        try:
            code = root(Console(text), out)
        except InputError:
            code = 2
        (folder / f"{name}.in").write_text(text)
        (folder / f"{name}.out").write_text("".join(out))
        (folder / f"{name}.code").write_text(f"{code}\n")


if __name__ == "__main__":
    main()
