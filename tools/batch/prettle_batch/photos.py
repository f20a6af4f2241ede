"""The photos of a batch: finding them, their shard, their outputs and the journal of what is done."""
import fcntl
import glob
import hashlib
import json
import os
import stat
import sys

from .errors import fail_usage

PHOTO_EXTENSIONS = {".jpg", ".jpeg", ".png", ".tif", ".tiff", ".webp", ".bmp", ".gif", ".heic", ".heif",
                    ".avif", ".jxl", ".xcf", ".exr", ".ppm", ".pnm", ".pgm", ".tga"}
# Where a stopped batch keeps what it finished: one journal per shard.
STATE_DIR = ".prettle-batch"


def find_photos(inputs, output):
    """[(relative path, absolute path)] of every photo below the inputs, leaving out the output folder."""
    output = os.path.realpath(output)
    found = []
    for given in inputs:
        if os.path.lexists(given) and not os.path.isdir(given):
            # Also a FIFO or a link to nothing: left out with the reason (unusable).
            found.append((os.path.basename(given), os.path.abspath(given)))
        elif os.path.isdir(given):
            root = os.path.abspath(given)
            for folder, subfolders, files in os.walk(root):
                subfolders[:] = sorted(name for name in subfolders if not name.startswith(".")
                                       and os.path.realpath(os.path.join(folder, name)) != output)
                for name in sorted(files):
                    if not name.startswith(".") and os.path.splitext(name)[1].lower() in PHOTO_EXTENSIONS:
                        path = os.path.join(folder, name)
                        found.append((os.path.relpath(path, root).replace(os.sep, "/"), path))
        else:
            fail_usage("no such photo or folder: %s" % given)
    return found


KINDS = ((stat.S_ISFIFO, "a FIFO (named pipe)"), (stat.S_ISSOCK, "a socket"), (stat.S_ISCHR, "a character device"),
         (stat.S_ISBLK, "a block device"), (stat.S_ISDIR, "a folder"))


def unusable(path):
    """Why a photo is left out before any GIMP sees it, or None.  A FIFO or a device would hold
    its GIMP until the timeout; the others would fail with GIMP's bare "execution-error"."""
    try:
        status = os.stat(path)
    except FileNotFoundError:
        if os.path.islink(path):
            return "a link to %s, which does not exist" % os.readlink(path)
        return "no such file"
    except OSError as error:
        return "cannot be read: %s" % error.strerror
    for test, kind in KINDS:
        if test(status.st_mode):
            return "%s, not a file" % kind
    if status.st_size == 0:
        return "the file is empty (0 bytes)"
    if not os.access(path, os.R_OK):
        return "cannot be read: %s" % os.strerror(13)
    return None


def quoted(name, spaces=True):
    """A name on one line, as ls -b (the "escape" quoting style) shows it: C escapes for
    control characters, octal for the other non-printable bytes, backslashes before spaces
    and backslashes.  Without spaces, a space stays a space: for a name in a message."""
    short = {"\a": "\\a", "\b": "\\b", "\t": "\\t", "\n": "\\n", "\v": "\\v", "\f": "\\f", "\r": "\\r",
             " ": "\\ ", "\\": "\\\\"}
    out = []
    for character in name:
        if character == " " and not spaces:
            out.append(character)
        elif character in short:
            out.append(short[character])
        elif "\udc80" <= character <= "\udcff":  # a byte that is not UTF-8 (os.fsdecode's surrogate)
            out.append("\\%03o" % (ord(character) - 0xDC00))
        elif not character.isprintable():
            out.append("".join("\\%03o" % byte for byte in character.encode("utf-8")))
        else:
            out.append(character)
    return "".join(out)


def in_shard(relative, shard):
    """Stable across machines and runs: the part depends on the photo's relative path only."""
    index, count = shard
    return int(hashlib.sha1(relative.encode()).hexdigest()[:12], 16) % count == index - 1


class Photo:
    def __init__(self, relative, source, output, fmt):
        self.relative, self.source = relative, source
        name = relative if fmt is None else os.path.splitext(relative)[0] + fmt
        self.name = name
        self.target = os.path.join(output, name)
        folder, base = os.path.split(self.target)
        stem, extension = os.path.splitext(base)
        # Hidden, in the same folder (so that the rename is atomic), ending in the
        # format's extension, which tells GIMP what to write, and named after this
        # run, so that a GIMP left over from a killed one cannot write into it.
        self.temp = os.path.join(folder, ".%s.prettle-batch-%d%s" % (stem, os.getpid(), extension))
        self.stale = os.path.join(glob.escape(folder), ".%s.prettle-batch-*%s" % (glob.escape(stem), extension))
        self.error = None

    def stamp(self):
        status = os.stat(self.source)
        return [status.st_size, status.st_mtime_ns]


