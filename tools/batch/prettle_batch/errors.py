"""A calling error: the message on stderr and exit status 2."""
import sys


def fail_usage(message):
    print("prettle-batch: %s" % message, file=sys.stderr)
    sys.exit(2)
