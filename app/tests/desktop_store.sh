# Sourced by the scripts that start the program on a virtual screen under openbox: exits 77
# (skipped) without xvfb-run, xdotool, xprop, ss or openbox; else makes $store, a folder of the
# script's own removed when it ends, with a private runtime folder and a settings store whose tip
# of the day and getting-started form are off, and points the program's folders into it.
for tool in xvfb-run xdotool xprop ss openbox; do
    command -v $tool >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
store=$(mktemp -d)
trap 'rm -rf "$store"' EXIT
trap 'exit 1' INT TERM HUP
mkdir -m 700 "$store/runtime"
printf '%s\n' '; Lumora registry store: HKEY_LOCAL_MACHINE' '' '[SOFTWARE\Qorvex\Lumora]' \
    '"TipsOnStart"="False"' '"GetStarted"="False"' >"$store/HKEY_LOCAL_MACHINE.reg"
export LUMORA_REGISTRY_DIR="$store" XDG_DATA_HOME="$store/data" XDG_CONFIG_HOME="$store/config" HOME="$store" XDG_RUNTIME_DIR="$store/runtime"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
# The steps the scripts source inside xvfb-run.
LUMORA_X11_STEPS="$(cd "$(dirname "$0")" && pwd)/x11_steps.sh"
export LUMORA_X11_STEPS
# A later start waits minutes, not 20 s, for the running copy's answer: on a busy machine the
# sanitized program may take longer than that to answer.
export LUMORA_HAND_OVER_WAIT=240000
