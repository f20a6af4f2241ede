"""The headless GIMPs of a batch: finding GIMP, its settings, starting and ending one, and what its plug-ins take."""
import glob
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

from .errors import fail_usage

# Tried in this order on the PATH; the unversioned name last, since it may be another GIMP.
GIMP_NAMES = ("gimp-console-3.2", "gimp-console-3", "gimp-console-3.0", "gimp-console")
START_TIMEOUT = 180.0
# GEGL's tile cache in each GIMP, in MiB.  GIMP's own default is a share of the
# machine's memory, and a GIMP that stays up fills it: on 12 MP photos with a
# frame and an edge it grew by about 110 MiB a photo, to 2 GiB after 15
# (GIMP 3.0.4).  Each plug-in GIMP runs takes the same cap for its own cache,
# GIMP's decompose and compose (Meiru Color) too, so a worker's peak is about
# twice the cap and 0.3 GiB.  On two 24 MP photos with a look, a frame and an
# edge run side by side (tools/bench/bench-memory, GIMP 3.0.4): 512 MiB gave a
# peak of 1328 MiB in 267 s, 384 1076 MiB in 290 s, 256 836 MiB in 318 s.
TILE_CACHE_MIB = 384
# What one worker GIMP with its plug-ins takes at most: the largest summed
# resident size measured on 24 MP photos with the tile cache above, JPEG and
# RGBA PNG, a sketch, a look of the three sketches and Meiru Color, and that
# look with a frame and an edge, was 1092 MiB on GIMP 3.0.4 and 1130 on 3.2.6
# (tools/bench/bench-memory); and an eighth more for heavier looks.  The default
# number of workers keeps their sum within the memory the batch may use.
WORKER_PEAK_MIB = 1280
# babl, converting 8-bit pixels with alpha, builds a table of 256 MiB for
# each pair of formats once it has converted 32768 pixels of that pair, and
# keeps it until it has gone unused for 5 minutes (babl 0.1.114 and 0.1.128):
# one sketch effect on an RGBA photo of 24 MP took GIMP 3.0.4 to 3.9 GiB, 0.7
# without them.  Without the tables babl converts each pixel as it would have
# filled them: the outputs are the same to the byte (BABL_TOLERANCE=0), and
# that sketch took 11 s instead of 14, the tables' making included.
WORKER_ENVIRONMENT = {"BABL_LUT": "0"}


def find_gimp(given):
    if given:
        path = shutil.which(given)
        if not path:
            fail_usage("cannot run the GIMP binary %s" % given)
        return path
    for name in GIMP_NAMES:
        path = shutil.which(name)
        if not path:
            continue
        if name == "gimp-console":
            try:
                version = subprocess.run([path, "--version"], capture_output=True, text=True, timeout=60).stdout
            except (OSError, subprocess.SubprocessError):
                continue
            if " 3." not in version:
                continue
        return path
    fail_usage("no GIMP 3 here (looked for %s on the PATH); install GIMP 3 or pass --gimp"
               % ", ".join(GIMP_NAMES))


def swap_folder():
    """A folder of the batch's own for its GIMPs' swap files, on disk in the user's cache (not in
    /tmp, which may be memory), or None for GIMP's own.  A GIMP that starts deletes the swap files
    in its folder whose process it cannot see; GIMPs in other pid namespaces (containers, job
    sandboxes sharing a home) would delete, or take the name of, a running worker's file."""
    cache = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    try:
        os.makedirs(os.path.join(cache, "prettle-batch"), exist_ok=True)
        return tempfile.mkdtemp(prefix="swap-", dir=os.path.join(cache, "prettle-batch"))
    except OSError:
        return None


