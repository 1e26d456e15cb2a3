#!/usr/bin/env python3
"""Puts programs on one footing in the page cache: a fresh copy of each in DIR, written out
and dropped from the page cache, so that each is read back from the disk by the exec that
first runs it, and sits in the cache as every other copy loaded that way does.

usage: fresh.py DIR NAME=PROGRAM...

Where a program's pages sit decides how fast the same program starts: a file as the linker
wrote it sits in single pages or in a mix that changes from one link to the next, a copy
made by cp sits in large folios, and a file dropped from the cache and loaded by one exec
sits in single pages. A copy is written to disk (fsync) before it is dropped, since the
system keeps pages that are still to be written; none of its pages may be left in the cache,
or the copies are not on one footing and this says so (exit 1). The benchmark then runs each
command once before it times anything (bench/pairs.py): that exec loads the copy.
"""
import ctypes
import mmap
import os
import shutil
import sys

libc = ctypes.CDLL(None, use_errno=True)
libc.mmap.restype = ctypes.c_void_p
libc.mmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                      ctypes.c_long]
libc.munmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t]
libc.mincore.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_char_p]


def resident_pages(fd, size):
    """How many of the open file's pages are in the page cache (mincore on a mapping)."""
    if size == 0:
        return 0
    address = libc.mmap(None, size, mmap.PROT_READ, mmap.MAP_SHARED, fd, 0)
    if address == ctypes.c_void_p(-1).value:
        error = ctypes.get_errno()
        raise OSError(error, os.strerror(error))
    try:
        vector = ctypes.create_string_buffer((size + mmap.PAGESIZE - 1) // mmap.PAGESIZE)
        if libc.mincore(address, size, vector) != 0:
            error = ctypes.get_errno()
            raise OSError(error, os.strerror(error))
        return sum(byte & 1 for byte in vector.raw)
    finally:
        libc.munmap(address, size)


def main():
    if len(sys.argv) < 3 or any("=" not in a for a in sys.argv[2:]):
        sys.exit(__doc__.split("\n\n")[1])
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for pair in sys.argv[2:]:
        name, program = pair.split("=", 1)
        copy = os.path.join(folder, name)
        if os.path.exists(copy):
            os.unlink(copy)  # a new file, never the old one's pages rewritten
        shutil.copy2(program, copy)
        fd = os.open(copy, os.O_RDONLY)
        try:
            os.fsync(fd)
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
            left = resident_pages(fd, os.fstat(fd).st_size)
        finally:
            os.close(fd)
        if left != 0:
            sys.exit(f"fresh.py: {left} pages of {copy} stay in the page cache after it was"
                     " dropped: the programs cannot be put on one footing")


if __name__ == "__main__":
    main()
