#!/usr/bin/env bash
# drive-dialog.sh SHOT_DIR ACTION...
#
# Plays a user at the Prettle dialog on $DISPLAY: waits for the window and
# its first page of thumbnails, then runs the actions in order.  Places are
# taken from the window's corners, for a photo whose preview is 480 x 320
# (a 600 x 400 photo) in the C locale with the DejaVu fonts.
#   invert | warm          click that thumbnail of the effect browser's Basic page
#   brightness             click the Brightness slider three quarters along
#   opacity                click the Effect Opacity slider about half way
#   lomo-tab | basic-tab   switch the effect browser's page
#   color-tab              switch the adjustment notebook to "Color"
#   shot NAME              screenshot of the screen into SHOT_DIR/NAME.png
#   ok | cancel            press the dialog's button
#   close                  ask the window to close, as a window manager does
# Ends with status 0 when every action ran.
set -euo pipefail
shots=$1; shift

window=$(timeout 60 xdotool search --sync --name '^Prettle$' | head -1)
# The window grows to its full size once the first page is built.
for _ in $(seq 600); do
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$WIDTH" -gt 800 ] && break
  sleep 0.1
done
[ "$WIDTH" -gt 800 ] || { echo "drive-dialog: the dialog never finished building" >&2; exit 1; }
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$window")"
right=$((X + WIDTH)) bottom=$((Y + HEIGHT))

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

for action in "$@"; do
  case $action in
    invert) click $((right - 254)) $((Y + 397)) 1.5 ;;
    warm) click $((right - 254)) $((Y + 100)) 1.5 ;;
    brightness) click $((X + 134)) $((Y + 119)) ;;
    opacity) click $((X + 500)) $((Y + 420)) ;;
    lomo-tab) click $((right - 372)) $((Y + 44)); sleep 2 ;;
    basic-tab) click $((right - 441)) $((Y + 44)) ;;
    color-tab) click $((X + 130)) $((Y + 44)) ;;
    ok) click $((right - 47)) $((bottom - 20)) ;;
    cancel) click $((right - 136)) $((bottom - 20)) ;;
    close) close_window "$window" ;;
    shot:*) mkdir -p "$shots"; xwd -root -silent | convert xwd:- "$shots/${action#shot:}.png" ;;
    *) echo "drive-dialog: unknown action $action" >&2; exit 2 ;;
  esac
done
