#!/usr/bin/env python3
"""rimline's dialog end to end on an X display (tests/gimp/with-xvfb.sh):
a headless GIMP runs plug-in-rimline interactively three times while this
script looks at the screen and clicks like a user.

    rimline_dialog.py PROFILE RIMLINE-EXECUTABLE [SCREENSHOT.png]

Run 0: OK without a pick leaves the image untouched and clean (no undo
step).  Run 1: a click on a thumbnail shows the framed photo in the preview, the
same click twice gives the same preview, a different frame and then the first
again give the first preview back; a frame size of 200 % changes the preview
at once, and OK frames the image exactly as a non-interactive run with the
last frame picked at 200 %.  Run 2 starts at the remembered 200 %, switches
to "Fit to photo" and OKs; run 3 keeps the remembered fit: both frame as a
script does at the fitted 38 %.  Run 4: a pick, then Cancel, which leaves
the image untouched with status 4.  Run 5 (Re-show): the dialog opens with
the frame and fit last OK'd in the preview; holding the mouse button down on
the preview shows the photo as it was, letting go the frame again; OK at
once frames as a script does.  Repeat then frames an 800 x 500 photo with
the same frame, fitted to it (50 %).  Run 6: the browser scrolled to its
last frame, 15871, which is picked; OK.  Run 7 opens with 15871 scrolled into
view; Cancel.  Run 8: closing the dialog with Escape leaves the image
untouched with status 4.  A script's run afterwards frames at 100 %,
whatever the dialog remembers.
"""
import io
import json
import os
import shutil
import subprocess
import sys
import time

import numpy as np
from PIL import Image

import gi
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

profile, executable = sys.argv[1], sys.argv[2]
screenshot_out = sys.argv[3] if len(sys.argv) > 3 else None
top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
results = os.path.join(profile, "results.json")
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def screen():
    xwd = subprocess.run(["xwd", "-root", "-silent"], check=True, capture_output=True).stdout
    png = subprocess.run(["convert", "xwd:-", "png:-"], input=xwd, check=True, capture_output=True).stdout
    return np.asarray(Image.open(io.BytesIO(png)).convert("RGB")).astype(np.int16)


def dialogs():
    # A search can fail while other windows come and go; callers repeat it.
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Rimline$"], capture_output=True,
                          text=True).stdout.split()


def geometry(wid):
    values = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], check=True, capture_output=True,
                            text=True).stdout
    values = dict(line.split("=") for line in values.split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def window():
    """The dialog, once it has appeared and been laid out: its size has
    stayed the same for a second (a busy machine lays it out slowly)."""
    deadline = time.time() + 120
    found = []
    while not found and time.time() < deadline:
        found = dialogs()
        time.sleep(0.2)
    if not found:
        log.flush()
        noise = ("theme.css", "gimp_edit_copy", "layer:", "Glycin", "transient_on_mapped")
        with open(os.path.join(profile, "gimp.log"), errors="replace") as f:
            said = [line.rstrip() for line in f if line.strip() and not any(n in line for n in noise)]
        print("\n".join(said[-40:]), flush=True)
        raise SystemExit("the Rimline dialog did not appear")
    wid = found[0]
    time.sleep(1.5)
    last = geometry(wid)
    while time.time() < deadline:
        time.sleep(1.0)
        now = geometry(wid)
        if now == last:
            break
        last = now
    return (wid,) + last


def gone():
    """Waits until the dialog has closed (a new one may reuse its window id)."""
    deadline = time.time() + 60
    while dialogs() and time.time() < deadline:
        time.sleep(0.2)


def press(wid, dx, dy):
    """Clicks the button dx, dy from the dialog's bottom right corner, read
    anew, and waits for the dialog to go; a click that a busy dialog did not
    take is repeated."""
    for _ in range(3):
        x, y, w, h = geometry(wid)
        click(x + w - dx, y + h - dy)
        deadline = time.time() + 20
        while wid in dialogs() and time.time() < deadline:
            time.sleep(0.2)
        if wid not in dialogs():
            return
    raise SystemExit("the Rimline dialog did not close")


def click(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def keys(wid, *names):
    subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=True)
    for name in names:
        subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True)
        time.sleep(0.2)


