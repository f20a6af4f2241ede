#!/usr/bin/env python3
"""prettle-batch keeps a shoot's metadata and colour profiles, turns photos upright, and strips on request.

  meta_test.py GROUP SCRATCH PRETTLE RIMLINE FRAYEDGE

GROUP: meta_keep or meta_strip.  The photos are made here: a camera JPEG with
EXIF, GPS, XMP, IPTC, a comment, an EXIF thumbnail of another picture and an
Adobe RGB profile made by GIMP; JPEGs tagged with each EXIF orientation; a
16-bit PNG with a linear profile.  exiftool reads the outputs.  Runs inside
the project's GIMP 3 environment."""
import json
import os
import struct
import subprocess
import sys
import zlib

from PIL import Image, ImageOps

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import batch_test  # noqa: E402
from batch_test import batch, check, files, gimp_console  # noqa: E402

group, scratch = batch_test.group, batch_test.scratch
LOOK = ["--effect", "2", "--opacity", "70"]
RECIPE = LOOK + ["--frame", "200377"]
# The camera's tags as exiftool -G1 -n reads them back, written with exiftool.
CAMERA = {"IFD0:Make": "Prettlecam", "IFD0:Model": "PC-1 Mark II", "ExifIFD:LensModel": "Prettle 35mm F1.8",
          "ExifIFD:ExposureTime": 0.004, "ExifIFD:DateTimeOriginal": "2026:06:01 10:20:30",
          "XMP-dc:Title": "Tower at noon", "XMP-dc:Creator": "A. Photographer", "IPTC:Keywords": "tower",
          "IPTC:By-line": "A. Photographer"}
LOCATION = {"GPS:GPSLatitude": 48.8583, "GPS:GPSLongitude": 2.2945, "XMP-exif:GPSLatitude": 48.8583,
            "XMP-exif:GPSLongitude": 2.2945}
COMMENT = "shot from the river"
ADOBE = "Compatible with Adobe RGB (1998)"
# Quadrants of the orientation photos as they are to be seen: top left, top right, bottom left, bottom right.
SEEN = ("red", "green", "blue", "white")
RGB = {"red": (220, 30, 30), "green": (30, 200, 30), "blue": (30, 30, 220), "white": (235, 235, 235)}

PROFILES_SCRIPT = """
import gi
gi.require_version("Gimp", "3.0")
from gi.repository import Gimp
for name, profile in (("adobe", Gimp.ColorProfile.new_rgb_adobe()), ("srgb", Gimp.ColorProfile.new_rgb_srgb()),
                      ("linear", Gimp.ColorProfile.new_rgb_srgb_linear())):
    open(%r + "/" + name + ".icc", "wb").write(bytes(profile.get_icc_profile()))
"""


def exiftool(*arguments):
    return subprocess.run(["exiftool"] + list(arguments), check=True, capture_output=True).stdout


def tags(path):
    return json.loads(exiftool("-j", "-G1", "-n", "-a", path))[0] if os.path.exists(path) else {}


def profiles():
    """{name: ICC bytes} of GIMP's Adobe RGB, sRGB and linear sRGB profiles."""
    folder = os.path.join(scratch, "icc")
    os.makedirs(folder)
    subprocess.run([gimp_console(), "-i", "--quit", "--batch-interpreter=python-fu-eval", "-b",
                    PROFILES_SCRIPT % folder], capture_output=True, timeout=300, check=True)
    return {name: open(os.path.join(folder, name + ".icc"), "rb").read() for name in ("adobe", "srgb", "linear")}


