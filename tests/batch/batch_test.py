#!/usr/bin/env python3
"""prettle-batch on a folder of 20 small photos, with real headless GIMPs.

  batch_test.py GROUP SCRATCH PRETTLE RIMLINE FRAYEDGE

GROUP: usage, outputs, resume, shards, arguments, timeout, crashes or
look_check.  SCRATCH is a folder of the build tree the group may empty; the
plug-in executables go into a private GIMP profile there.  Runs inside the
project's GIMP 3 environment."""
import hashlib
import os
import re
import shutil
import signal
import subprocess
import sys
import time

from PIL import Image

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
COMMAND = os.path.join(TOP, "tools", "prettle-batch")
RECIPE = ["--effect", "2", "--opacity", "70", "--frame", "200377", "--edge", "1", "--edge-color", "black",
          "--edge-opacity", "80"]

group, scratch, plugins = sys.argv[1], sys.argv[2], sys.argv[3:]
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def gimp_console():
    return subprocess.run([os.path.join(TOP, "tools", "gimp-binary"), "console"], check=True,
                          capture_output=True, text=True).stdout.strip()


def setup():
    shutil.rmtree(scratch, ignore_errors=True)
    profile = os.path.join(scratch, "profile")
    for executable in plugins:
        name = os.path.basename(executable)
        os.makedirs(os.path.join(profile, "plug-ins", name))
        shutil.copy(executable, os.path.join(profile, "plug-ins", name, name))
    # Exact pixels in every GIMP: babl otherwise picks conversion paths by timing.
    os.environ.update(GIMP3_DIRECTORY=profile, BABL_TOLERANCE="0", LANG="C", LC_ALL="C")
    # Inherited by each GIMP and its plug-ins, so that this test can find the ones it started.
    os.environ["PRETTLE_BATCH_TEST_TAG"] = "%s-%d" % (group, os.getpid())


def make_photos(folder, broken=True):
    """20 photos of 64 x 48, PNG and JPEG, a third in a subfolder; a broken PNG; a text file."""
    os.makedirs(os.path.join(folder, "sub"))
    names = []
    for i in range(20):
        image = Image.new("RGB", (64, 48))
        image.putdata([((x * 4 + i * 9) % 256, (y * 5 + i * 3) % 256, (x * y + i * 11) % 256)
                       for y in range(48) for x in range(64)])
        name = "%sp%02d.%s" % ("sub/" if i % 3 == 0 else "", i, "jpg" if i % 2 else "png")
        image.save(os.path.join(folder, name), quality=90)
        names.append(name)
    if broken:
        with open(os.path.join(folder, "broken.png"), "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\nnot a picture after all")
    with open(os.path.join(folder, "notes.txt"), "w") as out:
        out.write("not a photo\n")
    return names


def batch(*arguments, wait=True, gimp=True):
    """gimp: True for the environment's gimp-console, False to let the command find one, or a path."""
    if gimp is True:
        gimp = gimp_console()
    command = [COMMAND] + (["--gimp", gimp] if gimp else []) + list(arguments)
    if not wait:
        return subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    return subprocess.run(command, capture_output=True, text=True, timeout=600)


def files(folder):
    """{relative path: sha256} of the visible files below a folder."""
    found = {}
    for root, subfolders, names in os.walk(folder):
        subfolders[:] = [name for name in subfolders if not name.startswith(".")]
        for name in names:
            if name.startswith("."):
                continue
            path = os.path.join(root, name)
            found[os.path.relpath(path, folder)] = hashlib.sha256(open(path, "rb").read()).hexdigest()
    return found


def leftovers(folder):
    return [os.path.join(root, name) for root, _, names in os.walk(folder) for name in names
            if ".prettle-batch-" in name]


def pixels(path):
    with Image.open(path) as image:
        return image.mode, image.size, image.tobytes()


def tagged_processes():
    """The processes this test started through prettle-batch: the GIMPs and their plug-ins."""
    tag = ("PRETTLE_BATCH_TEST_TAG=" + os.environ["PRETTLE_BATCH_TEST_TAG"]).encode()
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit() and int(entry) != os.getpid():
            try:
                with open("/proc/%s/environ" % entry, "rb") as environ:
                    if tag in environ.read().split(b"\0"):
                        found.append(int(entry))
            except OSError:
                pass
    return found


def ended(process, seconds):
    """The stderr of a batch started with wait=False; one still running after the seconds is killed with
    everything it started."""
    try:
        return process.communicate(timeout=seconds)[1]
    except subprocess.TimeoutExpired:
        for pid in [process.pid] + tagged_processes():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        return process.communicate()[1]


