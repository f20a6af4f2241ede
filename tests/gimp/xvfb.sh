# Source it: xvfb_start SIZE LOG starts a private Xvfb display of SIZE
# (e.g. 1280x1024x24), exports DISPLAY and sets $xvfb to its pid; LOG gets
# its messages.  Returns non-zero when no display started.
#
# Each GIMP 3 environment has its own /tmp but shares the machine's network
# namespace, where X servers also listen on abstract sockets that clients
# try first: two environments' servers on the same number would take each
# other's clients (a dialog on another test's display, gone when that test
# ends).  So the server listens on its /tmp socket only, and the number is
# one that no other server on the machine holds, by lock file or abstract
# socket.
#
# -noreset: by default an X server resets when its last client leaves, and a
# client that connects during the reset is refused.  Between two dialogs a
# test often holds no connection, and the next plug-in then failed with
# "cannot open display" (seen on a loaded machine).
xvfb_start() {
  local size=$1 log=$2 number
  for _ in $(seq 20); do
    number=$((100 + RANDOM % 900))
    [ ! -e "/tmp/.X$number-lock" ] || continue
    ! grep -q "@/tmp/.X11-unix/X$number\$" /proc/net/unix 2>/dev/null || continue
    Xvfb ":$number" -screen 0 "$size" -nolisten tcp -nolisten local -noreset >"$log" 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do
      # Up, and ours: the lock holds the pid of the server that won the number.
      if [ -S "/tmp/.X11-unix/X$number" ] &&
         [ "$(tr -d ' \n' <"/tmp/.X$number-lock" 2>/dev/null)" = "$xvfb" ]; then
        export DISPLAY=":$number"
        return 0
      fi
      kill -0 "$xvfb" 2>/dev/null || break
      sleep 0.1
    done
    kill "$xvfb" 2>/dev/null || true
  done
  return 1
}
