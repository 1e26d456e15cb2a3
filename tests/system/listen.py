#!/usr/bin/env python3
"""Listens to what a machine's sound card played: the WAV file that qemu wrote.

    listen.py RECORDING NAME=SOURCE.wav...

Each source is one configured sound, a steady tone, as a WAV file. The recording is cut into
stretches of sound, in windows of 50 ms: a window is sound when its RMS is above a floor,
and it belongs to the source whose pitch is nearest its own, within 8 %. Consecutive windows
of one source make one stretch, with short slips (a dropped or mixed window) inside it. A
stretch matches its source when its length, RMS and pitch are the source's, within the
tolerances below; each stretch is printed as

    heard NAME: LENGTH s (source LENGTH s), PITCH Hz (PITCH), RMS R (R), at OFFSET s

and sound that matches no source is printed as "unknown" (but for the few windows where one
sound meets the next). Exit status 1 when any stretch is
unknown or does not match; the caller counts the stretches. qemu writes only what the card
plays, with no silence between plays, so OFFSET is a place in the recording, not a time.
"""
import array
import os
import sys
import wave

WINDOW = 0.05  # seconds
FLOOR = 0.02  # RMS, of full scale, below which a window is silence
PITCH_NEAR = 0.08  # how near a window's pitch is to its source's
SLIP = 3  # windows of another kind inside a stretch that do not end it
LENGTH_WITHIN = 0.3  # seconds
RMS_WITHIN = 0.15  # of the source's
PITCH_WITHIN = 0.03  # of the source's


def samples(path):
    """The first channel's samples as floats in [-1, 1), and the rate."""
    with open(path, "rb") as f:
        raw = f.read()
    with wave.open(path) as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        frames = w.readframes(w.getnframes())
    # A file whose writer was stopped before it wrote its header's sizes: the data after a
    # canonical 44-byte header.
    if not frames and len(raw) > 44:
        frames = raw[44:]
    if width == 1:
        data = [(b - 128) / 128 for b in frames]
    elif width == 2:
        values = array.array("h")
        values.frombytes(frames[: len(frames) // 2 * 2])
        if sys.byteorder == "big":
            values.byteswap()
        data = [v / 32768 for v in values]
    else:
        raise SystemExit(f"{path}: {8 * width}-bit samples are not read here")
    return data[::channels], rate


def pitch(data, rate):
    """The pitch of a steady tone: its zero crossings over its length."""
    crossings = sum(1 for a, b in zip(data, data[1:]) if (a < 0) != (b < 0))
    return crossings * rate / 2 / len(data) if data else 0.0


def rms(data):
    return (sum(x * x for x in data) / len(data)) ** 0.5 if data else 0.0


def features(data, rate):
    return {"length": len(data) / rate, "pitch": pitch(data, rate), "rms": rms(data)}


def main():
    recording, sources = sys.argv[1], {}
    for arg in sys.argv[2:]:
        name, _, path = arg.partition("=")
        data, rate = samples(path)
        sources[name] = features(data, rate)
    if not os.path.exists(recording) or os.path.getsize(recording) <= 44:
        print("silence: the card played nothing")
        return 0
    data, rate = samples(recording)
    size = max(1, int(WINDOW * rate))
    labels = []
    for start in range(0, len(data) - size + 1, size):
        window = data[start:start + size]
        if rms(window) < FLOOR:
            labels.append(None)
            continue
        p = pitch(window, rate)
        near = min(sources, key=lambda n: abs(sources[n]["pitch"] - p))
        labels.append(near if abs(sources[near]["pitch"] - p) <= PITCH_NEAR * p else "unknown")

    # Stretches: runs of one label, slips of up to SLIP windows inside them allowed.
    stretches = []
    i = 0
    while i < len(labels):
        label = labels[i]
        if label is None:
            i += 1
            continue
        end = i + 1
        while True:
            while end < len(labels) and labels[end] == label:
                end += 1
            ahead = next((j for j in range(end, min(end + SLIP + 1, len(labels)))
                          if labels[j] == label), None)
            if ahead is None:
                break
            end = ahead
        stretches.append((label, i, end))
        i = end
    # A window or two where one sound ends and the next begins holds parts of both: no sound
    # of its own.
    def known_at(index):
        return any(label != "unknown" and first <= index < end for label, first, end in stretches)
    stretches = [(label, first, end) for label, first, end in stretches
                 if label != "unknown" or end - first > SLIP
                 or not (known_at(first - 1) or known_at(end))]

    status = 0
    for label, first, end in stretches:
        part = data[first * size:end * size]
        got = features(part, rate)
        offset = first * WINDOW
        if label == "unknown":
            print(f"unknown: {got['length']:.2f} s of sound at pitch {got['pitch']:.0f} Hz, "
                  f"RMS {got['rms']:.3f}, at {offset:.2f} s")
            status = 1
            continue
        want = sources[label]
        fits = (abs(got["length"] - want["length"]) <= LENGTH_WITHIN
                and abs(got["rms"] - want["rms"]) <= RMS_WITHIN * want["rms"]
                and abs(got["pitch"] - want["pitch"]) <= PITCH_WITHIN * want["pitch"])
        print(f"{'heard' if fits else 'unlike'} {label}: {got['length']:.2f} s "
              f"(source {want['length']:.2f} s), {got['pitch']:.0f} Hz "
              f"({want['pitch']:.0f}), RMS {got['rms']:.3f} ({want['rms']:.3f}), "
              f"at {offset:.2f} s")
        if not fits:
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
