#!/usr/bin/env python3
"""How prettle-batch runs end, redo their outputs and treat the user's GIMP profile, with real headless GIMPs.

  runs_test.py GROUP SCRATCH PRETTLE RIMLINE FRAYEDGE

GROUP: runs_end, runs_overwrite or runs_profile.  The helpers are those of
batch_test.py; SCRATCH is a folder of the build tree the group may empty."""
import hashlib
import os
import shutil
import stat
import subprocess
import sys

import batch_test
from batch_test import RECIPE, batch, check, ended, files, gimp_console, make_photos, tagged_processes

scratch = batch_test.scratch

# Worker 1 is the real GIMP; every other one takes longer to start than the
# photos take, and notes the SIGTERM that ends it.
SLOW_GIMP = """#!/bin/sh
if [ "${PRETTLE_BATCH_WORKER:-1}" = 1 ]; then exec %(gimp)s "$@"; fi
trap 'echo "$PRETTLE_BATCH_WORKER" >> %(ended)s; exit 143' TERM
sleep 3600 &
wait $!
"""


def runs_end():
    photos, out = os.path.join(scratch, "in"), os.path.join(scratch, "out")
    make_photos(photos, broken=False)
    two = [os.path.join(photos, "p01.jpg"), os.path.join(photos, "p02.png")]

    # The photos are done before the other GIMPs are ready: the batch ends them and ends.
    slow, ended_list = os.path.join(scratch, "slow-gimp"), os.path.join(scratch, "ended-while-starting")
    with open(slow, "w") as script:
        script.write(SLOW_GIMP % {"gimp": gimp_console(), "ended": ended_list})
    os.chmod(slow, 0o755)
    running = batch("-j", "2", "--frame", "200377", "-o", out + "-slow", *two, wait=False, gimp=slow)
    stderr = ended(running, 300)
    left = tagged_processes()
    told = sorted(open(ended_list).read().split()) if os.path.exists(ended_list) else []
    check(running.returncode == 0 and "2 written" in stderr,
          "the first GIMP did both photos (exit %s: %s)" % (running.returncode, stderr.strip()[-300:]))
    check(told == ["2"], "the GIMPs still starting were ended once the photos were done, not waited for "
          "(ended: %s)" % told)
    check(not left, "no process of the batch is left when it returns (%s)" % left)

    # The same with real GIMPs, as a user runs it.
    for workers in ("2", "4"):
        result = batch("-j", workers, *RECIPE, "-o", "%s-%s" % (out, workers), *two)
        left = tagged_processes()
        check(result.returncode == 0 and "2 written" in result.stderr and not left,
              "-j %s: both photos written and no GIMP left when the command returns (exit %d, left %s: %s)"
              % (workers, result.returncode, left, result.stderr.strip()[-300:]))


def inodes(folder):
    return {name: os.stat(os.path.join(folder, name)).st_ino for name in files(folder)}


def runs_overwrite():
    photos, out = os.path.join(scratch, "in"), os.path.join(scratch, "out")
    make_photos(photos, broken=False)
    arguments = ("-j", "2", "--frame", "200377", "-o", out, os.path.join(photos, "sub"))
    result = batch(*arguments)
    first = inodes(out)
    check(result.returncode == 0 and len(first) == 7, "the first run writes 7 outputs (%s)" % result.stderr.strip())

    result = batch(*arguments)
    check(result.returncode == 0 and "nothing to do (7 done before)" in result.stderr and inodes(out) == first,
          "without --overwrite the same command again does nothing (%s)" % result.stderr.strip())

    result = batch("--overwrite", *arguments)
    again = inodes(out)
    check(result.returncode == 0 and "7 written in" in result.stderr and "done before" not in result.stderr,
          "--overwrite does every photo again (%s)" % result.stderr.strip()[-300:])
    check(sorted(again) == sorted(first) and all(again[name] != first[name] for name in first),
          "and writes each output anew")
    with open(os.path.join(out, "p00.png"), "wb") as spoiled:
        spoiled.write(b"not what the batch wrote")
    result = batch("--overwrite", *arguments)
    check(result.returncode == 0 and files(out)["p00.png"] != hashlib.sha256(b"not what the batch wrote").hexdigest(),
          "an output spoiled after the batch is written again by --overwrite")


def snapshot(folder):
    """{path: what it is} of everything below a folder: each file's content and times, each folder's times."""
    found = {}
    for root, subfolders, names in os.walk(folder):
        for name in subfolders + names:
            path = os.path.join(root, name)
            status = os.lstat(path)
            content = None
            if stat.S_ISREG(status.st_mode):
                with open(path, "rb") as data:
                    content = hashlib.sha256(data.read()).hexdigest()
            found[os.path.relpath(path, folder)] = (status.st_mode, status.st_size, status.st_mtime_ns,
                                                    status.st_ctime_ns, content)
    found["."] = os.lstat(folder).st_mtime_ns
    return found


def runs_profile():
    photos = os.path.join(scratch, "in")
    make_photos(photos, broken=False)
    three = [os.path.join(photos, name) for name in ("p01.jpg", "p02.png", "p04.png")]
    installed = os.environ["GIMP3_DIRECTORY"]  # setup() put the plug-ins in its plug-ins/
    # A profile whose gimprc takes the plug-ins from a folder of its own, named through ${gimp_dir}.
    own = os.path.join(scratch, "profile-own-folder")
    shutil.copytree(os.path.join(installed, "plug-ins"), os.path.join(own, "mine"))
    with open(os.path.join(own, "gimprc"), "w") as gimprc:
        gimprc.write('(plug-in-path "${gimp_dir}/mine:${gimp_plug_in_dir}/plug-ins")\n')
    cases = [(installed, "the plug-ins in the profile's plug-ins folder"),
             (own, "the plug-ins of a folder its gimprc names")]
    for index, (profile, what) in enumerate(cases):
        os.environ["GIMP3_DIRECTORY"] = profile
        # The profile as the user's GIMP leaves it, every file GIMP writes there made.
        subprocess.run([gimp_console(), "-i", "--quit", "-b", "(gimp-quit 0)"], capture_output=True, timeout=600)
        before = snapshot(profile)
        check("pluginrc" in before and "gimprc" in before, "the profile holds GIMP's files")
        out = os.path.join(scratch, "out-%d" % index)
        result = batch("-j", "2", *RECIPE, "-o", out, *three)
        check(result.returncode == 0 and "3 written" in result.stderr,
              "a batch finds %s (exit %d: %s)" % (what, result.returncode, result.stderr.strip()[-300:]))
        after = snapshot(profile)
        changed = sorted(name for name in set(before) | set(after) if before.get(name) != after.get(name))
        check(not changed, "and leaves that profile as it was (changed: %s)" % changed)
    os.environ["GIMP3_DIRECTORY"] = installed


if __name__ == "__main__":
    batch_test.setup()
    {"runs_end": runs_end, "runs_overwrite": runs_overwrite, "runs_profile": runs_profile}[batch_test.group]()
    print("%d failed" % len(batch_test.failures))
    sys.exit(1 if batch_test.failures else 0)
