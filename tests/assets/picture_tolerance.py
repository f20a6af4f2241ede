"""How close a regenerated picture must come to the committed one.

numpy picks its vectorised exp, cos and power by the CPU it runs on (SSE,
AVX2, AVX-512), and their last bits may differ between machines; that moves a
rare sample across a rounding edge, one level and no more.  Anything beyond
that is a changed picture.
"""

import numpy as np

MAX_LEVELS = 1       # per channel
MAX_SHARE = 0.001    # of the pixels: at most 0.1 % may be off at all


def difference(made, committed):
    """None when `made` is `committed` within the tolerance, else what differs."""
    if made.shape != committed.shape:
        return "size or channels %s, committed %s" % (made.shape, committed.shape)
    d = np.abs(made.astype(int) - committed.astype(int))
    if d.ndim == 3:
        d = d.max(axis=2)
    if d.max() > MAX_LEVELS:
        y, x = np.argwhere(d > MAX_LEVELS)[0]
        return "%d levels off at (x, y) = (%d, %d)" % (d[y, x], x, y)
    off = np.count_nonzero(d)
    if off > MAX_SHARE * d.size:
        return "%d of %d pixels one level off" % (off, d.size)
    return None
