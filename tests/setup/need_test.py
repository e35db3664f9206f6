#!/usr/bin/env python3
"""What tools/need_tests.sh decides for a preset on a machine that lacks some packages, in a
scratch folder of stand-ins: its PATH holds only fake `id`, `dpkg` and `apt-get`, stubs of the
commands said to be there, and the few real tools the scripts use. Each case compares the exit
code, the lines the script writes and the apt-get calls it made; nothing is installed.

    need_test.py SOURCE_DIR
"""

import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = pathlib.Path(sys.argv.pop(1)).resolve() if __name__ == "__main__" else None

TEST_COMMANDS = ["cmake", "make", "pkg-config", "python3", "groff", "strace", "git"]
TEST_PACKAGES = ["libgtest-dev", "libgmp-dev"]
# Every package the default preset's tests would need on a bare machine, in the order named.
ALL_DEFAULT = ["g++", "cmake", "make", "pkg-config", "python3", "groff-base", "strace", "git",
               "libgtest-dev", "libgmp-dev"]

FAKES = {
    "id": 'echo "$FAKE_UID"\n',
    # dpkg -s PACKAGE: known when it is in FAKE_PACKAGES.
    "dpkg": 'for p in $FAKE_PACKAGES; do [ "$p" = "$2" ] && exit 0; done\nexit 1\n',
    "apt-get": ('echo "$*" >>"$FAKE_APT_LOG"\n'
                'case "$1 $2" in\n'
                '  "install -s") shift 2; for p in "$@"; do echo "Inst $p"; done ;;\n'
                '  "install -y") exit "${FAKE_APT_FAIL:-0}" ;;\n'
                'esac\n'),
}
REAL = ["grep", "sed", "dirname"]  # used by need.sh and need_cross.sh


class NeedTest(unittest.TestCase):
    def run_need(self, preset, uid, commands=(), packages=(), apt_fails=False):
        with tempfile.TemporaryDirectory() as scratch:
            bin_dir = pathlib.Path(scratch, "bin")
            bin_dir.mkdir()
            for name, body in FAKES.items():
                (bin_dir / name).write_text("#!/bin/sh\n" + body)
            for name in commands:
                (bin_dir / name).write_text("#!/bin/sh\n")
            for path in bin_dir.iterdir():
                path.chmod(0o755)
            for name in REAL:
                (bin_dir / name).symlink_to(shutil.which(name))
            log = pathlib.Path(scratch, "apt.log")
            log.touch()
            env = {"PATH": str(bin_dir), "FAKE_UID": str(uid), "FAKE_PACKAGES": " ".join(packages),
                   "FAKE_APT_LOG": str(log), "FAKE_APT_FAIL": "100" if apt_fails else "0"}
            run = subprocess.run([shutil.which("bash"), str(SOURCE / "tools/need_tests.sh"), preset],
                                 env=env, capture_output=True, text=True, timeout=60)
            return run.returncode, run.stdout, run.stderr, log.read_text().splitlines()

    def test_decisions(self):
        everything = ["g++", "clang++", "clang++-15", "clang++-16"] + TEST_COMMANDS
        refusal = "missing: {0}; install them (as root: apt-get install {0}), then run this again\n"
        installing = "missing: {0}; installing them with apt-get\n"
        # (preset, uid, commands there, packages there, apt-get fails,
        #  exit code, stdout, stderr, apt-get calls)
        cases = [
            ("default", 1000, [], [], False,
             1, "", refusal.format(" ".join(ALL_DEFAULT)), []),
            ("default", 0, [], [], False,
             0, installing.format(" ".join(ALL_DEFAULT))
             + f"installing {len(ALL_DEFAULT)} packages with what they depend on\n", "",
             ["update -q", "install -s " + " ".join(ALL_DEFAULT),
              "install -y -q " + " ".join(ALL_DEFAULT)]),
            ("sanitize", 1000, everything, TEST_PACKAGES, False, 0, "", "", []),
            ("default", 1000, everything, ["libgtest-dev"], False,
             1, "", refusal.format("libgmp-dev"), []),
            ("clang", 1000, ["g++"] + TEST_COMMANDS, TEST_PACKAGES, False,
             1, "", refusal.format("clang"), []),
            ("clang-15", 0, ["g++", "clang++", "clang++-16"] + TEST_COMMANDS, TEST_PACKAGES, False,
             0, installing.format("clang-15") + "installing 1 packages with what they depend on\n",
             "", ["update -q", "install -s clang-15", "install -y -q clang-15"]),
            ("clang-16", 1000, ["g++", "clang++", "clang++-15"] + TEST_COMMANDS, TEST_PACKAGES,
             False, 1, "", refusal.format("clang-16"), []),
            ("default", 0, everything, ["libgtest-dev"], True,
             1, installing.format("libgmp-dev") + "installing 1 packages with what they depend on\n",
             "apt-get install libgmp-dev failed\n",
             ["update -q", "install -s libgmp-dev", "install -y -q libgmp-dev"]),
            ("package", 1000, ["g++", "cmake", "file"], [], False,
             1, "", refusal.format("dpkg-dev"), []),
            ("test-package", 1000, [], [], False,
             1, "", refusal.format("g++ cmake dpkg-dev file pkg-config lintian"), []),
            ("i386", 1000, [], [], False,
             1, "", refusal.format("g++-i686-linux-gnu pkg-config libgtest-dev"), []),
        ]
        for preset, uid, commands, packages, apt_fails, code, out, err, calls in cases:
            with self.subTest(preset=preset, uid=uid, commands=commands, packages=packages):
                self.assertEqual(self.run_need(preset, uid, commands, packages, apt_fails),
                                 (code, out, err, calls))


if __name__ == "__main__":
    unittest.main()
