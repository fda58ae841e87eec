#!/usr/bin/env python3
"""Times lumsift against LC_ALL=C grep -F and ripgrep on a generated memo.

Each command's output goes through a pipe that this script drains, as a user's
pager or redirection would see it (but in the "frequent output into /dev/null"
rows). Wall times are the best of several runs on a warm page cache, the
commands of a row taking turns, so that the load of a shared machine weighs on
each alike; peak memory is the largest resident size (GNU time). Two read
floors: `dd bs=256k` of the same file to /dev/null, one thread's copy out of
the page cache, and bench/pread_floor, N threads reading disjoint 1 MiB pieces,
the best over 1 to 15 threads. With --portable, a build configured with
-DMEMO_SEARCH_KERNELS=portable is timed on the same rows. A 30-year archive of
monthly memos (real size) and the start-up time show the small-file side.
"""
import argparse
import os
import random
import shutil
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


def forms_workloads():
    """(name, typed pattern with a character of several codes, one of the same length without)"""
    return [
        ("/s 髙橋 against 高橋", "髙橋", "高橋"),
        ("/s ∵ against ∴", "∵", "∴"),
        ("/s 会議﨑 against 会議室", "会議﨑", "会議室"),
    ]


def forms_rows(lumsift, memo, runs):
    """Typed patterns under C.UTF-8: one with a character of several codes
    (searched in every form) against one of the same length without (the
    plain search), taking turns."""
    env = dict(os.environ, LC_ALL="C.UTF-8")
    print(f"{'typed pattern (C.UTF-8)':34} {'forms ms':>9} {'plain ms':>9} {'ratio':>6} {'out KiB':>8}")
    for name, forms, plain in forms_workloads():
        commands = [([lumsift.encode(), b"/s", p.encode(), memo.encode()], env) for p in (forms, plain)]
        (t_forms, _, out, status), (t_plain, _, _, _) = measure_turns(commands, runs)
        print(f"{name:34} {t_forms * 1000:9.1f} {t_plain * 1000:9.1f} {t_forms / t_plain:6.2f} {out / 1024:8.1f}"
              + (f"  exited {status}" if status else ""))