def png16(path, width, height, icc):
    """A 16-bit RGB PNG with an embedded profile, written by hand (PIL writes no 16-bit RGB)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + b"".join(struct.pack(">HHH", x * 1000, y * 1300, 30000) for x in range(width))
                    for y in range(height))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 16, 2, 0, 0, 0))
                  + chunk(b"iCCP", b"linear\0\0" + zlib.compress(icc)) + chunk(b"IDAT", zlib.compress(rows))
                  + chunk(b"IEND", b""))


def make_shoot(folder, icc):
    """camera.jpg, deep.png, turned/N.jpg for the orientations 1 to 8 and upright.jpg, the pixels turned/6.jpg is
    to be seen as; returns the EXIF thumbnail of camera.jpg."""
    os.makedirs(os.path.join(folder, "turned"))
    camera = os.path.join(folder, "camera.jpg")
    image = Image.new("RGB", (96, 64))
    image.putdata([((x * 2) % 256, (y * 3) % 256, 128) for y in range(64) for x in range(96)])
    image.save(camera, quality=92, icc_profile=icc["adobe"])
    # A thumbnail of another picture, as a camera's is of the photo before any edit.
    thumbnail = os.path.join(scratch, "thumbnail.jpg")
    Image.new("RGB", (160, 120), (0, 255, 0)).save(thumbnail, quality=90)
    exiftool("-q", "-overwrite_original", "-Make=Prettlecam", "-Model=PC-1 Mark II", "-LensModel=Prettle 35mm F1.8",
             "-ExposureTime=1/250", "-FNumber=2.8", "-ISO=200", "-DateTimeOriginal=2026:06:01 10:20:30",
             "-ExifImageWidth=96", "-ExifImageHeight=64", "-GPSLatitude=48.8583", "-GPSLatitudeRef=N",
             "-GPSLongitude=2.2945", "-GPSLongitudeRef=E", "-XMP-exif:GPSLatitude=48.8583 N",
             "-XMP-exif:GPSLongitude=2.2945 E", "-XMP-dc:Title=Tower at noon", "-XMP-dc:Creator=A. Photographer",
             "-IPTC:Keywords=tower", "-IPTC:By-line=A. Photographer", "-Comment=" + COMMENT,
             "-ThumbnailImage<=" + thumbnail, camera)
    # Landscape as stored (96 x 64); with the tag each is seen as SEEN says.
    for orientation in range(1, 9):
        seen_size = (64, 96) if orientation >= 5 else (96, 64)
        seen = Image.new("RGB", seen_size)
        half = (seen_size[0] // 2, seen_size[1] // 2)
        for index, name in enumerate(SEEN):
            seen.paste(RGB[name], ((index % 2) * half[0], (index // 2) * half[1],
                                   (index % 2 + 1) * half[0], (index // 2 + 1) * half[1]))
        # The stored pixels are the seen ones put through the inverse of the tag's transform.
        stored = seen.transpose({2: Image.Transpose.FLIP_LEFT_RIGHT, 3: Image.Transpose.ROTATE_180,
                                 4: Image.Transpose.FLIP_TOP_BOTTOM, 5: Image.Transpose.TRANSPOSE,
                                 6: Image.Transpose.ROTATE_90, 7: Image.Transpose.TRANSVERSE,
                                 8: Image.Transpose.ROTATE_270}[orientation]) if orientation > 1 else seen
        if orientation == 6:
            seen.save(os.path.join(folder, "upright.jpg"), quality=95, icc_profile=icc["srgb"])
        path = os.path.join(folder, "turned", "%d.jpg" % orientation)
        stored.save(path, quality=95, icc_profile=icc["srgb"])
        exiftool("-q", "-overwrite_original", "-Make=Prettlecam", "-Orientation#=%d" % orientation,
                 "-ThumbnailImage<=" + thumbnail, path)
        with Image.open(path) as check_image:
            assert ImageOps.exif_transpose(check_image).size == seen_size
    png16(os.path.join(folder, "deep.png"), 64, 48, icc["linear"])
    return exiftool("-b", "-ThumbnailImage", camera)


def quadrants(path):
    """The colour names of the four quadrants of a picture as a viewer shows it (its EXIF orientation applied),
    and its size so shown."""
    if not os.path.exists(path):
        return None, None
    with Image.open(path) as image:
        shown = ImageOps.exif_transpose(image).convert("RGB")
    width, height = shown.size
    names = []
    for fx, fy in ((0.3, 0.3), (0.7, 0.3), (0.3, 0.7), (0.7, 0.7)):
        r, g, b = shown.getpixel((int(fx * width), int(fy * height)))
        names.append("white" if min(r, g, b) > 150 else ("red", "green", "blue")[max(range(3), key=(r, g, b).__getitem__)])
    return tuple(names), shown.size


def stale_sizes(found, path):
    """The width and height tags of EXIF and XMP that are not the picture's own size."""
    with Image.open(path) as image:
        size = image.size
    pairs = (("IFD0:ImageWidth", "IFD0:ImageHeight"), ("ExifIFD:ExifImageWidth", "ExifIFD:ExifImageHeight"),
             ("XMP-tiff:ImageWidth", "XMP-tiff:ImageHeight"))
    return {width: (found[width], found.get(height)) for width, height in pairs
            if width in found and (found[width], found.get(height)) != size}


def has_location(found):
    return sorted(key for key in found if "GPS" in key.split(":")[-1])


def comment_of(found):
    return [found.get(key) for key in ("File:Comment", "PNG:Comment", "ExifIFD:UserComment", "IFD0:ImageDescription")
            if found.get(key) == COMMENT]


def icc_of(path):
    return exiftool("-b", "-ICC_Profile", path) if os.path.exists(path) else None


