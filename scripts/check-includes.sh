#!/usr/bin/env bash
# The application's folders form a stack, written once below, lowest first. Every quoted include in
# Sources/MossbridgeApp/ that names a file of the application ("Folder/File.h") goes to its own folder or a lower
# one, so no two folders include each other; includes of the core and PDF libraries lie below the whole stack
# (their layering is checked by cmake/Layers.cmake). Files beside the folders (main.cpp) sit on top.
# A file in a folder the stack does not place, a quoted include without a folder, a path that names a file of both
# the application and the core, and a folder of Tests/App/ (besides Support/) that mirrors none of the stack are
# refused as well. Exit status 1 lists every refusal.
#
#   scripts/check-includes.sh [checkout]     (run by scripts/test.sh and by CTest)
set -euo pipefail
root="$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}" && pwd)"

stack=(Runtime Updates Appearance Shell Controls Intelligence Import Reports Transactions Rules Review Settings SelfCheck)

app="$root/Sources/MossbridgeApp"
core="$root/Sources/MossbridgeCore"
declare -A floor
for index in "${!stack[@]}"; do floor[${stack[$index]}]=$index; done

errors=()
for folder in "$root"/Tests/App/*/; do
  folder="$(basename "$folder")"
  [ "$folder" = Support ] || [ -n "${floor[$folder]+set}" ] ||
    errors+=("Tests/App/$folder/: mirrors no folder of the stack")
done
cd "$app"
while IFS=: read -r file path; do
  folder="${file%%/*}"
  if [ "$folder" = "$file" ]; then
    own=${#stack[@]}
  elif [ -n "${floor[$folder]+set}" ]; then
    own=${floor[$folder]}
  else
    errors+=("$file: the folder $folder/ has no place in the stack (scripts/check-includes.sh)")
    continue
  fi
  case "$path" in
    '') continue ;;
    *.moc | moc_*) continue ;;
    */*) ;;
    *) errors+=("$file: #include \"$path\" does not name its folder"); continue ;;
  esac
  [ -f "$path" ] || continue
  if [ -f "$core/$path" ]; then
    errors+=("$file: #include \"$path\" names a file of both the application and the core")
    continue
  fi
  target="${path%%/*}"
  if [ "$target" != "$folder" ] && [ "${floor[$target]:-0}" -gt "$own" ]; then
    errors+=("$file: $folder/ may not include $path ($target/ lies above $folder/)")
  fi
done < <(find . \( -name '*.h' -o -name '*.cpp' \) -printf '%P\n' | LC_ALL=C sort | xargs awk '
  # Every file once (so its folder is checked even without includes), then each of its quoted includes.
  FNR == 1 { print FILENAME ":" }
  /^[ \t]*#[ \t]*include[ \t]*"/ { split($0, part, "\""); print FILENAME ":" part[2] }')

if [ ${#errors[@]} -gt 0 ]; then
  echo "Sources/MossbridgeApp/ breaks its stack (lowest first: ${stack[*]}):" >&2
  printf '  %s\n' "${errors[@]}" >&2
  exit 1
fi
echo "Sources/MossbridgeApp/ includes follow its stack: ${stack[*]}"
