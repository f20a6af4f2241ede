#!/usr/bin/env python3
"""prettle-batch on odd photos and odd options, with real headless GIMPs.

  inputs_test.py GROUP SCRATCH PRETTLE RIMLINE FRAYEDGE

GROUP: photos (photos that are cut short, damaged, of many frames, gray, or not
files at all), options (options refused before any photo, --frame-scale fit,
--list and --list0) or full_disk (an output folder on a tiny tmpfs).  Runs
inside the project's GIMP 3 environment, with batch_test.py's helpers."""
import hashlib
import os
import subprocess
import sys

import numpy
from PIL import Image

import batch_test
from batch_test import batch, check, files, leftovers, make_photos, pixels

group, scratch = sys.argv[1], sys.argv[2]


def noise(width, height, seed, mode="RGB"):
    shape = (height, width, 3) if mode == "RGB" else (height, width)
    return Image.fromarray(numpy.random.default_rng(seed).integers(0, 256, shape, dtype=numpy.uint8), mode)


def cut(source, target, keep=0.5):
    data = open(source, "rb").read()
    with open(target, "wb") as out:
        out.write(data[:int(len(data) * keep)])


def odd_photos(folder):
    """{name: the reason its failure gives} for the photos of the table; the good ones are not in it."""
    whole = os.path.join(scratch, "whole")
    os.makedirs(whole)
    for name in ("a.jpg", "a.png", "a.tif", "a.gif"):
        noise(160, 120, 1).save(os.path.join(whole, name), quality=90)
    # Frames that differ everywhere (GIMP makes a GIF of frames with palettes of their own RGB).
    frames = [noise(64, 48, seed) for seed in (20, 21, 22)]
    frames[0].save(os.path.join(folder, "three-frames.gif"), save_all=True, append_images=frames[1:], duration=100,
                   disposal=1)
    frames[0].save(os.path.join(folder, "three-pages.tif"), save_all=True, append_images=frames[1:])
    cut(os.path.join(whole, "a.jpg"), os.path.join(folder, "cut.jpg"))
    cut(os.path.join(whole, "a.png"), os.path.join(folder, "cut.png"))
    cut(os.path.join(whole, "a.tif"), os.path.join(folder, "cut.tif"))
    cut(os.path.join(whole, "a.gif"), os.path.join(folder, "cut.gif"), 0.7)
    # Bytes of the entropy-coded data changed: libjpeg reads on past them.
    damaged = bytearray(open(os.path.join(whole, "a.jpg"), "rb").read())
    for index in range(len(damaged) // 2, len(damaged) // 2 + 40):
        damaged[index] ^= 0x55
    with open(os.path.join(folder, "damaged.jpg"), "wb") as out:
        out.write(damaged)
    os.mkfifo(os.path.join(folder, "fifo.jpg"))
    open(os.path.join(folder, "empty.jpg"), "wb").close()
    with open(os.path.join(folder, "text.jpg"), "w") as out:
        out.write("not a photo, a note\n")
    os.symlink("gone.jpg", os.path.join(folder, "dangling.jpg"))
    return {
        "cut.jpg": "the file ends early", "cut.png": "the file ends early", "cut.tif": "the file ends early",
        "cut.gif": "the file ends early", "damaged.jpg": "corrupt data",
        "three-frames.gif": "the file holds 3 frames or pages", "three-pages.tif": "the file holds 3 frames or pages",
        "fifo.jpg": "a FIFO (named pipe), not a file", "empty.jpg": "the file is empty (0 bytes)",
        "text.jpg": "not a picture: the file holds text", "dangling.jpg": "a link to gone.jpg, which does not exist",
    }


def checksums(folder):
    """files() for a folder that also holds a FIFO and a dangling link: those by what they are."""
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            if os.path.islink(path) or not os.path.isfile(path):
                found[os.path.relpath(path, folder)] = os.readlink(path) if os.path.islink(path) else "special"
            else:
                found[os.path.relpath(path, folder)] = hashlib.sha256(open(path, "rb").read()).hexdigest()
    return found


def failures(stderr):
    """{photo's path: reason} from the summary's list."""
    listed = stderr.split("\nfailed:\n", 1)[1] if "\nfailed:\n" in stderr else ""
    found = {}
    for line in listed.splitlines():
        if line.startswith("  ") and ": " in line:
            path, reason = line[2:].split(": ", 1)
            found[path] = reason
    return found


def photos():
    folder, out = os.path.join(scratch, "in"), os.path.join(scratch, "out")
    os.makedirs(folder)
    good = ["good-1.png", "good\nin two lines.jpg"]
    for index, name in enumerate(good):
        noise(64, 48, 10 + index).save(os.path.join(folder, name), quality=90)
    reasons = odd_photos(folder)
    noise(64, 48, 2, "L").save(os.path.join(folder, "gray.jpg"), quality=95)
    noise(64, 48, 3).save(os.path.join(folder, "indexed.gif"))  # which no plug-in takes as it is
    originals = checksums(folder)

    result = batch("-j", "2", "--timeout", "120", "--effect", "2", "--frame", "200377", "-o", out, folder)
    print(result.stderr)
    told = failures(result.stderr)
    for name, reason in sorted(reasons.items()):
        path = os.path.join(folder, name)
        check(told.get(path, "").startswith(reason), "%s fails: %r (got %r)" % (name, reason, told.get(path)))
    for name in ("fifo.jpg", "empty.jpg", "dangling.jpg"):
        check("prettle-batch: left out %s: " % os.path.join(folder, name) in result.stderr,
              "%s is left out before the batch starts" % name)
    check(result.returncode == 1 and "%d written (1 gray given RGB for the look, 1 indexed given RGB)" % (len(good) + 2)
          in result.stderr, "the good photos, the gray and the indexed one are written, counted; the batch exits 1 "
          "(exit %d)" % result.returncode)
    written = files(out)
    check(sorted(written) == sorted(good + ["gray.jpg", "indexed.gif"]),
          "nothing is written for the failed photos (%s)" % sorted(written))
    check(checksums(folder) == originals, "the originals are untouched")
    one_line = os.path.join(folder, "good\\nin two lines.jpg")
    check(one_line in result.stderr and not any(line.startswith("in two lines") for line in result.stderr.splitlines()),
          "the progress names the photo whose name holds a newline on one line, as %r" % one_line)
    check(not leftovers(out), "no temporary file is left")

    # The gray photo under a look that needs colour: an RGB output, the look of
    # the RGB copy GIMP's Image > Mode > RGB makes of it.
    as_rgb = os.path.join(scratch, "gray-as-rgb.png")
    subprocess.run([batch_test.gimp_console(), "-i", "--quit", "--batch-interpreter=python-fu-eval", "-b",
                    "from gi.repository import Gimp, Gio\n"
                    "image = Gimp.file_load(Gimp.RunMode.NONINTERACTIVE, Gio.File.new_for_path(%r))\n"
                    "image.convert_rgb()\n"
                    "Gimp.file_save(Gimp.RunMode.NONINTERACTIVE, image, Gio.File.new_for_path(%r), None)\n"
                    % (os.path.join(folder, "gray.jpg"), as_rgb)], capture_output=True, timeout=300)
    reference = os.path.join(scratch, "reference")
    batch("-j", "1", "--effect", "2", "--frame", "200377", "--format", "png", "-o", reference, as_rgb)
    converted = os.path.join(scratch, "converted")
    result = batch("-j", "1", "--effect", "2", "--frame", "200377", "--format", "png", "-o", converted,
                   os.path.join(folder, "gray.jpg"))
    check(result.returncode == 0 and "1 written (1 gray given RGB for the look)" in result.stderr,
          "the summary counts the gray photo given RGB (%s)" % result.stderr.strip()[-200:])
    check(pixels(os.path.join(converted, "gray.png")) == pixels(os.path.join(reference, "gray-as-rgb.png")),
          "its output has the pixels of the look on an RGB copy")
    result = batch("-j", "1", "--frame", "200377", "--format", "png", "-o", os.path.join(scratch, "gray-framed"),
                   os.path.join(folder, "gray.jpg"))
    check(result.returncode == 0 and "gray given RGB" not in result.stderr
          and pixels(os.path.join(scratch, "gray-framed", "gray.png"))[0] in ("L", "LA"),
          "a frame alone keeps a gray photo gray (%s)" % result.stderr.strip()[-200:])
    result = batch("-j", "1", "--gray", "fail", "--effect", "2", "-o", os.path.join(scratch, "gray-fail"),
                   os.path.join(folder, "gray.jpg"))
    check(result.returncode == 1 and "cannot apply effect 2 to a grayscale image" in result.stderr
          and not files(os.path.join(scratch, "gray-fail")),
          "--gray fail lets it fail with plug-in-prettle's reason (%s)" % result.stderr.strip()[-300:])

    # --first-frame: the first frame of each, counted.
    first = os.path.join(scratch, "first")
    result = batch("-j", "1", "--first-frame", "--frame", "200377", "--format", "png", "-o", first,
                   os.path.join(folder, "three-frames.gif"), os.path.join(folder, "three-pages.tif"))
    check(result.returncode == 0 and "2 written (2 from the first of several frames)" in result.stderr,
          "--first-frame writes both, counted in the summary (%s)" % result.stderr.strip()[-300:])
    alone = os.path.join(scratch, "alone")
    os.makedirs(alone)
    for name in ("three-frames.gif", "three-pages.tif"):
        with Image.open(os.path.join(folder, name)) as picture:
            picture.convert("RGB").save(os.path.join(alone, os.path.splitext(name)[0] + ".png"))
    reference = os.path.join(scratch, "first-reference")
    batch("-j", "1", "--frame", "200377", "-o", reference, alone)
    for name in ("three-frames.png", "three-pages.png"):
        check(pixels(os.path.join(first, name)) == pixels(os.path.join(reference, name)),
              "%s: the first frame alone, framed" % name)


def options():
    folder, out = os.path.join(scratch, "in"), os.path.join(scratch, "out")
    make_photos(folder, broken=False)
    note = os.path.join(scratch, "note.png")
    with open(note, "w") as text:
        text.write("a note, not a picture\n")
    originals = files(folder)
    cases = [
        (["--frame", "999"], "--frame: plug-in-rimline: Procedure 'plug-in-rimline' has no texture 999"),
        (["--effect", "2", "--frame", "999"], "--frame: plug-in-rimline: "),
        (["--edge-file", note], "--edge-file: plug-in-frayedge: "),
        (["--frame", "200377", "--frame-scale", "5"], "--frame: plug-in-rimline takes scale from 10 to 1000, not 5"),
        (["--edge", "2", "--edge-color", "no-such-colour"], "--edge: GEGL cannot read the colour"),
        (["--effect", "99"], "--effect: plug-in-prettle takes effect from 0 to 81, not 99"),
    ]
    for arguments, message in cases:
        result = batch("-j", "4", *arguments, "-o", out, folder)
        check(result.returncode == 2 and message in result.stderr and "[1/" not in result.stderr
              and not files(out), "%s: refused before any photo, saying %r (%d: %s)"
              % (" ".join(arguments), message, result.returncode, result.stderr.strip()[-300:]))
    check(files(folder) == originals, "the refused batches left the photos alone")

    # --frame-scale fit: each photo's frame at rimline's fitted scale, (longer side * 100 + 800) // 1600.
    sizes = os.path.join(scratch, "sizes")
    os.makedirs(sizes)
    fitted = {"small.png": ((240, 180), 15), "large.png": ((560, 420), 35)}
    for name, (size, _) in fitted.items():
        noise(*size, seed=size[0]).save(os.path.join(sizes, name))
    result = batch("-j", "1", "--frame", "200377", "--frame-scale", "fit", "-o", os.path.join(scratch, "fit"), sizes)
    check(result.returncode == 0, "--frame-scale fit frames both (%s)" % result.stderr.strip()[-300:])
    for name, (_, scale) in fitted.items():
        reference = os.path.join(scratch, "scale-%d" % scale)
        batch("-j", "1", "--frame", "200377", "--frame-scale", str(scale), "-o", reference, os.path.join(sizes, name))
        check(pixels(os.path.join(scratch, "fit", name)) == pixels(os.path.join(reference, name)),
              "%s: the frame of --frame-scale %d" % (name, scale))

    # --list keeps a name with a newline on one line, quoted as ls -b does; --list0 gives it whole.
    odd = os.path.join(folder, "two\nlines and\\.png")
    Image.new("RGB", (8, 8)).save(odd)
    listed = batch("--frame", "200377", "--list", "-o", out, folder).stdout.splitlines()
    check("two\\nlines\\ and\\\\.png" in listed and len(listed) == 21, "--list: one line a photo (%s)" % listed[:3])
    listed = subprocess.run([batch_test.COMMAND, "--frame", "200377", "--list0", "-o", out, folder],
                            capture_output=True, timeout=120).stdout
    check(listed.endswith(b"\0") and b"two\nlines and\\.png" in listed.split(b"\0") and listed.count(b"\0") == 21,
          "--list0: each name whole, ended by a NUL")


def full_disk():
    """An output folder on a tmpfs with room for one output: the others fail saying the disk is full."""
    folder = os.path.join(scratch, "in")
    os.makedirs(folder)
    names = ["a.png", "b.png", "c.png"]
    for index, name in enumerate(names):
        noise(160, 120, index).save(os.path.join(folder, name))
    recipe = ["-j", "1", "--edge", "1", "--format", "tif"]
    result = batch(*recipe, "-o", os.path.join(scratch, "sized"), os.path.join(folder, "a.png"))
    size = os.path.getsize(os.path.join(scratch, "sized", "a.tif"))
    disk = os.path.join(scratch, "disk")
    os.makedirs(disk)
    # Room for one output and the journal's first page, not for two outputs.
    room = size + size // 2 + 8192
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % (room + 64 * 1024), "tmpfs", disk]).returncode:
        print("skip: no tmpfs can be mounted here")
        return
    try:
        with open(os.path.join(disk, "filler"), "wb") as filler:
            filler.write(b"\0" * (os.statvfs(disk).f_bavail * os.statvfs(disk).f_frsize - room))
        out = os.path.join(disk, "out")
        result = batch(*recipe, "-o", out, folder)
        print(result.stderr)
        told = failures(result.stderr)
        written = files(out)
        check(result.returncode == 1 and "1 written, 2 failed" in result.stderr, "one written, two failed")
        full = [reason for reason in told.values() if reason.startswith("the disk of the output folder is full")]
        check(len(told) == 2 and len(full) == 2, "each failure says the disk is full (%s)" % told)
        check(len(written) == 1 and not leftovers(out), "only the written output is there (%s)" % sorted(written))
        for name in written:
            with Image.open(os.path.join(out, name)) as image:
                image.load()
                check(image.size == (160, 120), "and it is whole")
    finally:
        subprocess.run(["umount", disk])


batch_test.setup()
{"photos": photos, "options": options, "full_disk": full_disk}[group]()
print("%d failed" % len(batch_test.failures))
sys.exit(1 if batch_test.failures else 0)
