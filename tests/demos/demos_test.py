#!/usr/bin/env python3
"""tools/prettle-demo, tools/rimline-demo, tools/effect-sheet and
tools/prettle-looks as a user calls them: each failure one line on stderr, a
non-zero exit and no output folder left where there was none (nor anything
taken from one that was there); a good run its results, exit 0, and nothing
on stdout but the commands' own lines and the paths of what they made.

    demos_test.py SOURCE-TOP SCRATCH PRETTLE RIMLINE

Runs inside the GIMP 3 environment, with the built plug-ins installed in a
profile of its own (PRETTLE_DEMO_PROFILE) or taken from their build tree
(SHEET_BUILD), so that the commands do not build.  Each case writes to an
output folder of its own.  The commands' cases run side by side, each
group's one after another.
"""

import concurrent.futures
import os
import shutil
import subprocess
import sys

from PIL import Image

top, scratch, prettle, rimline = sys.argv[1:5]
# The build tree: prettle/prettle and border/rimline/rimline in it.
build = os.path.dirname(os.path.dirname(prettle))
shutil.rmtree(scratch, ignore_errors=True)
profile = os.path.join(scratch, "profile")
for executable in (prettle, rimline):
    name = os.path.basename(executable)
    os.makedirs(os.path.join(profile, "plug-ins", name))
    shutil.copy(executable, os.path.join(profile, "plug-ins", name, name))
photo = os.path.join(scratch, "lake.png")
subprocess.run([sys.executable, os.path.join(top, "tools/pictures/make_sample_photo.py"), photo, "96", "64"],
               check=True)
# Every look of the tiny one takes prettle-looks well under a minute.
tiny = os.path.join(scratch, "pond.png")
subprocess.run([sys.executable, os.path.join(top, "tools/pictures/make_sample_photo.py"), tiny, "48", "32"],
               check=True)
not_a_picture = os.path.join(scratch, "notes.png")
with open(not_a_picture, "w") as text:
    text.write("shopping list: eggs, flour\n")
missing = os.path.join(scratch, "gone.png")
# What a folder of earlier results holds: a failed run must leave it so.
earlier = {"notes-effects/9.png": b"an earlier result", "notes-effects-1-Basic.png": b"an earlier sheet"}


def grey(path):
    return all(r == g == b for r, g, b in Image.open(path).convert("RGB").getdata())


def size(path):
    with Image.open(path) as picture:
        return picture.size


def prettle_result(out):
    # Black and White at 100 %: every pixel grey, the photo's size.
    path = os.path.join(out, "lake-prettle-9.png")
    return size(path) == (96, 64) and grey(path) and not grey(photo)


def framed(out):
    # Frame 200377 enlarges the canvas on every side.
    width, height = size(os.path.join(out, "lake-rimline-200377.png"))
    return width > 96 and height > 64


def every_look(out):
    made = set(os.listdir(out))
    sheets = {"pond-effects-1-Basic.png", "pond-effects-6-Gradient.png", "pond-frames-1.png", "pond-frames-2.png",
              "pond-edges.png"}
    effects, frames, edges = (os.listdir(os.path.join(out, "pond-" + kind)) for kind in ("effects", "frames", "edges"))
    effects_dir = os.path.join(out, "pond-effects")
    frame = os.path.join(out, "pond-frames", "frame-200377.png")
    return (sheets <= made and len(effects) == 55 + 1 and len(frames) == 56 + 1 and len(edges) == 30 + 1
            and grey(os.path.join(effects_dir, "9.png")) and not grey(os.path.join(effects_dir, "original.png"))
            and size(frame)[0] > 48 and size(frame)[1] > 32)


def earlier_kept(out):
    held = {}
    for folder, _, names in os.walk(out):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as kept:
                held[os.path.relpath(path, out)] = kept.read()
    return held == earlier


