#!/usr/bin/env python3
"""Checks that the x86-64 objects of a static library keep the promises of their marks.

Every object must have a .note.GNU-stack section that does not ask for an executable stack.
An object whose GNU property note claims IBT (indirect branch tracking) must begin every place an
indirect branch reaches with endbr64:
- each global function, which a caller may reach through a pointer;
- each target of a computed jump: a tracked `jmp *%reg` whose register is a table's base plus the
  table's entry (`lea table(%rip), %base` ... `add %base, %reg`), the table in a read-only section
  of its own, every entry of which is a 32-bit offset from the base. The targets are read from the
  table's relocations.
A tracked jump computed from an address in code (a `lea` of a label inside a function) cannot be
checked and fails. `notrack` jumps (the compilers' switch tables) need no endbr64, nor do jumps
through a pointer loaded from memory, whose targets are functions.

Usage: cet_marks.py LIBRARY --ar AR --readelf READELF --objdump OBJDUMP
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

# How far back from a computed jump its table's base and entry are looked for.
WINDOW = 16


def run(*command):
    return subprocess.run(command, capture_output=True, text=True, check=True).stdout


def sections(readelf, obj):
    """{index: (name, flags)} of the object's sections."""
    found = {}
    for line in run(readelf, "-SW", obj).splitlines():
        m = re.match(r"\s*\[\s*(\d+)\]\s+(\S+)\s+\S+\s+[0-9a-f]+\s+[0-9a-f]+\s+[0-9a-f]+"
                     r"\s+[0-9a-f]+\s*([A-Za-z]*)\s+\d+\s+\d+\s+\d+$", line)
        if m:
            found[int(m.group(1))] = (m.group(2), m.group(3))
    return found


def features(readelf, obj):
    """The x86 features that the object's GNU property note claims."""
    for line in run(readelf, "-nW", obj).splitlines():
        m = re.search(r"x86 feature: (.*)", line)
        if m:
            return {f.strip() for f in m.group(1).split(",")}
    return set()


def symbols(readelf, obj, names):
    """[(name, type, binding, section, value)] of the symbols the object defines."""
    found = []
    for line in run(readelf, "-sW", obj).splitlines():
        f = line.split()
        if len(f) == 8 and f[0].endswith(":") and f[6].isdigit() and int(f[6]) in names:
            found.append((f[7], f[3], f[4], names[int(f[6])][0], int(f[1], 16)))
    return found


def relocations(readelf, obj):
    """{section: [(offset, symbol value, symbol name, addend)]} of the relocations applied to it."""
    found, current = {}, None
    for line in run(readelf, "-rW", obj).splitlines():
        m = re.match(r"Relocation section '\.rela(\S+)'", line)
        if m:
            current = found.setdefault(m.group(1), [])
            continue
        m = re.match(r"([0-9a-f]+)\s+[0-9a-f]+\s+\S+\s+([0-9a-f]+)\s+(\S+)\s*([+-])\s*([0-9a-f]+)$",
                     line.strip())
        if m and current is not None:
            addend = int(m.group(5), 16) * (1 if m.group(4) == "+" else -1)
            current.append((int(m.group(1), 16), int(m.group(2), 16), m.group(3), addend))
    return found


def disassembly(objdump, obj):
    """{section: [(offset, instruction text, relocation text or None)]} of the code sections."""
    code, current = {}, None
    for line in run(objdump, "-drw", "--no-show-raw-insn", obj).splitlines():
        m = re.match(r"Disassembly of section (\S+):", line)
        if m:
            current = code.setdefault(m.group(1), [])
            continue
        if current is None:
            continue
        m = re.match(r"\s+([0-9a-f]+):\s+(R_X86_64_\S+)\s+(\S+)$", line)
        if m and current:
            at, text, _ = current[-1]
            current[-1] = (at, text, m.group(3))
            continue
        m = re.match(r"\s*([0-9a-f]+):\s+(.*?\S)\s*(?:\t[0-9a-f]+: R_X86_64_\S+\s+(\S+))?$", line)
        if m:
            current.append((int(m.group(1), 16), m.group(2), m.group(3)))
    return code