def wait_for_outputs(process, folder, count):
    deadline = time.monotonic() + 300
    while time.monotonic() < deadline and process.poll() is None:
        if len(files(folder)) >= count:
            return True
        time.sleep(0.02)
    return False


def fifos_after_plan(running, paths):
    """The stderr lines of a batch started with wait=False up to its plan, once the photos at
    paths, regular files until then, are FIFOs.  A FIFO the plan finds is left out; one that
    takes a photo's place after the plan (before the first GIMP is up, which takes seconds)
    is opened by GIMP, which then waits on it for ever."""
    for path in paths:
        with open(path, "wb") as placeholder:
            placeholder.write(b"not yet a FIFO")
    # A byte at a time from the pipe itself: communicate() later reads from it, not from a buffer.
    told = b""
    while not told.endswith(b"\n") or b" to do with " not in told.rsplit(b"\n", 2)[-2]:
        byte = os.read(running.stderr.fileno(), 1)
        if not byte:
            break
        told += byte
    for path in paths:
        os.unlink(path)
        os.mkfifo(path)
    return told.decode()


# -- the groups ------------------------------------------------------------------------------------------------

def usage():
    photos = os.path.join(scratch, "in")
    make_photos(photos, broken=False)
    out = os.path.join(scratch, "out")
    cases = [
        ([photos, "-o", out], "nothing to do"),
        ([photos, "-o", out, "--opacity", "50"], "--opacity is the strength of --effect"),
        ([photos, "-o", out, "--look", "look 1: 2@70", "--effect", "2"], "give one"),
        ([photos, "-o", out, "--frame", "200377", "--shard", "0/2"], "I goes from 1 to N"),
        ([photos, "-o", out, "--frame", "200377", "--shard", "3/2"], "I goes from 1 to N"),
        ([photos, "-o", out, "--frame", "200377", "--shard", "half"], "--shard is I/N"),
        ([photos, "-o", out, "--edge", "16"], "--edge is a mask from 1 to 15"),
        ([photos, "-o", out, "--edge", "1", "--edge-opacity", "101"], "percentage from 0 to 100"),
        ([photos, "-o", out, "--frame", "200377", "--workers", "0"], "at least 1"),
        ([photos, "-o", out, "--frame", "200377", "--format", "doc"], "cannot write the format doc"),
        ([photos, "-o", out, "--frame", "200377", "--timeout", "-1"], "--timeout is in seconds, 0 for no limit"),
        ([os.path.join(scratch, "nowhere"), "-o", out, "--frame", "200377"], "no such photo or folder"),
        # Never over an original, --overwrite or not.
        ([photos, "-o", photos, "--frame", "200377", "--overwrite"], "is an input folder"),
        ([os.path.join(photos, "p02.png"), "-o", photos, "--frame", "200377", "--overwrite"],
         "would be written over the original"),
        ([os.path.join(photos, "p02.png"), os.path.join(photos, "sub", "p00.png"), os.path.join(photos, "p02.png"),
          "-o", out, "--frame", "200377"], "would both be written to"),
    ]
    # Over the whole input, whatever the shard: a target of one shard that is
    # the original of the other, and two photos of different shards that
    # would give one output.
    nest = os.path.join(scratch, "nest")
    shoot = os.path.join(nest, "shoot")
    mixed = os.path.join(scratch, "mixed")
    for folder in (os.path.join(shoot, "shoot"), mixed):
        os.makedirs(folder)
    for path, source in ((os.path.join(shoot, "b.jpg"), "p01.jpg"), (os.path.join(shoot, "shoot", "b.jpg"), "p04.png"),
                         (os.path.join(mixed, "a.jpg"), "p01.jpg"), (os.path.join(mixed, "a.png"), "p02.png")):
        shutil.copyfile(os.path.join(photos, source), path)
    for index in (1, 2):
        shard = "%d/2" % index
        cases += [
            ([shoot, "-o", nest, "--frame", "200377", "--overwrite", "--shard", shard],
             "would be written over the original %s" % os.path.join(shoot, "shoot", "b.jpg")),
            ([mixed, "-o", out, "--frame", "200377", "--format", "png", "--shard", shard],
             "would both be written to %s" % os.path.join(out, "a.png")),
        ]
    # An output folder that cannot be made: a file stands in its place.
    in_the_way = os.path.join(scratch, "in-the-way")
    with open(in_the_way, "w") as note:
        note.write("a file, not a folder\n")
    cases.append(([os.path.join(photos, "p02.png"), "-o", in_the_way, "--frame", "200377"],
                  "cannot write into the output folder %s: Not a directory" % in_the_way))
    nested_before, mixed_before = files(nest), files(mixed)
    before = files(photos)
    for arguments, message in cases:
        result = batch(*arguments)
        check(result.returncode == 2 and message in result.stderr,
              "%s: exit 2 saying %r (got %d: %s)" % (" ".join(arguments[1:]), message, result.returncode,
                                                     result.stderr.strip()))
    check(files(photos) == before and not os.path.exists(out), "the refused calls wrote nothing")
    check(files(nest) == nested_before and files(mixed) == mixed_before, "nor beside the other originals")
    result = batch("--help")
    check(result.returncode == 0 and "--shard I/N" in result.stdout and "resumes" in result.stdout
          and "took longer than N s" in result.stdout,
          "--help tells the options, how a stopped batch resumes and what becomes of a photo that hangs")


