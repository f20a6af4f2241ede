"""prettle-batch's command line: the options, their checks and the recipe they make."""
import argparse
import hashlib
import json
import os

from .errors import fail_usage
from .gimp import START_TIMEOUT, TILE_CACHE_MIB, WORKER_PEAK_MIB
from .photos import PHOTO_EXTENSIONS

# Seconds a photo may take before its GIMP is ended.  With a look, a frame and
# an edge, on two cores of a busy 15-core machine (GIMP 3.0.4): 17 s for a
# 24 MP photo with two workers side by side, 83 s for a 100 MP one with one
# worker, so about 170 s with two.  The limit stays inside for a 100 MP photo
# on a 2-core machine three times slower with two workers, with room to spare.
PHOTO_TIMEOUT = 1200

HELP_EPILOG = """\
recipe (at least one of the look, the frame and the edge; applied in that order):
  the look:  --look "look 1: 2@70 9@100; brightness 20 contrast -10"   (the whole
             prettle session, as the prettle dialog shows it), or --effect ID
             [--opacity P] for one effect
  the frame: --frame NUMBER [--frame-scale PERCENT or fit]
  the edge:  --edge 1-15 or --edge-file PICTURE, with --edge-color, --edge-opacity

outputs: OUTPUT/RELATIVE-PATH, the photo's path below the folder it was found in
(a file given by itself: its name), with the extension of --format if given.
An original is never written.  An output that exists already stops the batch
before it starts, unless --overwrite, which writes every output again; without it,
outputs this same recipe finished earlier count as done, so running the same
command again resumes a stopped batch.

metadata: each output keeps the photo's EXIF (camera, lens, exposure, date, GPS),
XMP, IPTC, comment and colour profile, as far as its format holds them, with the
output's size and a new thumbnail.  A photo tagged as turned (EXIF orientation)
is turned upright first, so that every viewer shows it so.  --strip-location
leaves out the GPS tags; --strip-metadata all of it but a colour profile other
than sRGB, which the pixels need to mean what they meant.

memory: each GIMP's tile cache is capped at --tile-cache MiB (default %d) through
a system gimprc of the batch's own (the system one's settings, then the cap),
and its plug-ins' caches with it, so a GIMP with its plug-ins stays below about
%d MiB on photos of 24 MP however many it does; a tile-cache-size in your own
gimprc still wins.  The default number of workers is the number of cores the
batch may run on (its CPU affinity and CPU quota), fewer when the memory it may
use (MemAvailable, or its cgroup's memory limit if lower) holds fewer such GIMPs.

a photo that hangs or crashes: one that takes longer than --timeout seconds
(default %d, 0 for no limit) fails with "took longer than N s", and its GIMP is
ended with its plug-ins; one that crashes its GIMP fails with how GIMP ended.
Either way a fresh GIMP goes on with the other photos.  Failed photos are noted
with the reason in OUTPUT/.prettle-batch/ and tried again by the next run of the
same command (a larger --timeout lets a slow one finish).  The plug-ins read the
recipe on a small image before any photo (a wrong look, a frame that does not
exist, an edge file that is not a picture: a calling error); the check may take
as long as a photo, at most %d s; longer is a calling error.

odd photos: one cut short or with corrupt data, which GIMP would load in part,
fails with that reason; so does an animation or a multi-page file unless
--first-frame; FIFOs, devices, empty files and links to nothing are left out
before the batch starts.  A gray photo under a look that needs colour gets an
RGB output (the original stays gray), unless --gray fail.

exit status: 0 all done, 1 some photos failed (listed with the reason),
2 a calling error, 130 interrupted.

example: prettle-batch --effect 2 --opacity 70 --frame 200377 -o styled/ shoot/
""" % (TILE_CACHE_MIB, WORKER_PEAK_MIB, PHOTO_TIMEOUT, START_TIMEOUT)


def memory_available_mib():
    try:
        with open("/proc/meminfo") as meminfo:
            for line in meminfo:
                if line.startswith("MemAvailable:"):
                    return int(line.split()[1]) // 1024
    except (OSError, ValueError, IndexError):
        pass
    return None


