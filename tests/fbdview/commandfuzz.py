#!/usr/bin/env python3
"""Whole-command fuzzing of fbdview: random argument lists, random input and hostile plug-ins.

    tests/fbdview/commandfuzz.py BUILD_DIR [SECONDS] [SEED]

Half the time runs from a fixed seed, so that what it found once it finds again; the other
half from a seed of its own, printed, which SEED gives back. A case fails when fbdview is
killed by a signal, runs past its --timeout plus a margin, exits 0 with an error line,
leaves a process of its own running (one that a plug-in started in a session of its own
may outlive it), or gives with --jobs N another output, exit status or error than with one
job. Each failure is kept in BUILD_DIR/commandfuzz/ with the command that repeats it and
what fbdview wrote to standard error; a case found belongs in a table of tst_trustboundary
or tst_fbdview as a row.
"""
import json
import os
import random
import shlex
import signal
import subprocess
import sys
import tempfile
import threading
import time

FIXED_SEED = 20261226
# A run may take its --timeout for the one call that hangs, and this for starting processes
# on a loaded machine.
MARGIN = 20
# conform runs each step in a child, and after a hang goes on with the next: a plug-in that
# hangs in every step is left out of conform's cases, and a few hangs are allowed for.
CONFORM_STEPS = 4
# Notes that fbdview prints on standard error with exit 0, which are not errors.
NOTES = ("fbdview: skipped ", "fbdview: warning: ")


class Setting:
    def __init__(self, build, work):
        self.fbdview = os.path.join(build, "bin", "fbdview")
        self.plugin = os.path.join(build, "lib", "fbd", "plugins", "libalarmdelay.so")
        hostile = os.path.join(build, "tests", "fbdview", "hostileplugins")
        broken = os.path.join(build, "tests", "fbdview", "brokenplugins")
        self.hostile = {name: os.path.join(hostile, f"lib{name}.so") for name in (
            "stallingblock", "exitingsetterblock", "exitingcheckblock", "printingblock",
            "forgingchannelblock", "readingblock", "chdirblock", "narrowblock",
            "nullinstanceblock", "forgingblock", "stoppingthreadblock", "watchtruncatingblock",
            "daemonisingblock", "crashinglineblock", "forkingblock")}
        self.broken = [os.path.join(broken, name) for name in sorted(os.listdir(broken))
                       if name.endswith(".so") and "hanging" not in name]
        self.work = work
        self.folder = os.path.join(work, "folder")
        os.makedirs(self.folder, exist_ok=True)
        self.fifos = 0
        self.runs = 0
        self.new_fifo()
        self.plugins = os.path.join(work, "plugins")
        os.makedirs(self.plugins, exist_ok=True)
        for name in ("alarmdelay",):
            os.symlink(self.plugin, os.path.join(self.plugins, f"lib{name}.so"))
        os.symlink(self.hostile["printingblock"], os.path.join(self.plugins, "libprinting.so"))
        self.runtime = os.path.join(work, "runtime")
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)


    def new_fifo(self):
        """A FIFO of its own for each case, so that no writer of a case before is left on it."""
        self.fifos += 1
        self.fifo = os.path.join(self.work, f"fifo-{self.fifos}")
        os.mkfifo(self.fifo)


def random_text(rng):
    return rng.choice([
        "", "-", "--", " ", "x" * rng.choice((1, 300, 5000)), "é\u2028", "a=b", "=", "%1%2",
        "\t", "..", "/", "/nonexistent/file", "nul\x01byte", "Level", "DelayTime",
    ])


def random_value(rng):
    return rng.choice([
        "1", "0", "-1", "14400", "14401", "2147483648", "1e400", "nan", "", "true", "null",
        '{"filter_confirm":1,"filter_return":0}', '"x"', "[1]", "3.5", "0x10", " 5 ",
    ])


def random_line(rng):
    kind = rng.random()
    if kind < 0.35:
        members = []
        for _ in range(rng.randint(0, 3)):
            name = rng.choice(["DelayTime", "Filter", "Level", "", "Unknown", "DelayTime"])
            value = rng.choice([
                rng.randint(-100, 20000), "x", None, True, 1.5, [], {}, 10 ** 20,
                '{"filter_confirm":1,"filter_return":0}'])
            members.append(f"{json.dumps(name)}:{json.dumps(value)}")
        return ("{" + ",".join(members) + "}").encode()
    return rng.choice([
        b"", b"   ", b"{", b"[]", b"1", b'"text"', b"\x00\x00", b"\xff\xfe{}", b"{}\r",
        b'{"DelayTime":5}\r', b'{"":1,"":2}', b'{"\\u0041":1,"A":2}', b"null",
        b'{"DelayTime":1e400}', b'{"DelayTime":' + b"9" * 400 + b"}",
        b'{"Level":' + str(rng.randint(-1, 5)).encode() + b"}",
        b"x" * rng.choice((100, 2 * 1024 * 1024)),
    ])


