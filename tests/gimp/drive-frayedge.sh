#!/usr/bin/env bash
# drive-frayedge.sh SHOT_DIR ACTION...
#
# Plays a user at the Frayedge dialog on $DISPLAY.  Places are taken from the
# window's corners, for a photo whose preview is 480 x 320 (a 600 x 400
# photo) in the C locale with the DejaVu fonts; a user page's tab is found
# where the first of them lies when its name is short.
#   pick:N        click the N-th mask (1 to 15) of the "Top" page
#   user-page     click the tab of the first user page (the second tab)
#   pick-user:N   click the N-th cell of the user page shown
#   copy:FROM:TO  copy the file FROM over TO, as another program might
#   remove:FILE   delete FILE
#   opacity-half  click the Border opacity slider half way
#   keys:K1,K2... press those keys (xdotool's names) on the dialog
#   ok-key        press OK with its mnemonic, Alt+O
#   shot:NAME     screenshot of the screen into SHOT_DIR/NAME.png
#   preview-shot:NAME  screenshot of the preview picture only (the preview
#                 sits in the middle of its column, which grows with the window)
#   preview-shot-like:NAME:EARLIER  the same, taken once the preview shows
#                 what the shot EARLIER showed (at most 20 s later)
#   press-preview | release-preview   hold the mouse button down on the
#                 preview, let it go
#   hold-key | release-key   the same with the backslash key
#   ok | cancel   press the dialog's button
# Ends with status 0 when every action ran.
set -euo pipefail
shots=$1; shift
. "$(dirname "${BASH_SOURCE[0]}")/dialog-driver.sh"
wait_for_dialog Frayedge 700

preview_shot() {
  mkdir -p "$shots"
  xwd -root -silent | convert xwd:- -crop 500x360+$((X + 147))+$((Y + HEIGHT / 2 - 182)) +repage -trim +repage "$1"
}
# A digest of a picture's pixels alone (a PNG also holds its dates).
pixels() { [ -f "$1" ] && convert "$1" rgb:- | md5sum; }

for action in "$@"; do
  case $action in
    pick:*)
      n=$((${action#pick:} - 1))
      click $((right - 266 + (n % 3) * 91)) $((Y + 147 + (n / 3) * 105)) 1.5 ;;
    pick-user:*)
      n=$((${action#pick-user:} - 1))
      click $((right - 268 + (n % 3) * 91)) $((Y + 145 + (n / 3) * 105)) 1.5 ;;
    user-page) click $((right - 223)) $((Y + 73)) 1.5 ;;
    copy:*) pair=${action#copy:}; cp -- "${pair%%:*}" "${pair#*:}" ;;
    remove:*) rm -f -- "${action#remove:}" ;;
    opacity-half) click $((X + 105)) $((Y + 104)) 1.0 ;;
    ok) press_to_close 47 20 ;;
    cancel) press_to_close 136 20 ;;
    keys:*) press_keys "${action#keys:}" ;;
    ok-key) ok_by_keys ;;
    shot:*) shot "$shots/${action#shot:}.png" ;;
    preview-shot:*) preview_shot "$shots/${action#preview-shot:}.png" ;;
    preview-shot-like:*)
      # The preview once it shows what an earlier shot showed, or after 20 s
      # (a dialog's pieces come later on a loaded machine).
      shots_named=${action#preview-shot-like:}
      for _ in $(seq 40); do
        preview_shot "$shots/${shots_named%%:*}.png"
        [ "$(pixels "$shots/${shots_named%%:*}.png")" != "$(pixels "$shots/${shots_named#*:}.png")" ] || break
        sleep 0.5
      done ;;
    press-preview) xdotool mousemove --sync $((X + 397)) $((Y + HEIGHT / 2)) mousedown 1; sleep 0.8 ;;
    release-preview) xdotool mouseup 1; sleep 0.8 ;;
    hold-key) xdotool windowfocus --sync "$window" keydown backslash; sleep 0.8 ;;
    release-key) xdotool keyup backslash; sleep 0.8 ;;
    *) echo "drive-frayedge: unknown action $action" >&2; exit 2 ;;
  esac
done
