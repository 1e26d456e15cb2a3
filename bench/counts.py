#!/usr/bin/env python3
"""What a command costs in counts that the machine's load does not move: the page faults of
its process and the processes it waited for (the median of 21 runs, from wait4's resource
use), the system calls they made (counted by strace -f, the program's own and its
children's, the exec that starts it included), and the pages of the program that are mapped
when it ends: of its own file and written (anonymous, its heap and stack among them), the
median over 21 runs of a fresh copy of the program (bench/fresh.py), since the kernel maps
the pages of the file around each fault (fault-around) as they sit in the page cache.

usage: counts.py NAME COMMAND
"""
import ctypes
import os
import shlex
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile


def faults(argv):
    """The minor and major page faults of one run, with its waited-for children."""
    # Spawned (vfork and exec), so that no copy of this process counts faults of its own.
    null = os.open(os.devnull, os.O_RDWR)
    try:
        pid = os.posix_spawnp(argv[0], argv, os.environ,
                              file_actions=[(os.POSIX_SPAWN_DUP2, null, fd) for fd in (0, 1, 2)])
    finally:
        os.close(null)
    _, _, usage = os.wait4(pid, 0)
    return usage.ru_minflt + usage.ru_majflt


def system_calls(argv):
    """How many system calls one run makes, its children's included."""
    with tempfile.NamedTemporaryFile(suffix=".strace") as summary:
        subprocess.run(["strace", "-f", "-c", "-o", summary.name] + argv, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        with open(summary.name) as table:
            # The last line: % time, seconds, usecs/call, calls, [errors,] "total".
            total = [line.split() for line in table if line.rstrip().endswith("total")]
        return int(total[-1][3]) if total else 0


PTRACE_TRACEME, PTRACE_CONT, PTRACE_SETOPTIONS = 0, 7, 0x4200
PTRACE_O_TRACEEXEC, PTRACE_O_TRACEEXIT, PTRACE_EVENT_EXIT = 0x10, 0x40, 6


def mapped_at_end(argv):
    """The pages mapped when the program ends, stopped at its exit by ptrace: those of the file
    it then runs (the command's program, or the one it ran by exec), not written, and the
    written ones of every mapping but the shared libraries' files."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]
    pid = os.fork()
    if pid == 0:
        try:
            null = os.open(os.devnull, os.O_RDWR)
            for fd in (0, 1, 2):
                os.dup2(null, fd)
            libc.ptrace(PTRACE_TRACEME, 0, None, None)
            os.execv(argv[0], argv)
        finally:
            os._exit(127)
    os.waitpid(pid, 0)  # stopped at the exec
    libc.ptrace(PTRACE_SETOPTIONS, pid, None,
                ctypes.c_void_p(PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC))
    libc.ptrace(PTRACE_CONT, pid, None, None)
    while True:  # on through its own execs and signals to the stop at its exit
        _, status = os.waitpid(pid, 0)
        if status >> 8 == signal.SIGTRAP | PTRACE_EVENT_EXIT << 8:
            break  # its memory still there
        passed = os.WSTOPSIG(status) if status >> 8 == os.WSTOPSIG(status) else 0
        libc.ptrace(PTRACE_CONT, pid, None, ctypes.c_void_p(0 if passed == signal.SIGTRAP else passed))
    own = written = 0
    program = os.readlink(f"/proc/{pid}/exe")  # the program it ends in, after any exec
    mapping = None
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            fields = line.split()
            if "-" in fields[0] and len(fields) >= 5:
                mapping = fields[5] if len(fields) > 5 else ""
            elif fields[0] == "Rss:" and mapping == program:
                own += int(fields[1]) // 4
            elif fields[0] == "Anonymous:" and (mapping == program or not mapping.startswith("/")):
                written += int(fields[1]) // 4
                if mapping == program:
                    own -= int(fields[1]) // 4  # a written page of the file is counted as written
    libc.ptrace(PTRACE_CONT, pid, None, None)
    os.waitpid(pid, 0)
    return own, written


def pages(argv, folder):
    """The median pages mapped at the end of runs of a fresh copy of the program."""
    copy = os.path.join(folder, os.path.basename(argv[0]))
    subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "fresh.py"), folder,
                    f"{os.path.basename(argv[0])}={shutil.which(argv[0])}"], check=True)
    runs = [mapped_at_end([copy] + argv[1:]) for _ in range(22)][1:]  # the first loads it
    return (statistics.median(own for own, _ in runs),
            statistics.median(written for _, written in runs))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.split("\n\n")[1])
    name, argv = sys.argv[1], shlex.split(sys.argv[2])
    counts = [faults(argv) for _ in range(21)]
    with tempfile.TemporaryDirectory() as folder:
        own, written = pages(argv, folder)
    print(f"{name}: {statistics.median(counts):.0f} page faults, {system_calls(argv)} system calls,"
          f" {own:.0f} pages of its file and {written:.0f} written pages mapped at its end")


if __name__ == "__main__":
    main()
