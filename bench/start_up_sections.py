#!/usr/bin/env python3
"""Writes the linker script that lays out the program's start-up (cmake/start-up.ld): the
functions that printing the option list (redirected and at a terminal), random play and list
play run (recorded by callgrind on the program, in a folder with 20 entries and the player
`true`), gathered in one output section before the rest of the code, and the large buffers
that only some runs touch put after the small variables.

Every page of the program that a start touches is mapped by a page fault, and the kernel maps
the file's pages around it (fault-around, 16 pages): code run at start spread over the whole
text maps all of it, gathered it maps one or two such windows. The small variables that every
start writes sit in one page when the 64 KiB stacks and the glyph table no longer lie between
them. Both are layout only: the linker places the same sections, a name that no longer exists
matches nothing.

The names are the compiler's: run this again after changing what the start-up calls, on the
release build (it needs valgrind).

usage: start_up_sections.py PROGRAM OUTPUT
"""
import glob
import os
import re
import subprocess
import sys
import tempfile

# The buffers that lie after the small variables: the interpreter's child stack, the crash
# handlers' stack and the glyph table, each touched only by the runs that need it.
LARGE_BUFFERS = ["g_child_stack", "g_crash_stack", "kUtf8"]

HEADER = """\
/* The program's layout at start-up, written by bench/start_up_sections.py from the functions
   that the option list (redirected and at a terminal), random play and list play run: they
   are gathered before the rest of the code, so that a start maps the few pages that hold
   them. The large buffers lie after the small variables, which every start writes, in a page
   of their own. */
"""


def executed(program, folder):
    """The names (as callgrind gives them) of the functions of the program run by its starts."""
    with open(os.path.join(folder, "SOLFARA.CFG"), "w") as config:
        config.write("%-30s" % "true" + "".join("%-30s" % f"E{k}.VOC" for k in range(1, 21)))
    environment = {k: v for k, v in os.environ.items() if k != "COMSPEC"}

    def record(name, args, terminal):
        command = ["valgrind", "--tool=callgrind", "--compress-strings=no", "--compress-pos=no",
                   f"--log-file={os.path.join(folder, name + '.log')}",
                   f"--callgrind-out-file={os.path.join(folder, 'callgrind-' + name + '.%p')}",
                   program] + args
        if not terminal:
            subprocess.run(command, cwd=folder, env=environment, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            return
        # The option list typed at a terminal: standard input and output a pseudo-terminal,
        # read until the program has closed it.
        master, slave = os.openpty()
        run = subprocess.Popen(command, cwd=folder, env=environment, stdin=slave, stdout=slave,
                               stderr=slave, start_new_session=True)
        os.close(slave)
        try:
            while os.read(master, 4096):
                pass
        except OSError:  # the slave side closed (EIO)
            pass
        os.close(master)
        if run.wait() != 0:
            sys.exit(f"start_up_sections.py: {name} ended with {run.returncode}")

    record("options", [], False)
    record("options-terminal", [], True)
    record("random", ["-R"], False)
    record("list", ["-L"], False)
    names = set()
    real = os.path.realpath(program)
    for path in glob.glob(os.path.join(folder, "callgrind-*")):
        owner = None
        for line in open(path, errors="replace"):
            if line.startswith("ob="):
                owner = line[3:].strip()
                owner = owner if owner == "???" else os.path.realpath(owner)
            # Valgrind names the object of code outside .text (the gathered section of a
            # build that has the layout) "???"; the names are matched to the program's own.
            elif line.startswith("fn=") and owner in (real, "???"):
                names.add(line[3:].strip())
    return names


def symbols(program, demangle):
    """Each address of a function of the program, with its names."""
    listing = subprocess.run(["nm", "--defined-only"] + (["-C"] if demangle else []) + [program],
                             capture_output=True, text=True, check=True).stdout
    table = {}
    for line in listing.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1] in "tTwW":
            table.setdefault(int(parts[0], 16), []).append(parts[2])
    return table


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.split("\n\n")[-1])
    program, output = os.path.abspath(sys.argv[1]), sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        names = executed(program, folder)
    readable, mangled = symbols(program, True), symbols(program, False)
    sections = set()
    for address, shown in readable.items():
        if names.intersection(shown) or f"0x{address:016x}" in names:
            for name in mangled.get(address, []):
                # The crt's and the C library's own code stays where it is.
                if re.fullmatch(r"[A-Za-z0-9_.$]+", name) and not name.startswith(
                        ("_start", "_init", "_fini", "deregister_tm_clones",
                         "register_tm_clones", "__do_global_dtors_aux", "frame_dummy")):
                    sections.add(name)
    if not sections:
        sys.exit("start_up_sections.py: callgrind recorded none of the program's functions")
    lines = [HEADER, "SECTIONS\n{\n  .text.start_up :\n  {\n"]
    for name in sorted(sections):
        # GCC gives main and the static initializers sections of their own kind.
        kind = "startup." if name == "main" or name.startswith("_GLOBAL__sub_I_") else ""
        lines.append(f"    *(.text.{kind}{name})\n")
    lines.append("  }\n}\nINSERT BEFORE .text;\n\nSECTIONS\n{\n  .bss.large (NOLOAD) :\n  {\n")
    for name in LARGE_BUFFERS:
        lines.append(f"    *(.bss.*{name}*)\n")
    lines.append("  }\n}\nINSERT AFTER .bss;\n")
    with open(output, "w") as script:
        script.write("".join(lines))
    print(f"start_up_sections.py: {len(sections)} functions in {output}")


if __name__ == "__main__":
    main()