def outputs():
    photos, out, reference = (os.path.join(scratch, name) for name in ("in", "out", "reference"))
    names = make_photos(photos)
    originals = files(photos)
    result = batch("-j", "4", *RECIPE, "-o", out, photos)
    print(result.stderr)
    check(result.returncode == 1, "a batch with a broken photo exits 1 (got %d)" % result.returncode)
    check("failed:\n  %s: gimp-file-load: " % os.path.join(photos, "broken.png") in result.stderr,
          "the summary lists the broken photo with GIMP's reason")
    check("20 written, 1 failed" in result.stderr, "the summary counts 20 written and 1 failed")
    written = files(out)
    check(sorted(written) == sorted(names), "every photo has its output, in its subfolder: %s" % sorted(written))
    check(files(photos) == originals, "the originals are untouched and no file was added beside them")
    check(not leftovers(out), "no temporary file is left")

    # The same procedures, one photo after the other, in a GIMP of its own.
    os.makedirs(os.path.join(reference, "sub"))
    jobs = os.path.join(scratch, "single-runs.txt")
    with open(jobs, "w") as listing:
        for name in names:
            listing.write("%s\t%s\n" % (os.path.join(photos, name), os.path.join(reference, name)))
    subprocess.run([gimp_console(), "-i", "--quit", "--batch-interpreter=python-fu-eval", "-b",
                    "exec(open(%r).read())" % os.path.join(TOP, "tests", "batch", "single_runs.py")],
                   env=dict(os.environ, SINGLE_RUNS=jobs), capture_output=True, timeout=600)
    different = [name for name in names if not os.path.exists(os.path.join(reference, name))
                 or pixels(os.path.join(out, name)) != pixels(os.path.join(reference, name))]
    check(not different, "each output has the pixels of a single run (different: %s)" % different)
    size = pixels(os.path.join(out, names[0]))[1]
    check(size[0] > 64 and size[1] > 48, "the frame grew the canvas (%s)" % (size,))

    # Another recipe into the same folder: refused before any GIMP starts, nothing changes.
    result = batch("--effect", "9", "-o", out, photos)
    check(result.returncode == 2 and "20 outputs exist already" in result.stderr and "--overwrite" in result.stderr,
          "another recipe over the outputs is refused (%d: %s)" % (result.returncode, result.stderr.strip()))
    check(files(out) == written, "the refused batch changed no output")
    # Told to, it replaces them: one photo here.
    result = batch("--effect", "9", "--overwrite", "-o", out, os.path.join(photos, "p02.png"))
    check(result.returncode == 0 and files(out)["p02.png"] != written["p02.png"],
          "--overwrite replaces an existing output (%d: %s)" % (result.returncode, result.stderr.strip()))
    check(files(photos) == originals, "the originals are still untouched")

    # --format and --quality: a JPEG of every photo.
    result = batch("-j", "4", "--frame", "200377", "--format", "jpg", "--quality", "40", "-o",
                   os.path.join(scratch, "jpeg"), os.path.join(photos, "sub"))
    jpegs = files(os.path.join(scratch, "jpeg"))
    check(result.returncode == 0 and sorted(jpegs) == ["p00.jpg", "p03.jpg", "p06.jpg", "p09.jpg", "p12.jpg",
                                                       "p15.jpg", "p18.jpg"],
          "--format jpg writes JPEGs named after the photos (%s)" % sorted(jpegs))
    with Image.open(os.path.join(scratch, "jpeg", "p00.jpg")) as image:
        check(image.format == "JPEG", "and they are JPEG files")


