"""The modules of prettle-batch: the options (options), the photos, their
shards and the journal (photos), the GIMPs (gimp), the pool that hands them
the photos (pool) and the progress display (progress)."""
