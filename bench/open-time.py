#!/usr/bin/env python3
"""Launch-to-first-screen of a large file in the whole program, and its peak
memory, beside an empty start and the editor's load benchmark for the same file.

    bench/open-time.py [--build build] [--mb 100 1024] [--ext txt c] [--runs 3]

For each size it writes an ASCII file of C-like lines into the temporary
folder (a .txt and a .c name for the same bytes: without and with
highlighting), starts build/bin/orvanta on it under QT_QPA_PLATFORM=offscreen
(or xvfb-run with --xvfb) with fresh config, data and runtime folders, and
takes the time until the program writes "orvanta-screen: file" to stderr:
with ORVANTA_SCREEN_MARK set, the editor writes that line the first time it
has painted the loaded file's text (a large file shows its first lines while
the rest loads). It then waits for "orvanta-screen: whole file", written at
the first paint of the whole loaded text, and reports that time too; the
program is then ended and its peak resident size read, so that the memory
figure holds the whole text. The reference is an empty start (until the first editor
paint) plus bench_editor's load of the same file into the same editor kind;
the aim is a ratio of at most 1.5, and a peak of at most 2.2 times the file.
The load benchmark's repeated loads reuse memory the process already has; a
second reference takes its first load in a fresh process, as the program's
open is, so that the cost of new memory on the machine shows on both sides.
Memory that a process has just freed is cheap for the next one on a virtual
machine until the guest hands it back to the host (free page reporting does
so a few seconds later), after which it is as costly as new memory again; so
each timed start and the first-load reference wait --rest seconds first
(default 3), and whichever ran before leaves neither side an advantage.
The generated files are deleted at the end unless --keep is given.
"""

import argparse
import json
import os
import re
import select
import signal
import shutil
import subprocess
import sys
import tempfile
import time


def generate(path, size):
    """ASCII lines of about 60 bytes, a little C-like so highlighting has work."""
    if os.path.exists(path) and os.path.getsize(path) == size:
        return
    with open(path, "wb") as out:
        written = 0
        line = 0
        while written < size:
            chunk = []
            for _ in range(20000):
                chunk.append(b"    entry_%d = lookup(table, \"plain\", x); /* note */\n" % line)
                line += 1
            data = b"".join(chunk)[: size - written]
            out.write(data)
            written += len(data)


