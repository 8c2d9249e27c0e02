#!/bin/bash
# The bash completion of brevan-inside-cli, run as bash runs it: each line typed so far and the
# words it must offer.
# Usage: completion_test.sh COMPLETION_FILE BIN_DIR
set -u
completion=$1
bin=$2
if [[ ! -r /usr/share/bash-completion/bash_completion ]]; then
  echo "bash-completion is not installed"
  exit 77
fi
source /usr/share/bash-completion/bash_completion
source "$completion"
PATH="$bin:$PATH"

complete_line() {
  local line=$1
  COMP_LINE=$line
  COMP_POINT=${#line}
  # bash breaks words at "=" as well (COMP_WORDBREAKS): "--sim=br" arrives as "--sim" "=" "br".
  read -ra COMP_WORDS <<<"${line//=/ = }"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _brevan_inside_cli
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

fail=0
expect() {
  local got
  got=$(complete_line "$1")
  if [[ $got != "$2" ]]; then
    echo "'$1': offered '$got', expected '$2'"
    fail=1
  fi
}

expect "brevan-inside-cli de" "detect"
expect "brevan-inside-cli c" "capacity checksum copylist"
expect "brevan-inside-cli --sim q" "qj"
expect "brevan-inside-cli --sim brevan detect " "sim0"
expect "brevan-inside-cli --sim brevan --json tag s" "sim0"
expect "brevan-inside-cli --sim qj read sim0 " ""
expect "brevan-inside-cli --sim qj write sim0 0 --pat" "--pattern"
expect "brevan-inside-cli write sim0 0 --pattern 5" "55 5A"
expect "brevan-inside-cli raw sim0 --preset get-" "get-dev-info get-vddt"
expect "brevan-inside-cli --tr" "--trace"
expect "brevan-inside-cli --sim brevan,q" "brevan,qj"
expect "brevan-inside-cli --sim brevan,qj,empty-" "brevan,qj,empty-121"
expect "brevan-inside-cli --sim brevan,qj detect " "sim0 sim1"
expect "brevan-inside-cli --sim brevan,qj detect --a" "--all"
expect "brevan-inside-cli --sim brevan,qj detect --all " ""
expect "brevan-inside-cli --sim brevan,qj watch --a" "--all"
# An option's value joined to it with "=".
expect "brevan-inside-cli --sim=br" "brevan brevan-small"
expect "brevan-inside-cli --sim=brevan,q" "brevan,qj"
expect "brevan-inside-cli --sim=brevan,qj detect " "sim0 sim1"
expect "brevan-inside-cli write sim0 0 --pattern=A" "A5 AA"
# The front end's own options after the command.
expect "brevan-inside-cli --sim qj detect --j" "--json"
expect "brevan-inside-cli detect --sim qj " "sim0"
expect "brevan-inside-cli --vers" "--version"
# Every command the program lists completes.
for command in $(brevan-inside-cli --help | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 {print $1}'); do
  [[ " $(complete_line "brevan-inside-cli ") " == *" $command "* ]] || {
    echo "command $command does not complete"
    fail=1
  }
done
((fail == 0)) && echo "completion offers what was expected"
exit $fail