def random_input(rng):
    lines = [random_line(rng) for _ in range(rng.choice((0, 1, 3, 20, 200)))]
    data = b"\n".join(lines)
    if lines and rng.random() < 0.8:
        data += b"\n"
    return data


# The plug-ins that do something to the worker of a batch.
BATCH_HOSTILE = ("stallingblock", "crashinglineblock", "stoppingthreadblock",
                 "watchtruncatingblock", "exitingsetterblock", "daemonisingblock", "forkingblock",
                 "printingblock")


def batch_case(rng, setting):
    """A batch of whole lines on a plug-in that works against its workers, with several jobs,
    so that each failure is compared with one job's."""
    name = rng.choice(BATCH_HOSTILE)
    environment = {}
    count = rng.choice((1, 2, 20, 200))
    if name == "stallingblock":
        # Slow calls only on few lines, which one job still answers within the bound.
        environment["FBD_TEST_HANG"] = rng.choice(
            ["checkParams", "write", "destructor", "connectNotify"]) + rng.choice(
            ["", ":stop", ":tty"] + ([":300"] if count <= 20 else []))
    lines = [b'{"Level":%d}' % (-1 if rng.random() < 0.02 else rng.randint(0, 100))
             for _ in range(count)]
    data = b"\n".join(lines) + b"\n"
    if count <= 20 and rng.random() < 0.5:
        environment["COMMANDFUZZ_TRICKLE"] = "1"
    arguments = ["check", "--batch", rng.choice(["-", "INPUT"]), "--jobs",
                 rng.choice(["0", "2", "3", "8"]), "--timeout", rng.choice(["1", "2"]),
                 "--plugin", setting.hostile[name]]
    return arguments, data, "pipe", environment


def random_case(rng, setting):
    """An argument list, the input, where standard output goes, and the environment."""
    if rng.random() < 0.2:
        return batch_case(rng, setting)
    environment = {}
    command = rng.choice(["list", "describe", "check", "check", "check", "render", "conform",
                          "", "bogus", "edit"])
    arguments = [command] if command else []
    plugin = rng.choice([setting.plugin] * 4 + list(setting.hostile.values()) + setting.broken
                        + [setting.folder, setting.fifo, "/dev/null", "/nonexistent.so", ""])
    # conform reads a file it is given before any child does, and a FIFO without a writer
    # would hold it there; such cases are rows of tst_conform's own.
    if command == "conform" and plugin in (setting.hostile["stallingblock"], setting.fifo):
        plugin = setting.plugin
    if rng.random() < 0.8:
        arguments += ["--plugin", plugin]
    # Mostly a short deadline, so that a hang costs little of the time.
    if rng.random() < 0.9:
        arguments += ["--timeout", rng.choice(["1", "2"])]
    if plugin == setting.hostile["stallingblock"]:
        environment["FBD_TEST_HANG"] = rng.choice(
            ["checkParams", "read", "write", "blockIcon", "destructor", "paramShowName",
             "connectNotify"]) + rng.choice(["", ":stop", ":tty", ":300", ":noisy"])
    if plugin == setting.hostile["readingblock"] and rng.random() < 0.5:
        environment["FBD_TEST_STEAL"] = "1"
    batch = False
    for _ in range(rng.randint(0, 5)):
        option = rng.choice([
            "--type", "--lang", "--format", "--set", "--set", "--batch", "--batch", "--jobs",
            "--jobs", "--timeout", "--max-line-bytes", "--out", "--verbose", "--strict",
            "--help", "--version", "--bogus", "-x", "--", "positional", "--range", "--lines",
        ])
        if option == "--type":
            arguments += [option, rng.choice(["alarmdelay", "sample", "index", "", "x"])]
        elif option == "--lang":
            arguments += [option, rng.choice(["zh", "en", "xx", ""])]
        elif option == "--format":
            arguments += [option, rng.choice(["text", "json", "markdown", "html", ""])]
        elif option == "--set":
            name = rng.choice(["DelayTime", "Filter", "Level", "", "Nope"])
            arguments += [option, f"{name}={random_value(rng)}" if rng.random() < 0.9 else name]
        elif option == "--batch":
            batch = True
            arguments += [option, rng.choice(["-", "-", "INPUT", setting.fifo, setting.folder,
                                              "/dev/null", "/nonexistent", ""])]
        elif option == "--jobs":
            arguments += [option, rng.choice(["0", "1", "2", "3", "8", "1024", "1025", "-1",
                                              "x", ""])]
        elif option == "--timeout":
            arguments += [option, rng.choice(["1", "2", "0", "86401", "x"])]
        elif option == "--max-line-bytes":
            arguments += [option, rng.choice(["1", "16", "1000", "0", "1073741825"])]
        elif option == "--out":
            arguments += [option, rng.choice([os.path.join(setting.work, "out"), setting.folder,
                                              setting.fifo, "/dev/null", "/nonexistent/dir"])]
        elif option in ("--range", "--lines"):
            arguments += [option, "0"]
        elif option == "positional":
            arguments.append(random_text(rng))
        else:
            arguments.append(option)
    if rng.random() < 0.1:
        environment["FBD_PLUGIN_PATH"] = setting.plugins
    stdout = rng.choice(["pipe"] * 8 + ["/dev/full", "/dev/null", "closed"])
    data = random_input(rng) if batch or rng.random() < 0.2 else b""
    # Input that comes a line at a time, as from a host that waits for each answer.
    if data and data.count(b"\n") <= 20 and rng.random() < 0.2:
        environment["COMMANDFUZZ_TRICKLE"] = "1"
    return arguments, data, stdout, environment


