#!/usr/bin/env bash
# drive-rimline.sh SHOT_DIR ACTION...
#
# Plays a user at the Rimline dialog on $DISPLAY.  Places are taken from the
# window's corners, for a photo whose preview is 480 x 320 (a 600 x 400
# photo) in the C locale with the DejaVu fonts.
#   pick:N        click the N-th frame (1 to 12, the four rows in view) of the "Top" page
#   keys:K1,K2... press those keys (xdotool's names) on the dialog
#   ok-key        press OK with its mnemonic, Alt+O
#   shot:NAME     screenshot of the screen into SHOT_DIR/NAME.png
#   ok | cancel   press the dialog's button
# Ends with status 0 when every action ran.
set -euo pipefail
shots=$1; shift
. "$(dirname "${BASH_SOURCE[0]}")/dialog-driver.sh"
wait_for_dialog Rimline 700

for action in "$@"; do
  case $action in
    pick:*)
      n=$((${action#pick:} - 1))
      click $((right - 268 + (n % 3) * 93)) $((Y + 143 + (n / 3) * 105)) 1.5 ;;
    ok) press_to_close 47 20 ;;
    cancel) press_to_close 136 20 ;;
    keys:*) press_keys "${action#keys:}" ;;
    ok-key) ok_by_keys ;;
    shot:*) shot "$shots/${action#shot:}.png" ;;
    *) echo "drive-rimline: unknown action $action" >&2; exit 2 ;;
  esac
done
