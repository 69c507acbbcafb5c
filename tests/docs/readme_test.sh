#!/usr/bin/env bash
# readme_test.sh SOURCE_DIR
#
# The readers shown on the script writers' page (docs/scripting.md) must name
# the key and the values that TrackBeacon writes, spelled as it spells them;
# the Python one must also be valid Python where a Python is at hand (its
# winreg exists on Windows only, so it is compiled, not run). The tools'
# options on every page are checked against the tools themselves by
# command_tables_test.py.
set -euo pipefail
src=$1
readers=$src/docs/scripting.md
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The fenced blocks of one language, one after another.
blocks() {
    awk -v lang="$1" '
        /^[[:space:]]*```/ {
            if (inside) { inside = 0; next }
            fence = $0; sub(/^[[:space:]]*```/, "", fence)
            if (fence == lang) { inside = 1; found = 1 }
            next
        }
        inside { print }
        END { if (!found) exit 1 }' "$readers"
}

# Checks that `text` holds each of the fixed strings that follow.
expect_all() {
    local what=$1 text=$2
    shift 2
    for needle in "$@"; do
        grep -qF -- "$needle" <<<"$text" || fail "$what does not name $needle"
    done
}

value_names=('"Playing"' '"Title"' '"Artist"' '"Album"')
# The bridge's extras, in a key of their own.
extras_names=('"App"' '"DurationMs"' '"PositionMs"' '"PositionAtUnixMs"' '"RatePercent"' '"Cover"')

python=$(blocks python) || fail "no python block"
expect_all "the Python reader" "$python" 'winreg.HKEY_CURRENT_USER' 'r"SOFTWARE\TrackBeacon"' "${value_names[@]}"
expect_all "the Python reader of the extras" "$python" 'r"SOFTWARE\TrackBeacon Bridge"' "${extras_names[@]}"
if command -v python3 >/dev/null; then
    python3 -c 'import sys; compile(sys.stdin.read(), "scripting.md python block", "exec")' <<<"$python" ||
        fail "the Python reader is not valid Python"
fi

powershell=$(blocks powershell) || fail "no powershell block"
expect_all "the PowerShell reader" "$powershell" "'HKCU:\\SOFTWARE\\TrackBeacon'" '.Playing' '.Title' '.Artist' '.Album'
expect_all "the PowerShell reader of the extras" "$powershell" "'HKCU:\\SOFTWARE\\TrackBeacon Bridge'" '.App' \
    '.DurationMs' '.PositionMs' '.PositionAtUnixMs' '.RatePercent' '.Cover'

csharp=$(blocks csharp) || fail "no C# block"
expect_all "the C# reader" "$csharp" 'Registry.CurrentUser' '@"SOFTWARE\TrackBeacon"' "${value_names[@]}"

autohotkey=$(blocks autohotkey) || fail "no AutoHotkey block"
expect_all "the AutoHotkey reader" "$autohotkey" '"HKCU\SOFTWARE\TrackBeacon"' '"Playing"' '"Title"' '"Artist"'

rainmeter=$(blocks ini) || fail "no Rainmeter block"
expect_all "the Rainmeter measures" "$rainmeter" 'Measure=Registry' 'RegHKey=HKEY_CURRENT_USER' \
    'RegKey=SOFTWARE\TrackBeacon' 'RegValue=Title' 'RegValue=Artist'

# The data contract names every value with its type.
for row in '| `Playing` | `REG_DWORD` |' '| `Title` | `REG_SZ` |' '| `Artist` | `REG_SZ` |' '| `Album` | `REG_SZ` |'; do
    grep -qF -- "$row" "$readers" || fail "the data contract lacks the row $row"
done

for row in '| `App` | `REG_SZ` |' '| `DurationMs` | `REG_QWORD` |' '| `PositionMs` | `REG_QWORD` |' \
    '| `PositionAtUnixMs` | `REG_QWORD` |' '| `RatePercent` | `REG_DWORD` |' '| `Cover` | `REG_SZ` |' \
    '| `CoverHash` | `REG_SZ` |'; do
    grep -qF -- "$row" "$readers" || fail "the extras' data contract lacks the row $row"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "the readers name the key and values"