def cgroup_memory_limit_mib():
    """The lowest memory limit of the cgroups this process is in and their parents (v2 memory.max, v1
    memory.limit_in_bytes), in MiB; None when there is none."""
    limits = []
    try:
        with open("/proc/self/cgroup") as groups:
            lines = groups.read().splitlines()
    except OSError:
        return None
    for line in lines:
        fields = line.split(":", 2)
        if len(fields) != 3:
            continue
        _, controllers, path = fields
        if controllers == "":
            root, name = "/sys/fs/cgroup", "memory.max"
        elif "memory" in controllers.split(","):
            root, name = "/sys/fs/cgroup/memory", "memory.limit_in_bytes"
        else:
            continue
        # Inside a cgroup namespace the path is "/" and the root its own group.
        parts = [part for part in path.split("/") if part and part != ".."]
        for depth in range(len(parts), -1, -1):
            try:
                with open(os.path.join(root, *parts[:depth], name)) as limit:
                    value = limit.read().strip()
            except OSError:
                continue
            # No limit: "max" (v2), or the largest page-aligned number (v1).
            if value != "max" and value.isdigit() and int(value) < 1 << 62:
                limits.append(int(value) // 2**20)
    return min(limits) if limits else None


def usable_memory_mib():
    """The memory the workers may take: what the machine has available, or the cgroup limit where lower."""
    available = [value for value in (memory_available_mib(), cgroup_memory_limit_mib()) if value is not None]
    return min(available) if available else None


def usable_cores():
    """The cores this process may run on (its CPU affinity), fewer where a cgroup's CPU quota allows less."""
    try:
        cores = len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        cores = os.cpu_count() or 1
    try:
        with open("/sys/fs/cgroup/cpu.max") as limit:
            quota, period = limit.read().split()[:2]
        if quota != "max" and int(period) > 0:
            cores = min(cores, max(1, -(-int(quota) // int(period))))
    except (OSError, ValueError):
        pass
    return max(1, cores)


def default_workers():
    """One GIMP per core it may use, and no more than the memory it may use holds at their measured peak."""
    cores = usable_cores()
    available = usable_memory_mib()
    if available is None:
        return cores
    return max(1, min(cores, available // WORKER_PEAK_MIB))


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        prog="prettle-batch", formatter_class=argparse.RawDescriptionHelpFormatter, epilog=HELP_EPILOG,
        description="Apply a prettle look, a frame and/or an edge to many photos in parallel headless GIMPs.")
    parser.add_argument("inputs", nargs="+", metavar="INPUT", help="photo files or folders (searched recursively)")
    parser.add_argument("-o", "--output", required=True, metavar="FOLDER", help="the folder for the results")
    look = parser.add_argument_group("the look")
    look.add_argument("--look", metavar="LOOK", help="a whole prettle session as text (plug-in-prettle's \"look\")")
    look.add_argument("--effect", type=int, metavar="ID", help="one prettle effect, 1 to 81 as in the effect browser")
    look.add_argument("--opacity", type=float, metavar="P", help="the effect's strength in percent (default 100)")
    frame = parser.add_argument_group("the frame")
    frame.add_argument("--frame", type=int, metavar="NUMBER", help="a rimline frame, by the number under it")
    frame.add_argument("--frame-scale", type=frame_scale, metavar="PERCENT",
                       help="the frame's size in percent, or fit: each photo's as rimline's \"Fit to photo\" "
                       "(its longer side / 1600)")
    edge = parser.add_argument_group("the edge")
    edge.add_argument("--edge", type=int, metavar="N", help="a frayedge mask of the \"Top\" page, 1 to 15")
    edge.add_argument("--edge-file", metavar="PICTURE", help="a picture of your own as the mask")
    edge.add_argument("--edge-color", default="white", metavar="COLOR", help="the edge's colour (default white)")
    edge.add_argument("--edge-opacity", type=float, default=100.0, metavar="P", help="in percent (default 100)")
    output = parser.add_argument_group("output")
    output.add_argument("--format", metavar="EXT", help="write this format (jpg, png, tif, webp ...) instead of "
                        "each photo's own")
    output.add_argument("--quality", type=int, metavar="Q", help="JPEG quality, 1 to 100 (default: GIMP's)")
    output.add_argument("--overwrite", action="store_true",
                        help="write every output again, replacing those that exist already")
    output.add_argument("--first-frame", action="store_true", help="of an animation or a multi-page file, take "
                        "the first frame (without it such a file fails)")
    output.add_argument("--gray", choices=("rgb", "fail"), default="rgb",
                        help="a grayscale photo under a look that needs colour: rgb gives it an RGB output "
                        "(default), fail lets it fail")
    output.add_argument("--strip-metadata", action="store_true", help="write no EXIF, XMP, IPTC, comment or "
                        "thumbnail, and no sRGB profile (any other profile stays: the pixels need it)")
    output.add_argument("--strip-location", action="store_true", help="leave out the GPS tags (EXIF and XMP)")
    run = parser.add_argument_group("running")
    run.add_argument("-j", "--workers", type=int, default=default_workers(), metavar="N",
                     help="parallel GIMP processes (default: the number of cores, or fewer if the memory "
                     "the batch may use holds fewer GIMPs of %d MiB: %%(default)s here)" % WORKER_PEAK_MIB)
    run.add_argument("--tile-cache", type=int, default=TILE_CACHE_MIB, metavar="MIB",
                     help="each GIMP's tile cache in MiB (default %(default)s)")
    run.add_argument("--timeout", type=float, default=float(PHOTO_TIMEOUT), metavar="SECONDS",
                     help="a photo that takes longer fails and its GIMP is replaced (default %d; 0: no limit)"
                     % PHOTO_TIMEOUT)
    run.add_argument("--shard", metavar="I/N", help="do only the I-th of N disjoint parts (I from 1 to N)")
    run.add_argument("--list", action="store_true", help="print the photos this run would do, and stop (names "
                     "quoted as ls -b does)")
    run.add_argument("--list0", action="store_true", help="the same, each name ended by a NUL (as find -print0)")
    run.add_argument("--gimp", metavar="PATH", help="the gimp-console binary (default: found on the PATH)")
    args = parser.parse_args(argv)

    if args.look is not None and args.effect is not None:
        fail_usage("--look and --effect both set the look; give one")
    if args.opacity is not None and args.effect is None:
        fail_usage("--opacity is the strength of --effect; give --effect too")
    if args.frame_scale is not None and args.frame is None:
        fail_usage("--frame-scale needs --frame")
    if args.edge is not None and args.edge_file is not None:
        fail_usage("--edge and --edge-file both choose the mask; give one")
    if not (args.look or args.effect or args.frame or args.edge or args.edge_file):
        fail_usage("nothing to do: give --look or --effect, --frame, or --edge or --edge-file")
    if args.edge is not None and not 1 <= args.edge <= 15:
        fail_usage("--edge is a mask from 1 to 15, not %d" % args.edge)
    if args.edge_file is not None:
        if not os.path.isfile(args.edge_file):
            fail_usage("cannot read the mask picture %s" % args.edge_file)
        args.edge_file = os.path.abspath(args.edge_file)
    for name in ("opacity", "edge_opacity"):
        value = getattr(args, name)
        if value is not None and not 0.0 <= value <= 100.0:
            fail_usage("--%s is a percentage from 0 to 100, not %g" % (name.replace("_", "-"), value))
    if args.quality is not None and not 1 <= args.quality <= 100:
        fail_usage("--quality is from 1 to 100, not %d" % args.quality)
    if args.format is not None:
        args.format = "." + args.format.lower().lstrip(".")
        if args.format not in PHOTO_EXTENSIONS:
            fail_usage("cannot write the format %s" % args.format[1:])
    if args.workers < 1:
        fail_usage("--workers must be at least 1")
    if args.tile_cache < 16:
        fail_usage("--tile-cache is at least 16 MiB, not %d" % args.tile_cache)
    if not 0.0 <= args.timeout < float("inf"):
        fail_usage("--timeout is in seconds, 0 for no limit, not %g" % args.timeout)
    args.shard = parse_shard(args.shard)
    return args


def frame_scale(text):
    if text == "fit":
        return text
    try:
        return float(text)
    except ValueError:
        raise argparse.ArgumentTypeError("a percent or fit, not %r" % text)


def parse_shard(text):
    if text is None:
        return (1, 1)
    try:
        index, count = (int(part) for part in text.split("/"))
    except ValueError:
        fail_usage("--shard is I/N, for example 3/8, not %r" % text)
    if count < 1 or not 1 <= index <= count:
        fail_usage("--shard %s: I goes from 1 to N" % text)
    return (index, count)


def recipe_of(args):
    return {"look": args.look, "effect": args.effect, "opacity": 100.0 if args.opacity is None else args.opacity,
            "frame": args.frame, "frame_scale": args.frame_scale, "edge": args.edge, "edge_file": args.edge_file,
            "edge_color": args.edge_color, "edge_opacity": args.edge_opacity, "quality": args.quality,
            "strip_metadata": args.strip_metadata, "strip_location": args.strip_location}


def fingerprint(recipe, args):
    return hashlib.sha256(json.dumps([recipe, args.format], sort_keys=True).encode()).hexdigest()[:16]