def resume():
    photos, out = os.path.join(scratch, "in"), os.path.join(scratch, "out")
    names = make_photos(photos, broken=False)
    arguments = ("-j", "2", *RECIPE, "-o", out, photos)

    # Ctrl+C: the command stops its GIMPs, removes what was unfinished and says how to go on.
    running = batch(*arguments, wait=False)
    check(wait_for_outputs(running, out, 4), "the batch wrote 4 outputs")
    running.send_signal(signal.SIGINT)
    _, stderr = running.communicate(timeout=60)
    check(running.returncode == 130 and "resumes" in stderr,
          "an interrupted batch exits 130 and says that it resumes (%d: %s)" % (running.returncode, stderr.strip()))
    # Gone when the command has ended: its GIMPs' plug-ins too, which end after them.
    check(not tagged_processes(), "no GIMP of the batch is left running")
    check(not leftovers(out), "no temporary file is left")
    first = {name: os.stat(os.path.join(out, name)) for name in files(out)}

    # Killed with everything it started, as when a machine stops.
    running = batch(*arguments, wait=False)
    check(wait_for_outputs(running, out, len(first) + 4), "the resumed batch wrote 4 more outputs")
    for pid in [running.pid] + tagged_processes():
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    running.wait()
    finished = {name: os.stat(os.path.join(out, name)) for name in files(out)}
    check(all(finished[name].st_ino == first[name].st_ino for name in first),
          "the second run redid none of the first run's photos")
    check(len(finished) < len(names), "the killed batch had photos left (%d of %d done)" % (len(finished), len(names)))

    result = batch(*arguments)
    print(result.stderr)
    done = files(out)
    check(result.returncode == 0 and sorted(done) == sorted(names), "the third run finished every photo")
    check("%d written, %d done before" % (len(names) - len(finished), len(finished)) in result.stderr,
          "it did only the photos left (%d done before)" % len(finished))
    check(all(os.stat(os.path.join(out, name)).st_ino == finished[name].st_ino
              and os.stat(os.path.join(out, name)).st_mtime_ns == finished[name].st_mtime_ns for name in finished),
          "the finished outputs were not written again")
    check(not leftovers(out), "the killed run's temporary files are gone")
    result = batch(*arguments)
    check(result.returncode == 0 and "nothing to do (20 done before)" in result.stderr,
          "once more: nothing to do (%s)" % result.stderr.strip())


def shards():
    photos, out = os.path.join(scratch, "in"), os.path.join(scratch, "out")
    names = make_photos(photos, broken=False)
    for count in (2, 3, 7):
        parts = [batch("--frame", "200377", "--shard", "%d/%d" % (index, count), "--list", "-o", out, photos)
                 .stdout.split() for index in range(1, count + 1)]
        together = [name for part in parts for name in part]
        check(sorted(together) == sorted(names),
              "%d shards list every photo once (%s)" % (count, [len(part) for part in parts]))
    # Two shards at once into one folder, finding the GIMP on the PATH themselves.
    running = [batch("-j", "2", "--frame", "200377", "--shard", "%d/2" % index, "-o", out, photos, wait=False,
                     gimp=False) for index in (1, 2)]
    results = [(process.wait(timeout=600), process.communicate()[1]) for process in running]
    did = [sorted(os.path.relpath(line.split()[1], photos) for line in stderr.splitlines()
                  if line.startswith("[")) for _, stderr in results]
    check(all(status == 0 for status, _ in results), "both shards succeed (%s)" % [r[1][-300:] for r in results])
    check(not set(did[0]) & set(did[1]) and sorted(did[0] + did[1]) == sorted(names),
          "each photo was done by one shard: %s | %s" % (did[0], did[1]))
    check(sorted(files(out)) == sorted(names), "all outputs are present")