def launch(program, args, marker, xvfb, settle, then=None):
    """Seconds until a stderr line starting with marker, the line, the peak RSS
    in MB, and with then the seconds until a later line starting with then."""
    with tempfile.TemporaryDirectory(prefix="orvanta-open-") as root:
        env = dict(os.environ)
        for name in ("config", "data", "runtime"):
            os.makedirs(os.path.join(root, name), mode=0o700)
        env["ORVANTA_CONFIG_DIR"] = os.path.join(root, "config")
        env["ORVANTA_DATA_DIR"] = os.path.join(root, "data")
        # Its own single-instance socket: another program running here must
        # not receive the file.
        env["XDG_RUNTIME_DIR"] = os.path.join(root, "runtime")
        env["ORVANTA_SCREEN_MARK"] = "1"
        command = [program] + args
        if xvfb:
            command = ["xvfb-run", "-a"] + command
            env["QT_QPA_PLATFORM"] = "xcb"
        else:
            env["QT_QPA_PLATFORM"] = "offscreen"
        start = time.monotonic()
        child = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                 start_new_session=True)
        seen = None
        later = None
        buffer = b""
        deadline = start + 300
        while (seen is None or (then and later is None)) and time.monotonic() < deadline:
            ready, _, _ = select.select([child.stderr], [], [], 1.0)
            if not ready:
                if child.poll() is not None:
                    break
                continue
            data = os.read(child.stderr.fileno(), 65536)
            if not data:
                break
            buffer += data
            now = time.monotonic() - start
            for line in buffer.split(b"\n")[:-1]:
                if seen is None and line.startswith(marker.encode()):
                    seen = (now, line.decode(errors="replace"))
                if then and later is None and line.startswith(then.encode()):
                    later = now
            buffer = buffer.split(b"\n")[-1]
        if seen and settle > 0:
            time.sleep(settle)
        try:
            os.killpg(child.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        _, _, usage = os.wait4(child.pid, 0)
        child.stderr.close()
        if seen is None or (then and later is None):
            raise RuntimeError("the program never showed %r (%s)" % (then if seen else marker, " ".join(command)))
        # Under xvfb-run the child is the shell; its usage holds the largest of its children.
        return seen[0], seen[1], usage.ru_maxrss / 1024.0, later


def load_benchmark(build, path, kind, first=False, rest=0.0):
    """bench_editor's load of the file into the editor kind, in seconds: the
    mean of repeated loads, or with first the one load of a fresh process,
    whose memory the system still has to hand over."""
    name = "BM_LoadFileIntoTBrnMemoAnsi" if kind == "ansi" else "BM_LoadUtf8FileIntoTBrnMemo"
    if first:
        name = name.replace("BM_Load", "BM_FirstLoad")
    env = dict(os.environ, ORVANTA_BENCH_FILE=path, QT_QPA_PLATFORM="offscreen")
    if first:
        time.sleep(rest)
    out = subprocess.run([os.path.join(build, "bench", "bench_editor"), "--benchmark_filter=^%s/" % name,
                          "--benchmark_format=json"], env=env, check=True, capture_output=True).stdout
    result = json.loads(out)["benchmarks"][0]
    return result["real_time"] / 1000.0  # reported in milliseconds


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--program", help="the program to start (default: <build>/bin/orvanta)")
    parser.add_argument("--mb", type=int, nargs="+", default=[100, 1024])
    parser.add_argument("--ext", nargs="+", default=["txt", "c"])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--settle", type=float, default=0.0, help="seconds to keep running after the screen")
    parser.add_argument("--rest", type=float, default=3.0,
                        help="seconds to wait before each timed start and the first-load reference")
    parser.add_argument("--xvfb", action="store_true")
    parser.add_argument("--keep", action="store_true", help="keep the generated files")
    parser.add_argument("--no-bench", action="store_true", help="skip the load benchmark")
    options = parser.parse_args()
    program = options.program or os.path.join(options.build, "bin", "orvanta")

    empty = min(launch(program, [], "orvanta-screen: editor", options.xvfb, 0)[0] for _ in range(options.runs))
    print("empty start: %.3f s" % empty)
    made = []
    try:
        for mb in options.mb:
            base = os.path.join(tempfile.gettempdir(), "orvanta-open-%dmb" % mb)
            generate(base + ".txt", mb << 20)
            made.append(base + ".txt")
            references = {}
            for ext in options.ext:
                path = base + "." + ext
                if not os.path.exists(path):
                    os.link(base + ".txt", path)
                    made.append(path)
                runs = []
                for _ in range(options.runs):
                    time.sleep(options.rest)
                    runs.append(launch(program, [path], "orvanta-screen: file", options.xvfb, options.settle,
                                       then="orvanta-screen: whole file"))
                best = min(r[0] for r in runs)
                whole = min(r[3] for r in runs)
                peak = max(r[2] for r in runs)
                kind = "ansi" if " ansi " in runs[0][1] else "unicode"
                line = ("%5d MB .%-3s %-7s first screen %.3f s (runs %s), whole text shown %.3f s, "
                        "peak RSS %.0f MB = %.2f x file") % (
                    mb, ext, kind, best, " ".join("%.3f" % r[0] for r in runs), whole, peak, peak / mb)
                if not options.no_bench:
                    if kind not in references:
                        references[kind] = (load_benchmark(options.build, path, kind),
                                            load_benchmark(options.build, path, kind, first=True,
                                                           rest=options.rest))
                    warm, first = references[kind]
                    line += "; empty start + load bench %.3f s, ratio %.2f" % (empty + warm, best / (empty + warm))
                    line += "; with the first load of a fresh process %.3f s, ratio %.2f" % (
                        empty + first, best / (empty + first))
                print(line, flush=True)
    finally:
        if not options.keep:
            for path in made:
                os.remove(path)


if __name__ == "__main__":
    main()
