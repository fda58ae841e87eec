#!/usr/bin/env python3
"""Writes a deterministic filled-in memo of a given size for the benchmarks.

Months are laid out by the real dayrill (one 400-year Gregorian cycle, reused
with fresh notes once it runs out); the colon lines get notes that mix ASCII
and Shift_JIS words, some over 127 bytes, and the rare word goes into exactly
one entry in every RARE_EVERY entries.
"""
import argparse
import random
import subprocess

RARE_WORD = b"zyzzyva"
RARE_EVERY = 5000
ASCII_WORDS = [b"meeting", b"call", b"lunch", b"report", b"train", b"shopping", b"review",
               b"tennis", b"dinner", b"budget", b"doctor", b"deadline", b"10:00", b"14:30"]
SJIS_WORDS = [w.encode("cp932") for w in
              ["会議", "電話", "昼食", "報告", "買い物", "映画", "打ち合わせ", "散歩", "支払い", "締め切り"]]
SJIS_RARE = "歯医者".encode("cp932")  # dentist: in about one entry of 200


def note(rng):
    words = rng.choices(ASCII_WORDS + SJIS_WORDS, k=rng.randint(1, 6))
    if rng.random() < 0.03:  # a long line, past the old 127-byte pieces
        words += rng.choices(ASCII_WORDS + SJIS_WORDS, k=40)
    if rng.random() < 0.005:
        words.append(SJIS_RARE)
    return b" ".join(words)


def months(dayrill):
    """The entries of every month of one 400-year cycle, as dayrill writes them."""
    for year in range(1990, 2390):
        for month in range(1, 13):
            out = subprocess.run([dayrill, f"/y{year}", f"/m{month}"], check=True,
                                 stdout=subprocess.PIPE).stdout
            yield out.split(b"\r\n\r\n")[:-1]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("dayrill")
    parser.add_argument("output")
    parser.add_argument("--mib", type=int, default=256)
    args = parser.parse_args()
    rng = random.Random(1990)
    target = args.mib * 1024 * 1024
    cycle = list(months(args.dayrill)) if target > 0 else []
    written = entries = rare = 0
    with open(args.output, "wb") as out:
        while written < target:
            for entry_list in cycle:
                chunk = []
                for entry in entry_list:
                    lines = entry.split(b"\r\n")
                    for i in (1, 2, 3):
                        if rng.random() < 0.6:
                            lines[i] += note(rng)
                    entries += 1
                    if entries % RARE_EVERY == 0:
                        lines[2] += b" " + RARE_WORD
                        rare += 1
                    chunk.append(b"\r\n".join(lines) + b"\r\n\r\n")
                data = b"".join(chunk)
                out.write(data)
                written += len(data)
                if written >= target:
                    break
    print(f"{args.output}: {written} bytes, {entries} entries, '{RARE_WORD.decode()}' in {rare}")


if __name__ == "__main__":
    main()
