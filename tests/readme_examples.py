#!/usr/bin/env python3
"""The README shows each scripting example of docs/examples verbatim, so that
the examples the tests run are the ones a user copies."""
import os
import sys

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
readme = open(os.path.join(top, "README.md")).read()
examples = os.path.join(top, "docs", "examples")
missing = [name for name in sorted(os.listdir(examples))
           if "```%s\n%s```" % ("python" if name.endswith(".py") else "scheme",
                                open(os.path.join(examples, name)).read()) not in readme]
for name in missing:
    print("README.md does not show docs/examples/%s as it stands" % name)
sys.exit(1 if missing or not os.listdir(examples) else 0)
