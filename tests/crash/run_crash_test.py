#!/usr/bin/env python3
"""Kills the crash driver at random moments and checks the data folder after each kill.

    run_crash_test.py DRIVER [--kills N] [--dir DIR] [--seed S] [--max-wait SECONDS]

Each round starts `DRIVER write DIR FIRST` on the same folder, waits a random time, sends
SIGKILL, then runs `DRIVER verify DIR LOG` with every line the writers printed so far. The
first failed check ends the run with status 1 and the checker's lines. At the end it prints
the kills, the writes acknowledged and the records found.
"""

import argparse
import os
import random
import shutil
import select
import signal
import subprocess
import sys
import tempfile
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("driver")
    parser.add_argument("--kills", type=int, default=20)
    parser.add_argument("--dir", help="the data folder (a new temporary one by default)")
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--max-wait", type=float, default=1.2,
                        help="longest time a writer runs before it is killed")
    args = parser.parse_args()

    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    own_dir = args.dir is None
    data_dir = args.dir or tempfile.mkdtemp(prefix="vovedi-crash-")
    log_path = os.path.join(tempfile.mkdtemp(prefix="vovedi-crash-log-"), "writers.log")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    print(f"seed {seed}, data folder {data_dir}", flush=True)

    next_first = 0
    acked_total = 0
    begun_total = 0
    started = time.monotonic()
    try:
        for kill in range(1, args.kills + 1):
            with open(log_path, "ab") as log:
                writer = subprocess.Popen([args.driver, "write", data_dir, str(next_first)],
                                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
                # From start-up on: a kill may land while the files are being opened too.
                deadline = time.monotonic() + rng.uniform(0.0, args.max_wait)
                lines = []
                os.set_blocking(writer.stdout.fileno(), False)
                pending = b""
                # Reads as the writer prints, waking on its output or at the deadline.
                while (remaining := deadline - time.monotonic()) > 0 and writer.poll() is None:
                    if select.select([writer.stdout], [], [], remaining)[0]:
                        chunk = writer.stdout.read()
                        if chunk:
                            pending += chunk
                        elif chunk == b"":
                            break  # the writer closed its output: it has ended
                writer.send_signal(signal.SIGKILL)
                writer.wait()
                rest = writer.stdout.read()
                if rest:
                    pending += rest
                writer.stdout.close()
                log.write(pending)
                if pending and not pending.endswith(b"\n"):
                    log.write(b"\n")
                lines = pending.decode(errors="replace").splitlines()
            numbers = [int(w.split()[1]) for w in lines if w.startswith(("begin ", "ack ")) and len(w.split()) >= 3]
            acked_total += sum(1 for w in lines if w.startswith("ack "))
            begun_total += sum(1 for w in lines if w.startswith("begin "))
            if any(w.startswith("failed ") for w in lines):
                print(f"kill {kill}: the writer reported a failed write:\n" + "\n".join(lines[-5:]))
                return 1
            if numbers:
                next_first = max(numbers) + 1

            check = subprocess.run([args.driver, "verify", data_dir, log_path],
                                   capture_output=True, text=True, env=env)
            if check.returncode != 0:
                print(f"kill {kill} (seed {seed}): the check failed\n{check.stdout}{check.stderr}")
                return 1
            last = check.stdout.strip().splitlines()[-1] if check.stdout.strip() else ""
            if kill == args.kills or kill % 50 == 0:
                print(f"kill {kill}: {acked_total} writes acknowledged so far; {last}", flush=True)
        elapsed = time.monotonic() - started
        print(f"{args.kills} kills, {acked_total} writes acknowledged ({begun_total} begun), "
              f"no acknowledged write lost, none half-written, in {elapsed:.1f} s")
        return 0
    finally:
        shutil.rmtree(os.path.dirname(log_path), ignore_errors=True)
        if own_dir:
            shutil.rmtree(data_dir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
