"""What a batch shows: the progress bar or a line per photo, and the summary at the end."""
import sys
import time

from .photos import quoted


def shown(path):
    """A photo's path on one line of the messages, whatever its name holds."""
    return quoted(path, spaces=False)


def clock(seconds):
    seconds = int(seconds + 0.5)
    return "%d:%02d:%02d" % (seconds // 3600, seconds // 60 % 60, seconds % 60) if seconds >= 3600 \
        else "%d:%02d" % (seconds // 60, seconds % 60)


class Progress:
    def __init__(self, total, stream=sys.stderr):
        self.total, self.stream = total, stream
        self.bar = stream.isatty()
        self.done = 0
        self.first = None

    def begin(self, workers, before):
        self.stream.write("prettle-batch: %d photo%s to do with %d GIMP%s%s\n" % (
            self.total, "" if self.total == 1 else "s", workers, "" if workers == 1 else "s",
            " (%d done before)" % before if before else ""))
        if self.bar:
            self.stream.write("[%s] 0/%d photos  starting GIMP" % ("-" * 30, self.total))
        self.stream.flush()

    def started(self):
        if self.first is None:
            self.first = time.monotonic()

    def rate(self):
        elapsed = time.monotonic() - (self.first or time.monotonic())
        return self.done / elapsed if self.done and elapsed > 0 else 0.0

    def photo(self, photo, seconds):
        self.done += 1
        rate = self.rate()
        left = (self.total - self.done) / rate if rate else 0.0
        if self.bar:
            width = 30
            filled = width * self.done // max(self.total, 1)
            self.stream.write("\r[%s%s] %d/%d photos  %.1f/min  %s left  " % (
                "#" * filled, "-" * (width - filled), self.done, self.total, rate * 60, clock(left)))
            if photo.error:
                self.stream.write("\n  failed: %s: %s\n" % (shown(photo.source), photo.error))
        else:
            what = "failed: %s" % photo.error if photo.error else "-> %s (%.1f s)" % (shown(photo.target), seconds)
            self.stream.write("[%d/%d] %s %s\n" % (self.done, self.total, shown(photo.source), what))
        self.stream.flush()

    def close(self):
        if self.bar and self.done:
            self.stream.write("\n")



def left_out(photos, stream=sys.stderr):
    """The photos no GIMP is given (a FIFO, an empty file...), told before the batch starts."""
    for photo in photos:
        stream.write("prettle-batch: left out %s: %s\n" % (shown(photo.source), photo.error))
    stream.flush()


def summary(batch, before, seconds):
    rate = batch.progress.rate() * 60
    told = []
    if batch.converted.get("gray"):
        told.append("%d gray given RGB for the look" % batch.converted["gray"])
    if batch.converted.get("indexed"):
        told.append("%d indexed given RGB" % batch.converted["indexed"])
    if batch.first_frames:
        told.append("%d from the first of several frames" % batch.first_frames)
    parts = ["%d written%s" % (batch.written, " (%s)" % ", ".join(told) if told else "")]
    if before:
        parts.append("%d done before" % before)
    if batch.failed:
        parts.append("%d failed" % len(batch.failed))
    left = len(batch.todo)
    if left:
        parts.append("%d not started" % left)
    print("prettle-batch: %s in %s (%.1f photos/min, %d worker%s)" % (
        ", ".join(parts), clock(seconds), rate, batch.wanted,
        "" if batch.wanted == 1 else "s"), file=sys.stderr)
    if batch.failed:
        print("failed:", file=sys.stderr)
        for photo in batch.failed:
            print("  %s: %s" % (shown(photo.source), photo.error), file=sys.stderr)
    if batch.interrupted:
        print("prettle-batch: interrupted; the same command again resumes where this one stopped", file=sys.stderr)
