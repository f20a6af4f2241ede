#!/usr/bin/env bash
# drive-dialog.sh SHOT_DIR ACTION...
#
# Plays a user at the Prettle dialog on $DISPLAY: waits for the window and
# its first page of thumbnails, then runs the actions in order.  Places are
# taken from the window's corners, for a photo whose preview is 480 x 320
# (a 600 x 400 photo) in the C locale with the DejaVu fonts.
#   invert | warm          click that thumbnail of the effect browser's Basic page
#   double-invert          double-click Invert
#   gothic-style           click that thumbnail of the LOMO page
#   color-pencil | tv-lines | relief
#                          click that thumbnail of the Art page
#   brightness             click the Brightness slider three quarters along
#   opacity                click the Effect Opacity slider about half way
#   drag-brightness        press on the Brightness slider three quarters along
#                          and drag it in 30 moves of 10 pixels past its
#                          right end, then let go: Brightness at its maximum
#   key KEY[+KEY...]       press those keys in turn (xdotool's names: Tab,
#                          Up, Page_Up, Return...), a moment apart
#   type TEXT              type TEXT where the keyboard focus is
#   lomo-tab | art-tab | basic-tab
#                          switch the effect browser's page
#   color-tab              switch the adjustment notebook to "Color"
#   keys:K1,K2...          press those keys in turn, as xdotool names them
#                          (alt+l, Return, Tab, ctrl+z, Escape, Right)
#   type:TEXT              type TEXT where the keyboard is
#   ok-key                 press OK with its mnemonic, Alt+O
#   end-by-keys:K1,K2...   press those keys, which end the dialog (Escape
#                          for Cancel), and wait for it to go
#   shot NAME              screenshot of the screen into SHOT_DIR/NAME.png
#   preview-shot NAME      the same of the preview alone (480 x 320)
#   ok | cancel            press the dialog's button
#   close                  ask the window to close, as a window manager does
# Ends with status 0 when every action ran.
set -euo pipefail
shots=$1; shift

. "$(dirname "${BASH_SOURCE[0]}")/dialog-driver.sh"
wait_for_dialog Prettle 800

for action in "$@"; do
  case $action in
    invert) click $((right - 254)) $((Y + 397)) 1.5 ;;
    warm) click $((right - 254)) $((Y + 100)) 1.5 ;;
    double-invert) xdotool mousemove --sync $((right - 254)) $((Y + 397)) click --repeat 2 --delay 80 1; sleep 2 ;;
    gothic-style) click $((right - 106)) $((Y + 100)) 1.5 ;;
    color-pencil) click $((right - 400)) $((Y + 324)) 1.5 ;;
    tv-lines) click $((right - 259)) $((Y + 324)) 1.5 ;;
    relief) click $((right - 112)) $((Y + 324)) 1.5 ;;
    brightness) click $((X + 243)) $((Y + 92)) ;;
    drag-brightness)
      xdotool mousemove --sync $((X + 243)) $((Y + 92)) mousedown 1
      for step in $(seq 1 30); do
        xdotool mousemove $((X + 243 + 10 * step)) $((Y + 92)); sleep 0.02
      done
      xdotool mouseup 1; sleep 1.5 ;;
    opacity) click $((X + 635)) $((Y + 420)) ;;
    key:*) for key in $(echo "${action#key:}" | tr + ' '); do xdotool key "$key"; sleep 0.3; done; sleep 0.6 ;;
    type:*) xdotool type --delay 80 -- "${action#type:}"; sleep 0.3 ;;
    lomo-tab) click $((right - 372)) $((Y + 44)); sleep 2 ;;
    art-tab) click $((right - 151)) $((Y + 44)); sleep 3 ;;
    basic-tab) click $((right - 441)) $((Y + 44)) ;;
    color-tab) click $((X + 130)) $((Y + 44)) ;;
    ok) press_to_close 47 20 ;;
    cancel) press_to_close 136 20 ;;
    close) close_to_end ;;
    keys:*) press_keys "${action#keys:}" ;;
    ok-key) ok_by_keys ;;
    end-by-keys:*)
      IFS=, read -ra keys <<<"${action#end-by-keys:}"
      xdotool windowfocus --sync "$window" key --delay 100 "${keys[@]}"
      gone_soon || { echo "the dialog did not close" >&2; close_window "$window"; exit 1; } ;;
    type:*) xdotool windowfocus --sync "$window" type --delay 20 "${action#type:}"; sleep 0.5 ;;
    shot:*) shot "$shots/${action#shot:}.png" ;;
    preview-shot:*)
      mkdir -p "$shots"
      xwd -root -silent | convert xwd:- -crop 480x320+$((X + 432))+$((Y + 72)) +repage "$shots/${action#preview-shot:}.png" ;;
    *) echo "drive-dialog: unknown action $action" >&2; exit 2 ;;
  esac
done