def timeout_of(arguments):
    timeout = 10
    for i, argument in enumerate(arguments[:-1]):
        if argument == "--timeout" and arguments[i + 1].isdigit():
            value = int(arguments[i + 1])
            if 1 <= value <= 86400:
                timeout = value
    return timeout


def marked_processes(marker):
    """The processes whose environment holds marker, with their session ids."""
    found = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/environ", "rb") as f:
                if marker not in f.read().split(b"\0"):
                    continue
            found[int(name)] = os.getsid(int(name))
        except OSError:
            pass
    return found


def left_running(marker, session):
    """The processes of fbdview's session still running once it has ended: what its children
    started must go with them. Those that a plug-in put in a session of their own may
    outlive fbdview, and are ended here."""
    for _ in range(20):
        processes = marked_processes(marker)
        left = [pid for pid, sid in processes.items() if sid == session]
        if not left:
            break
        time.sleep(0.05)
    for pid in processes:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    return left


def run(setting, arguments, data, stdout, environment, limit):
    """exit code (negative: a signal), standard output, standard error, seconds, and the
    processes that fbdview left running."""
    input_file = os.path.join(setting.work, "INPUT")
    with open(input_file, "wb") as f:
        f.write(data)
    arguments = [input_file if a == "INPUT" else a for a in arguments]
    env = dict(os.environ)
    env.update(environment)
    env["FBD_PROBE_CACHE"] = os.path.join(setting.work, "probes.json")
    env["XDG_RUNTIME_DIR"] = setting.runtime
    env["QT_QPA_PLATFORM"] = "offscreen"
    setting.runs += 1
    marker = f"COMMANDFUZZ_RUN={os.getpid()}-{setting.runs}"
    env["COMMANDFUZZ_RUN"] = marker.split("=", 1)[1]
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    # A FIFO gets a writer, as a pipeline would give it; waiting for input is not a hang.
    writer = None
    if setting.fifo in arguments:
        def feed():
            try:
                fd = os.open(setting.fifo, os.O_WRONLY)
                os.write(fd, data[:65536])
                os.close(fd)
            except OSError:
                pass
        writer = threading.Thread(target=feed, daemon=True)
        writer.start()
    out_target = subprocess.PIPE
    if stdout in ("/dev/full", "/dev/null"):
        out_target = open(stdout, "wb")
    in_target = subprocess.PIPE
    trickle = None
    if "COMMANDFUZZ_TRICKLE" in environment:
        in_target, trickle_end = os.pipe()

        def trickle_lines():
            try:
                for line in data.splitlines(keepends=True):
                    os.write(trickle_end, line)
                    time.sleep(0.1)
            except OSError:
                pass
            os.close(trickle_end)
        trickle = threading.Thread(target=trickle_lines, daemon=True)
    start = time.monotonic()
    process = subprocess.Popen(
        [setting.fbdview] + arguments, stdin=in_target, stdout=out_target,
        stderr=subprocess.PIPE, env=env, cwd=setting.work, start_new_session=True,
        pass_fds=(), preexec_fn=(lambda: os.close(1)) if stdout == "closed" else None)
    if trickle:
        os.close(in_target)
        trickle.start()
    try:
        out, err = process.communicate(None if trickle else data, timeout=limit)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        out, err = process.communicate()
        left_running(marker.encode(), process.pid)
        return None, out or b"", err, time.monotonic() - start, []
    finally:
        if out_target is not subprocess.PIPE:
            out_target.close()
        if writer and writer.is_alive():
            # Nobody opened the FIFO: open it once for reading, so that the writer ends.
            try:
                os.close(os.open(setting.fifo, os.O_RDONLY | os.O_NONBLOCK))
            except OSError:
                pass
            writer.join(5)
    left = left_running(marker.encode(), process.pid)
    # What the plug-ins left in the session goes with it.
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except OSError:
        pass
    return process.returncode, out or b"", err, time.monotonic() - start, left


