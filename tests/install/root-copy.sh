# Sourced by the install tests that run inside tools/gimp3-env: a throw-away
# copy of the GIMP 3 root, for installing as root does without touching it.
#
#   root_copy_enter "$0" "$@" first thing: runs the test again in a mount
#                             namespace of its own, or skips it (77) where it
#                             does not run as root
#   root_copy_start WORK      an overlay of / (the root's own files, without the
#                             mounts on it) at WORK/root; what is written there
#                             lands in WORK/upper.  Needs root (the env is).
#   in_root_copy WORK CMD...  runs CMD as root inside it, with /proc, /dev, a
#                             fresh /tmp and the checkout (read-write, for the
#                             build folder) at their places.
#   root_copy_changes WORK    prints what the copy gained or lost against the
#                             root, one path a line (a "-" before one it lost),
#                             outside /var, /tmp, /root and /run (apt's and
#                             dpkg's state, caches, GIMP's profile)
# The overlay lives in the private mount namespace of the test
# (unshare --mount, which the test takes at its start), so it ends with it.

root_copy_enter() {
  [ -z "${IN_PRIVATE_MOUNTS:-}" ] || return 0
  if [ "$(id -u)" != 0 ]; then
    echo "skipped: a copy of the root needs root (tools/gimp3-env runs the tests as root)"
    exit 77
  fi
  # Inside the env's chroot / is no mount point, and the env's namespace is
  # private already; on a host, mounts must not reach the host's namespace.
  local propagation=private
  unshare --mount --propagation private true 2>/dev/null || propagation=unchanged
  IN_PRIVATE_MOUNTS=1 exec unshare --mount --propagation "$propagation" -- "$@"
}

root_copy_start() {
  local work=$1
  mkdir -p "$work/upper" "$work/work" "$work/root"
  mount -t overlay overlay -o "lowerdir=/,upperdir=$work/upper,workdir=$work/work" "$work/root"
  mount -t proc proc "$work/root/proc"
  mount --rbind /dev "$work/root/dev"
  mount --make-rslave "$work/root/dev"
  mount -t tmpfs -o mode=1777 tmpfs "$work/root/tmp"
  local checkout
  checkout=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  mkdir -p "$work/root$checkout"
  mount --rbind "$checkout" "$work/root$checkout"
}

in_root_copy() {
  local work=$1; shift
  chroot "$work/root" /usr/bin/env -C / HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

root_copy_changes() {
  local work=$1 path
  (cd "$work/upper" && find . -mindepth 1 \( -path ./var -o -path ./tmp -o -path ./root -o -path ./run \) -prune -o -print) |
    sed 's|^\.||' | sort | while read -r path; do
      if [ -c "$work/upper$path" ] && [ ! -s "$work/upper$path" ]; then
        echo "-$path"                      # a whiteout: removed from the root
      elif [ -d "$work/upper$path" ] && [ ! -L "$work/upper$path" ] && [ -d "$path" ]; then
        :                                  # a folder of the root, copied up for a change inside
      else
        echo "$path"
      fi
    done
}

# gimp_procedures WORK PROFILE [GIMPRC-LINE]: starts the headless GIMP of the
# copy at WORK (of this root itself where WORK is "") with a fresh profile
# PROFILE, its gimprc holding GIMPRC-LINE, and prints "NAME|AUTHORS" for each
# of the three procedures that its procedure database holds.
gimp_procedures() {
  local work=$1 profile=$2 gimprc=${3:-} run=() outside=$2
  if [ -n "$work" ]; then
    run=(in_root_copy "$work")
    outside=$work/root$profile
  fi
  mkdir -p "$outside"
  [ -z "$gimprc" ] || echo "$gimprc" >"$outside/gimprc"
  "${run[@]}" env GIMP3_DIRECTORY="$profile" HOME="$profile" LANG=C LC_ALL=C \
    timeout 600 "$("${run[@]}" sh -c 'command -v gimp-console-3.2 || command -v gimp-console-3.0 || command -v gimp-console')" \
    -i --quit --batch-interpreter=python-fu-eval -b "
from gi.repository import Gimp
with open('$profile/procedures.txt', 'w') as out:
    for name in ('plug-in-prettle', 'plug-in-rimline', 'plug-in-frayedge'):
        procedure = Gimp.get_pdb().lookup_procedure(name)
        if procedure:
            out.write('%s|%s\\n' % (name, procedure.get_authors()))
" >"$outside/gimp.log" 2>&1 || true
  cat "$outside/procedures.txt" 2>/dev/null || true
}
