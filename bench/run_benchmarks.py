#!/usr/bin/env python3
"""Runs the benchmarks and prints one table: each figure beside its peer and their ratio (figure / peer).

Called by run-benchmarks.sh. It builds the bench target, runs the Google Benchmark programs of build/bench,
times whole runs of kelvarn and of the installer probe beside their peers, and writes the table to standard
output and to build/bench/results.md. Test files for the installer are made once and kept in build/bench/data.
"""

import argparse
import ctypes
import json
import os
import random
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

MIB = 1 << 20
FRAME_SECONDS = 1 / 60  # one frame of a 60 Hz screen: what a key press or a lesson change should fit in
DATA_VERSION = 1  # bump when the test file content changes, so that cached files are made again
LIBC = ctypes.CDLL(None, use_errno=True)
LINEAR_BASE_FILES = 5000  # the small-file install whose processor time the largest is compared with
LINEAR_ALLOWANCE = 9  # 8x the files within 9x the processor time


# ---------------------------------------------------------------------------------------------- the table


class Table:
    def __init__(self):
        self.rows = []
        self.notes = []

    def section(self, title):
        self.rows.append((f"**{title}**", "", "", "", ""))

    def add(self, measure, figure, figure_text, peer, peer_value, peer_text):
        ratio = "n/a" if figure is None or not peer_value else format_ratio(figure / peer_value)
        self.rows.append((measure, figure_text, peer, peer_text, ratio))

    def missing(self, measure, why):
        self.rows.append((measure, why, "", "", ""))

    def note(self, text):
        self.notes.append(text)

    def markdown(self):
        head = ("Measure", "Figure", "Peer", "Peer figure", "Ratio")
        lines = ["| " + " | ".join(head) + " |", "|" + "|".join(["---"] * 3 + ["---", "---:"]) + "|"]
        lines += ["| " + " | ".join(row) + " |" for row in self.rows]
        if self.notes:
            lines.append("")
            lines += [f"- {note}" for note in self.notes]
        return "\n".join(lines) + "\n"


def format_ratio(value):
    if value >= 100:
        return f"{value:.0f}"
    if value >= 0.1:
        return f"{value:.2f}"
    return f"{value:.2g}"


def format_time(seconds):
    for unit, scale in (("s", 1), ("ms", 1e-3), ("µs", 1e-6)):
        if seconds >= scale:
            return f"{seconds / scale:.3g} {unit}"
    return f"{seconds / 1e-9:.3g} ns"


def format_kib(kib):
    return f"{kib / 1024:.1f} MiB" if kib >= 10240 else f"{kib:.0f} KiB"


# ----------------------------------------------------------------------------------------- running things


def say(text):
    print(text, file=sys.stderr, flush=True)


def private_runtime_folder():
    # Qt wants a runtime folder of mode 0700; mkdtemp makes it so. On a memory file system where there is one,
    # as a desktop session's /run/user/UID is: kelvarn-setup unpacks there.
    memory = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
    return tempfile.mkdtemp(prefix="bench-runtime-", dir=memory)


_config_folder = None


def private_config_folder():
    # An empty configuration folder of the run's own: Kelvarn starts as on a first run, whatever the settings
    # file of the user running the benchmarks holds, and writes nothing there.
    global _config_folder
    if _config_folder is None:
        _config_folder = tempfile.mkdtemp(prefix="bench-config-")
    return _config_folder


def quiet_env(**extra):
    env = dict(os.environ)
    env.update(SDL_AUDIODRIVER="dummy", XDG_CONFIG_HOME=private_config_folder())
    env.update(extra)
    return env


