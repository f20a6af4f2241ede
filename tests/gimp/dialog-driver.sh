# What the dialog drivers share: waiting for a plug-in's dialog on $DISPLAY,
# clicking, closing it as a window manager does, and screenshots.  Source it,
# then call wait_for_dialog TITLE MIN_WIDTH; it sets window, X, Y, WIDTH,
# HEIGHT, right and bottom.  A driver that fails closes the dialog, so that
# the run under test ends and reports instead of waiting for a user.

wait_for_dialog() {
  dialog_title=$1
  trap end_on_failure EXIT
  # A search that meets a window while it is destroyed (the previous run's
  # dialog going) fails with BadWindow; it is asked again.
  window=
  for _ in $(seq 600); do
    window=$(xdotool search --name "^$1\$" 2>/dev/null | head -1) || true
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "$1: no dialog came" >&2; exit 1; }
  # The window grows to its full size once its content is built.
  for _ in $(seq 600); do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$WIDTH" -gt "$2" ] && break
    sleep 0.1
  done
  [ "$WIDTH" -gt "$2" ] || { echo "$1: the dialog never finished building" >&2; exit 1; }
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$window")"
  right=$((X + WIDTH)) bottom=$((Y + HEIGHT))
}

shot() {
  mkdir -p "$(dirname "$1")"
  xwd -root -silent | convert xwd:- "$1"
}

# Presses keys on the dialog as a user at the keyboard: $1 holds xdotool's
# key names, a comma between two presses ("shift+Tab,Right,space").  The
# user waits for the preview after each.
press_keys() {
  xdotool windowfocus --sync "$window"
  local name names
  IFS=, read -ra names <<<"$1"
  for name in "${names[@]}"; do
    xdotool key --clearmodifiers "$name"
    sleep 0.4
  done
  sleep 1
}

# A user waits for the preview before the next click; a click that comes
# while a thumbnail's effect is still running can be lost.
click() { xdotool mousemove --sync "$1" "$2" click 1; sleep "${3:-0.6}"; }

# Sends WM_DELETE_WINDOW, the request a window manager makes for the title
# bar's close button.
close_window() {
  python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
d = x.XOpenDisplay(None)
w = int(sys.argv[1])
e = Event()
e.xclient.type = 33  # ClientMessage
e.xclient.window = w
e.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.xclient.format = 32
e.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XSendEvent(d, w, 0, 0, ctypes.byref(e))
x.XFlush(d)
PY
}

# True once the window has gone, within ten seconds.
gone_soon() {
  for _ in $(seq 40); do
    xdotool getwindowname "$window" >/dev/null 2>&1 || return 0
    sleep 0.25
  done
  return 1
}

# Asks the window to close and waits for it to go; a request that came while
# the dialog was too busy to take it is repeated.
close_to_end() {
  for _ in 1 2 3; do
    close_window "$window"
    gone_soon && return 0
  done
  echo "the dialog did not close" >&2
  exit 1
}

# Presses the button DX, DY from the window's bottom right corner, which
# ends the dialog, and waits for the window to go.  The corner is read anew,
# since the window may have grown meanwhile.  A click that GIMP was too busy
# to take is repeated; a dialog that stays open is closed so that the run
# under test ends, and the driver fails.
press_to_close() {
  for _ in 1 2 3; do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --sync $((X + WIDTH - $1)) $((Y + HEIGHT - $2)) click 1
    gone_soon && return 0
  done
  echo "the dialog did not close" >&2
  close_window "$window"
  exit 1
}

# Presses OK by its mnemonic, Alt+O, and waits for the window to go; a
# dialog that stays open is closed so that the run under test ends, and the
# driver fails.
ok_by_keys() {
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers alt+o
  gone_soon && return 0
  echo "Alt+O did not close the dialog" >&2
  close_window "$window"
  exit 1
}

# The EXIT trap of a driver: on failure, every window with the dialog's
# title is asked to close, looking for one for a while if none is up yet.
end_on_failure() {
  local status=$? w found=
  trap - EXIT
  [ "$status" -eq 0 ] && exit 0
  for _ in $(seq 60); do
    for w in $(xdotool search --name "^$dialog_title\$" 2>/dev/null || true); do
      close_window "$w" 2>/dev/null || true
      found=1
    done
    [ -n "$found" ] && break
    sleep 0.5
  done
  exit "$status"
}