def type_text(wid, text):
    subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=True)
    subprocess.run(["xdotool", "type", "--delay", "50", text], check=True)


def thumbnail(key):
    """The 80 x 80 thumbnail as the dialog shows it, on GIMP's mid-tone
    checks (border/texture_library.cc), and the pixels of the frame that
    are opaque."""
    pixbuf = GdkPixbuf.Pixbuf.new_from_file(os.path.join(top, "assets", "rimline", "texture_%s.png" % key))

    def rgba(small):
        data = np.frombuffer(small.get_pixels(), np.uint8)
        stride = small.get_rowstride()
        return np.stack([data[y * stride:y * stride + 320].reshape(80, 4) for y in range(80)]).astype(np.int16)

    shown = rgba(pixbuf.composite_color_simple(80, 80, GdkPixbuf.InterpType.BILINEAR, 255, 8, 0x999999, 0x666666))
    return shown[..., :3], rgba(pixbuf.scale_simple(80, 80, GdkPixbuf.InterpType.BILINEAR))[..., 3] == 255


def find(shot, key):
    """Screen position of a frame's thumbnail: its first opaque pixel seeds the
    candidates, the whole opaque part confirms one."""
    rgb, opaque = thumbnail(key)
    ys, xs = np.nonzero(opaque)
    y0, x0 = ys[0], xs[0]
    seeds = np.argwhere(np.all(shot == rgb[y0, x0], axis=2))
    for sy, sx in seeds:
        top_y, left = sy - y0, sx - x0
        if top_y < 0 or left < 0 or top_y + 80 > shot.shape[0] or left + 80 > shot.shape[1]:
            continue
        patch = shot[top_y:top_y + 80, left:left + 80]
        if np.abs(patch - rgb)[opaque].max() <= 2:
            return left + 40, top_y + 40
    raise SystemExit("thumbnail %s not found on the screen" % key)


def settle(region, previous=None, timeout=30.0):
    """The preview region once it differs from `previous` (when given) and
    has stopped changing."""
    start = time.time()
    last = None
    while time.time() - start < timeout:
        time.sleep(0.5)
        now = region()
        if last is not None and np.array_equal(now, last) and (previous is None or not np.array_equal(now, previous)):
            return now
        last = now
    return last


def content(picture, background):
    """The part of a region that differs from the dialog's background."""
    ys, xs = np.nonzero(np.any(picture != background, axis=2))
    if len(ys) == 0:
        return picture[:0, :0]
    return picture[ys.min():ys.max() + 1, xs.min():xs.max() + 1]


def bbox(picture, background):
    differs = np.any(picture != background, axis=2)
    ys, xs = np.nonzero(differs)
    if len(ys) == 0:
        return (0, 0)
    return (xs.max() - xs.min() + 1, ys.max() - ys.min() + 1)


