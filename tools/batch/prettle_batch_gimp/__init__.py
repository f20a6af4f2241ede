"""The in-GIMP half of prettle-batch, beside prettle_batch_worker.py: what runs inside each worker GIMP."""