def system_gimprc(gimp, cache_mib, folder, swap=None):
    """A system gimprc for the workers: the installed one's text, then the cache cap and the swap folder.

    Given as --system-gimprc it sits under the user's gimprc, which GIMP reads
    after it, so the user's own settings (plug-in folders, a tile-cache-size of
    their own) stay in force and nothing is written to their profile."""
    prefix = os.path.dirname(os.path.dirname(os.path.realpath(gimp)))
    roots = ["/etc"] if prefix == "/usr" else [os.path.join(prefix, "etc"), "/etc"]
    text = ""
    for root in roots:
        found = sorted(glob.glob(os.path.join(root, "gimp", "3.*", "gimprc")), reverse=True)
        if found:
            try:
                with open(found[0], errors="replace") as installed:
                    text = installed.read()
            except OSError:
                continue
            break
    path = os.path.join(folder, "system-gimprc")
    with open(path, "w") as out:
        out.write(text + "\n# prettle-batch: each worker's tile cache\n(tile-cache-size %dM)\n" % cache_mib)
        if swap:
            out.write("(swap-path \"%s\")\n" % swap.replace("\\", "\\\\").replace('"', '\\"'))
    return path


# Folders of a profile where GIMP writes of its own accord (a crash's log, backups,
# temporary files): a batch's GIMPs get their own.  Every other folder holds what
# GIMP and its plug-ins read: plug-ins, scripts, fonts, brushes and the other data.
PRIVATE_FOLDERS = {"backups", "CrashLog", "tmp"}
# Files of a profile up to this size are copied: GIMP's own (gimprc, pluginrc,
# tags.xml ...) are far smaller, and it rewrites them on every run.
COPIED_MIB = 64


def user_profile(gimp):
    """The folder GIMP takes as the user's profile: $GIMP3_DIRECTORY, or GIMP/X.Y in the configuration folder."""
    home = os.path.expanduser("~")
    given = os.environ.get("GIMP3_DIRECTORY")
    if given:
        return given if os.path.isabs(given) else os.path.join(home, given)
    config = os.environ.get("XDG_CONFIG_HOME")
    if not config or not os.path.isabs(config):
        config = os.path.join(home, ".config")
    try:
        version = subprocess.run([gimp, "--version"], capture_output=True, text=True, timeout=60).stdout
    except (OSError, subprocess.SubprocessError):
        version = ""
    found = re.search(r"version (\d+\.\d+)", version)
    if found:
        return os.path.join(config, "GIMP", found.group(1))
    # A GIMP that does not tell its version: the newest GIMP 3 profile there is.
    profiles = sorted(glob.glob(os.path.join(glob.escape(config), "GIMP", "3.*")),
                      key=lambda path: [int(part) for part in re.findall(r"\d+", os.path.basename(path))])
    return profiles[-1] if profiles else os.path.join(config, "GIMP", "3.0")


def batch_profile(gimp, folder):
    """A profile for the batch's GIMPs that stands for the user's and leaves it as it was.

    GIMP rewrites its files (gimprc, pluginrc, ...) on every run, and a batch's
    GIMPs would all write the same ones at once: the user's files are copied
    here, so that their settings, and the list of plug-ins they have already
    queried, are read from the copies.  Its folders are linked, so that the
    user's plug-ins, fonts and data are found where GIMP looks for them,
    ${gimp_dir}/... in their gimprc included."""
    user = user_profile(gimp)
    profile = os.path.join(folder, "profile")
    os.makedirs(profile)
    try:
        names = sorted(os.listdir(user))
    except OSError:
        names = []  # no profile yet: GIMP's defaults, and no plug-ins of the user's
    for name in names:
        source, target = os.path.join(user, name), os.path.join(profile, name)
        try:
            if os.path.isdir(source):
                if name not in PRIVATE_FOLDERS:
                    os.symlink(source, target)
            elif os.path.isfile(source):
                if os.path.getsize(source) <= COPIED_MIB << 20:
                    shutil.copy2(source, target)
                else:
                    os.symlink(source, target)
        except OSError:
            pass  # one that cannot be read is not read by the batch either
    return profile