# command, arguments, settings, exit status, the start of the one line on
# stderr (None: stderr empty), what the output folder holds before, the check
# of the output folder after (None: there is no output folder)
demo_cases = [
    ("prettle-demo", [not_a_picture, "9"], {}, 1, "prettle-demo: cannot open " + not_a_picture + " as a picture",
     None, None),
    ("prettle-demo", [missing, "9"], {}, 2, "prettle-demo: cannot read the photo " + missing, None, None),
    ("prettle-demo", [photo, "82"], {}, 2, "prettle-demo: the effect id must be between 0 and 81, not 82", None, None),
    ("prettle-demo", [photo, "5"], {}, 2,
     "prettle-demo: effect 5 failed: Procedure 'plug-in-prettle' has no effect with id 5", None, None),
    ("prettle-demo", [photo, "9", "100.5"], {}, 2, "prettle-demo: the opacity must be between 0 and 100, not 100.5",
     None, None),
    ("prettle-demo", [photo, "9", "-1"], {}, 2, "prettle-demo: the opacity must be between 0 and 100, not -1", None,
     None),
    ("prettle-demo", [photo, "9", "half"], {}, 2, "prettle-demo: the opacity must be a number, not half", None, None),
    ("prettle-demo", [photo, "9", "100"], {}, 0, None, None, prettle_result),
    ("rimline-demo", [not_a_picture], {}, 1, "rimline-demo: cannot open " + not_a_picture + " as a picture", None,
     None),
    ("rimline-demo", [photo, "-5"], {}, 2, "rimline-demo: -5 is not a frame number", None, None),
    ("rimline-demo", [photo, "1"], {}, 2, "rimline-demo: frame 1 failed: Procedure 'plug-in-rimline' has no texture 1",
     None, None),
    ("rimline-demo", [photo, "200377"], {}, 0, None, None, framed),
]
sheet_cases = [
    ("effect-sheet", [not_a_picture], {}, 1, "effect-sheet: cannot open " + not_a_picture + " as a picture", None,
     None),
    ("effect-sheet", [missing], {}, 2, "effect-sheet: cannot read the photo " + missing, None, None),
    ("effect-sheet", [photo], {"SHEET_ONLY": "9 5"}, 2, "effect-sheet: SHEET_ONLY: 5 is not an effect id", None, None),
    ("prettle-looks", [not_a_picture], {}, 1, "prettle-looks: cannot open " + not_a_picture + " as a picture",
     earlier, earlier_kept),
    ("prettle-looks", [tiny], {}, 0, None, None, every_look),
]


def run(number, case):
    command, args, settings, status, message, before, check = case
    out = os.path.join(scratch, "out-%d" % number)
    for name, content in (before or {}).items():
        os.makedirs(os.path.dirname(os.path.join(out, name)), exist_ok=True)
        with open(os.path.join(out, name), "wb") as made:
            made.write(content)
    env = dict(os.environ, PRETTLE_DEMO_PROFILE=profile, PRETTLE_DEMO_OUT=out, SHEET_BUILD=build, SHEET_OUT=out,
               SHEET_SIZE="800", **settings)
    for key in ("PRETTLE_DEMO_INSIDE", "RIMLINE_DEMO_INSIDE", "SHEET_INPUT", "SHEET_NAME"):
        env.pop(key, None)
    done = subprocess.run([os.path.join(top, "tools", command)] + args, env=env, capture_output=True, text=True,
                          timeout=600)
    problems = []
    if done.returncode != status:
        problems.append("exit status %d, not %d" % (done.returncode, status))
    lines = done.stderr.splitlines()
    if message is None:
        if lines:
            problems.append("stderr is not empty")
    elif len(lines) != 1 or not lines[0].startswith(message):
        problems.append("stderr is not the one line %r" % message)
    # Besides its own lines (headed by its name or, in prettle-looks, the
    # kind of look), a command prints the paths of what it made.
    heads = (command + ": ", "effects: ", "frames: ", "edges: ")
    strays = [line for line in done.stdout.splitlines() if not line.startswith(heads) and not os.path.isfile(line)]
    if strays:
        problems.append("stdout has %d lines of neither progress nor results, first %r" % (len(strays), strays[0]))
    if check is None:
        if os.path.exists(out):
            problems.append("the output folder was left behind")
    elif not os.path.isdir(out) or not check(out):
        problems.append("the output folder does not hold what the command makes")
    if status == 0 and command.endswith("-demo") and not os.path.isfile((done.stdout.split() or [""])[-1]):
        problems.append("stdout does not end with the result's path")
    label = "%s %s" % (command, " ".join(os.path.relpath(a, scratch) if a.startswith("/") else a for a in args))
    label += "".join(" (%s=%s)" % item for item in settings.items())
    if problems:
        return "FAIL %s: %s\n  stdout: %s\n  stderr: %s" % (label, "; ".join(problems), done.stdout.strip()[-3000:],
                                                           done.stderr.strip()[-3000:])
    return "ok   " + label


numbered = list(enumerate(demo_cases + sheet_cases))
groups = [[c for c in numbered if c[1][0] == command]
          for command in ("prettle-demo", "rimline-demo", "effect-sheet", "prettle-looks")]
with concurrent.futures.ThreadPoolExecutor(len(groups)) as pool:
    reports = [line for lines in pool.map(lambda group: [run(*case) for case in group], groups) for line in lines]
print("\n".join(reports))
failed = sum(line.startswith("FAIL") for line in reports)
print("%d passed, %d failed" % (len(reports) - failed, failed))
sys.exit(1 if failed else 0)