def check(obj, tools, counts):
    """The faults of one object, as lines of text; counts what it checked."""
    ar, readelf, objdump = tools
    name = os.path.basename(obj)
    faults = []
    indexed = sections(readelf, obj)
    flags = {n: f for n, f in indexed.values()}
    if ".note.GNU-stack" not in flags:
        faults.append(f"{name}: no .note.GNU-stack section (the linker would make the stack "
                      "executable)")
    elif "X" in flags[".note.GNU-stack"]:
        faults.append(f"{name}: .note.GNU-stack asks for an executable stack")
    if "IBT" not in features(readelf, obj):
        return faults

    code = disassembly(objdump, obj)
    starts = {sec: {at: text for at, text, _ in insns} for sec, insns in code.items()}
    defined = symbols(readelf, obj, indexed)
    section_of = {sym: sec for sym, _, _, sec, _ in defined}
    section_of.update({n: n for n in flags})
    functions = [(sec, at, sym) for sym, kind, binding, sec, at in defined
                 if kind == "FUNC" and binding in ("GLOBAL", "WEAK")]
    function_starts = {(sec, at) for sec, at, _ in functions}
    relocs = relocations(readelf, obj)

    def lands(sec, at):
        return starts.get(sec, {}).get(at, "").split()[:1] == ["endbr64"]

    counts["functions"] += len(functions)
    for sec, at, fn in functions:
        if sec in starts and not lands(sec, at):
            faults.append(f"{name}: claims IBT, but function {fn} does not begin with endbr64")

    for sec, insns in code.items():
        for i, (at, text, _) in enumerate(insns):
            m = re.match(r"(notrack\s+)?jmp\s+\*%(\w+)$", text)
            if not m or m.group(1):
                continue
            where = f"{name}: claims IBT, but the jump at {sec}+{at:#x}"
            window = insns[max(0, i - WINDOW):i]
            base = None
            for j in range(len(window) - 1, -1, -1):
                a = re.match(r"add\s+%(\w+),%(\w+)$", window[j][1])
                if a and a.group(2) == m.group(2):
                    base = (a.group(1), window[:j])
                    break
            table = None
            if base:
                for _, t, reloc in reversed(base[1]):
                    lea = re.match(r"lea\s+\S*\(%rip\),%(\w+)", t)
                    if lea and lea.group(1) == base[0]:
                        table = (t, reloc)
                        break
            if table is None:
                # A pointer from memory, unless an address inside this object's code is at hand.
                for _, t, reloc in window:
                    inner = re.search(r"#\s+[0-9a-f]+\s+<[^>]*\+0x[0-9a-f]+>", t)
                    if re.match(r"lea\s", t) and "(%rip)" in t and reloc is None and inner:
                        faults.append(f"{where} may be computed from a code address ({t}); put "
                                      "its targets in a table")
                        break
                continue
            t, reloc = table
            r = re.match(r"([^+-]+)([+-]0x[0-9a-f]+)?$", reloc or "")
            if not r or "X" in flags.get(r.group(1), "X"):
                faults.append(f"{where} takes its base from code ({t}); put its targets in a "
                              "table in a data section")
                continue
            table_section, base_at = r.group(1), int(r.group(2) or "0", 16) + 4
            entries = relocs.get(table_section, [])
            counts["jumps"] += 1
            counts["targets"] += len(entries)
            if not entries:
                faults.append(f"{where} reads a table without targets ({table_section})")
            for offset, value, symbol, addend in entries:
                target_section = section_of.get(symbol, symbol)
                target = value + addend - (offset - base_at)
                if (target_section, target) in function_starts or lands(target_section, target):
                    continue
                what = starts.get(target_section, {}).get(target)
                faults.append(f"{where} reaches {target_section}+{target:#x} (entry "
                              f"{table_section}+{offset:#x}), which is "
                              + (f"'{what}', not endbr64" if what else "not an instruction"))
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("library")
    parser.add_argument("--ar", default="ar")
    parser.add_argument("--readelf", default="readelf")
    parser.add_argument("--objdump", default="objdump")
    args = parser.parse_args()
    tools = (args.ar, args.readelf, args.objdump)
    faults, claims = [], []
    counts = {"functions": 0, "jumps": 0, "targets": 0}
    library = os.path.abspath(args.library)
    objects = run(args.ar, "t", library).split()
    with tempfile.TemporaryDirectory() as scratch:
        # Each member on its own: two may have the same name (vln/root.cpp, vln/nat/root.cpp).
        seen = {}
        for k, obj in enumerate(objects):
            seen[obj] = seen.get(obj, 0) + 1
            where = os.path.join(scratch, str(k))
            os.mkdir(where)
            subprocess.run([args.ar, "xN", str(seen[obj]), library, obj], cwd=where, check=True)
            path = os.path.join(where, obj)
            faults += check(path, tools, counts)
            claimed = features(args.readelf, path)
            if claimed:
                claims.append(f"{obj}: {', '.join(sorted(claimed))}")
    print(f"{len(objects)} objects of {args.library}; claimed features:")
    for line in claims or ["none"]:
        print("  " + line)
    print(f"endbr64 checked at {counts['functions']} global functions and at the "
          f"{counts['targets']} targets of {counts['jumps']} computed jumps")
    for line in faults:
        print("FAULT " + line)
    return 1 if faults or not objects else 0


if __name__ == "__main__":
    sys.exit(main())