def find_worker_script(here):
    """The in-GIMP half, beside the command in the checkout or where an install put it."""
    for path in (os.path.join(here, "batch", "prettle_batch_worker.py"),
                 os.path.join(here, "..", "share", "prettle-plugins", "prettle_batch_worker.py")):
        if os.path.isfile(path):
            return os.path.realpath(path)
    fail_usage("its worker script prettle_batch_worker.py is missing beside %s" % here)


class Worker:
    def __init__(self, number, gimp, script, address, logs, gimprc, profile=None):
        self.number = number
        self.log_path = os.path.join(logs, "gimp-%d.log" % number)
        self.connection = None
        self.buffer = b""
        self.photo = None
        self.started = time.monotonic()
        # Why its GIMP was ended while it worked on a photo, if the batch ended it.
        self.ended_for = None
        environment = dict(os.environ, PRETTLE_BATCH_SOCKET=address, PRETTLE_BATCH_WORKER=str(number))
        if profile:
            environment["GIMP3_DIRECTORY"] = profile
        with open(self.log_path, "wb") as log:
            # A session of its own: a Ctrl+C reaches the command, which ends the GIMP and its plug-ins.
            self.process = subprocess.Popen(
                [gimp, "-i", "-f", "--quit", "--system-gimprc=" + gimprc, "--batch-interpreter=python-fu-eval",
                 "-b", "import sys; sys.path.insert(0, %r); exec(open(%r).read())" % (os.path.dirname(script), script)],
                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                env=dict(environment, **WORKER_ENVIRONMENT),
                start_new_session=True)

    def send(self, message):
        self.connection.sendall(json.dumps(message).encode() + b"\n")

    def log_tail(self, lines=6):
        try:
            with open(self.log_path, errors="replace") as log:
                kept = [line.rstrip() for line in log if line.strip() and "gimp_wire_read" not in line]
        except OSError:
            return ""
        return "\n    ".join(kept[-lines:])

    def how_it_ended(self):
        """How a GIMP ended: "killed by SIGSEGV" (a crash; SIGKILL: the OOM killer), or its exit status."""
        status = self.process.returncode
        if status is not None and status < 0:
            try:
                return "killed by %s" % signal.Signals(-status).name
            except ValueError:
                return "killed by signal %d" % -status
        return "exit status %s" % status

    def stop(self, hard=False):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL if hard else signal.SIGTERM)
            except ProcessLookupError:
                pass

    def wait_for_group(self, deadline):
        """Once the GIMP has ended: waits until its plug-ins, which end after it, are gone too; what is
        left of them at the deadline is killed, and given a second more."""
        killed = False
        while True:
            try:
                os.killpg(self.process.pid, 0)
            except (ProcessLookupError, PermissionError):
                return
            now = time.monotonic()
            if killed and now >= deadline:
                return
            if not killed and now >= deadline:
                try:
                    os.killpg(self.process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    return
                killed, deadline = True, now + 1
            time.sleep(0.05)


def check_arguments(args, arguments):
    """A calling error when the installed plug-ins lack what the recipe needs; None when they have it."""
    prettle, rimline, frayedge = (arguments.get(name) for name in
                                  ("plug-in-prettle", "plug-in-rimline", "plug-in-frayedge"))
    if (args.look or args.effect) and prettle is None:
        return "plug-in-prettle is not installed in this GIMP"
    if args.look and "look" not in prettle:
        return ("this plug-in-prettle takes no \"look\" argument (it needs a newer prettle); "
                "use --effect ID --opacity P for one effect")
    if args.frame and rimline is None:
        return "plug-in-rimline is not installed in this GIMP"
    if args.frame_scale is not None and "scale" not in rimline:
        return "this plug-in-rimline takes no \"scale\" argument (it needs a newer rimline); leave out --frame-scale"
    if (args.edge or args.edge_file) and frayedge is None:
        return "plug-in-frayedge is not installed in this GIMP"
    return None
