#!/usr/bin/env python3
"""Writes a Windows shortcut (.lnk), as Explorer's New, Shortcut makes one: the target's
full path, its arguments, the folder it starts in ("Start in") and how its window is shown.

The file is a Shell Link: its header, a link information block that holds the target as a
local path, then the working folder and the arguments as counted UTF-16 strings.
"""
import argparse
import struct

SHOW = {"normal": 1, "maximized": 3, "minimized": 7}


def shortcut(target, arguments, start_in, show):
    has_link_info, has_working_dir, has_arguments, is_unicode = 0x02, 0x10, 0x20, 0x80
    flags = has_link_info | has_working_dir | has_arguments | is_unicode
    header = struct.pack(
        "<I16sII8s8s8sIiIHHII",
        0x4C,  # the header's size
        bytes.fromhex("0114020000000000c000000000000046"),  # the shell link's class
        flags,
        0x20,  # the target's attributes: an archive file
        bytes(8), bytes(8), bytes(8),  # its times, not known
        0,  # its size, not known
        0,  # the icon's index
        SHOW[show],
        0, 0, 0, 0)  # no hot key; the reserved fields
    # The volume the target is on (a fixed drive, no label), then the target's path.
    volume = struct.pack("<IIII", 16 + 1, 3, 0, 16) + b"\0"
    path = target.encode("ascii") + b"\0"
    suffix = b"\0"
    info_header = 0x1C
    volume_at = info_header
    path_at = volume_at + len(volume)
    suffix_at = path_at + len(path)
    size = suffix_at + len(suffix)
    link_info = struct.pack("<IIIIIII", size, info_header, 1, volume_at, path_at, 0,
                            suffix_at) + volume + path + suffix

    def counted(text):
        return struct.pack("<H", len(text)) + text.encode("utf-16-le")

    # The strings in their order: working folder, then arguments; then the end of the
    # extra data blocks.
    return header + link_info + counted(start_in) + counted(arguments) + struct.pack("<I", 0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--target", required=True)
    parser.add_argument("--arguments", default="")
    parser.add_argument("--start-in", required=True)
    parser.add_argument("--show", choices=sorted(SHOW), default="normal")
    parser.add_argument("output")
    args = parser.parse_args()
    with open(args.output, "wb") as out:
        out.write(shortcut(args.target, args.arguments, args.start_in, args.show))


if __name__ == "__main__":
    main()