def read_journals(output, recipe_id):
    """{output name: input stamp} of the photos this recipe finished before, by any shard."""
    done = {}
    folder = os.path.join(output, STATE_DIR)
    if not os.path.isdir(folder):
        return done
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".jsonl"):
            continue
        with open(os.path.join(folder, name), "rb") as journal:
            for line in journal:
                try:
                    entry = json.loads(line)
                except ValueError:
                    continue  # the line a killed batch left half written
                # A failure is noted under "failed": it leaves the photo to do.
                if entry.get("recipe") == recipe_id:
                    done[entry["output"]] = entry["stamp"]
    return done


def plan(args, recipe_id):
    for given in args.inputs:
        if os.path.isdir(given) and os.path.realpath(given) == os.path.realpath(args.output):
            fail_usage("the output folder %s is an input folder; choose another (it may lie inside one)" % given)
    # The outputs are checked over the whole input, whatever the shard: another
    # shard's target may be this shard's original, or the same file as one of
    # this shard's targets.
    everything = [Photo(relative, source, args.output, args.format)
                  for relative, source in find_photos(args.inputs, args.output)]
    originals = {os.path.realpath(photo.source) for photo in everything}
    seen, refused = {}, []
    for photo in everything:
        target = os.path.realpath(photo.target)
        if target in originals:
            refused.append("%s would be written over the original %s" % (photo.target, photo.source))
        if target in seen:
            refused.append("%s and %s would both be written to %s" % (seen[target], photo.source, photo.target))
        seen.setdefault(target, photo.source)
    if refused:
        listed = "".join("\n  %s" % line for line in refused[:10])
        more = "\n  ... and %d more" % (len(refused) - 10) if len(refused) > 10 else ""
        fail_usage("%d output%s cannot be written:%s%s\nchoose another output folder or --format"
                   % (len(refused), "s" if len(refused) > 1 else "", listed, more))
    photos = [photo for photo in everything if in_shard(photo.relative, args.shard)]
    finished = read_journals(args.output, recipe_id)
    todo, before, existing = [], [], []
    for photo in photos:
        photo.error = unusable(photo.source)
        if photo.error:
            todo.append(photo)
            continue
        if os.path.exists(photo.target):
            # --overwrite writes every output again, also those this recipe finished.
            if finished.get(photo.name) == photo.stamp() and not args.overwrite:
                before.append(photo)
                continue
            existing.append(photo)
        todo.append(photo)
    if existing and not args.overwrite and not args.list:
        listed = "".join("\n  %s" % photo.target for photo in existing[:5])
        more = "\n  ... and %d more" % (len(existing) - 5) if len(existing) > 5 else ""
        fail_usage("%d output%s exist already and would be replaced:%s%s\n"
                   "pass --overwrite to replace them, or choose another output folder"
                   % (len(existing), "s" if len(existing) > 1 else "", listed, more))
    return todo, before


class Journal:
    """This shard's journal, held locked so that one batch at a time works on it."""

    def __init__(self, output, shard, recipe_id):
        index, count = shard
        state = os.path.join(output, STATE_DIR)
        os.makedirs(state, exist_ok=True)
        self.recipe_id = recipe_id
        self.unwritable = False
        self.file = open(os.path.join(state, "done-%d-of-%d.jsonl" % (index, count)), "ab")
        try:
            fcntl.flock(self.file, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            self.file.close()
            raise

    def note(self, entry):
        # A journal that cannot be written (a full disk) costs a later run
        # these photos again, not this run its other photos.
        try:
            self.file.write(json.dumps(entry).encode() + b"\n")
            self.file.flush()
        except OSError as error:
            if not self.unwritable:
                print("prettle-batch: cannot note progress in %s: %s; a later run does these photos again"
                      % (self.file.name, error.strerror or error), file=sys.stderr)
            self.unwritable = True

    def done(self, photo):
        self.note({"recipe": self.recipe_id, "output": photo.name, "stamp": photo.stamp()})

    def failed(self, photo):
        # Without a "recipe" key, so that a batch of an earlier version reading the
        # same folder (another shard's machine) passes over it.
        self.note({"failed": self.recipe_id, "output": photo.name, "error": photo.error})

    def close(self):
        self.file.close()
