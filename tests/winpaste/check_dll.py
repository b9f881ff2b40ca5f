#!/usr/bin/env python3
"""Checks a Windows DLL's headers as objdump -p prints them:

  check_dll.py OBJDUMP DLL FORMAT NAME EXPORTS [DLL=IMPORT,IMPORT... ...]

FORMAT is the file format ("pei-i386"), NAME the name in the export
directory, EXPORTS the comma-separated export names (exactly these), and each
DLL=... the functions imported from that DLL (exactly these; DLL names compare
without case). Without DLL=... arguments the imports are not checked.
"""
import re
import subprocess
import sys


def parse(text):
    fmt = name = None
    exports, imports = [], {}
    section = current = None
    for line in text.splitlines():
        stripped = line.strip()
        if "file format" in line:
            fmt = line.rsplit("file format", 1)[1].strip()
        elif stripped.startswith("The Import Tables"):
            section = "imports"
        elif stripped.startswith("The Export Tables"):
            section = "exports"
        elif stripped.startswith("PE File Base Relocations") or stripped.startswith("The Function Table"):
            section = None
        elif section == "imports" and stripped.startswith("DLL Name:"):
            current = stripped.split(":", 1)[1].strip().lower()
            imports[current] = []
        elif section == "imports" and current and stripped and stripped.split()[0] not in ("vma:",):
            fields = stripped.split()
            # "<vma> <hint> <name>" lines; the table's own header lines have more fields.
            if len(fields) == 3 and all(c in "0123456789abcdef" for c in fields[0]):
                imports[current].append(fields[2])
        elif section == "exports" and re.match(r"^Name\s+[0-9a-f]+\s+\S+$", stripped):
            name = stripped.split()[-1]
        elif section == "exports" and stripped == "[Ordinal/Name Pointer] Table":
            section = "export names"
        elif section == "export names" and re.match(r"^\[\s*\d+\]\s+\S+$", stripped):
            exports.append(stripped.split("]", 1)[1].strip())
    return fmt, name, exports, imports


def main(argv):
    if len(argv) < 6:
        print(__doc__)
        return 2
    objdump, dll, want_format, want_name, want_exports = argv[1:6]
    want_imports = {}
    for spec in argv[6:]:
        library, functions = spec.split("=", 1)
        want_imports[library.lower()] = sorted(functions.split(","))
    text = subprocess.run([objdump, "-p", dll], check=True, capture_output=True, text=True).stdout
    fmt, name, exports, imports = parse(text)
    problems = []
    if fmt != want_format:
        problems.append(f"file format {fmt!r}, expected {want_format!r}")
    if name != want_name:
        problems.append(f"export directory name {name!r}, expected {want_name!r}")
    if sorted(exports) != sorted(want_exports.split(",")):
        problems.append(f"exports {exports}, expected {want_exports.split(',')}")
    if want_imports:
        got = {library: sorted(functions) for library, functions in imports.items()}
        if got != want_imports:
            problems.append(f"imports {got}, expected {want_imports}")
    for problem in problems:
        print(f"{dll}: {problem}")
    if not problems:
        print(f"{dll}: {fmt}, {name}, exports {exports}, imports from {sorted(imports)}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