def run_google_benchmark(program, env, repetitions, min_time):
    """The median of each benchmark of program, by name (name/arg for registered families)."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run(
            [
                str(program),
                f"--benchmark_repetitions={repetitions}",
                "--benchmark_report_aggregates_only=true",
                f"--benchmark_min_time={min_time}",
                "--benchmark_format=console",
                f"--benchmark_out={out.name}",
                "--benchmark_out_format=json",
            ],
            env=env,
            check=True,
            stdout=sys.stderr,
        )
        with open(out.name) as results:
            report = json.load(results)
    medians = {}
    for entry in report["benchmarks"]:
        if entry.get("error_occurred"):
            continue
        if entry.get("aggregate_name") == "median":
            medians[entry["run_name"]] = entry
        elif entry.get("run_type") == "iteration" and repetitions == 1:
            medians[entry["run_name"]] = entry  # one repetition has no aggregates
    return report.get("context", {}), medians


def seconds_of(entry):
    # Processor time: on a busy machine the wall time of a benchmark that never waits also holds the time
    # other programs had the processor.
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry["time_unit"]]
    return entry["cpu_time"] * scale


def timed_run(argv, env, timeout, stdout=subprocess.DEVNULL, stdin=None):
    """Wall seconds of one whole run, to the moment it ends; raises on a failure or a timeout."""
    return measured_run(argv, env, timeout, stdout, stdin)[0]


def measured_run(argv, env, timeout, stdout=subprocess.DEVNULL, stdin=None):
    """Wall and processor seconds (user + system) of one whole run; raises on a failure or a timeout."""
    wall, cpu, _ = measured_run_with_peak(argv, env, timeout, stdout, stdin)
    return wall, cpu


def measured_run_with_peak(argv, env, timeout, stdout=subprocess.DEVNULL, stdin=None):
    """Wall and processor seconds of one whole run and its peak resident memory in KiB; raises on a failure
    or a timeout."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, env=env, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE)
    pidfd = os.pidfd_open(proc.pid)  # readable the moment the program ends: no polling delay in the figure
    try:
        ended, _, _ = select.select([pidfd], [], [], timeout)
        wall = time.perf_counter() - start
    finally:
        os.close(pidfd)
    if not ended:
        proc.kill()
        proc.communicate()
        raise TimeoutError(f"{argv[0]} did not end within {timeout} s")
    # Collected here rather than by Popen, for the processor time the run used.
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    _, err = proc.communicate()
    if proc.returncode != 0:
        raise RuntimeError(f"{' '.join(map(str, argv))} failed ({proc.returncode}): {err.decode(errors='replace').strip()}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


# ------------------------------------------------------------------------------------- Google Benchmarks


# The longest an undo may take, however many moves were played.
UNDO_GOAL_SECONDS = 0.1e-3


def frame_row(table, measure, seconds):
    table.add(measure, seconds, format_time(seconds), "one 60 Hz frame", FRAME_SECONDS, format_time(FRAME_SECONDS))


def rules_and_loads(table, bench_dir, args):
    table.section("Rules: one turn with a do-nothing view")
    turns = bench_dir / "bench_turns"
    if not turns.exists():
        table.missing("Lesson and crowded boards", "bench_turns not built (needs the rules library)")
        return
    say(f"== {turns.name}")
    context, results = run_google_benchmark(turns, quiet_env(), args.repetitions, args.min_time)
    lessons = sorted(int(name.split("/")[1]) for name in results if name.startswith("BM_LessonKeys/"))
    for lesson in lessons:
        entry = results[f"BM_LessonKeys/{lesson}"]
        keys = int(entry["keys"])
        outcome = "solved" if entry["finished"] else "the player dies" if entry["dead"] else "not solved"
        frame_row(table, f"Lesson {lesson}: a key of its {keys}-key solution ({outcome})", seconds_of(entry) / keys)
    if not lessons:
        table.missing("Lesson boards", "no lesson files or solutions found")
    for name, what in (
        ("BM_CrowdedCascade", "Crowded board: the turn that sets it off"),
        ("BM_CrowdedStep", "Crowded board: a wait after it, every creature steps"),
    ):
        entry = results[name]
        happened = f"{int(entry['creatures'])} creatures"
        if entry["bangs"]:
            happened += (
                f", {int(entry['bangs'])} bombs in a chain, {int(entry['crushed'])} crushed by falling stones, "
                f"{int(entry['popped'])} hit by arrows"
            )
        frame_row(table, f"{what} ({happened})", seconds_of(entry))

    rules = bench_dir / "bench_rules"
    if rules.exists():
        say(f"== {rules.name}")
        _, own = run_google_benchmark(rules, quiet_env(), args.repetitions, args.min_time)
        for name, what in (
            ("BM_LessonTurn", "bench_rules: a step on its lesson board"),
            ("BM_CrowdedTurn", "bench_rules: the first turn on its crowded board"),
            ("BM_CrowdedWait", "bench_rules: a wait on its crowded board"),
        ):
            if name in own:
                frame_row(table, what, seconds_of(own[name]))
        # Each iteration is one undo and one redo; the undo-all run undoes and redoes every move.
        for name, steps, what in (
            ("BM_UndoAfterMoves/1000", 2, "an undo or a redo after 1000 moves"),
            ("BM_UndoAfterMoves/10000", 2, "an undo or a redo after 10000 moves"),
            ("BM_UndoAfterMoves/100000", 2, "an undo or a redo after 100000 moves"),
            ("BM_UndoAfterMoves/100095", 2, "an undo or a redo after 100095 moves (255 past a checkpoint)"),
            ("BM_UndoAllMoves/2000", 4000, "all of 2000 moves undone one by one, then redone: a step"),
        ):
            if name in own:
                step = seconds_of(own[name]) / steps
                table.add(f"bench_rules: {what}", step, format_time(step), "the goal", UNDO_GOAL_SECONDS,
                          format_time(UNDO_GOAL_SECONDS))

    table.section("Board load")
    for lesson in lessons:
        load = seconds_of(results[f"BM_LoadLesson/{lesson}"])
        read = seconds_of(results[f"BM_ReadLessonFile/{lesson}"])
        table.add(
            f"Lesson {lesson}: LoadBoard + StartLesson",
            load,
            format_time(load),
            "reading the file whole",
            read,
            format_time(read),
        )
    folder = Path(context.get("lessons", "?"))
    table.note(
        f"Lessons from `{folder.parent.parent.name}/{folder.parent.name}/{folder.name}`, each played with the "
        "keys that solve it (the solutions the lesson tests replay), from its start every time."
    )


def solver_runs(program, *options):
    """The per-lesson reports of one run of bench_solver, and the peak resident memory of the run in KiB."""
    run = subprocess.run([str(program), *options], env=quiet_env(), check=True, capture_output=True, text=True)
    reports = [json.loads(line) for line in run.stdout.splitlines() if line.startswith("{")]
    lessons = [report for report in reports if "lesson" in report]
    if not lessons:
        raise ValueError(f"{program.name} reported no lessons")
    return lessons, max(report.get("process_peak_kib", 0) for report in reports)


def outcomes(lesson):
    text = f"{lesson['found']} found, {lesson['none']} lost, {lesson['dead']} dead"
    if lesson["not_found"]:
        text += f", {lesson['not_found']} undecided"
    if lesson["wrong"]:
        text += f", {lesson['wrong']} WRONG"
    return text


def decided_row(table, measure, lesson):
    table.add(measure, lesson["decided_share"], f"{100 * lesson['decided_share']:.1f} %", "the goal", 0.99, "99 %")


def solver(table, bench_dir, args):
    """The solver from each lesson's start, and from positions that random key runs reach (bench_solver)."""
    program = bench_dir / "bench_solver"
    if not program.exists():
        table.missing("The solver", "bench_solver not built (needs the solver library)")
        return
    say(f"== {program.name}")
    lessons, short_peak = solver_runs(program, f"--positions={args.solver_positions}")
    first = lessons[0]

    table.section("Solver: a way from each lesson's start")
    for lesson in lessons:
        table.add(
            f"Lesson {lesson['lesson']} ({lesson['start_positions']} positions, "
            f"{format_time(lesson['start_ms'] / 1000)}, {format_kib(lesson['start_peak_bytes'] / 1024)})",
            lesson["start_keys"] if lesson["start_solved"] else None,
            f"{lesson['start_keys']} keys" if lesson["start_solved"] else "none found",
            "its solution in solutions.txt",
            lesson["reference_keys"],
            f"{lesson['reference_keys']} keys",
        )

    table.section(
        f"Solver: {first['positions']} positions per lesson after up to {first['longest_run']} random keys, "
        f"{format_time(first['limit_ms'] / 1000)} and 256 MiB each"
    )
    for lesson in lessons:
        decided_row(table, f"Lesson {lesson['lesson']}: decided ({outcomes(lesson)})", lesson)
    for lesson in lessons:
        median = lesson["median_ms"] / 1000
        table.add(
            f"Lesson {lesson['lesson']}: median time of a search (99th percentile "
            f"{format_time(lesson['p99_ms'] / 1000)}, longest {format_time(lesson['max_ms'] / 1000)})",
            median,
            format_time(median),
            "the goal",
            0.050,
            format_time(0.050),
        )
    for lesson in lessons:
        peak = lesson["peak_bytes"] / 1024
        table.add(f"Lesson {lesson['lesson']}: peak memory of a search", peak, format_kib(peak), "the goal",
                  256 * 1024, "256 MiB")
    quick = format_time(first["quick_ms"] / 1000)
    for lesson in lessons:
        if lesson["lost"]:
            table.add(
                f"Lesson {lesson['lesson']}: lost positions (dead ones included) that a {quick} search proves "
                f"lost (the loss test alone: {lesson['lost_seen_cheaply']}, "
                f"median {lesson['check_median_us']:.1f} µs)",
                lesson["lost_seen_quickly"],
                f"{lesson['lost_seen_quickly']}",
                "the lost positions",
                lesson["lost"],
                f"{lesson['lost']}",
            )

    longest, repeat = 500, 80
    say(f"== {program.name}, long runs")
    long_runs, long_peak = solver_runs(
        program, f"--positions={max(1, args.solver_positions // 2)}", f"--longest-run={longest}", f"--repeat={repeat}"
    )
    table.section(
        f"Solver: {long_runs[0]['positions']} positions per lesson after up to {longest} random keys, each the key "
        f"before again with {repeat} %"
    )
    for lesson in long_runs:
        decided_row(
            table,
            f"Lesson {lesson['lesson']}: decided ({outcomes(lesson)}; "
            f"median {format_time(lesson['median_ms'] / 1000)}, longest {format_time(lesson['max_ms'] / 1000)}, "
            f"peak {format_kib(lesson['peak_bytes'] / 1024)})",
            lesson,
        )
    table.note(
        "Solver positions: each lesson's start followed by random key presses (the four steps and the wait alike), "
        "drawn again when they finish the lesson; every way found is played back through the rules and must "
        "finish it. Search times are wall time; the memory of a search is that of its own tables, and the whole "
        f"bench_solver run peaked at {format_kib(max(short_peak, long_peak))} resident."
    )


def drawing(table, bench_dir, args):
    table.section("Drawing (Qt offscreen)")
    program = bench_dir / "bench_drawing"
    if not program.exists():
        table.missing("DrawBoard", "bench_drawing not built (needs the window library)")
        return
    say(f"== {program.name}")
    runtime = private_runtime_folder()
    try:
        env = quiet_env(QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime)
        _, results = run_google_benchmark(program, env, args.repetitions, args.min_time)
    finally:
        shutil.rmtree(runtime, ignore_errors=True)
    full = results.get("BM_DrawBoardFull")
    move = results.get("BM_DrawOneMove")
    if full:
        table.add(
            "Full DrawBoard(true), shown on screen",
            seconds_of(full),
            format_time(seconds_of(full)),
            "one 60 Hz frame",
            FRAME_SECONDS,
            format_time(FRAME_SECONDS),
        )
    if full and move:
        table.add(
            "One move: turn + DrawBoard(false), shown",
            seconds_of(move),
            format_time(seconds_of(move)),
            "full DrawBoard(true)",
            seconds_of(full),
            format_time(seconds_of(full)),
        )


# --------------------------------------------------------------------------------------------- start-up


class Xvfb:
    """An X server of our own on a free display, with a session bus of its own beside it (without one, every Qt
    program spends some 10 ms looking for a bus at start, which would hide the differences measured); both
    stopped by their own process ids. env holds what a client needs to find them."""

    def __enter__(self):
        self.proc, number = start_announcing(
            lambda fd: ["Xvfb", "-displayfd", str(fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"]
        )
        self.display = f":{number}"
        self.env = {"DISPLAY": self.display}
        self.bus = None
        if shutil.which("dbus-daemon"):
            self.bus, address = start_announcing(
                lambda fd: ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--print-address={fd}"]
            )
            self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        return self

    def __exit__(self, *exc):
        for proc in (self.bus, self.proc):
            if proc:
                proc.terminate()
                proc.wait()


def start_announcing(argv_for_fd):
    """Starts the server argv_for_fd(fd) gives, which writes one line to fd once it serves: its process and
    that line."""
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(
        argv_for_fd(write_end), pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL
    )
    os.close(write_end)
    with os.fdopen(read_end) as announced:
        line = announced.readline().strip()  # written once the server accepts connections
    if not line:
        proc.kill()
        proc.wait()
        raise RuntimeError(f"{argv_for_fd(0)[0]} did not start")
    return proc, line


def first_paint_times(programs, env, runs, pause):
    """Median wall and processor seconds of each program to its first paint, started alternately runs times
    (one warm-up each), with pause seconds between two runs."""
    env = dict(env, KELVARN_EXIT_AFTER_FIRST_PAINT="1")
    walls = {program: [] for program in programs}
    cpus = {program: [] for program in programs}
    for round_number in range(runs + 1):
        for program in programs:
            wall, cpu = measured_run([str(program)], env, timeout=20)
            if round_number > 0:
                walls[program].append(wall)
                cpus[program].append(cpu)
            time.sleep(pause)
    return {program: (statistics.median(walls[program]), statistics.median(cpus[program])) for program in programs}


def installer_of(build, args):
    """The installer timed: another build's (--install), or the distribution's, as it ships."""
    return args.install or build / "dist" / "install"


def form_dist_folder(install, work):
    """The installer beside a script that installs nothing: its form, for the form's start-up."""
    dist = work / "form-dist"
    dist.mkdir()
    (dist / "manifest").write_text(f"defaults\n$name = Bench\n$dstdir = {work / 'dest'}\nend\ninstall\nend\n")
    return copy_installer(install, dist)


def peers_of(bench_dir):
    return [
        ("the same kinds of widgets", bench_dir / "bench_widgets_window"),
        ("a bare Qt 6 window", bench_dir / "bench_minimal_window"),
    ]


def start_up(table, build, bench_dir, args):
    table.section(f"Start-up to the first painted window (median of {args.runs} alternate runs; wall, processor)")
    kelvarn = args.kelvarn or build / "bin" / "kelvarn"
    peers = [(name, path) for name, path in peers_of(bench_dir) if path.exists()]
    if not kelvarn.exists():
        table.missing("kelvarn", "build/bin/kelvarn not built yet")
        return
    install = installer_of(build, args)
    bare = bench_dir / "bench_minimal_window"
    runtime = private_runtime_folder()
    work = Path(tempfile.mkdtemp(prefix="bench-startup-"))
    form = form_dist_folder(install, work) if install.exists() and bare.exists() else None
    try:
        platforms = [("offscreen", None, 0.0)]
        if shutil.which("Xvfb"):
            # Back-to-back runs would time the server's clean-up after the previous client.
            platforms.append(("xcb", "Xvfb", args.xvfb_pause))
        for platform, server, pause in platforms:
            say(f"== start-up, {platform}")
            env = quiet_env(QT_QPA_PLATFORM=platform, XDG_RUNTIME_DIR=runtime)
            programs = [kelvarn] + [path for _, path in peers] + ([form] if form else [])
            try:
                if server:
                    with Xvfb() as x:
                        medians = first_paint_times(programs, dict(env, **x.env), args.runs, pause)
                else:
                    medians = first_paint_times(programs, env, args.runs, pause)
            except TimeoutError:
                table.missing(
                    f"kelvarn, {server or platform}",
                    "did not end after its first paint (KELVARN_EXIT_AFTER_FIRST_PAINT not built in?)",
                )
                continue
            wall, cpu = medians[kelvarn]
            where = server or "offscreen"
            if pause:
                where += f", {pause:g} s between runs"
            for name, path in peers:
                peer_wall, peer_cpu = medians[path]
                table.add(
                    f"kelvarn, {where}",
                    wall,
                    f"{format_time(wall)} ({format_time(cpu)} processor)",
                    name,
                    peer_wall,
                    f"{format_time(peer_wall)} ({format_time(peer_cpu)} processor)",
                )
            if form:
                form_wall, form_cpu = medians[form]
                bare_wall, bare_cpu = medians[bare]
                table.add(
                    f"install form, {where}",
                    form_wall,
                    f"{format_time(form_wall)} ({format_time(form_cpu)} processor)",
                    "a bare Qt 6 window",
                    bare_wall,
                    f"{format_time(bare_wall)} ({format_time(bare_cpu)} processor)",
                )
    finally:
        shutil.rmtree(runtime, ignore_errors=True)
        shutil.rmtree(work, ignore_errors=True)


# ------------------------------------------------------------------------------------- idle and memory


def task_switches(pid):
    """Context switches (voluntary and not) of all of the process's threads so far, and its thread count."""
    total, threads = 0, 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as status:
                for line in status:
                    if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                        total += int(line.split()[1])
            threads += 1
        except FileNotFoundError:
            pass  # the thread ended meanwhile
    return total, threads


def status_kib(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"no {field} in /proc/{pid}/status")


class Running:
    """A program started in the background and stopped (with what it started) by its own process id."""

    def __init__(self, argv, env, cwd=None):
        self.proc = subprocess.Popen(
            [str(a) for a in argv], env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True,
        )

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        try:
            os.killpg(self.proc.pid, 9)  # its own session: the program and any program it started
        except ProcessLookupError:
            pass
        self.proc.wait()

    @property
    def pid(self):
        return self.proc.pid

    def alive(self):
        return self.proc.poll() is None


def wakeups_per_second(pid, seconds):
    before, threads = task_switches(pid)
    time.sleep(seconds)
    after, _ = task_switches(pid)
    return (after - before) / seconds, threads


def window_of(display, title, timeout=10):
    env = dict(os.environ, DISPLAY=display)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--name", title], env=env, capture_output=True, text=True)
        if found.stdout.strip():
            return found.stdout.split()[0]
        time.sleep(0.05)
    raise RuntimeError(f"no window named {title!r} appeared")


def focus(display, window):
    # There is no window manager: the keyboard focus is given explicitly, as a click would give it.
    subprocess.run(["xdotool", "windowfocus", "--sync", window], env=dict(os.environ, DISPLAY=display), check=True)


def press_keys(display, window, *keys):
    focus(display, window)
    subprocess.run(["xdotool", "key", *keys], env=dict(os.environ, DISPLAY=display), check=True)


def dig_lesson_folder(kelvarn, build, work):
    """A copy of kelvarn beside a lesson where 'h' digs (asking for a sound) and the game's sounds."""
    game = work / "game"
    (game / "tutor").mkdir(parents=True)
    shutil.copy(kelvarn, game / "kelvarn")
    shutil.copytree(build / "bin" / "sound", game / "sound")
    rows = ["", "", "", "", "    :@", "", "", "", "", ""]
    (game / "tutor" / "tutor.0").write_bytes(("\r\n".join(rows) + "\r\n0\r\n").encode())
    (game / "tutor" / "tuttxt.0").write_bytes(b"Dig.\r\n")
    return game / "kelvarn"


FORM_LIBRARY = "install-form.so"  # the installer's forms, which it opens beside itself


def copy_installer(install, dist):
    """The installer into the folder dist, as "install", with its form library when one lies beside it (an
    older build has none); the path of the copy."""
    shutil.copy(install, dist / "install")
    if (install.parent / FORM_LIBRARY).exists():
        shutil.copy(install.parent / FORM_LIBRARY, dist / FORM_LIBRARY)
    return dist / "install"


def waiting_dist_folder(install, work):
    """A copy of the installer beside a script whose install awaits a program that sleeps."""
    dist = work / "dist"
    dist.mkdir()
    copy_installer(install, dist)
    (dist / "manifest").write_text(
        f"defaults\n$name = Bench\n$dstdir = {work / 'dest'}\nend\ninstall\nrun sleep 600\nend\n"
    )
    return dist / "install"


def idle_and_memory(table, build, bench_dir, args):
    seconds = args.idle_seconds
    table.section(f"Idle: wake-ups per second of all threads over {seconds:g} s, under Xvfb")
    kelvarn = args.kelvarn or build / "bin" / "kelvarn"
    install = installer_of(build, args)
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        table.missing("Idle wake-ups", "Xvfb and xdotool are needed")
        return
    work = Path(tempfile.mkdtemp(prefix="bench-idle-"))
    runtime = private_runtime_folder()
    settle = 2.5  # past the window's first timer tick
    device_idle = 11  # past the sound device's idle time (TMediaPlayer::DeviceIdleMs, 10 s after the last key)
    rows, memory = [], {}
    try:
        with Xvfb() as x:
            env = quiet_env(QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime, HOME=str(work), **x.env)
            say("== idle: kelvarn")
            game = dig_lesson_folder(kelvarn, build, work)
            with Running([game], env) as run:
                window = window_of(x.display, "Quellor Tutorial")
                focus(x.display, window)
                time.sleep(settle)
                memory["kelvarn"] = status_kib(run.pid, "VmHWM")
                rows.append(("kelvarn, window open, no input", *wakeups_per_second(run.pid, seconds)))
                press_keys(x.display, window, "h")  # digs: the first sound
                time.sleep(0.3)
                rows.append(("kelvarn, the first 0.5 s after a sound", *wakeups_per_second(run.pid, 0.5)))
                time.sleep(device_idle)
                rows.append(("kelvarn, after a sound, no input", *wakeups_per_second(run.pid, seconds)))
            for name, peer in peers_of(bench_dir):
                if peer.exists():
                    with Running([peer], env) as run:
                        time.sleep(settle)
                        memory[name] = status_kib(run.pid, "VmHWM")
                        rows.append((f"peer: {name}", *wakeups_per_second(run.pid, seconds)))
            say("== idle: the install form")
            program = waiting_dist_folder(install, work)
            with Running([program], env) as run:
                window = window_of(x.display, "Brixel")
                focus(x.display, window)
                time.sleep(settle)
                rows.append(
                    ("install form, waiting for OK, the folder edit focused", *wakeups_per_second(run.pid, seconds))
                )
                press_keys(x.display, window, "Return")  # OK: the install starts sleep and awaits it
                time.sleep(settle)
                if not run.alive():
                    raise RuntimeError("the install form ended instead of awaiting its program")
                rows.append(("install form, awaiting a started program", *wakeups_per_second(run.pid, seconds)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(runtime, ignore_errors=True)
    for measure, rate, threads in rows:
        table.add(f"{measure} ({threads} threads)", rate, f"{rate:.1f}", "none", 0, "0")

    table.section("Peak memory at start-up (VmHWM once idle, Xvfb)")
    for name, _ in peers_of(bench_dir):
        if name in memory:
            table.add(
                "kelvarn", memory["kelvarn"], format_kib(memory["kelvarn"]), name, memory[name],
                format_kib(memory[name]),
            )


# ------------------------------------------------------------------------------------------------ sound


class PulseAudio:
    """A PulseAudio server of our own with one null sink, in a runtime folder of its own; stopped by its own
    process id."""

    def __enter__(self):
        self.runtime = private_runtime_folder()
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime)
        self.proc = subprocess.Popen(
            [
                "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                "--load=module-native-protocol-unix auth-anonymous=1",
                # norewinds: without it the null sink holds two seconds of sound before the monitor.
                "--load=module-null-sink sink_name=nullsink rate=48000 channels=2 norewinds=1",
            ],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        )
        deadline = time.monotonic() + 10
        while subprocess.run(["pactl", "info"], env=self.env, capture_output=True).returncode != 0:
            if time.monotonic() > deadline or self.proc.poll() is not None:
                self.__exit__()
                raise RuntimeError("pulseaudio did not start")
            time.sleep(0.02)
        return self

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


SOUND_GOAL_SECONDS = 0.030  # a sound within 30 ms of its key is heard with the move
SOUND_ROWS = (
    ("first_sound_of_the_program", "the program's first sound (its sound libraries loaded then)"),
    ("first_key_after_a_long_pause", "a sound on the first key after a long pause (the device closed)"),
    ("first_sound_of_a_burst_after_a_long_pause", "the first sound of a burst after a long pause (two quiet keys first)"),
    ("sound_after_a_3_s_pause", "a sound after a pause of 3 s"),
    ("sound_in_a_row_of_moves", "a sound in a row of moves"),
)


def sound_latency(table, build, bench_dir, args):
    table.section(
        f"Sound: key to the first sample through PulseAudio's null sink (median and worst of {args.sound_runs} runs)"
    )
    probe = bench_dir / "bench_sound_latency"
    if not probe.exists():
        table.missing("Sound latency", "bench_sound_latency not built")
        return
    if not shutil.which("pulseaudio") or not shutil.which("parec"):
        table.missing("Sound latency", "pulseaudio and parec are needed (pulseaudio, pulseaudio-utils)")
        return
    say("== sound latency")
    with PulseAudio() as server:
        env = dict(server.env, SDL_AUDIODRIVER="pulseaudio", QT_QPA_PLATFORM="offscreen")
        out = subprocess.run(
            [str(probe), str(build / "bin" / "sound"), "nullsink.monitor", str(args.sound_runs)],
            env=env, check=True, capture_output=True, text=True, timeout=600,
        ).stdout
    figures = {}
    for line in out.splitlines():
        name, *pairs = line.split()
        figures[name] = dict(pair.split("=") for pair in pairs)
    for name, measure in SOUND_ROWS:
        row = figures[name]
        median, worst = float(row["median_ms"]) / 1000, float(row["max_ms"]) / 1000
        missed = f", {row['missed']} not heard" if row["missed"] != "0" else ""
        table.add(
            f"{measure}, {row['runs']} runs{missed}",
            median,
            f"{format_time(median)} (worst {format_time(worst)})",
            "goal",
            SOUND_GOAL_SECONDS,
            format_time(SOUND_GOAL_SECONDS),
        )
    table.note(
        "Sound latency: the window offscreen, SDL's PulseAudio driver, a recorder (parec, 2 ms pieces) on the "
        "null sink's monitor; each figure runs from the key press to the first loud sample recorded."
    )


# -------------------------------------------------------------------------------------------- installer


def make_plain_file(path, size):
    """size bytes of text-like data with random bytes mixed in, made the same way every time."""
    if path.exists() and path.stat().st_size == size:
        return path
    say(f"making {path.name} ({size // MIB} MiB)")
    rng = random.Random(7)
    words = [w.encode() for w in "stone money arrow monster baby cage bomb rug balloon teleporter".split()]
    block = bytearray()
    while len(block) < MIB:
        if rng.random() < 0.25:
            block += rng.randbytes(rng.randint(1, 12))
        else:
            block += rng.choice(words) + b" "
    block = bytes(block[:MIB])
    partial = path.with_name(path.name + ".partial")
    with open(partial, "wb") as out:
        for offset in range(0, size, MIB):
            out.write(block[: min(MIB, size - offset)])
    partial.rename(path)
    return path


def make_szdd_file(plain):
    """plain compressed by mscompress, kept beside it; made in a folder of its own and moved when complete."""
    packed = plain.with_name(plain.name + "_")
    if packed.exists():
        return packed
    if not shutil.which("mscompress"):
        raise RuntimeError("mscompress is missing (Debian package mscompress)")
    say(f"making {packed.name} with mscompress, once (about a second per MiB)")
    work = Path(tempfile.mkdtemp(prefix="szdd-", dir=plain.parent))
    try:
        os.link(plain, work / plain.name)
        subprocess.run(["mscompress", plain.name], cwd=work, check=True, stdout=subprocess.DEVNULL)
        (work / packed.name).rename(packed)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return packed


def fsync_file(path):
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


def expand_with_libmspack(peer, source, dest):
    """libmspack's own loop, then the same flush as ExpandCopy's."""
    start = time.perf_counter()
    timed_run([str(peer), str(source), str(dest)], quiet_env(), timeout=3600)
    fsync_file(dest)
    return time.perf_counter() - start


def copy_with_expand_copy(probe, source, dest):
    """ExpandCopy writes, flushes to disk and renames; the peers are given the same flush."""
    with tempfile.TemporaryFile("w+") as out:
        wall = timed_run([str(probe), "copy", str(dest), str(source)], quiet_env(), timeout=1200, stdout=out)
        out.seek(0)
        return wall, int(out.read().strip().split("=")[1])


def copy_with_cp(source, dest):
    start = time.perf_counter()
    timed_run(["cp", str(source), str(dest)], quiet_env(), timeout=1200)
    fsync_file(dest)
    return time.perf_counter() - start


def expand_with_msexpand(source, dest):
    start = time.perf_counter()
    with open(source, "rb") as src, open(dest, "wb") as out:
        timed_run(["msexpand"], quiet_env(), timeout=3600, stdin=src, stdout=out)
    fsync_file(dest)
    return time.perf_counter() - start


def same_content(a, b):
    return subprocess.run(["cmp", "-s", str(a), str(b)]).returncode == 0


def szdd_against_libmspack(table, probe, peer, plain, packed, dest, dest_peer, runs):
    """ExpandCopy and libmspack's own loop on the same SZDD file, alternately; both outputs checked."""
    size = plain.stat().st_size // MIB
    say(f"== ExpandCopy and libmspack's own loop, {size} MiB SZDD, {runs} runs each")
    ours, theirs = [], []
    for run in range(runs):
        for path in (dest, dest_peer):
            path.unlink(missing_ok=True)
        ours.append(copy_with_expand_copy(probe, packed, dest)[0])
        theirs.append(expand_with_libmspack(peer, packed, dest_peer))
        if run == 0 and not (same_content(dest, plain) and same_content(dest_peer, plain)):
            raise RuntimeError(f"an expansion of the {size} MiB SZDD file differs from the original file")
    for path in (dest, dest_peer):
        path.unlink(missing_ok=True)
    ours_s, theirs_s = statistics.median(ours), statistics.median(theirs)
    table.add(
        f"ExpandCopy, {size} MiB SZDD file",
        ours_s,
        f"{format_time(ours_s)} ({size / ours_s:.0f} MiB/s)",
        "libmspack's own loop + fsync",
        theirs_s,
        f"{format_time(theirs_s)} ({size / theirs_s:.0f} MiB/s)",
    )


def installer(table, bench_dir, args):
    probe = args.installer_probe or bench_dir / "bench_installer"
    peer = bench_dir / "bench_mspack_expand"
    table.section("Installer")
    if not probe.exists() or not peer.exists():
        table.missing("ExpandCopy", "bench_installer or bench_mspack_expand not built")
        return
    data = bench_dir / "data"
    data.mkdir(exist_ok=True)
    big, small = args.big_mib, args.small_mib
    plain = {size: make_plain_file(data / f"plain-v{DATA_VERSION}-{size}M", size * MIB) for size in (big, small)}
    packed = {size: make_szdd_file(plain[size]) for size in (big, small)}
    msexpand_size = args.msexpand_mib
    if msexpand_size not in packed:
        plain[msexpand_size] = make_plain_file(data / f"plain-v{DATA_VERSION}-{msexpand_size}M", msexpand_size * MIB)
        packed[msexpand_size] = make_szdd_file(plain[msexpand_size])
    dest = data / "copy.out"
    dest_peer = data / "copy-peer.out"

    def fresh(*paths):
        for path in paths:
            path.unlink(missing_ok=True)

    # Plain copies, alternately with cp, on the same file.
    say(f"== ExpandCopy and cp, {big} MiB plain, {args.copy_runs} runs each")
    ours, theirs, peak = [], [], {}
    for run in range(args.copy_runs):
        fresh(dest, dest_peer)
        wall, peak[big] = copy_with_expand_copy(probe, plain[big], dest)
        ours.append(wall)
        theirs.append(copy_with_cp(plain[big], dest_peer))
        if run == 0 and not same_content(dest, plain[big]):
            raise RuntimeError("ExpandCopy's plain copy differs from its source")
    fresh(dest, dest_peer)
    ours_s, theirs_s = statistics.median(ours), statistics.median(theirs)
    table.add(
        f"ExpandCopy, {big} MiB plain file",
        ours_s,
        f"{format_time(ours_s)} ({big / ours_s:.0f} MiB/s)",
        "cp + fsync",
        theirs_s,
        f"{format_time(theirs_s)} ({big / theirs_s:.0f} MiB/s)",
    )

    # SZDD expansion beside libmspack's own loop, on the same files.
    szdd_against_libmspack(table, probe, peer, plain[big], packed[big], dest, dest_peer, args.copy_runs)
    if args.large_szdd_mib:
        large = make_plain_file(data / f"plain-v{DATA_VERSION}-{args.large_szdd_mib}M", args.large_szdd_mib * MIB)
        szdd_against_libmspack(table, probe, peer, large, make_szdd_file(large), dest, dest_peer, args.copy_runs)

    # SZDD expansion, beside msexpand on the same or a smaller file, compared per MiB.
    say(f"== ExpandCopy, {big} MiB SZDD, {args.copy_runs} runs")
    ours, peak_packed = [], {}
    for run in range(args.copy_runs):
        fresh(dest)
        wall, peak_packed[big] = copy_with_expand_copy(probe, packed[big], dest)
        ours.append(wall)
        if run == 0 and not same_content(dest, plain[big]):
            raise RuntimeError("ExpandCopy's expansion differs from the original file")
    fresh(dest)
    say(f"== msexpand, {msexpand_size} MiB SZDD (slow: about a second per MiB)")
    theirs_s = expand_with_msexpand(packed[msexpand_size], dest_peer)
    if not same_content(dest_peer, plain[msexpand_size]):
        raise RuntimeError("msexpand's expansion differs from the original file")
    fresh(dest_peer)
    ours_per_mib = statistics.median(ours) / big
    theirs_per_mib = theirs_s / msexpand_size
    table.add(
        f"ExpandCopy, {big} MiB SZDD file (time per MiB)",
        ours_per_mib,
        f"{format_time(ours_per_mib)} ({format_time(ours_per_mib * big)} in all)",
        f"msexpand + fsync, {msexpand_size} MiB file",
        theirs_per_mib,
        f"{format_time(theirs_per_mib)} ({format_time(theirs_s)} in all)",
    )
    if msexpand_size != big:
        table.note(
            f"msexpand is timed on a {msexpand_size} MiB SZDD file of the same content "
            f"(it takes about a second per MiB); the SZDD row compares time per MiB."
        )

    # Memory: the peak of a whole run at two sizes.
    say(f"== peak memory, {small} MiB files")
    fresh(dest)
    _, peak[small] = copy_with_expand_copy(probe, plain[small], dest)
    fresh(dest)
    _, peak_packed[small] = copy_with_expand_copy(probe, packed[small], dest)
    fresh(dest)
    for kind, peaks in (("plain", peak), ("SZDD", peak_packed)):
        table.add(
            f"ExpandCopy peak memory (RSS), {big} MiB {kind}",
            peaks[big],
            format_kib(peaks[big]),
            f"the same, {small} MiB {kind}",
            peaks[small],
            format_kib(peaks[small]),
        )

    # RunAndWait: processor time while the program waits for `sleep 2`.
    say("== RunAndWait(\"sleep 2\")")
    out = subprocess.run(
        [str(probe), "wait", "sleep 2"], check=True, capture_output=True, text=True, env=quiet_env()
    ).stdout
    figures = dict(item.split("=") for item in out.split())
    cpu_s, wall_s = float(figures["cpu_ms"]) / 1000, float(figures["wall_ms"]) / 1000
    table.add(
        f"RunAndWait(\"sleep 2\"): processor time ({figures['rounds']} event rounds)",
        cpu_s,
        format_time(cpu_s),
        "wall time of the wait",
        wall_s,
        format_time(wall_s),
    )
    table.note(
        "Copies read a source file that is in the page cache and end with the copy flushed to disk "
        "(ExpandCopy does so before its rename; the peers are given an fsync), in a folder of the build tree."
    )


def small_files_folder(data, count, size):
    """count files of size bytes each, made the same way every time and kept."""
    folder = data / f"small-v{DATA_VERSION}-{count}x{size}"
    if folder.is_dir():
        return folder
    say(f"making {count} files of {size} bytes")
    partial = data / (folder.name + ".partial")
    shutil.rmtree(partial, ignore_errors=True)
    partial.mkdir()
    rng = random.Random(11)
    for number in range(count):
        (partial / f"file{number:05d}.dat").write_bytes(rng.randbytes(size))
    partial.rename(folder)
    return folder


def silent_dist_folder(install, work, source):
    """The installer beside a script that copies every file of source into the install folder."""
    dist = work / "dist"
    dist.mkdir()
    copy_installer(install, dist)
    os.symlink(source, dist / "files")
    (dist / "manifest").write_text("defaults\n$name = Bench\nend\ninstall\ncopy files/* $dstdir\nend\n")
    return dist / "install"


def syncfs(path):
    """Flushes the file system that holds path to disk, as the installer does once for all its copies."""
    fd = os.open(path, os.O_RDONLY)
    try:
        if LIBC.syncfs(fd) != 0:
            raise OSError(ctypes.get_errno(), f"syncfs {path}")
    finally:
        os.close(fd)


def timed_commands(commands, flushed):
    """Wall seconds of the commands run one after another, then a syncfs of flushed: a copy on disk."""
    start = time.perf_counter()
    for argv in commands:
        timed_run(argv, quiet_env(), timeout=3600)
    syncfs(flushed)
    return time.perf_counter() - start


def tar_with_sync(tarball, dest):
    """tar -x of the files into dest, then sync, as the issue's peer has it."""
    dest.mkdir()
    start = time.perf_counter()
    timed_run(["tar", "-C", str(dest), "-xf", str(tarball)], quiet_env(), timeout=3600)
    timed_run(["sync"], quiet_env(), timeout=3600)
    return time.perf_counter() - start


def tarball_of(folder):
    """An uncompressed tar file of folder's files, made once beside it."""
    tarball = folder.with_name(folder.name + ".tar")
    if not tarball.exists():
        partial = tarball.with_name(tarball.name + ".partial")
        subprocess.run(["tar", "-C", str(folder), "-cf", str(partial), "."], check=True)
        partial.rename(tarball)
    return tarball


def one_file_folder(data, mib):
    """A folder holding one plain file of mib MiB (a hard link to the kept test file)."""
    big = make_plain_file(data / f"plain-v{DATA_VERSION}-{mib}M", mib * MIB)
    folder = data / f"one-v{DATA_VERSION}-{mib}M"
    if not folder.is_dir():
        folder.mkdir()
        os.link(big, folder / "big.dat")
    return folder


def silent_install_run(install, work, source):
    """One whole install --silent of every file of source into work/dest: wall and processor seconds."""
    program = silent_dist_folder(install, work, source)
    env = quiet_env(HOME=str(work), XDG_DATA_HOME=str(work / "share"), XDG_CONFIG_HOME=str(work / "config"))
    wall, cpu = measured_run([str(program), "--silent", "--no-icons", "--dir", str(work / "dest")], env, timeout=3600)
    installed = sorted(name for name in os.listdir(work / "dest") if name != ".install")  # its log
    if installed != sorted(os.listdir(source)):
        raise RuntimeError("install --silent did not copy every file")
    return wall, cpu


def alternate(runs, folder, ours, peers):
    """ours(work) and each peer(work) run alternately in a fresh folder of folder, runs times; the median wall
    seconds of ours, its median processor seconds and the median of each peer."""
    walls, cpus, theirs = [], [], [[] for _ in peers]
    for _ in range(runs):
        work = Path(tempfile.mkdtemp(prefix="bench-install-", dir=folder))
        try:
            wall, cpu = ours(work)
            walls.append(wall)
            cpus.append(cpu)
            for figures, peer in zip(theirs, peers):
                figures.append(peer(work))
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return statistics.median(walls), statistics.median(cpus), [statistics.median(f) for f in theirs]


def small_file_installs(table, install, data, args):
    """Installs of many 4 KiB files beside cp -r + syncfs and tar -x + sync; the processor time of the
    largest beside that of 5,000 files, which must grow no faster than the files."""
    cpu_of = {}
    for count in args.small_files:
        source = small_files_folder(data, count, 4096)
        tarball = tarball_of(source)
        say(f"== install --silent, {count} files of 4 KiB, {args.copy_runs} runs each")
        wall, cpu_of[count], (cp_s, tar_s) = alternate(
            args.copy_runs,
            data,
            lambda work: silent_install_run(install, work, source),
            [
                lambda work: timed_commands([["cp", "-r", str(source), str(work / "cp")]], work / "cp"),
                lambda work: tar_with_sync(tarball, work / "tar"),
            ],
        )
        what = f"install --silent, {count} files of 4 KiB ({format_time(cpu_of[count])} processor)"
        table.add(what, wall, format_time(wall), "cp -r + syncfs", cp_s, format_time(cp_s))
        table.add(what, wall, format_time(wall), "tar -x + sync", tar_s, format_time(tar_s))
    largest = max(args.small_files)
    base = LINEAR_BASE_FILES
    if largest <= base:
        return
    if base not in cpu_of:
        source = small_files_folder(data, base, 4096)
        say(f"== install --silent, {base} files of 4 KiB, {args.copy_runs} runs")
        _, cpu_of[base], _ = alternate(args.copy_runs, data, lambda work: silent_install_run(install, work, source), [])
    allowed = LINEAR_ALLOWANCE * largest / (8 * base)
    table.add(
        f"install --silent, processor time of {largest} files",
        cpu_of[largest],
        format_time(cpu_of[largest]),
        f"{allowed:.3g} x that of {base} files (the goal: {LINEAR_ALLOWANCE}x for 8x the files)",
        allowed * cpu_of[base],
        format_time(allowed * cpu_of[base]),
    )


def large_file_installs(table, install, data, args):
    """Installs of one large file beside cp + syncfs and beside cp + openssl dgst -sha256 + syncfs, a copy that
    also records a SHA-256 (Debian's sha256sum has no SHA instructions)."""
    for mib in args.large_files:
        source = one_file_folder(data, mib)
        big = source / "big.dat"
        say(f"== install --silent, one {mib} MiB file, {args.copy_runs} runs each")
        wall, cpu, (cp_s, digest_s) = alternate(
            args.copy_runs,
            data,
            lambda work: silent_install_run(install, work, source),
            [
                lambda work: timed_commands([["cp", str(big), str(work / "cp.dat")]], work),
                lambda work: timed_commands(
                    [["cp", str(big), str(work / "dgst.dat")], ["openssl", "dgst", "-sha256", str(big)]], work
                ),
            ],
        )
        what = f"install --silent, one {mib} MiB file ({format_time(cpu)} processor)"
        table.add(what, wall, format_time(wall), "cp + syncfs", cp_s, format_time(cp_s))
        table.add(what, wall, format_time(wall), "cp + openssl dgst -sha256 + syncfs", digest_s, format_time(digest_s))


def reflink_installs(table, install, data, args):
    """On an XFS image with reflinks, mounted through a loop device: the install of one large file, which the
    file system clones, beside cp --reflink + syncfs + the digest of the source."""
    mib = args.reflink_mib
    what = f"install --silent, one {mib} MiB file, XFS with reflinks"
    if os.geteuid() != 0 or not shutil.which("mkfs.xfs"):
        table.missing(what, "needs root and mkfs.xfs (Debian package xfsprogs) for a loop-mounted image")
        return
    image, mount = data / "xfs-reflink.img", data / "xfs-reflink"
    mount.mkdir(exist_ok=True)
    with open(image, "wb") as out:
        out.truncate(2 * mib * MIB + 1024 * MIB)  # sparse: the source, and room for a copy the check asks for
    subprocess.run(["mkfs.xfs", "-q", "-f", "-m", "reflink=1", str(image)], check=True)
    if subprocess.run(["mount", "-o", "loop", str(image), str(mount)]).returncode != 0:
        table.missing(what, "the image could not be mounted (no loop devices here)")
        return
    try:
        source = mount / "one"
        source.mkdir()
        shutil.copyfile(make_plain_file(data / f"plain-v{DATA_VERSION}-{mib}M", mib * MIB), source / "big.dat")
        big = source / "big.dat"
        syncfs(big)  # the source on disk before the first timed run, which would flush it otherwise
        say(f"== install --silent, one {mib} MiB file on XFS with reflinks, {args.copy_runs} runs each")
        wall, cpu, (peer_s,) = alternate(
            args.copy_runs,
            mount,
            lambda work: silent_install_run(install, work, source),
            [
                lambda work: timed_commands(
                    [["cp", "--reflink=always", str(big), str(work / "cp.dat")], ["openssl", "dgst", "-sha256", str(big)]],
                    work,
                )
            ],
        )
        table.add(
            f"{what} ({format_time(cpu)} processor)",
            wall,
            format_time(wall),
            "cp --reflink + syncfs + openssl dgst -sha256 of the source",
            peer_s,
            format_time(peer_s),
        )
    finally:
        subprocess.run(["umount", str(mount)], check=False)
        image.unlink(missing_ok=True)


EMPTY_INSTALL_GOAL_SECONDS = 0.005
EMPTY_INSTALL_GOAL_KIB = 8 * 1024


def empty_install(table, install, folder, where, runs):
    """install --silent of a script that installs nothing, in folder: the installer's own cost, which every
    install pays. Wall and processor time of whole runs; peak memory as GNU time gives it, in runs of its own
    (a program started from this one would count this one's memory in)."""
    say(f"== install --silent, an empty script, {where}, {runs} runs")
    walls, cpus, peaks = [], [], []
    for run in range(runs + 1):  # one warm-up
        work = Path(tempfile.mkdtemp(prefix="bench-empty-", dir=folder))
        try:
            dist = work / "dist"
            dist.mkdir()
            (dist / "manifest").write_text("defaults\n$name = Bench\nend\ninstall\nend\n")
            program = copy_installer(install, dist)
            env = quiet_env(HOME=str(work), XDG_DATA_HOME=str(work / "share"), XDG_CONFIG_HOME=str(work / "config"))
            argv = [str(program), "--silent", "--no-icons", "--dir"]
            wall, cpu = measured_run(argv + [str(work / "timed")], env, timeout=60)
            peak = work / "peak"
            timed_run(["/usr/bin/time", "-f", "%M", "-o", str(peak)] + argv + [str(work / "measured")], env, timeout=60)
            if run > 0:
                walls.append(wall)
                cpus.append(cpu)
                peaks.append(int(peak.read_text().split()[-1]))
        finally:
            shutil.rmtree(work, ignore_errors=True)
    wall, cpu, peak = statistics.median(walls), statistics.median(cpus), statistics.median(peaks)
    table.add(
        f"install --silent, an empty script, {where}, median of {runs} runs ({format_time(cpu)} processor)",
        wall,
        format_time(wall),
        "the goal",
        EMPTY_INSTALL_GOAL_SECONDS,
        format_time(EMPTY_INSTALL_GOAL_SECONDS),
    )
    table.add(
        f"install --silent peak memory (RSS), an empty script, {where}",
        peak,
        format_kib(peak),
        "the goal",
        EMPTY_INSTALL_GOAL_KIB,
        format_kib(EMPTY_INSTALL_GOAL_KIB),
    )


def silent_install(table, build, bench_dir, args):
    table.section(f"Silent install, median of {args.copy_runs} alternate runs (the peers' copies also end on disk)")
    install = installer_of(build, args)
    if not install.exists():
        table.missing("install --silent", f"{install} not built")
        return
    data = bench_dir / "data"
    data.mkdir(exist_ok=True)
    empty_install(table, install, data, "in the build tree", args.empty_runs)
    memory = Path("/dev/shm")
    if memory.is_dir() and os.access(memory, os.W_OK):
        # Where flushing to disk costs nothing: what is left is the installer's own work.
        empty_install(table, install, memory, "in a memory file system", args.empty_runs)
    small_file_installs(table, install, data, args)
    large_file_installs(table, install, data, args)
    reflink_installs(table, install, data, args)
    table.note(
        "Silent installs and their peers run alternately, each in a fresh folder of the build tree (the XFS rows "
        "in the image); every copy ends on disk: the peers end with a syncfs of their folder's file system, or "
        "tar with a sync. The sources are in the page cache."
    )


# ------------------------------------------------------------------------------------------------ setup


def zstd_tar_bytes(folder):
    """Bytes of the folder as tar --zstd -19 makes it."""
    tar = subprocess.run(
        ["tar", "-C", str(folder), "-I", "zstd -19", "-cf", "-", "."], check=True, capture_output=True
    )
    return len(tar.stdout)


def setup_file(table, build, bench_dir, args):
    table.section("kelvarn-setup against the distribution folder (build/dist)")
    setup = build / "kelvarn-setup"
    dist = build / "dist"
    if not setup.exists() or not (dist / "install").exists():
        table.missing("kelvarn-setup", "build/kelvarn-setup not built (the setup target)")
        return
    if not shutil.which("zstd"):
        table.missing("kelvarn-setup size", "zstd is needed for the peer")
    else:
        peer = zstd_tar_bytes(dist) + (dist / "install").stat().st_size
        size = setup.stat().st_size
        table.add(
            "kelvarn-setup, size", size, f"{size / 1024:.0f} KiB", "tar --zstd -19 of build/dist + its installer",
            peer, f"{peer / 1024:.0f} KiB",
        )

    work = Path(tempfile.mkdtemp(prefix="bench-setup-", dir=bench_dir))
    runtime = private_runtime_folder()
    try:
        env = quiet_env(
            HOME=str(work / "home"), XDG_DATA_HOME=str(work / "data"), XDG_CONFIG_HOME=str(work / "config"),
            XDG_RUNTIME_DIR=runtime,
        )
        platforms = [("offscreen", None, 0.0)]
        if shutil.which("Xvfb"):
            platforms.append(("xcb", "Xvfb", args.xvfb_pause))
        programs = [setup, dist / "install"]
        for platform, server, pause in platforms:
            say(f"== setup: start-up to the form's first paint, {platform}")
            form_env = dict(env, QT_QPA_PLATFORM=platform)
            if server:
                with Xvfb() as x:
                    medians = first_paint_times(programs, dict(form_env, DISPLAY=x.display), args.runs, pause)
            else:
                medians = first_paint_times(programs, form_env, args.runs, pause)
            where = server or "offscreen"
            if pause:
                where += f", {pause:g} s between runs"
            (wall, cpu), (peer_wall, peer_cpu) = medians[setup], medians[dist / "install"]
            table.add(
                f"kelvarn-setup, start to the form's first paint, {where}", wall,
                f"{format_time(wall)} ({format_time(cpu)} processor)", "build/dist/install", peer_wall,
                f"{format_time(peer_wall)} ({format_time(peer_cpu)} processor)",
            )

        say(f"== setup: --silent, {args.copy_runs} runs each")
        ours, theirs = [], []
        for run in range(args.copy_runs):
            for program, times in ((setup, ours), (dist / "install", theirs)):
                dest = work / f"dest-{run}-{program.name}"
                times.append(timed_run([str(program), "--silent", "--dir", str(dest)], env, timeout=600))
                shutil.rmtree(dest)
                shutil.rmtree(work / "data", ignore_errors=True)
        ours_s, theirs_s = statistics.median(ours), statistics.median(theirs)
        # Each setup run beside the folder's run after it: steadier than the medians on a busy machine.
        pairs = statistics.median(a / b for a, b in zip(ours, theirs))
        table.add(
            "kelvarn-setup --silent (menu entries included)", ours_s,
            f"{format_time(ours_s)} (pairs' median ratio {pairs:.2f})",
            "build/dist/install --silent", theirs_s, format_time(theirs_s),
        )
    finally:
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(runtime, ignore_errors=True)


# ------------------------------------------------------------------------------------------------- main


SECTIONS = ("rules", "solver", "drawing", "startup", "idle", "sound", "installer", "silent", "setup")


def counts(text):
    """A comma-separated list of positive whole numbers."""
    numbers = [int(item) for item in text.split(",")]
    if not numbers or min(numbers) <= 0:
        raise argparse.ArgumentTypeError(f"not a list of positive numbers: {text}")
    return numbers


def main():
    source = Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, default=source / "build", help="the build folder (default: build)")
    parser.add_argument("--no-build", action="store_true", help="do not build the bench target first")
    parser.add_argument("--only", choices=SECTIONS, action="append", help="run only this part (repeatable)")
    parser.add_argument("--runs", type=int, default=15, help="start-up runs of each program (default 15)")
    parser.add_argument(
        "--xvfb-pause", type=float, default=0.3, help="seconds between two start-up runs under Xvfb (default 0.3)"
    )
    parser.add_argument("--idle-seconds", type=float, default=10, help="length of each idle count (default 10)")
    parser.add_argument(
        "--small-files",
        type=counts,
        default=[2000, 20000, 40000],
        help="files of each small-file install, comma-separated (default 2000,20000,40000)",
    )
    parser.add_argument(
        "--large-files",
        type=counts,
        default=[200, 2048],
        help="MiB of each one-file install, comma-separated (default 200,2048)",
    )
    parser.add_argument(
        "--reflink-mib", type=int, default=2048, help="MiB of the one-file install on XFS with reflinks (default 2048)"
    )
    parser.add_argument("--sound-runs", type=int, default=10, help="runs of each sound latency case (default 10)")
    parser.add_argument("--kelvarn", type=Path, help="time this kelvarn instead of the build's (peers stay the build's)")
    parser.add_argument("--install", type=Path, help="time this installer instead of the build's")
    parser.add_argument(
        "--installer-probe", type=Path, help="time this bench_installer instead of the build's (its copies)"
    )
    parser.add_argument("--copy-runs", type=int, default=3, help="runs of each copy (default 3)")
    parser.add_argument("--empty-runs", type=int, default=15, help="runs of the empty install (default 15)")
    parser.add_argument(
        "--solver-positions",
        type=int,
        default=1000,
        help="random positions per lesson for the solver (default 1000; half as many long runs)",
    )
    parser.add_argument("--repetitions", type=int, default=5, help="Google Benchmark repetitions (default 5)")
    parser.add_argument("--min-time", default="0.2", help="Google Benchmark seconds per repetition")
    parser.add_argument("--big-mib", type=int, default=200, help="size of the large copy files (default 200)")
    parser.add_argument("--small-mib", type=int, default=20, help="size of the small copy files (default 20)")
    parser.add_argument(
        "--msexpand-mib", type=int, default=20, help="size of the file msexpand expands (default 20; 200 for all)"
    )
    parser.add_argument(
        "--large-szdd-mib",
        type=int,
        default=0,
        help="also expand an SZDD file of this size against libmspack (2048 for 2 GiB; made once in the data "
        "folder: about 20 minutes and 3 GiB of disk)",
    )
    args = parser.parse_args()

    build = args.build.resolve()
    if not args.no_build:
        subprocess.run(["cmake", "--build", str(build), "--target", "bench"], check=True, stdout=sys.stderr)
    bench_dir = build / "bench"
    table = Table()
    cache = (build / "CMakeCache.txt").read_text() if (build / "CMakeCache.txt").exists() else ""
    if "KELVARN_SANITIZE:BOOL=ON" in cache:
        table.note("This build has the sanitizers on: its times are not representative.")
    sections = args.only or SECTIONS
    repeated = f"the median of {args.repetitions} repetitions" if args.repetitions > 1 else "one repetition"
    table.note(
        f"{os.cpu_count()} processors, load average {os.getloadavg()[0]:.1f} at the start. Google Benchmark "
        f"figures are processor time, {repeated}; whole runs are wall time."
    )
    parts = {
        "rules": lambda: rules_and_loads(table, bench_dir, args),
        "solver": lambda: solver(table, bench_dir, args),
        "drawing": lambda: drawing(table, bench_dir, args),
        "startup": lambda: start_up(table, build, bench_dir, args),
        "idle": lambda: idle_and_memory(table, build, bench_dir, args),
        "sound": lambda: sound_latency(table, build, bench_dir, args),
        "installer": lambda: installer(table, bench_dir, args),
        "silent": lambda: silent_install(table, build, bench_dir, args),
        "setup": lambda: setup_file(table, build, bench_dir, args),
    }
    failed = False
    for name in SECTIONS:
        if name in sections:
            try:
                parts[name]()
            except (OSError, RuntimeError, subprocess.SubprocessError, KeyError, ValueError) as error:
                # One part that fails leaves the others' figures standing; the run still ends in failure.
                table.missing(f"The {name} part", f"failed: {error}")
                failed = True
    text = table.markdown()
    (bench_dir / "results.md").write_text(text)
    print(text)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
