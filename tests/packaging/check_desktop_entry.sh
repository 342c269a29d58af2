#!/usr/bin/env bash
# The menu entry is valid, names the program in each of the installer's 20
# languages (English is the untranslated key) and carries its app id.
#   check_desktop_entry.sh FILE
set -euo pipefail
entry=$1
status=0
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || status=1
else
    echo "desktop-file-validate is missing (Debian package desktop-file-utils)" >&2
    status=1
fi
for key in Name Comment; do
    grep -q "^$key=" "$entry" || { echo "no $key=" >&2; status=1; }
    for language in ar cs de es fr hi id it ja ko ms nl pt ru sv th tr zh_CN zh_TW; do
        grep -q "^$key\[$language\]=." "$entry" || { echo "no $key[$language]" >&2; status=1; }
    done
done
# Docks match the program's windows (WM_CLASS, the Wayland app id) to the entry.
app_id=$(basename "$entry" .desktop)
grep -qx "StartupWMClass=$app_id" "$entry" || { echo "no StartupWMClass=$app_id" >&2; status=1; }
exit $status
