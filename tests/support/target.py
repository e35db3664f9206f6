"""How the tests start a built program: directly, or, in a cross build, under the target's
emulator, which CTest passes in VLN_EMULATOR (the command's start, blank-separated)."""
import os
import pathlib
import shlex
import sys
import unittest

# The exit code that a test's CTest entry takes as skipped (its SKIP_RETURN_CODE).
SKIPPED = 77

EMULATOR = shlex.split(os.environ.get("VLN_EMULATOR", ""))


def command(program, *args):
    """The command line that runs program with args on this machine."""
    return EMULATOR + [program, *args]


def program_name(program):
    """The program's name as it reports itself: its file name without a Windows .exe."""
    name = pathlib.Path(program).name
    return name[: -len(".exe")] if name.endswith(".exe") else name


def is_windows(program):
    """Whether program is built for Windows (and runs under wine here)."""
    return str(program).endswith(".exe")


def address_bits(program):
    """32 or 64: the width of the addresses and sizes of program, by the class in its ELF header."""
    with open(program, "rb") as elf:
        return 32 if elf.read(5)[4] == 1 else 64


def run_tests():
    """unittest.main, with SKIPPED as the exit code when every test that ran was skipped."""
    result = unittest.main(exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(SKIPPED if result.testsRun and len(result.skipped) == result.testsRun else 0)
