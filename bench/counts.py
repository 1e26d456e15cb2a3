#!/usr/bin/env python3
"""What a command costs in counts that the machine's load does not move: the page faults of
its process and the processes it waited for (the median of 21 runs, from wait4's resource
use), and the system calls they made (counted by strace -f, the program's own and its
children's, the exec that starts it included).

usage: counts.py NAME COMMAND
"""
import os
import shlex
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


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.split("\n\n")[1])
    name, argv = sys.argv[1], shlex.split(sys.argv[2])
    counts = [faults(argv) for _ in range(21)]
    print(f"{name}: {statistics.median(counts):.0f} page faults, {system_calls(argv)} system calls")


if __name__ == "__main__":
    main()