def arguments():
    """Options for arguments that plug-ins are gaining: used when the procedure has them, refused otherwise."""
    photos = os.path.join(scratch, "in")
    make_photos(photos, broken=False)
    one = os.path.join(photos, "sub")
    same = [(["--look", "look 1: 2@70"], ["--effect", "2", "--opacity", "70"], "plug-in-prettle", "look"),
            (["--frame", "200377", "--frame-scale", "100"], ["--frame", "200377"], "plug-in-rimline", "scale")]
    for index, (given, equal, procedure, argument) in enumerate(same):
        out, expected = os.path.join(scratch, "out-%d" % index), os.path.join(scratch, "expected-%d" % index)
        result = batch("-j", "2", *given, "-o", out, one)
        if result.returncode == 2:
            check("this %s takes no \"%s\" argument" % (procedure, argument) in result.stderr and not files(out),
                  "%s is refused, saying why, while %s lacks %r (%s)" % (given[-2], procedure, argument,
                                                                       result.stderr.strip()))
            continue
        reference = batch("-j", "2", *equal, "-o", expected, one)
        check(result.returncode == 0 and reference.returncode == 0 and sorted(files(out)) == sorted(files(expected))
              and all(pixels(os.path.join(out, name)) == pixels(os.path.join(expected, name)) for name in files(out)),
              "%s gives the pixels of %s" % (" ".join(given), " ".join(equal)))
    # The default number of GIMPs counts the cores the batch may run on, not
    # the machine's: one, under taskset.
    out = os.path.join(scratch, "out-one-core")
    pinned = subprocess.run(["taskset", "-c", "0", COMMAND, "--gimp", gimp_console(), "--frame", "200377", "-o", out,
                             os.path.join(photos, "p01.jpg"), os.path.join(photos, "p02.png"),
                             os.path.join(photos, "p04.png")], capture_output=True, text=True, timeout=600)
    check(pinned.returncode == 0 and re.search(r"3 photos to do with 1 GIMP\b", pinned.stderr),
          "pinned to one core, the batch starts one GIMP (%s)" % pinned.stderr.strip()[-300:])
    # A wrong look is refused with plug-in-prettle's message before any photo is done.
    out = os.path.join(scratch, "out-wrong-look")
    result = batch("-j", "4", "--look", "look 1: 2@70 5@100", "-o", out, one)
    check(result.returncode == 2 and "At character 14 of the look, \"5@100\": no effect has the id" in result.stderr
          and not files(out), "a wrong look is refused, saying where (%s)" % result.stderr.strip()[-300:])


def timeout():
    """A photo that never loads (a FIFO named .png, which GIMP waits on for ever) fails; the others go on."""
    photos, out = os.path.join(scratch, "in"), os.path.join(scratch, "out")
    names = make_photos(photos, broken=False)
    hangs = os.path.join(photos, "a-hangs.png")  # the first photo of the only worker
    # One GIMP: the photos after the one that hangs can only be done by its replacement.
    running = batch("-j", "1", "--timeout", "30", "--frame", "200377", "-o", out, photos, wait=False)
    stderr = fifos_after_plan(running, [hangs])
    stderr += ended(running, 400)
    print(stderr)
    check(running.returncode == 1 and "failed:\n  %s: took longer than 30 s\n" % hangs in stderr,
          "the photo that hangs fails, saying it took longer than the timeout (exit %d)" % running.returncode)
    check("20 written, 1 failed" in stderr and sorted(files(out)) == sorted(names),
          "a fresh GIMP did every other photo (%s)" % sorted(files(out)))
    time.sleep(1)
    check(not tagged_processes(), "the GIMP that hung is gone with its plug-ins")
    check(not leftovers(out), "no temporary file is left")
    journal = [line for line in open(os.path.join(out, ".prettle-batch", "done-1-of-1.jsonl"))
               if "a-hangs.png" in line]
    check(len(journal) == 1 and "took longer than 30 s" in journal[0], "the journal notes the failure: %s" % journal)

    # The same command again tries it again, and only it.
    os.unlink(hangs)
    Image.new("RGB", (64, 48), (200, 30, 30)).save(hangs)
    result = batch("-j", "1", "--timeout", "30", "--frame", "200377", "-o", out, photos)
    check(result.returncode == 0 and "1 written, 20 done before" in result.stderr
          and "a-hangs.png" in files(out), "a resumed batch does the photo that failed (%s)" % result.stderr.strip())


def gimp_holding(path):
    """The GIMP (the session leader prettle-batch started) of the process that has the file open, or None."""
    for pid in tagged_processes():
        try:
            if any(os.readlink("/proc/%d/fd/%s" % (pid, fd)) == path for fd in os.listdir("/proc/%d/fd" % pid)):
                return os.getsid(pid)
        except OSError:
            pass
    return None


