#!/usr/bin/env python3
"""run_state.py PLUG-IN...: the state of a run lives in the run, not in the process.

Reads the symbol table of each built plug-in and fails, naming them, on the
variables of ours in its writable data (.data, .bss and their thread-local
kin; .data.rel.ro is constant): each run's session, dialog and widgets are
objects the run makes and hands to its handlers.  What stays process-wide
is listed below with its reason.  Skipped where the toolchain has no
objdump.
"""
import re
import shutil
import subprocess
import sys

WRITABLE = re.compile(r"^\.(data|bss|tdata|tbss)(?!\.rel\.ro)(\..*)?$")

# The plug-ins' declared static state: the image of the run, its size when
# the run began, and the value record GIMP's Repeat reads.
DECLARED = {"image_ID", "width", "height", "pvals", "fvals"}

ALLOWED = [
    # The toolchain's and the C library's own.
    re.compile(r"^(completed\.\d+|__TMC_END__|__dso_handle|DW\.ref\.__gxx_personality_v0|\S+@GLIBC\S*)$"),
    # GObject's registration of the plug-in's class.
    re.compile(r"^\w+_private_offset$"),
    re.compile(r"^\w+_get_type\(\)::static_g_define_type_id$"),
    # The message catalogue the process translates with, set as it starts,
    # as gettext's own text domain is.
    re.compile(r"^\(anonymous namespace\)::domain$"),
    # Answers of the GIMP the process talks to, asked once: whether its
    # curves and levels work on perceptual values, and the curves it plotted.
    re.compile(r"^effects::\(anonymous namespace\)::(curves_are_perceptual|levels_are_perceptual)\(\)::perceptual$"),
    re.compile(r"^effects::\(anonymous namespace\)::plotted_curves\(\)::cache$"),
]


def allowed(name):
    name = re.sub(r"^guard variable for ", "", name)
    return name in DECLARED or any(pattern.match(name) for pattern in ALLOWED)


def writable_variables(executable):
    table = subprocess.run(["objdump", "-t", "-C", executable], check=True, capture_output=True,
                           text=True).stdout
    found = []
    for line in table.splitlines():
        # ADDRESS FLAGS SECTION SIZE NAME; the flags hold "O" for an object.
        match = re.match(r"^[0-9a-f]+ (.{7}) (\S+)\s+[0-9a-f]+\s+(?:\.hidden )?(.+)$", line)
        if match and "O" in match.group(1) and WRITABLE.match(match.group(2)):
            found.append((match.group(2), match.group(3).strip()))
    return found


def main(executables):
    if not shutil.which("objdump"):
        print("objdump is missing: nothing to read")
        return 77
    failures = []
    for executable in executables:
        for section, name in writable_variables(executable):
            if not allowed(name):
                failures.append(f"{executable}: {section}: {name}")
    if failures:
        print("Process-wide variables that belong to a run (make them part of its state):")
        print("\n".join(failures))
        return 1
    print(f"{len(executables)} plug-ins: no run state outside the run")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