batch = r'''
import json, os
import gi
gi.require_version("Gimp", "3.0")
gi.require_version("Gegl", "0.4")
from gi.repository import Gegl, Gimp
pdb = Gimp.get_pdb()
rimline = pdb.lookup_procedure("plug-in-rimline")

def photo(w=600, h=400):
    image = Gimp.Image.new(w, h, Gimp.ImageBaseType.RGB)
    layer = Gimp.Layer.new(image, "photo", w, h, Gimp.ImageType.RGB_IMAGE, 100, Gimp.LayerMode.NORMAL)
    image.insert_layer(layer, None, 0)
    Gimp.context_set_gradient_fg_bg_rgb()
    # Without dithering, so that every photo of a size has the same pixels.
    layer.edit_gradient_fill(Gimp.GradientType.LINEAR, 0, False, 1, 0, False, 0, 0, w, h)
    return image

def run(image, mode, texture=0, scale=None):
    config = rimline.create_config()
    config.set_property("run-mode", mode)
    config.set_property("image", image)
    config.set_core_object_array("drawables", image.get_layers()[:1])
    config.set_property("texture", texture)
    if scale is not None:
        config.set_property("scale", scale)
    result = rimline.run(config)
    status = int(result.index(0))
    if status not in (3, 4):
        print("rimline run: status %d: %s" % (status, result.index(1) if result.length() > 1 else ""), flush=True)
    return status

def pixels(image):
    buffer = image.get_layers()[0].get_buffer()
    return bytes(buffer.get(buffer.get_extent(), 1.0, "R'G'B'A u8", Gegl.AbyssPolicy.NONE))

# Each interactive run and the scale of the non-interactive run it must equal
# (the fitted size of a 600-pixel photo is 38 %).
runs = (("nopick", None), ("ok", 200), ("fit", 38), ("remembered", 38), ("cancel", None), ("reshow", 38))
out = []
for name, scale in runs:
    image = photo()
    reference = image.duplicate()
    image.clean_all()
    before = (image.get_width(), image.get_height(), len(image.get_layers()))
    status = run(image, Gimp.RunMode.INTERACTIVE)
    entry = {"run": name, "status": status, "before": before, "dirty": image.is_dirty(),
             "after": (image.get_width(), image.get_height(), len(image.get_layers()))}
    if scale is not None:
        run(reference, Gimp.RunMode.NONINTERACTIVE, 15327, scale)
        entry["same_as_noninteractive"] = pixels(image) == pixels(reference)
        entry["reference"] = (reference.get_width(), reference.get_height())
    reference.delete()
    out.append(entry)
    image.delete()
# Repeat: the last frame, fitted to this photo.
image = photo(800, 500)
reference = image.duplicate()
status = run(image, Gimp.RunMode.WITH_LAST_VALS)
run(reference, Gimp.RunMode.NONINTERACTIVE, 15327, 50)
out.append({"run": "repeat", "status": status, "after": (image.get_width(), image.get_height()),
            "reference": (reference.get_width(), reference.get_height()),
            "same_as_noninteractive": pixels(image) == pixels(reference)})
reference.delete()
image.delete()
for name in ("deep", "deep-reshown", "close"):
    image = photo()
    before = (image.get_width(), image.get_height(), len(image.get_layers()))
    out.append({"run": name, "status": run(image, Gimp.RunMode.INTERACTIVE), "before": before,
                "after": (image.get_width(), image.get_height(), len(image.get_layers()))})
    image.delete()
# A script's run takes its own arguments, not the dialog's last choice.
image = photo()
run(image, Gimp.RunMode.NONINTERACTIVE, 15327)
out.append({"run": "script", "after": (image.get_width(), image.get_height())})
image.delete()
with open(os.environ["RIMLINE_RESULTS"], "w") as f:
    json.dump(out, f)
'''

shutil.rmtree(profile, ignore_errors=True)
os.makedirs(os.path.join(profile, "plug-ins", "rimline"))
shutil.copy(executable, os.path.join(profile, "plug-ins", "rimline", "rimline"))
env = dict(os.environ, GIMP3_DIRECTORY=profile, LANG="C", LC_ALL="C", LANGUAGE="C", BABL_TOLERANCE="0",
           RIMLINE_RESULTS=results)
log = open(os.path.join(profile, "gimp.log"), "w")
gimp_console = subprocess.run([os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "gimp-binary"),
                               "console"], check=True, capture_output=True, text=True).stdout.strip()
gimp = subprocess.Popen([gimp_console, "-i", "--quit", "--batch-interpreter=python-fu-eval", "-b", batch],
                        env=env, stdout=log, stderr=subprocess.STDOUT)

# Run 0: OK at once, without a pick.
wid, wx, wy, ww, wh = window()
press(wid, 45, 20)

# Run 1: picks and OK.
wid, wx, wy, ww, wh = window()
shot = screen()
first = find(shot, "15327")
other = find(shot, "201365")
# The preview's picture between the column's label and the preview's zoom row
# (left of the first column of thumbnails, 150 pixels left of the second's centre).
# The window's bottom 150 pixels hold the zoom row, the frame size row and the buttons.
preview_region = lambda: screen()[wy + 50:wy + wh - 150, wx:first[0] - 150]  # noqa: E731
background = shot[wy + 5, wx + 5]
unframed = settle(preview_region)
check(bbox(unframed, background) == (480, 320), "the preview shows the 600 x 400 photo in a 480 box: %s" %
      (bbox(unframed, background),))