def thumbnail_shows_output(path, old):
    """An output's EXIF thumbnail, if any, shows the output, not the photo before its edit."""
    thumbnail = exiftool("-b", "-ThumbnailImage", path) if os.path.exists(path) else b"?"
    if not thumbnail:
        return True
    small = os.path.join(scratch, "thumbnail-of-output.jpg")
    with open(small, "wb") as out:
        out.write(thumbnail)
    with Image.open(small) as image, Image.open(path) as output:
        ratio, expected = image.size[0] / image.size[1], output.size[0] / output.size[1]
        mean = image.convert("RGB").resize((1, 1), Image.Resampling.BOX).getpixel((0, 0))
        truth = output.convert("RGB").resize((1, 1), Image.Resampling.BOX).getpixel((0, 0))
    return thumbnail != old and abs(ratio - expected) < 0.05 and all(abs(a - b) < 30 for a, b in zip(mean, truth))


# -- the groups ------------------------------------------------------------------------------------------------

def meta_keep():
    icc = profiles()
    photos, out = os.path.join(scratch, "in"), os.path.join(scratch, "out")
    old_thumbnail = make_shoot(photos, icc)
    originals = files(photos)
    framed = [os.path.join(photos, name) for name in ("camera.jpg", "deep.png", "turned/6.jpg", "upright.jpg")]
    result = batch("-j", "2", *RECIPE, "-o", out, *framed)
    check(result.returncode == 0, "the batch succeeds (%d: %s)" % (result.returncode, result.stderr.strip()[-400:]))

    camera = os.path.join(out, "camera.jpg")
    found = tags(camera)
    wrong = {key: found.get(key) for key, value in {**CAMERA, **LOCATION}.items() if found.get(key) != value}
    check(not wrong, "the camera's EXIF, GPS, XMP and IPTC tags are kept (wrong: %s)" % wrong)
    check(comment_of(found), "and its comment")
    check(found.get("ICC_Profile:ProfileDescription") == ADOBE and icc_of(camera) == icc["adobe"],
          "and its Adobe RGB profile, byte for byte (%s)" % found.get("ICC_Profile:ProfileDescription"))
    with Image.open(camera) as image:
        size = image.size
    check(size[0] > 96 and "ExifIFD:ExifImageWidth" in found and not stale_sizes(found, camera),
          "the size tags are the framed output's %s (stale: %s)" % (size, stale_sizes(found, camera)))
    check(thumbnail_shows_output(camera, old_thumbnail), "the EXIF thumbnail is not the photo's old one")
    check(icc_of(os.path.join(out, "deep.png")) == icc["linear"], "the 16-bit PNG keeps its linear profile")
    # The frame goes round the photo as it is seen: the pixels are turned
    # before it, and no tag turns the framed picture again.
    turned = os.path.join(out, "6.jpg")
    found = tags(turned)
    with Image.open(turned) as image:
        shown, stored = ImageOps.exif_transpose(image).size, image.size
    # The same picture given upright: the two framed outputs differ by JPEG's losses only.
    with Image.open(turned) as image, Image.open(os.path.join(out, "upright.jpg")) as reference:
        apart = (sum(sum(abs(a - b) for a, b in zip(p, q)) for p, q in zip(image.convert("RGB").getdata(),
                                                                          reference.convert("RGB").getdata()))
                 / (3 * image.size[0] * image.size[1])) if image.size == reference.size else None
    check(shown == stored and apart is not None and apart < 8,
          "a turned photo is framed upright: as the same picture given upright (mean difference %s), "
          "stored %s, shown %s, orientation %s" % (apart, stored, shown, found.get("IFD0:Orientation")))
    check(found.get("IFD0:Make") == "Prettlecam" and thumbnail_shows_output(turned, old_thumbnail),
          "it keeps its EXIF, and its thumbnail is the output's")

    # Every orientation: shown as it was meant to be seen, in any viewer, with or without reading the tag.
    out = os.path.join(scratch, "out-turned")
    result = batch("-j", "2", *LOOK, "-o", out, os.path.join(photos, "turned"))
    check(result.returncode == 0, "the batch of turned photos succeeds (%d)" % result.returncode)
    for orientation in range(1, 9):
        path = os.path.join(out, "%d.jpg" % orientation)
        shown, shown_size = quadrants(path)
        stored = Image.open(path).size if shown else None
        upright = (64, 96) if orientation >= 5 else (96, 64)
        check(shown == SEEN and shown_size == stored == upright,
              "orientation %d: shown %s at %s, stored %s, tag %s" % (orientation, shown, shown_size, stored,
                                                                     tags(path).get("IFD0:Orientation")))

    # Every format GIMP writes metadata into, from the same camera JPEG.
    for fmt in ("png", "tif", "webp"):
        target = os.path.join(scratch, "out-" + fmt)
        result = batch("-j", "1", *RECIPE, "--format", fmt, "-o", target, os.path.join(photos, "camera.jpg"))
        path = os.path.join(target, "camera." + fmt)
        found = tags(path)
        # WebP holds no IPTC and no comment of its own (GIMP 3.0 puts it in the EXIF, 3.2 leaves it out).
        expected = {key: value for key, value in {**CAMERA, **LOCATION}.items()
                    if fmt != "webp" or not key.startswith("IPTC:")}
        wrong = {key: found.get(key) for key, value in expected.items() if found.get(key) != value}
        check(result.returncode == 0 and not wrong and (comment_of(found) or fmt == "webp")
              and icc_of(path) == icc["adobe"],
              "--format %s keeps the tags, the comment and the profile (wrong: %s)" % (fmt, wrong))
        check(found and not stale_sizes(found, path), "--format %s: the size tags are the output's (stale: %s)"
              % (fmt, found and stale_sizes(found, path)))
    check(files(photos) == originals, "the originals are untouched")


