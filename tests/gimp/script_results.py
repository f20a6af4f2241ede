"""What an in-GIMP test script reports: each check as it is made, and the
count that run-in-gimp.sh reads from $GUI_TEST_RESULT at the end.

run-in-gimp.sh puts this folder on the script's path.
"""
import os

passed = failed = 0


def check(ok, what, show_passes=True):
    """Counts a check; prints it (a failure always)."""
    global passed, failed
    if ok:
        passed += 1
    else:
        failed += 1
    if show_passes or not ok:
        print(("ok   " if ok else "FAIL ") + what, flush=True)
    return ok


def write_result():
    """The count, for run-in-gimp.sh, and on the log."""
    with open(os.environ["GUI_TEST_RESULT"], "w") as out:
        out.write("%d passed, %d failed\n" % (passed, failed))
    print("%d passed, %d failed" % (passed, failed), flush=True)
