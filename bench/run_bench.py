#!/usr/bin/env python3
"""Times lumsift against LC_ALL=C grep -F and ripgrep on a generated memo.

Each command's output goes through a pipe that this script drains, as a user's
pager or redirection would see it. Wall times are medians of several runs on a
warm page cache; peak memory is the largest resident size (GNU time). The
read floor is `dd bs=256k` of the same file to /dev/null: one thread's copy
out of the page cache. A 30-year archive of monthly memos (real size) and the
start-up time show the small-file side.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SJIS_WORD = "歯医者".encode("cp932")


def rg_bytes(pattern):
    return "(?-u)" + "".join(f"\\x{b:02x}" for b in pattern)


def workloads():
    """(name, lumsift args, pattern for grep and rg, rg takes it as a regex)"""
    return [
        ("/s rare ASCII word", [b"/s", b"zyzzyva"], b"zyzzyva", False),
        ("/s Shift_JIS word", [b"/s", SJIS_WORD], SJIS_WORD, True),
        ("/s frequent ':'", [b"/s", b":"], b":", False),
        ("/t (Sun)", [b"/t", b"(Sun)"], b"(Sun)", False),
        ("/s empty pattern", [b"/s", b""], b"", False),
    ]


def run_once(argv, env=None):
    """Wall seconds, peak resident KiB (unreliable here), bytes written, exit status."""
    read_end, write_end = os.pipe()
    actions = [(os.POSIX_SPAWN_DUP2, write_end, 1), (os.POSIX_SPAWN_CLOSE, read_end),
               (os.POSIX_SPAWN_CLOSE, write_end)]
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, env if env is not None else os.environ, file_actions=actions)
    os.close(write_end)
    written = 0
    while chunk := os.read(read_end, 1 << 20):
        written += len(chunk)
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    os.close(read_end)
    return elapsed, usage.ru_maxrss, written, os.waitstatus_to_exitcode(status)


def peak_kib(argv, env=None):
    """Peak resident size, through GNU time: a child of this script would
    inherit the script's own size as its starting peak."""
    with tempfile.NamedTemporaryFile() as report:
        subprocess.run([b"/usr/bin/time", b"-f", b"%M", b"-o", report.name.encode()] + argv,
                       stdout=subprocess.DEVNULL, env=env, check=False)
        return int(open(report.name).read().split()[-1])


def measure(argv, runs, env=None):
    run_once(argv, env)  # warm-up
    results = [run_once(argv, env) for _ in range(runs)]
    peak = peak_kib(argv, env) if os.path.exists("/usr/bin/time") else 0
    return statistics.median(r[0] for r in results), peak, results[0][2], results[0][3]


def startup(dayrill, lumsift, data, runs):
    """Start-up to exit on a one-month memo, against /bin/true."""
    month = os.path.join(data, "month.txt")
    with open(month, "wb") as f:
        f.write(subprocess.run([dayrill, "/y90", "/m5"], stdout=subprocess.PIPE, check=True).stdout)
    base = measure([b"/bin/true"], runs)[0]
    print(f"start-up, median of {runs}: /bin/true {base * 1000:.2f} ms")
    for argv in ([dayrill, "/y90", "/m5"], [lumsift, "/t", "(Sun)", month]):
        t, peak, _, _ = measure([a.encode() for a in argv], runs)
        print(f"  {' '.join(os.path.basename(a) for a in argv):28} {t * 1000:.2f} ms  "
              f"{t / base:.2f} x /bin/true  peak {peak} KiB")


def archive(dayrill, data):
    """Thirty years of monthly memos, one file, with a note in some days."""
    path = os.path.join(data, "archive-30y.txt")
    if not os.path.exists(path):
        with open(path, "wb") as f:
            for year in range(1997, 2027):
                for month in range(1, 13):
                    out = subprocess.run([dayrill, f"/y{year}", f"/m{month}"], check=True,
                                         stdout=subprocess.PIPE).stdout
                    f.write(out.replace(b":\r\n:\r\nEND", b":dentist 10:00\r\n:\r\nEND", 3))
    return path