click(*first)
framed = settle(preview_region, unframed)
# 15327 makes the canvas 670 x 461: fitted into 480 it is 480 x 330.
size = bbox(framed, background)
check(abs(size[0] - 480) <= 1 and abs(size[1] - 330) <= 1, "a pick shows the framed photo: %s" % (size,))
if screenshot_out:
    subprocess.run(["sh", "-c", "xwd -root -silent | convert xwd:- -crop %dx%d+%d+%d +repage %s" %
                    (ww, wh, wx, wy, screenshot_out)], check=True)

click(*first)
time.sleep(3.0)
check(np.array_equal(settle(preview_region), framed), "the same pick twice gives the same preview")
click(*other)
second = settle(preview_region, framed)
check(not np.array_equal(second, framed), "another frame changes the preview")
click(*first)
again = settle(preview_region, second)
check(np.array_equal(again, framed), "picking the first frame again gives its preview back")
keys(wid, "alt+s", "ctrl+a")
type_text(wid, "200")
keys(wid, "Tab")
doubled = settle(preview_region, again)
check(not np.array_equal(doubled, again), "a new frame size shows in the preview at once")
if screenshot_out:
    subprocess.run(["sh", "-c", "xwd -root -silent | convert xwd:- -crop %dx%d+%d+%d +repage %s" %
                    (ww, wh, wx, wy, screenshot_out.replace(".png", "-size.png"))], check=True)
press(wid, 45, 20)  # OK, at the dialog's bottom right

# Run 2: the size remembered (200 %) until "Fit to photo" is chosen; OK.
wid, wx, wy, ww, wh = window()
click(*find(screen(), "15327"))
shown = settle(lambda: screen()[wy + 50:wy + wh - 50, wx:wx + 300])
keys(wid, "alt+f")
settle(lambda: screen()[wy + 50:wy + wh - 50, wx:wx + 300], shown)
press(wid, 45, 20)

# Run 3: the fit remembered; a pick and OK.
wid, wx, wy, ww, wh = window()
click(*find(screen(), "15327"))
settle(lambda: screen()[wy + 50:wy + wh - 50, wx:wx + 300])
press(wid, 45, 20)

# Run 4: a pick, then Cancel.
wid, wx, wy, ww, wh = window()
click(*find(screen(), "15327"))
settle(lambda: screen()[wy + 50:wy + wh - 50, wx:wx + 300])
press(wid, 135, 20)  # Cancel, left of OK

# Run 5: Re-show, then OK at once.
wid, wx, wy, ww, wh = window()
reshow_region = lambda: screen()[wy + 50:wy + wh - 150, wx:first[0] - 150]  # noqa: E731
reshown = settle(reshow_region)
# The photo may show first: the frame follows once the dialog's pieces run.
deadline = time.time() + 30
while bbox(reshown, background)[1] in (0, 320) and time.time() < deadline:
    reshown = settle(reshow_region, reshown, timeout=deadline - time.time())
check(bbox(reshown, background)[1] not in (0, 320), "Re-show opens with the last frame in the preview: %s" %
      (bbox(reshown, background),))
centre_x, centre_y = wx + (first[0] - 150 - wx) // 2, wy + 50 + (wh - 150) // 2
subprocess.run(["xdotool", "mousemove", "--sync", str(centre_x), str(centre_y), "mousedown", "1"], check=True)
held = settle(reshow_region, reshown)
if screenshot_out:
    subprocess.run(["sh", "-c", "xwd -root -silent | convert xwd:- -crop %dx%d+%d+%d +repage %s" %
                    (ww, wh, wx, wy, screenshot_out.replace(".png", "-held.png"))], check=True)
check(np.array_equal(content(held, background), content(unframed, background)),
      "held down, the preview shows the photo as run 1 opened on it: %s" % (bbox(held, background),))
subprocess.run(["xdotool", "mouseup", "1"], check=True)
check(np.array_equal(settle(reshow_region, held), reshown), "let go, it shows the frame again")
press(wid, 45, 20)