def fbdview_errors(err):
    return [line for line in err.decode(errors="replace").splitlines()
            if line.startswith("fbdview: ")]


def one_job(arguments):
    """The arguments with --jobs 1 for each --jobs N before any "--", or None when the
    arguments give no job count but one to compare."""
    end = arguments.index("--") if "--" in arguments else len(arguments)
    alone = list(arguments)
    compared = False
    for i in range(end - 1):
        if arguments[i] == "--jobs" and (i == 0 or arguments[i - 1] != "--jobs"):
            value = arguments[i + 1]
            if not value.isdigit() or int(value) > 1024:
                return None
            if value != "1":
                compared = True
            alone[i + 1] = "1"
    return alone if compared else None


def check_case(setting, case):
    """What is wrong with one case, or None."""
    arguments, data, stdout, environment = case
    timeout = timeout_of(arguments)
    bound = timeout * (CONFORM_STEPS if "conform" in arguments else 1) + MARGIN
    code, out, err, seconds, left = run(setting, arguments, data, stdout, environment, bound + 5)
    if code is None or seconds > bound:
        return f"ran {seconds:.1f} s, past --timeout {timeout} and the margin", err
    if code < 0:
        return f"fbdview was killed by signal {-code}", err
    if left:
        return f"left running: {' '.join(map(str, left))}", err
    errors = [line for line in fbdview_errors(err) if not line.startswith(NOTES)]
    if code == 0 and errors:
        return f"exit 0 with an error line: {errors[0]}", err
    alone = one_job(arguments) if "--batch" in arguments and stdout == "pipe" else None
    if alone:
        code1, out1, err1, _, _ = run(setting, alone, data, stdout, environment, bound + 5)
        if (code1, out1, fbdview_errors(err1)) != (code, out, fbdview_errors(err)):
            return (f"--jobs N gave exit {code}, {len(out)} bytes and {fbdview_errors(err)}; "
                    f"one job exit {code1}, {len(out1)} bytes and {fbdview_errors(err1)}",
                    err + b"\n--- with one job:\n" + err1)
    return None, err


def keep(build, number, case, problem, err):
    arguments, data, stdout, environment = case
    folder = os.path.join(build, "commandfuzz")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, f"case-{number}.input"), "wb") as f:
        f.write(data)
    with open(os.path.join(folder, f"case-{number}.err"), "wb") as f:
        f.write(err)
    settings = " ".join(f"{k}={shlex.quote(v)}" for k, v in environment.items())
    line = f"{settings} fbdview {shlex.join(arguments)} <case-{number}.input (stdout {stdout})"
    with open(os.path.join(folder, f"case-{number}.txt"), "w") as f:
        f.write(f"{problem}\n{line}\n")
    print(f"FAIL case {number}: {problem}\n    {line}", flush=True)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 120
    own_seed = int(sys.argv[3]) if len(sys.argv) > 3 else random.SystemRandom().randrange(1 << 31)
    print(f"commandfuzz: seeds {FIXED_SEED} (fixed) and {own_seed} (again with: "
          f"{sys.argv[0]} {sys.argv[1] if len(sys.argv) > 1 else 'build'} {seconds:g} {own_seed})",
          flush=True)
    failures = 0
    cases = 0
    with tempfile.TemporaryDirectory(prefix="commandfuzz-") as work:
        setting = Setting(build, work)
        start = time.monotonic()
        for seed, share in ((FIXED_SEED, 0.5), (own_seed, 1.0)):
            rng = random.Random(seed)
            while time.monotonic() - start < seconds * share:
                setting.new_fifo()
                case = random_case(rng, setting)
                cases += 1
                before = time.monotonic()
                problem, err = check_case(setting, case)
                if os.environ.get("COMMANDFUZZ_VERBOSE"):
                    print(f"{time.monotonic() - before:6.2f} s  {shlex.join(case[0])}", flush=True)
                if problem:
                    failures += 1
                    keep(build, cases, case, problem, err)
    print(f"commandfuzz: {cases} cases, {failures} failed", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
