#!/usr/bin/env python3
"""Runs a command on a pseudo-terminal of its own, set up once for every program the command
starts, which then has the terminal as a user's shell gives it: its standard input, output
and error on the terminal, its controlling terminal, in its foreground.

The command leads a session whose controlling terminal is the new terminal (24 rows of 80
columns, in the modes a new terminal starts in), so every program it starts is in the
terminal's foreground. In a mount namespace of the command's own, /dev/null is the terminal:
what gives a program /dev/null for its standard handles (hyperfine gives every run its input,
its output and its error so, pairs.py the loading exec) gives it the terminal instead. The
command's own standard handles stay as they were, so that what it prints is seen.

Everything written to the terminal is read away from its master side as it comes, so that no
write waits for room. This process keeps the terminal open until the command ends, so that it
is never hung up between two runs.

usage: on_pty.py COMMAND [ARGUMENT...]

Ends with the command's status. The mount namespace needs root (CAP_SYS_ADMIN).
"""
import ctypes
import fcntl
import os
import select
import struct
import sys
import termios

CLONE_NEWNS = 0x00020000
MS_BIND = 0x1000
MS_REC = 0x4000
MS_PRIVATE = 1 << 18

libc = ctypes.CDLL(None, use_errno=True)
libc.unshare.argtypes = [ctypes.c_int]
libc.mount.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_ulong,
                       ctypes.c_void_p]


def checked(result, what):
    if result != 0:
        error = ctypes.get_errno()
        raise OSError(error, f"{what}: {os.strerror(error)}")


def enter_terminal(terminal):
    """In the child: a session of its own on the terminal, and /dev/null made the terminal in a
    mount namespace of its own, its mounts not shared back with the system's."""
    os.setsid()
    fcntl.ioctl(terminal, termios.TIOCSCTTY, 0)
    checked(libc.unshare(CLONE_NEWNS), "unshare(CLONE_NEWNS)")
    checked(libc.mount(None, b"/", None, MS_REC | MS_PRIVATE, None), "mount --make-rprivate /")
    checked(libc.mount(os.ttyname(terminal).encode(), b"/dev/null", None, MS_BIND, None),
            "mount --bind TERMINAL /dev/null")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__.split("\n\n")[3])
    master, terminal = os.openpty()
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    child = os.fork()
    if child == 0:
        try:
            os.close(master)
            enter_terminal(terminal)
            os.close(terminal)
            os.execvp(sys.argv[1], sys.argv[1:])
        except OSError as error:
            print(f"on_pty.py: {error}", file=sys.stderr)
        os._exit(127)
    ended = os.pidfd_open(child)
    # Read away every byte written to the terminal until the command has ended.
    while True:
        ready, _, _ = select.select([master, ended], [], [])
        if master in ready:
            os.read(master, 1 << 16)
        elif ended in ready:
            break
    os.set_blocking(master, False)
    try:
        while os.read(master, 1 << 16):
            pass
    except BlockingIOError:
        pass
    _, status = os.waitpid(child, 0)
    sys.exit(os.waitstatus_to_exitcode(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status))


if __name__ == "__main__":
    main()
