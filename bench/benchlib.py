"""What the run-bench scripts share: an X server to run on, run folders for
the game, CPU time of a running process, and the @figure lines that
scripts/bench collects."""
import os
import shutil
import signal
import statistics
import subprocess
import tempfile
import time

DEFAULT_KEYS = bytes([0xC8, 0, 0xD0, 0, 0xCB, 0, 0xCD, 0, 0x2C, 0, 0x2D, 0, 0x2E, 0, 0x2F, 0]
                     + [0xFF] * 16)


def log(*parts):
    print(*parts, flush=True)


def display_answers(display):
    try:
        return subprocess.run(["xdotool", "getdisplaygeometry"], env=dict(os.environ, DISPLAY=display),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=10).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


class XServer:
    """The X server in DISPLAY when it answers (unless own), else an Xvfb of
    our own on a display it picks itself (-displayfd). Its display is "" when
    neither is possible."""

    def __init__(self, own=False):
        self.process = None
        self.display = os.environ.get("DISPLAY", "")
        if self.display and not own and display_answers(self.display):
            return
        self.display = ""
        if not shutil.which("Xvfb"):
            log("no X server: Xvfb is not installed (apt-get install xvfb)")
            return
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if number.strip():
            self.display = ":" + number.decode().strip()
            log(f"started Xvfb on {self.display}")
        else:
            log("no X server: Xvfb could not be started")
            self.stop()

    def stop(self):
        if self.process:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
            self.process = None


def cpu_ns(pid):
    """CPU time of all threads of a process, in nanoseconds (scheduler
    statistics, not the 10 ms ticks of /proc/PID/stat)."""
    total = 0
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/schedstat") as stats:
                    total += int(stats.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass
    except OSError:
        pass
    return total


def run_folder(build):
    """A fresh run folder: the built art and key.ini with the tool's defaults."""
    folder = tempfile.mkdtemp(prefix="veltrane-bench-")
    os.symlink(os.path.join(build, "run", "system"), os.path.join(folder, "system"))
    with open(os.path.join(folder, "key.ini"), "wb") as keys:
        keys.write(DEFAULT_KEYS)
    return folder


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def wait_for_window(name, timeout=20, pid=None):
    """The id of the first window whose name matches (of that process when
    pid is given), or None."""
    try:
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible"]
                               + (["--all", "--pid", str(pid)] if pid else []) + ["--name", name],
                               capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    ids = found.stdout.split()
    return ids[0] if ids else None


def median(values):
    return statistics.median(values) if values else float("nan")


def figure(name, ours, floor, unit, goal, met, floor_text=None, ratio=None):
    """One @figure line: the figure, ours, the floor, the ratio, the goal, met|MISSED."""
    def text(value):
        if value is None or value != value:
            return "-"
        if unit == "%":
            return f"{value:.2f}%"
        return f"{value:.4g} {unit}" if abs(value) < 10000 else f"{value:.0f} {unit}"
    if ratio is None and floor:
        ratio = ours / floor
    ratio_text = f"{ratio:.2f}x" if ratio is not None and ratio == ratio else "-"
    print(f"@figure\t{name}\t{text(ours)}\t{floor_text or text(floor)}\t{ratio_text}\t{goal}\t"
          f"{'met' if met else 'MISSED'}", flush=True)


def now_ns():
    return time.monotonic_ns()


def read_presents(path, field=0):
    """The frames' CLOCK_MONOTONIC times (field 0) or the process's CPU time
    at each frame (field 1), in ns."""
    try:
        with open(path) as lines:
            return [int(line.split()[field]) for line in lines if line.strip()]
    except (OSError, IndexError, ValueError):
        return []