def meta_strip():
    icc = profiles()
    photos = os.path.join(scratch, "in")
    old_thumbnail = make_shoot(photos, icc)
    originals = files(photos)
    chosen = [os.path.join(photos, name) for name in ("camera.jpg", "turned/6.jpg", "deep.png")]
    cases = [
        # options, keeps the camera's tags and comment, keeps GPS, keeps an sRGB profile
        (["--strip-location"], True, False, True),
        (["--strip-metadata"], False, False, False),
        (["--strip-metadata", "--strip-location"], False, False, False),
    ]
    for options, kept, located, srgb in cases:
        name = " ".join(options)
        out = os.path.join(scratch, "out" + name.replace(" ", ""))
        result = batch("-j", "2", *LOOK, *options, "-o", out, *chosen)
        check(result.returncode == 0, "%s: the batch succeeds (%d: %s)" % (name, result.returncode,
                                                                          result.stderr.strip()[-400:]))
        camera = os.path.join(out, "camera.jpg")
        found = tags(camera)
        present = sorted(key for key in CAMERA if key in found)
        check(present == (sorted(CAMERA) if kept else []) and bool(comment_of(found)) == kept,
              "%s: the camera's tags and comment are %s (present: %s)" % (name, "kept" if kept else "gone", present))
        check(has_location(found) == [] if not located else bool(has_location(found)),
              "%s: no GPS tag is left, in EXIF or XMP (%s)" % (name, has_location(found)))
        check(icc_of(camera) == icc["adobe"]
              and icc_of(os.path.join(out, "deep.png")) == icc["linear"],
              "%s: the Adobe RGB and linear profiles stay, which the pixels need" % name)
        turned = os.path.join(out, "6.jpg")
        # GIMP writes its own sRGB again (made anew, with another date).
        description = tags(turned).get("ICC_Profile:ProfileDescription")
        check((description == "GIMP built-in sRGB") if srgb else description is None,
              "%s: the sRGB profile %s (%s)" % (name, "stays" if srgb else "goes, sRGB being what no profile means",
                                               description))
        check(quadrants(turned) == (SEEN, (64, 96)), "%s: the turned photo is still upright" % name)
        if not kept:
            thumbnail = exiftool("-b", "-ThumbnailImage", camera)
            check(not thumbnail, "%s: no EXIF thumbnail" % name)
        else:
            check(thumbnail_shows_output(camera, old_thumbnail), "%s: the EXIF thumbnail is not the photo's old one" % name)
    check(files(photos) == originals, "the originals are untouched")

    # The metadata options are part of the recipe: the outputs of one are not done for another.
    out = os.path.join(scratch, "out--strip-location")
    result = batch("-j", "2", *LOOK, "-o", out, *chosen)
    check(result.returncode == 2 and "3 outputs exist already" in result.stderr,
          "without --strip-location the same outputs are not taken as done (%d: %s)"
          % (result.returncode, result.stderr.strip()[-300:]))
    result = batch("--help")
    check("--strip-metadata" in result.stdout and "--strip-location" in result.stdout and "sRGB" in result.stdout,
          "--help tells the two options and which profiles stay")


if __name__ == "__main__":
    batch_test.setup()
    {"meta_keep": meta_keep, "meta_strip": meta_strip}[group]()
    print("%d failed" % len(batch_test.failures))
    sys.exit(1 if batch_test.failures else 0)