# Run 6: the last frame, at the end of the scrolled page, picked; OK.
wid, wx, wy, ww, wh = window()
subprocess.run(["xdotool", "mousemove", "--sync", str(first[0]), str(first[1])], check=True)
for _ in range(60):
    subprocess.run(["xdotool", "click", "5"], check=True)
time.sleep(1.0)
click(*find(screen(), "15871"))
settle(lambda: screen()[wy + 50:wy + wh - 50, wx:wx + 300])
press(wid, 45, 20)

# Run 7: Re-show shows 15871 without scrolling; Cancel.
wid, wx, wy, ww, wh = window()
settle(lambda: screen()[wy + 50:wy + wh - 50, wx:wx + 300])
try:
    find(screen(), "15871")
    check(True, "Re-show scrolls the browser to the frame last chosen")
except SystemExit:
    check(False, "Re-show scrolls the browser to the frame last chosen")
press(wid, 135, 20)

# Run 8: closed with Escape (repeated while a window id is stale).  Last: an
# Escape that came late must not reach a dialog after it.
window()
deadline = time.time() + 60
while time.time() < deadline:
    ids = dialogs()
    if ids and subprocess.run(["xdotool", "key", "--window", ids[0], "Escape"], capture_output=True).returncode == 0:
        break
    time.sleep(0.5)
gone()

try:
    gimp.wait(timeout=120)
except subprocess.TimeoutExpired:
    gimp.kill()
log.close()
with open(os.path.join(profile, "gimp.log")) as f:
    text = f.read()
check("stray image" not in text, "no image left behind")
runs = {r["run"]: r for r in json.load(open(results))} if os.path.exists(results) else {}
r = runs.get("nopick", {})
check(r.get("status") == 3 and r.get("after") == r.get("before") and r.get("dirty") is False,
      "OK without a pick leaves the image untouched and clean: %s" % r)
ok = runs.get("ok", {})
check(ok.get("status") == 3 and tuple(ok.get("after", ())) == (740, 522, 1),
      "OK frames the image at the size chosen, 200 %%: %s" % ok)
check(ok.get("same_as_noninteractive") is True, "OK gives the same pixels as a script's run of 15327 at 200 %")
for name, what in (("fit", "fitted to the photo after the remembered 200 %"), ("remembered", "the remembered fit"),
                   ("reshow", "the frame and fit shown again")):
    r = runs.get(name, {})
    check(r.get("status") == 3 and r.get("same_as_noninteractive") is True
          and tuple(r.get("after", ())[:2]) == tuple(r.get("reference", ())),
          "OK frames at %s, as a script's run at 38 %%: %s" % (what, r))
for name in ("cancel", "close"):
    r = runs.get(name, {})
    check(r.get("status") == 4 and r.get("after") == r.get("before"), "%s leaves the image untouched: %s" % (name, r))
r = runs.get("repeat", {})
check(r.get("status") == 3 and r.get("same_as_noninteractive") is True and r.get("after") == r.get("reference")
      and tuple(r.get("after", ())) != (800, 500),
      "Repeat frames another photo with the last frame, fitted to it, as a script's run at 50 %%: %s" % r)
check(runs.get("deep", {}).get("status") == 3 and tuple(runs.get("deep", {}).get("after", ())) != (600, 400, 1)
      and runs.get("deep-reshown", {}).get("status") == 4,
      "the last frame OK'd, then Cancel: %s, %s" % (runs.get("deep"), runs.get("deep-reshown")))
check(tuple(runs.get("script", {}).get("after", ())) == (670, 461),
      "a script's run without a size frames at 100 %%: %s" % runs.get("script"))
# Runs 2 to 8 open with the frame last OK'd, which frames the preview once.
check(text.count("gimp_edit_copy start ...") ==
      (4 + 1 + 1 + 1) + (1 + 1 + 1 + 1 + 1) + (1 + 1 + 1 + 1) + (1 + 1) + 1 + (1 + 1 + 1) + (1 + 1) +
      (1 + 1 + 1) + 1 + 1,
      "one compositing per pick, per OK, per reference run and per dialog opened with a frame: %d" %
      text.count("gimp_edit_copy start ..."))
sys.exit(1 if failures else 0)

