#!/bin/sh
# The manual pages against the programs: every command and every long option that a program's
# --help lists is documented in its page, and each page renders without warnings.
# Usage: man_pages.sh SOURCE_DIR BUILD_DIR
set -eu
src=$1
build=$2
pages=$src/docs/man
fail=0

# Long options of a help text ("  --sim TEXT   ..."), without --help.
options() {
  grep -o -- '--[a-z][a-z-]*' | grep -v -x -- '--help' | sort -u
}

documented() {  # PAGE WORD: the word stands in bold in the page
  grep -q -F -- "*$2*" "$pages/$1.1.scd"
}

has_entry() {  # PAGE COMMAND: the command has an entry of its own (a line that starts with it)
  grep -q -- "^\*$2\*" "$pages/$1.1.scd"
}

check_program() {  # PAGE PROGRAM
  page=$1
  program=$2
  [ -x "$program" ] || return 0
  for option in $("$program" --help 2>&1 | options); do
    documented "$page" "$option" || { echo "$page: option $option is not in the manual page"; fail=1; }
  done
  # A short form the page promises for --help is one the program takes, with the same answer.
  if grep -q -F -- '*-h*, *--help*' "$pages/$page.1.scd"; then
    short=$("$program" -h 2>&1) || { echo "$page: the page lists -h, which the program refuses"; fail=1; }
    [ "$short" = "$("$program" --help 2>&1)" ] ||
      { echo "$page: -h does not answer as --help does"; fail=1; }
  fi
}

cli=$build/bin/brevan-inside-cli
check_program brevan-inside-cli "$cli"
check_program brevan-inside "$build/bin/brevan-inside"
check_program brevan-trace-viewer "$build/bin/brevan-trace-viewer"
check_program brevan-inside-query "$build/bin/brevan-inside-query"
commands=$("$cli" --help | sed -n '/^Subcommands:/,$p' | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p')
[ -n "$commands" ] || { echo "no commands read from brevan-inside-cli --help"; fail=1; }
for command in $commands; do
  has_entry brevan-inside-cli "$command" || { echo "brevan-inside-cli: command $command is not in the manual page"; fail=1; }
  for option in $("$cli" "$command" --help | options); do
    documented brevan-inside-cli "$option" ||
      { echo "brevan-inside-cli $command: option $option is not in the manual page"; fail=1; }
  done
done

for built in "$build"/docs/man/*.1.gz; do
  [ -e "$built" ] || { echo "no manual page was built"; fail=1; break; }
  warnings=$(MANWIDTH=80 man --warnings -l "$built" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || { echo "$built: $warnings"; fail=1; }
done
[ $fail -eq 0 ] && echo "manual pages cover the programs"
exit $fail