def forms_worst_case(lumsift, data, sizes, runs):
    """Lines of ⅰ in both its codes at random, a ⅱ after every 299 of them,
    searched for 300 ⅰ: the filter passes nearly every start, so the search
    runs on its linear fallback. Time per MiB should stay flat as the size grows."""
    env = dict(os.environ, LC_ALL="C.UTF-8")
    pattern = ("ⅰ" * 300).encode()
    print("\nforms worst case: /s ⅰ×300 on lines of ⅰ in mixed codes, a ⅱ after each 299")
    for mib in sizes:
        path = os.path.join(data, f"forms-worst-{mib}MiB.txt")
        if not os.path.exists(path):
            rng = random.Random(300)
            run = b"".join(rng.choice([b"\xfa\x40", b"\xee\xef"]) for _ in range(299)) + b"\xfa\x41"
            entry = b"# 1990/05/01 (Tue) " + b"-" * 39 + b"\r\n:" + run * 30 + b"\r\n:\r\n:\r\nEND\r\n\r\n"
            with open(path, "wb") as f:
                f.write(entry * (mib * 2**20 // len(entry) + 1))
        t, _, out, status = measure([lumsift.encode(), b"/s", pattern, path.encode()], runs, env)
        print(f"  {mib:4d} MiB  {t * 1000:9.1f} ms  {t * 1000 / mib:7.3f} ms/MiB  out {out} bytes"
              + (f"  exited {status}" if status else ""))


# --- Long typed patterns on memos full of characters with several codes ---

TAKA = (b"\xee\xe0", b"\xfb\xfc")  # 髙: the NEC-selected code and the IBM one (the C library's pick)
SMALL_I = (b"\xee\xef", b"\xfa\x40")  # ⅰ, likewise
DEN = "田".encode("cp932")


def forms_memo_entry(day, notes):
    return b"# 1990/05/%02d (Tue) " % (day % 28 + 1) + b"-" * 39 + b"\r\n" + \
        b"".join(b":" + n + b"\r\n" for n in notes) + b"END\r\n\r\n"


def write_forms_memo(path, mib, note_of):
    rng = random.Random(34)
    target = mib * 2**20
    with open(path, "wb") as f:
        written = day = 0
        while written < target:
            entry = forms_memo_entry(day, [note_of(rng) for _ in range(3)])
            f.write(entry)
            written += len(entry)
            day += 1


def note_with_taka(rng):
    """A note with 髙 twice, once in each code, and 髙田 in about one note of 500."""
    words = [w.encode("cp932") for w in ["会議", "電話", "橋本", "報告", "散歩"]] + [b"lunch", b"10:00", b"call"]
    taka = list(TAKA)
    rng.shuffle(taka)
    tail = DEN if rng.random() < 0.002 else rng.choice(words)
    return b" ".join(rng.choices(words, k=2)) + b" " + taka[0] + rng.choice(words) + b" " + taka[1] + tail


def note_of_mixed_taka(rng):
    """100 髙 in mixed codes; a 田 after them in about one note of 50."""
    return b"".join(rng.choice(TAKA) for _ in range(100)) + (DEN if rng.random() < 0.02 else b"")


def note_of_mixed_small_i(rng):
    """Mixed-code ⅰ, from a few to 60,000 of them, so that some lines hold 40,000 in a row."""
    count = rng.choice([3, 300, 5000, 45000, 60000])
    return b"".join(rng.choice(SMALL_I) for _ in range(count))


def forms_long_memos(bench_memo, data):
    """(name, path) of each memo the long typed patterns run on: the bench
    memo, then three made of characters with two codes in every mix."""
    memos = [("bench memo", bench_memo)]
    for name, mib, note_of in (("髙 twice a note", 64, note_with_taka),
                               ("lines of 100 髙", 64, note_of_mixed_taka),
                               ("mixed ⅰ", 16, note_of_mixed_small_i)):
        path = os.path.join(data, f"forms-{note_of.__name__}-{mib}MiB.txt")
        if not os.path.exists(path):
            write_forms_memo(path, mib, note_of)
        memos.append((name, path))
    return memos


def forms_long_patterns():
    return [("髙田", "髙田"), ("髙髙髙田", "髙髙髙田"), ("髙×200 田", "髙" * 200 + "田"),
            ("髙×2000 田", "髙" * 2000 + "田"), ("ⅰ×40,000", "ⅰ" * 40000)]


def forms_long_rows(lumsift, memos, runs):
    """Each typed pattern (C.UTF-8: every form) against its own bytes as the C
    library converts them, given raw (LC_ALL=C: those bytes alone), on one
    thread (taskset to one core) and on all, taking turns."""
    typed_env, raw_env = dict(os.environ, LC_ALL="C.UTF-8"), dict(os.environ, LC_ALL="C")
    one = [shutil.which("taskset").encode(), b"-c", str(min(os.sched_getaffinity(0))).encode()]
    print(f"\nlong typed patterns, {lumsift}: typed (every form) against raw (its bytes), ms, best of {runs}")
    print(f"{'memo':18} {'pattern':12} {'1 typed':>9} {'1 raw':>9} {'ratio':>6} "
          f"{'all typed':>9} {'all raw':>9} {'ratio':>6} {'out KiB':>8}")
    for memo_name, memo in memos:
        for name, typed in forms_long_patterns():
            raw = subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP932"], input=typed.encode(),
                                 stdout=subprocess.PIPE, check=True).stdout
            base = [lumsift.encode(), b"/s"]
            commands = [(one + base + [typed.encode(), memo.encode()], typed_env),
                        (one + base + [raw, memo.encode()], raw_env),
                        (base + [typed.encode(), memo.encode()], typed_env),
                        (base + [raw, memo.encode()], raw_env)]
            (t1, _, out, status), (r1, _, raw_out, _), (ta, _, _, _), (ra, _, _, _) = measure_turns(commands, runs)
            print(f"{memo_name:18} {name:12} {t1 * 1000:9.1f} {r1 * 1000:9.1f} {t1 / r1:6.2f} "
                  f"{ta * 1000:9.1f} {ra * 1000:9.1f} {ta / ra:6.2f} {out / 1024:8.1f}"
                  + (f"  exited {status}" if status else ""))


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


def measure_turns(commands, runs, peaks=0):
    """Each (argv, env) run `runs` times, taking turns after a warm-up:
    (best seconds, peak KiB, bytes written, exit status) for each. Peak
    memory costs a run more, so only the first `peaks` commands get it; the
    others report 0."""
    for argv, env in commands:
        run_once(argv, env)
    results = [[] for _ in commands]
    for _ in range(runs):
        for (argv, env), got in zip(commands, results):
            got.append(run_once(argv, env))
    measured = []
    for index, ((argv, env), got) in enumerate(zip(commands, results)):
        peak = peak_kib(argv, env) if index < peaks and os.path.exists("/usr/bin/time") else 0
        measured.append((min(r[0] for r in got), peak, got[0][2], got[0][3]))
    return measured


def measure(argv, runs, env=None, peak=False):
    return measure_turns([(argv, env)], runs, peaks=1 if peak else 0)[0]


def pread_floor(program, memo, runs):
    """The best parallel read floor over 1 to 15 threads, and its thread count."""
    commands = [([program, memo.encode(), str(n).encode()], None) for n in range(1, 16)]
    times = [m[0] for m in measure_turns(commands, runs)]
    best = min(times)
    return best, times.index(best) + 1


def rare_word_by_threads(lumsifts, floor_program, memo, runs, best_floor=None):
    """The rare word (/s zqxj, no hit) against the pread floor of the same
    thread count: on 1 core, on 6 and on every core this process may use,
    each under taskset (lumsift takes a thread for each core, up to its cap),
    the floor and each build taking turns. With `best_floor` (the best over
    1 to 15 threads), the ratio to it too."""
    taskset = shutil.which("taskset")
    if not taskset:
        print("\nrare word by thread count: taskset is not installed")
        return
    cores = sorted(os.sched_getaffinity(0))
    print(f"\nrare word /s zqxj by thread count, best of {runs} taking turns (taskset on the first N cores)")
    print(f"{'cores':>5} {'pread ms':>9} " + " ".join(f"{label + ' ms':>14} {'/pread':>6} {'/best':>6}"
                                                    for label, _ in lumsifts))
    for n in sorted({1, min(6, len(cores)), len(cores)}):
        pin = [taskset.encode(), b"-c", ",".join(str(c) for c in cores[:n]).encode()]
        commands = [(pin + [floor_program, memo.encode(), str(n).encode()], None)]
        commands += [(pin + [lumsift.encode(), b"/s", b"zqxj", memo.encode()], None) for _, lumsift in lumsifts]
        measured = measure_turns(commands, runs)
        floor = measured[0][0]
        best = min(floor, best_floor) if best_floor else floor
        print(f"{n:5d} {floor * 1000:9.1f} " + " ".join(f"{ours[0] * 1000:14.1f} {ours[0] / floor:6.2f} "
                                                       f"{ours[0] / best:6.2f}" for ours in measured[1:]))


def startup(dayrill, lumsift, data, runs, floor=None, baseline=None):
    """Start-up to exit on a one-month memo into a pipe, against /bin/true,
    under C.UTF-8 (where a run that needed a converter would load one): the
    commands take turns, so a shared machine's load weighs on each alike.
    `floor` (bench/copy_floor), a C program that opens, reads and writes the
    month, linked as the programs are, is the floor beside them. `baseline`,
    another build folder, puts its programs' rows in the same turns."""
    month = os.path.join(data, "month.txt")
    with open(month, "wb") as f:
        f.write(subprocess.run([dayrill, "/y90", "/m5"], stdout=subprocess.PIPE, check=True).stdout)
    env = dict(os.environ, LC_ALL="C.UTF-8")
    builds = [("", dayrill, lumsift)]
    if baseline:
        builds.insert(0, ("baseline ", os.path.join(baseline, "dayrill"), os.path.join(baseline, "lumsift")))
    rows = [("/bin/true", [b"/bin/true"])]
    if floor and os.path.exists(floor):
        rows.append(("copy_floor (C floor)", [floor, month]))
    for label, d, l in builds:
        rows += [(label + "dayrill /y90 /m5", [d, "/y90", "/m5"]),
                 (label + "lumsift /t (Sun)", [l, "/t", "(Sun)", month]),
                 (label + "lumsift /s zz", [l, "/s", "zz", month])]
    commands = [([a if isinstance(a, bytes) else a.encode() for a in argv], env) for _, argv in rows]
    measured = measure_turns(commands, runs, peaks=len(commands))
    base = measured[0][0]
    print(f"start-up under C.UTF-8, best of {runs} taking turns: /bin/true {base * 1000:.3f} ms")
    for (name, _), (t, peak, _, _) in zip(rows[1:], measured[1:]):
        print(f"  {name:28} {t * 1000:.3f} ms  {t / base:.3f} x /bin/true  peak {peak} KiB")


def run_into_null(argv, env=None):
    """Wall seconds and exit status of one run whose output goes to /dev/null."""
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        status = subprocess.run(argv, stdout=null, env=env, check=False).returncode
        return time.perf_counter() - start, status


def frequent_into_null(lumsift, floor, memo, data, runs):
    """The frequent workloads into /dev/null, where no reader holds the
    writer back, against bench/copy_floor writing the same bytes (saved once
    from lumsift's own output) from the page cache, taking turns."""
    if not os.path.exists(floor):
        return
    print(f"\nfrequent output into /dev/null, best of {runs} taking turns")
    print(f"{'workload':30} {'lumsift ms':>10} {'floor ms':>9} {'/floor':>7} {'out MiB':>8}")
    for name, largs in (("/s frequent ':'", [b"/s", b":"]), ("/s empty pattern", [b"/s", b""])):
        saved = os.path.join(data, "out-" + "".join(c for c in name if c.isalnum()) + ".txt")
        with open(saved, "wb") as f:
            subprocess.run([lumsift.encode()] + largs + [memo.encode()], stdout=f, check=True)
        commands = [[lumsift.encode()] + largs + [memo.encode()], [floor.encode(), saved.encode()]]
        for argv in commands:
            run_into_null(argv)
        best = [float("inf")] * len(commands)
        statuses = [0] * len(commands)
        for _ in range(runs):
            for i, argv in enumerate(commands):
                t, statuses[i] = run_into_null(argv)
                best[i] = min(best[i], t)
        print(f"{name:30} {best[0] * 1000:10.1f} {best[1] * 1000:9.1f} {best[0] / best[1]:7.2f} "
              f"{os.path.getsize(saved) / 2**20:8.1f}" + (f"  exited {statuses}" if any(statuses) else ""))
        os.remove(saved)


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


def compare(name, lumsifts, largs, pattern, rg_regex, memo, runs, c_env, grep, rg, floors):
    """Rows for each lumsift build (label, path): its time, grep's and rg's,
    the ratios to them and to each read floor, peak memory, output size."""
    commands = [([lumsift.encode()] + largs + [memo.encode()], None) for _, lumsift in lumsifts]
    commands.append(([grep.encode(), b"-F", b"-e", pattern, memo.encode()], c_env))
    if rg:
        rg_pattern = rg_bytes(pattern).encode() if rg_regex else pattern
        flags = [b"-a", b"--no-mmap"] + ([] if rg_regex else [b"-F"])
        commands.append(([rg.encode()] + flags + [b"-e", rg_pattern, memo.encode()], None))
    measured = measure_turns(commands, runs, peaks=len(lumsifts))
    theirs_grep = measured[len(lumsifts)]
    theirs_rg = measured[len(lumsifts) + 1] if rg else None
    best = min(theirs_grep[0], theirs_rg[0] if theirs_rg else float("inf"))
    times = []
    for (label, _), ours in zip(lumsifts, measured):
        rg_time = f"{theirs_rg[0] * 1000:8.1f}" if theirs_rg else f"{'-':>8}"
        rg_ratio = f"{ours[0] / theirs_rg[0]:6.2f}" if theirs_rg else f"{'-':>6}"
        ratios = " ".join(f"{ours[0] / floor:6.2f}" for floor in floors)
        print(f"{name + label:30} {ours[0] * 1000:10.1f} {theirs_grep[0] * 1000:8.1f} {rg_time} "
              f"{ours[0] / theirs_grep[0]:6.2f} {rg_ratio} {ours[0] / best:6.2f} {ratios} "
              f"{ours[1]:9d} {ours[2] / 2**20:8.1f}")
        if ours[3] != 0:
            print(f"  lumsift exited {ours[3]}")
        times.append(ours[0])
    return times


def header(floors):
    return (f"{'workload':30} {'lumsift ms':>10} {'grep ms':>8} {'rg ms':>8} {'/grep':>6} {'/rg':>6} "
            f"{'/best':>6} " + " ".join(f"{'/' + f:>6}" for f in floors) + f" {'peak KiB':>9} {'out MiB':>8}")


def bench_memo(dayrill, data, mib):
    memo = os.path.join(data, f"memo-{mib}MiB.txt")
    if not os.path.exists(memo):
        subprocess.run([sys.executable, os.path.join(HERE, "make_memo.py"), dayrill, memo, "--mib", str(mib)],
                       check=True)
    return memo


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--mib", type=int, nargs="+", default=[256])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--forms-mib", type=int, nargs="+", default=[32, 128],
                        help="sizes of the memo for the worst case of the forms search")
    parser.add_argument("--data", default=None, help="folder for the generated memos")
    parser.add_argument("--portable", default=None, help="a build with -DMEMO_SEARCH_KERNELS=portable")
    parser.add_argument("--baseline", default=None, help="a build whose start-up rows are timed beside --build's")
    parser.add_argument("--startup-only", action="store_true", help="only the start-up rows")
    parser.add_argument("--forms-long-only", action="store_true",
                        help="only the long typed patterns, on the memo of the first --mib and the three of mixed codes")
    args = parser.parse_args()
    lumsift = os.path.join(args.build, "lumsift")
    lumsifts = [("", lumsift)]
    if args.portable:
        lumsifts.append((" (portable)", os.path.join(args.portable, "lumsift")))
    floor_program = os.path.join(args.build, "bench", "pread_floor").encode()
    dayrill = os.path.join(args.build, "dayrill")
    data = args.data or os.path.join(args.build, "bench-data")
    os.makedirs(data, exist_ok=True)
    grep, rg, dd = shutil.which("grep"), shutil.which("rg"), shutil.which("dd").encode()
    c_env = dict(os.environ, LC_ALL="C")
    # The cores this process may run on (taskset, cpusets), not all the machine has.
    cores = len(os.sched_getaffinity(0))
    print(f"cores: {cores}  runs: {args.runs} (best)  rg: {'yes' if rg else 'not installed'}")
    if args.forms_long_only:
        forms_long_rows(lumsift, forms_long_memos(bench_memo(dayrill, data, args.mib[0]), data), args.runs)
        return
    startup(dayrill, lumsift, data, args.runs * 40, os.path.join(args.build, "bench", "copy_floor"), args.baseline)
    if args.startup_only:
        return
    small = archive(dayrill, data)
    floor = measure([dd, b"if=" + small.encode(), b"of=/dev/null", b"bs=256k", b"status=none"], args.runs * 4)[0]
    print(f"\n30-year archive ({os.path.getsize(small) / 1e6:.2f} MB), read floor {floor * 1000:.2f} ms")
    print(header(["dd"]))
    for name, largs, pattern in (("/t (Sun)", [b"/t", b"(Sun)"], b"(Sun)"),
                                 ("/s 05/03", [b"/s", b"05/03"], b"05/03")):
        compare(name, lumsifts, largs, pattern, False, small, args.runs * 4, c_env, grep, rg, [floor])
    growth = {}
    for mib in args.mib:
        memo = bench_memo(dayrill, data, mib)
        with open(memo, "rb") as f:  # warm the page cache
            while f.read(1 << 24):
                pass
        floor = measure([dd, b"if=" + memo.encode(), b"of=/dev/null", b"bs=256k", b"status=none"], args.runs)[0]
        threaded, threads = pread_floor(floor_program, memo, args.runs)
        print(f"\n{mib} MiB memo: {memo}, read floors: dd {floor * 1000:.1f} ms, "
              f"pread {threaded * 1000:.1f} ms (best over 1-15 threads, at {threads})")
        print(header(["dd", "pread"]))
        for name, largs, pattern, rg_regex in workloads():
            times = compare(name, lumsifts, largs, pattern, rg_regex, memo, args.runs, c_env, grep, rg,
                            [floor, threaded])
            growth.setdefault(name, []).append((mib, times[0]))
            if len(times) > 1:
                print(f"{'':30} portable / vector {times[1] / times[0]:.2f}")
        frequent_into_null(lumsift, os.path.join(args.build, "bench", "copy_floor"), memo, data, args.runs)
        rare_word_by_threads(lumsifts, floor_program, memo, args.runs * 4, threaded)
        print()
        forms_rows(lumsift, memo, args.runs)
    forms_worst_case(lumsift, data, args.forms_mib, args.runs)
    forms_long_rows(lumsift, forms_long_memos(bench_memo(dayrill, data, args.mib[0]), data), args.runs)
    if len(args.mib) > 1:
        print("\ngrowth: lumsift ms per MiB at each size")
        for name, points in growth.items():
            print(f"  {name:22} " + "  ".join(f"{mib} MiB: {t * 1000 / mib:.3f}" for mib, t in points))


if __name__ == "__main__":
    main()
