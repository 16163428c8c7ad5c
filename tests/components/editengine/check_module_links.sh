#!/usr/bin/env bash
# Fails when a module needs a library of the windowing side (Qt Gui, Widgets, Svg, D-Bus): the
# engine's modules must load in a process without a display.
#   check_module_links.sh <module>...
set -euo pipefail
status=0
for module in "$@"; do
  needed="$(ldd "$module")"
  if found="$(grep -E 'libQt6(Gui|Widgets|Svg|DBus)\.so|libdbus-1\.so' <<<"$needed")"; then
    echo "$module needs:" >&2
    echo "$found" >&2
    status=1
  fi
done
exit $status