def compare(name, lumsift, largs, pattern, rg_regex, memo, runs, c_env, grep, rg, floor):
    """One row: lumsift, grep, rg, their ratios, the read floor, peak memory."""
    ours = measure([lumsift.encode()] + largs + [memo.encode()], runs)
    theirs_grep = measure([grep.encode(), b"-F", b"-e", pattern, memo.encode()], runs, c_env)
    theirs_rg = None
    if rg:
        rg_pattern = rg_bytes(pattern).encode() if rg_regex else pattern
        flags = [b"-a", b"--no-mmap"] + ([] if rg_regex else [b"-F"])
        theirs_rg = measure([rg.encode()] + flags + [b"-e", rg_pattern, memo.encode()], runs)
    best = min(theirs_grep[0], theirs_rg[0] if theirs_rg else float("inf"))
    rg_time = f"{theirs_rg[0] * 1000:8.1f}" if theirs_rg else f"{'-':>8}"
    rg_ratio = f"{ours[0] / theirs_rg[0]:6.2f}" if theirs_rg else f"{'-':>6}"
    print(f"{name:22} {ours[0] * 1000:10.1f} {theirs_grep[0] * 1000:8.1f} {rg_time} "
          f"{ours[0] / theirs_grep[0]:6.2f} {rg_ratio} {ours[0] / best:6.2f} {ours[0] / floor:6.2f} "
          f"{ours[1]:9d} {ours[2] / 2**20:8.1f}")
    if ours[3] != 0:
        print(f"  lumsift exited {ours[3]}")
    return ours[0]


HEADER = (f"{'workload':22} {'lumsift ms':>10} {'grep ms':>8} {'rg ms':>8} {'/grep':>6} {'/rg':>6} "
          f"{'/best':>6} {'/floor':>6} {'peak KiB':>9} {'out MiB':>8}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--mib", type=int, nargs="+", default=[256])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--data", default=None, help="folder for the generated memos")
    args = parser.parse_args()
    lumsift = os.path.join(args.build, "lumsift")
    dayrill = os.path.join(args.build, "dayrill")
    data = args.data or os.path.join(args.build, "bench-data")
    os.makedirs(data, exist_ok=True)
    grep, rg, dd = shutil.which("grep"), shutil.which("rg"), shutil.which("dd").encode()
    c_env = dict(os.environ, LC_ALL="C")
    # The cores this process may run on (taskset, cpusets), not all the machine has.
    cores = len(os.sched_getaffinity(0))
    print(f"cores: {cores}  runs: {args.runs} (median)  rg: {'yes' if rg else 'not installed'}")
    startup(dayrill, lumsift, data, args.runs * 40)
    small = archive(dayrill, data)
    floor = measure([dd, b"if=" + small.encode(), b"of=/dev/null", b"bs=256k", b"status=none"], args.runs * 4)[0]
    print(f"\n30-year archive ({os.path.getsize(small) / 1e6:.2f} MB), read floor {floor * 1000:.2f} ms")
    print(HEADER)
    for name, largs, pattern in (("/t (Sun)", [b"/t", b"(Sun)"], b"(Sun)"),
                                 ("/s 05/03", [b"/s", b"05/03"], b"05/03")):
        compare(name, lumsift, largs, pattern, False, small, args.runs * 4, c_env, grep, rg, floor)
    growth = {}
    for mib in args.mib:
        memo = os.path.join(data, f"memo-{mib}MiB.txt")
        if not os.path.exists(memo):
            subprocess.run([sys.executable, os.path.join(HERE, "make_memo.py"), dayrill, memo,
                            "--mib", str(mib)], check=True)
        with open(memo, "rb") as f:  # warm the page cache
            while f.read(1 << 24):
                pass
        floor = measure([dd, b"if=" + memo.encode(), b"of=/dev/null", b"bs=256k", b"status=none"], args.runs)[0]
        print(f"\n{mib} MiB memo: {memo}, read floor {floor * 1000:.1f} ms")
        print(HEADER)
        for name, largs, pattern, rg_regex in workloads():
            t = compare(name, lumsift, largs, pattern, rg_regex, memo, args.runs, c_env, grep, rg, floor)
            growth.setdefault(name, []).append((mib, t))
    if len(args.mib) > 1:
        print("\ngrowth: lumsift ms per MiB at each size")
        for name, points in growth.items():
            print(f"  {name:22} " + "  ".join(f"{mib} MiB: {t * 1000 / mib:.3f}" for mib, t in points))


if __name__ == "__main__":
    main()
