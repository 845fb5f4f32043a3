#!/bin/sh
# The session ended from outside, on the real program on a virtual screen. SIGTERM, with the
# shown picture turned and a dialog open, and SIGHUP each close the program with status
# 0 and no question: the picture stays as it was (sha256sum), the settings and the data-folder
# lists are written. SIGKILL writes nothing: every file stays as it was. The program runs from a
# program folder of its own (its data folder too, when the user owns it). Exits 77 (skipped)
# without xvfb-run or xdotool.
set -e
program=$(readlink -f "$1")
picture="$2"
for tool in xvfb-run xdotool sha256sum; do
    command -v $tool >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
store=$(mktemp -d)
trap 'rm -rf "$store"' EXIT
mkdir -m 700 "$store/runtime"
mkdir "$store/program" "$store/pics"
ln "$program" "$store/program/lumora" 2>/dev/null || cp "$program" "$store/program/lumora"
for file in "$(dirname "$program")"/*; do
    case "$(basename "$file")" in
    lumora | fuzz_* | *.lst | *.txt | *.bkmk | *.dat | *.che | *.ini | Cache | Thumbs) ;;
    *) ln -s "$file" "$store/program/" ;;
    esac
done
for file in FAQ.txt lmtips.ini; do cp "$(dirname "$program")/$file" "$store/program/"; done
cp "$picture" "$store/pics/a.bmp"
export LUMORA_REGISTRY_DIR="$store" XDG_DATA_HOME="$store/data" XDG_CONFIG_HOME="$store/config" \
    XDG_CACHE_HOME="$store/cache" HOME="$store" XDG_RUNTIME_DIR="$store/runtime"
LUMORA_X11_STEPS="$(cd "$(dirname "$0")" && pwd)/x11_steps.sh"
export LUMORA_X11_STEPS
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
# A first start, unattended, sets up the store: the starts below ask nothing of a new user.
QT_QPA_PLATFORM=offscreen LUMORA_QUIT_WHEN_READY=1 "$store/program/lumora" >/dev/null 2>&1
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" sh -c '
    program="$1"; picture="$2"; store="$LUMORA_REGISTRY_DIR"
    . "$LUMORA_X11_STEPS"
    fail() { echo "$1"; stacks "$pid"; [ -n "$pid" ] && kill -9 $pid 2>/dev/null; exit 1; }
    lists() { find "$store/program" "$XDG_DATA_HOME" -maxdepth 2 -type f \( -name bkmks.lst -o -name favdir.txt -o -name dirs.lst \) 2>/dev/null; }
    # Everything the program keeps, as sha256sum sees it.
    kept() { find "$store" -path "$store/runtime" -prune -o -type f ! -name lumora -print | sort | xargs sha256sum; }
    original=$(sha256sum < "$picture")
    # Starts the program on the picture; true once the window shows it (start-up is then over).
    start() {
        "$program" "$picture" >/dev/null 2>&1 &
        pid=$!
        await shown "^Lumora - a.bmp" || fail "the window never showed the picture"
        window=$(window "^Lumora - a.bmp")
    }
    keys() {
        timeout 60 xdotool windowactivate --sync $window 2>/dev/null || true
        timeout 60 xdotool windowfocus --sync $window keydown alt keydown "$1" keyup "$1" keyup alt || fail "the window never took the keys"
    }
    # Ends the program with a signal: it must end by itself, with status 0.
    ended() { ! kill -0 $pid 2>/dev/null || [ "$(cut -d" " -f3 /proc/$pid/stat 2>/dev/null)" = Z ]; }
    end() {
        kill -$1 $pid
        await ended || fail "SIG$1 did not end the program"
        status=0
        wait $pid || status=$?
        pid=
        [ $1 = KILL ] || [ $status = 0 ] || fail "SIG$1 ended the program with status $status"
    }
    # Every list and a setting taken away, and the closing question asked for: a close writes
    # them back, and asks nothing.
    forget() {
        lists | xargs rm -f
        sed -i "/\"SlideshowDelay\"/d; s/\"ConfirmClosure\"=\"False\"/\"ConfirmClosure\"=\"True\"/" "$store"/*.reg
    }
    written() {
        [ "$(lists | wc -l)" = 3 ] || fail "after SIG$1 the lists are $(lists)"
        grep -q "\"SlideshowDelay\"" "$store"/*.reg || fail "after SIG$1 the settings were not written"
        [ "$(sha256sum < "$picture")" = "$original" ] || fail "after SIG$1 the picture changed"
    }

    forget
    start
    # Alt+comma turns the picture; the first change of a run tells about changes in a dialog,
    # which stays open.
    keys comma
    await shown "Image Changes" || fail "no dialog open"
    end TERM
    written TERM

    forget
    start
    end HUP
    written HUP

    forget
    before=$(kept)
    start
    end KILL
    [ "$(kept)" = "$before" ] || { echo "$before" > "$store/before"; kept | diff "$store/before" - || true; fail "SIGKILL changed what the program keeps"; }
' session "$store/program/lumora" "$store/pics/a.bmp"
