#!/bin/sh
# Checks that each program file given was built hardened, from its ELF headers, as lintian's
# hardening tags would: a position-independent program, full RELRO (a read-only relocation table,
# bound at load: GNU_RELRO with BIND_NOW), the stack protector, and with --fortify (optimised
# builds) the C library's checked buffer functions.
#
# usage: check-programs.sh --fortify|--no-fortify PROGRAM...
set -u
case "${1:-}" in
  --fortify) fortify=1 ;;
  --no-fortify) fortify=0 ;;
  *) echo "usage: check-programs.sh --fortify|--no-fortify PROGRAM..." >&2; exit 2 ;;
esac
shift
[ $# -gt 0 ] || { echo "usage: check-programs.sh --fortify|--no-fortify PROGRAM..." >&2; exit 2; }
command -v readelf >/dev/null || { echo "readelf not found (package binutils)"; exit 77; }

failed=0
not_ok() {
  echo "not ok - $1"
  failed=1
}
for program in "$@"; do
  name=$(basename "$program")
  [ -f "$program" ] || { not_ok "$name: no such file $program"; continue; }
  readelf -hW "$program" | grep -Eq 'Type:[[:space:]]+DYN' || not_ok "$name: not position-independent"
  readelf -lW "$program" | grep -q 'GNU_RELRO' || not_ok "$name: no RELRO segment"
  readelf -dW "$program" | grep -Eq '\(BIND_NOW\)|\(FLAGS(_1)?\).*[[:space:]]NOW' ||
    not_ok "$name: symbols bound lazily (no -z now), so RELRO is partial"
  symbols=$(readelf --dyn-syms -W "$program")
  printf '%s\n' "$symbols" | grep -q '__stack_chk_fail' || not_ok "$name: no stack protector"
  if [ "$fortify" -eq 1 ]; then
    printf '%s\n' "$symbols" | grep -Eq '__[a-z0-9_]+_chk(@|$)' ||
      not_ok "$name: none of the C library's checked functions (_FORTIFY_SOURCE)"
  fi
  echo "checked $name"
done
[ "$failed" -eq 0 ] && echo "every program is hardened"
exit "$failed"
