#!/usr/bin/env python3
"""tools/prettle-demo and tools/rimline-demo as a user calls them: each
failure one line on stderr and a non-zero exit, a good run the result file
and exit 0.

    demos_test.py SOURCE-TOP SCRATCH PRETTLE RIMLINE

Runs inside the GIMP 3 environment, with the built plug-ins installed in a
profile of its own (PRETTLE_DEMO_PROFILE), so that the demos do not build.
The two demos' cases run side by side, each demo's one after another.
"""

import concurrent.futures
import os
import shutil
import subprocess
import sys

from PIL import Image

top, scratch, prettle, rimline = sys.argv[1:5]
shutil.rmtree(scratch, ignore_errors=True)
profile = os.path.join(scratch, "profile")
for executable in (prettle, rimline):
    name = os.path.basename(executable)
    os.makedirs(os.path.join(profile, "plug-ins", name))
    shutil.copy(executable, os.path.join(profile, "plug-ins", name, name))
out = os.path.join(scratch, "out")
photo = os.path.join(scratch, "lake.png")
subprocess.run([sys.executable, os.path.join(top, "tools/pictures/make_sample_photo.py"), photo, "96", "64"],
               check=True)
not_a_picture = os.path.join(scratch, "notes.png")
with open(not_a_picture, "w") as text:
    text.write("shopping list: eggs, flour\n")
missing = os.path.join(scratch, "gone.png")


def grey(path):
    return all(r == g == b for r, g, b in Image.open(path).convert("RGB").getdata())


def prettle_result(path):
    # Black and White at 100 %: every pixel grey, the photo's size.
    with Image.open(path) as result:
        return result.size == (96, 64) and grey(path) and not grey(photo)


def framed(path):
    # Frame 200377 enlarges the canvas on every side.
    with Image.open(path) as result:
        return result.size[0] > 96 and result.size[1] > 64


# demo, arguments, exit status, the start of the line on stderr, result file and its check
prettle_cases = [
    ("prettle", [not_a_picture, "9"], 1, "prettle-demo: cannot open " + not_a_picture + " as a picture", None),
    ("prettle", [missing, "9"], 2, "prettle-demo: cannot read the photo " + missing, None),
    ("prettle", [photo, "82"], 2, "prettle-demo: the effect id must be 0 to 81, not 82", None),
    ("prettle", [photo, "5"], 2, "prettle-demo: effect 5 failed: Procedure 'plug-in-prettle' has no effect with id 5",
     None),
    ("prettle", [photo, "9", "100.5"], 2, "prettle-demo: the opacity must be 0 to 100, not 100.5", None),
    ("prettle", [photo, "9", "100"], 0, None, ("lake-prettle-9.png", prettle_result)),
]
rimline_cases = [
    ("rimline", [not_a_picture], 1, "rimline-demo: cannot open " + not_a_picture + " as a picture", None),
    ("rimline", [photo, "1"], 2, "rimline-demo: frame 1 failed: Procedure 'plug-in-rimline' has no texture 1", None),
    ("rimline", [photo, "200377"], 0, None, ("lake-rimline-200377.png", framed)),
]


def run(case):
    demo, args, status, message, result = case
    env = dict(os.environ, PRETTLE_DEMO_PROFILE=profile, PRETTLE_DEMO_OUT=out)
    for key in ("PRETTLE_DEMO_INSIDE", "RIMLINE_DEMO_INSIDE"):
        env.pop(key, None)
    done = subprocess.run([os.path.join(top, "tools", demo + "-demo")] + args, env=env, capture_output=True,
                          text=True, timeout=300)
    problems = []
    if done.returncode != status:
        problems.append("exit status %d, not %d" % (done.returncode, status))
    lines = done.stderr.splitlines()
    if message is None:
        if lines:
            problems.append("stderr is not empty")
    elif len(lines) != 1 or not lines[0].startswith(message):
        problems.append("stderr is not the one line %r" % message)
    if result is not None:
        path = os.path.join(out, result[0])
        if not os.path.isfile(path):
            problems.append("no result " + path)
        elif not result[1](path):
            problems.append("the result %s is not what the demo makes" % path)
        if done.stdout.split()[-1:] != [path]:
            problems.append("stdout does not end with the result's path")
    label = "%s-demo %s" % (demo, " ".join(os.path.relpath(a, scratch) if a.startswith("/") else a for a in args))
    if problems:
        return "FAIL %s: %s\n  stdout: %s\n  stderr: %s" % (label, "; ".join(problems), done.stdout.strip(),
                                                           done.stderr.strip())
    return "ok   " + label


def run_all(cases):
    return [run(case) for case in cases]


with concurrent.futures.ThreadPoolExecutor(2) as pool:
    reports = [line for lines in pool.map(run_all, [prettle_cases, rimline_cases]) for line in lines]
print("\n".join(reports))
failed = sum(line.startswith("FAIL") for line in reports)
print("%d passed, %d failed" % (len(reports) - failed, failed))
sys.exit(1 if failed else 0)
