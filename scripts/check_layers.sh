#!/usr/bin/env bash
# Fails when an #include, or a library a target links (target_link_libraries in a folder's
# CMakeLists.txt), runs against the layers of the source folders, lowest first:
#   base -> screen, config -> rules -> core -> cw, voice, serial, tools, net -> device -> app
# A folder includes its own headers and those of folders below it, never one beside it or above it, and
# its targets link only libraries of those folders (a folder's headers target tarn_<folder>_headers
# counts as that folder). txtlog/ (the converter) sees base/ and the device modules it needs, never the
# logger's modules. tests/, bench/ and fuzz/ may include and link any folder.
#   scripts/check_layers.sh             check the tree (exit 1 on a violation, each one listed)
#   scripts/check_layers.sh --matrix    also print the folder include matrix (from-folder x to-folder)
#   scripts/check_layers.sh --root DIR  check the tree at DIR instead of this repository
#   scripts/check_layers.sh FILE...     check only these files (paths from the repository root)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
own_tree=1

rank() {
  case $1 in
    base) echo 0 ;; screen|config) echo 1 ;; rules) echo 2 ;; core) echo 3 ;;
    cw|voice|serial|tools|net) echo 4 ;; device) echo 5 ;; app) echo 6 ;; *) echo "" ;;
  esac
}

# The device modules TXTLOG links: its console's terminal and shutdown, and the host files.
txtlog_device_ok() {
  case $1 in device/shutdown.h|device/host_files.h|device/tty_modes.h) return 0 ;; esac
  return 1
}

# The device libraries TXTLOG links, for those headers.
txtlog_device_link_ok() {
  case $1 in tarn_shutdown|tarn_host_files) return 0 ;; esac
  return 1
}

# Edges still against the layers, each with its reason; nothing else may be added here.
allowed=()

declare -A allowed_seen=()
is_allowed() {
  local entry
  for entry in "${allowed[@]}"; do
    if [ "$entry" = "$1 $2" ]; then
      allowed_seen[$entry]=1
      return 0
    fi
  done
  return 1
}

matrix=0
whole_tree=1
files=()
while [ $# -gt 0 ]; do
  case $1 in
    --matrix) matrix=1 ;;
    --root) root=$2; own_tree=0; shift ;;
    *) files+=("$1"); whole_tree=0 ;;
  esac
  shift
done
cd "$root" || exit 2
if [ ${#files[@]} -eq 0 ]; then
  if [ $own_tree -eq 1 ] && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.h' '*.cpp')
  else
    mapfile -t files < <(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)
  fi
fi

declare -A counts=()
violations=0
for f in "${files[@]}"; do
  from=${f%%/*}
  [ "$from" = "$f" ] && continue
  while IFS=: read -r line header; do
    to=${header%%/*}
    # A header beside the file ("logger_rig.h") or found relative to it ("../x.h") is its own folder's.
    [ "$to" = "$header" ] && continue
    [ "${to#.}" != "$to" ] && continue
    counts[$from,$to]=$(( ${counts[$from,$to]:-0} + 1 ))
    [ "$from" = "$to" ] && continue
    ok=0
    case $from in
      tests|bench|fuzz) ok=1 ;;
      txtlog) if [ "$to" = base ] || txtlog_device_ok "$header"; then ok=1; fi ;;
      *)
        rf=$(rank "$from"); rt=$(rank "$to")
        if [ -n "$rf" ] && [ -n "$rt" ] && [ "$rt" -lt "$rf" ]; then ok=1; fi ;;
    esac
    if [ $ok -eq 0 ] && ! is_allowed "$f" "$header"; then
      echo "$f:$line: #include \"$header\": $from/ may not include $to/" >&2
      violations=$((violations + 1))
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "$f" |
           sed -E 's/^([0-9]+):[^"]*"([^"]+)".*/\1:\2/')
done

# The link lines: each add_library / add_executable names its folder's target, each
# target_link_libraries (over as many lines as it takes) the libraries it links.
cmake_commands() {
  awk '
    { sub(/#.*/, "") }
    depth == 0 && match($0, /(add_library|add_executable|target_link_libraries)[[:space:]]*\(/) {
      cmd = $0; start = NR; depth = 0
    }
    cmd != "" {
      if (NR != start) cmd = cmd " " $0
      depth += gsub(/\(/, "(", $0) - gsub(/\)/, ")", $0)
      if (depth <= 0) {
        gsub(/[()]/, " ", cmd)
        print start, cmd
        cmd = ""; depth = 0
      }
    }' "$1"
}

links=0
if [ $whole_tree -eq 1 ]; then
  declare -A target_folder=()
  cmake_files=()
  for c in */CMakeLists.txt; do
    from=${c%%/*}
    case $from in tests|bench|fuzz) continue ;; esac
    cmake_files+=("$c")
    while read -r _ cmd name _; do
      case $cmd in add_library|add_executable) target_folder[$name]=$from ;; esac
    done < <(cmake_commands "$c")
  done
  for c in "${cmake_files[@]}"; do
    from=${c%%/*}
    while read -r line cmd name rest; do
      [ "$cmd" = target_link_libraries ] || continue
      for lib in $rest; do
        case $lib in tarn_*) ;; *) continue ;; esac
        to=${target_folder[$lib]:-}
        if [ -z "$to" ] && [[ $lib =~ ^tarn_(.+)_headers$ ]]; then to=${BASH_REMATCH[1]}; fi
        [ -z "$to" ] && continue
        [ "$from" = "$to" ] && continue
        ok=0
        case $from in
          txtlog) if [ "$to" = base ] || txtlog_device_link_ok "$lib"; then ok=1; fi ;;
          *)
            rf=$(rank "$from"); rt=$(rank "$to")
            if [ -n "$rf" ] && [ -n "$rt" ] && [ "$rt" -lt "$rf" ]; then ok=1; fi ;;
        esac
        if [ $ok -eq 0 ]; then
          echo "$c:$line: target_link_libraries($name ... $lib): $from/ may not link $to/" >&2
          links=$((links + 1))
        fi
      done
    done < <(cmake_commands "$c")
  done
fi

# The list only shrinks: an edge that is gone must leave it (checked on the whole tree only).
if [ $whole_tree -eq 1 ] && [ $own_tree -eq 1 ]; then
  for entry in "${allowed[@]}"; do
    if [ -z "${allowed_seen[$entry]:-}" ]; then
      echo "scripts/check_layers.sh: the allowed edge \"$entry\" no longer exists: remove it" >&2
      violations=$((violations + 1))
    fi
  done
fi

if [ $matrix -eq 1 ]; then
  froms=$(for k in "${!counts[@]}"; do echo "${k%%,*}"; done | sort -u)
  tos=$(for k in "${!counts[@]}"; do echo "${k#*,}"; done | sort -u)
  printf '%-8s' 'from\to'
  for t in $tos; do printf '%7s' "$t"; done
  echo
  for fr in $froms; do
    printf '%-8s' "$fr"
    for t in $tos; do printf '%7s' "${counts[$fr,$t]:-.}"; done
    echo
  done
fi

if [ $violations -gt 0 ] || [ $links -gt 0 ]; then
  echo "check_layers: $violations include(s) and $links link(s) against the layers" >&2
  exit 1
fi