def crashes():
    """Photos that crash their GIMP, more of them than there are spare GIMPs for ones that cannot start."""
    photos, out = os.path.join(scratch, "in"), os.path.join(scratch, "out")
    names = make_photos(photos, broken=False)
    # FIFOs, which GIMP opens and then waits on; the test kills that GIMP, as a
    # photo that crashes it would.  One GIMP, so after the first three (two spares)
    # only replacements do the other photos; the last photo of all crashes too.
    crashing = [os.path.join(photos, name) for name in ("a-crash-1.png", "a-crash-2.png", "a-crash-3.png",
                                                         "sub/zz-crash-4.png")]
    # --timeout: a FIFO this test misses fails the photo, not the whole test's time.
    running = batch("-j", "1", "--timeout", "120", "--frame", "200377", "-o", out, photos, wait=False)
    planned = fifos_after_plan(running, crashing)
    left, killed = list(crashing), []
    deadline = time.monotonic() + 500
    while left and running.poll() is None and time.monotonic() < deadline:
        for path in left:
            try:
                # Opens only while a reader has it open: GIMP is at this photo.
                writer = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
            except OSError:
                continue
            gimp = None
            while gimp is None and time.monotonic() < deadline:
                gimp = gimp_holding(path)
                time.sleep(0.01)
            if gimp is not None:
                os.kill(gimp, signal.SIGKILL)
                killed.append(path)
            time.sleep(0.5)  # GIMP is gone before the FIFO's end would let it fail the photo itself
            os.close(writer)
            left.remove(path)
            break
        time.sleep(0.02)
    stderr = planned + ended(running, 300)
    print(stderr)
    check(killed == crashing, "each crashing photo crashed its GIMP in turn (%s)" % killed)
    check(running.returncode == 1 and "20 written, 4 failed" in stderr and sorted(files(out)) == sorted(names),
          "replacement GIMPs did every other photo, and the batch exits 1 (exit %d)" % running.returncode)
    check(all("\n  %s: its GIMP stopped while working on it (killed by SIGKILL):\n" % path in stderr
              for path in crashing), "the summary lists each crashing photo with the reason")
    time.sleep(1)
    check(not tagged_processes(), "no process of the crashed GIMPs is left")
    check(not leftovers(out), "no temporary file is left")


FAKE_GIMP = """#!/usr/bin/env python3
# Says it is a GIMP whose plug-ins take every argument, then fails the look check (FAKE_CHECK: hang or crash).
import json, os, socket, time
connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
connection.connect(os.environ["PRETTLE_BATCH_SOCKET"])
stream = connection.makefile("rwb")
stream.write(json.dumps({"ready": os.environ["PRETTLE_BATCH_WORKER"], "pid": os.getpid(), "arguments": {
    "plug-in-prettle": ["run-mode", "image", "drawables", "effect", "opacity", "look"],
    "plug-in-rimline": ["run-mode", "image", "drawables", "texture", "scale"],
    "plug-in-frayedge": ["run-mode", "image", "drawables", "texture", "texture-file", "color", "opacity"]}}).encode()
             + b"\\n")
stream.flush()
for line in stream:
    if "check" in json.loads(line):
        if os.environ["FAKE_CHECK"] == "crash":
            os._exit(1)
        time.sleep(3600)
"""


def look_check():
    """The look check before any photo ends the batch with a calling error when its GIMP hangs or crashes on it."""
    photos, out = os.path.join(scratch, "in"), os.path.join(scratch, "out")
    make_photos(photos, broken=False)
    fake = os.path.join(scratch, "fake-gimp")
    with open(fake, "w") as script:
        script.write(FAKE_GIMP)
    os.chmod(fake, 0o755)
    cases = [("hang", "hangs", "--look: the check of the look took longer than 5 s"),
             ("crash", "crashes its GIMP", "--look: GIMP stopped while plug-in-prettle read the look")]
    for behaviour, what, message in cases:
        os.environ["FAKE_CHECK"] = behaviour
        began = time.monotonic()
        # --timeout bounds the check too: it is less work than any photo.
        running = batch("-j", "4", "--timeout", "5", "--look", "look 1: 2@70", "-o", out, photos, wait=False,
                        gimp=fake)
        stderr = ended(running, 120)
        check(running.returncode == 2 and message in stderr and not files(out),
              "a look check that %s: exit 2 saying %r after %.0f s, no photo done (exit %d: %s)"
              % (what, message, time.monotonic() - began, running.returncode, stderr.strip()[-300:]))
        time.sleep(1)
        check(not tagged_processes(), "and its GIMP is gone")


if __name__ == "__main__":
    setup()
    {"usage": usage, "outputs": outputs, "resume": resume, "shards": shards, "arguments": arguments,
     "timeout": timeout, "crashes": crashes, "look_check": look_check}[group]()
    print("%d failed" % len(failures))
    sys.exit(1 if failures else 0)
