#!/usr/bin/env bash
# completion_test.sh SHELL DOCS-DIR PROGRAM: runs the generated completion of
# SHELL (bash, zsh or fish) for PROGRAM (sorrel or sorrel-check, named by its
# binary) in that shell, in a scratch directory holding a.yaml, b.yml, c.json
# and sub/, and checks what it offers. The options it must offer are read
# from the real program's --help, which lists exactly the visible ones. A
# missing shell skips (status 77) with a message.
set -euo pipefail

shell=$1
docs=$(realpath -- "$2")
sorrel=$(realpath -- "$3")
program=$(basename "$sorrel")

if ! command -v "$shell" >/dev/null 2>&1; then
  echo "SKIP: $shell is not installed" >&2
  exit 77
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/work" "$tmp/work/sub"
touch "$tmp/work/a.yaml" "$tmp/work/b.yml" "$tmp/work/c.json"
cd "$tmp/work"

# "  -d, --files-dir string   allow ..." gives -d and --files-dir.
help=$("$sorrel" --help)
long_options=$(grep -o -- '--[a-z][a-z-]*' <<<"$help" | LC_ALL=C sort)
short_options=$(grep -o -- '^ *-[A-Za-z],' <<<"$help" | tr -d ' ,' | LC_ALL=C sort)
if [[ -z $long_options || -z $short_options ]]; then
  echo "FAIL: no options found in the output of $sorrel --help" >&2
  exit 1
fi

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect NAME EXPECTED ACTUAL: both are sorted lists, one item a line.
expect() {
  if [[ $2 != "$3" ]]; then
    fail "$1"$'\n'"  expected:"$'\n'"$(sed 's/^/    /' <<<"$2")"$'\n'"  got:"$'\n'"$(sed 's/^/    /' <<<"$3")"
  fi
}

lines() { printf '%s\n' "$@"; }

# listing WORDS: types "PROGRAM WORDS" and a tab into an interactive zsh on a
# pseudo-terminal, then a line that prints a marker, and prints what the
# terminal showed in between: the listing, or the line as completed.
listing() {
  zsh -f -c '
    zmodload zsh/zpty
    zpty -b z "TERM=dumb zsh -f -i"
    zpty -w z "PS1=\"%% \"; fpath=(${(q)1} \$fpath); autoload -U compinit; compinit -u -D -d ${(q)3}"
    zpty -w z "zstyle \":completion:*\" list-prompt \"\"; unsetopt beep; print -r RE\"\"ADY"
    zpty -r z out "*READY*"
    zpty -n -w z "$4 $2"$'"'"'\t'"'"'
    zpty -w z $'"'"'\x15'"'"'"print -r DO\"\"NE"
    zpty -r z out "*DONE*"
    print -r -- "$out"
    zpty -d z' zsh "$docs" "$1" "$tmp/zcompdump" "$program" | tr -d '\r'
}
# has NAME TEXT WORD...: each word must occur in the text; with "!" before
# it, must not.
has() {
  local name=$1 text=$2 word negate
  shift 2
  for word in "$@"; do
    negate=
    [[ $word == '!'* ]] && negate=1 word=${word#!}
    if grep -qF -- "$word" <<<"$text"; then
      [[ -z $negate ]] || fail "zsh: $name offers $word:"$'\n'"$text"
    else
      [[ -n $negate ]] || fail "zsh: $name does not offer $word:"$'\n'"$text"
    fi
  done
}

# reply WORD...: what the program's bash function offers with the cursor at
# the end of the last word, as readline would call it.
reply() {
  bash --norc --noprofile -c '
    source "$1"; fn=$2; shift 2
    COMP_WORDS=("$@")
    COMP_CWORD=$(( $# - 1 ))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    $fn "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    (( ${#COMPREPLY[@]} == 0 )) || printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort' \
    bash "$docs/$program.bash" "_${program//-/_}" "$@"
}

# offers LINE: what the program's fish completion offers for LINE; complete
# -C prints "candidate<TAB>description", and the candidates are checked.
offers() {
  fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$docs/$program.fish" "$1" |
    cut -f1 | LC_ALL=C sort
}

check_bash() {
  local script=$docs/sorrel.bash
  local registered
  registered=$(bash --norc --noprofile -c 'source "$1" && complete -p sorrel' bash "$script")
  expect "bash: complete -p sorrel" "complete -F _sorrel sorrel" "$registered"

  local files documents
  files=$(lines a.yaml b.yml c.json sub)
  documents=$(lines a.yaml b.yml sub)

  expect "bash: sorrel --" "$long_options" "$(reply sorrel --)"
  expect "bash: sorrel -" "$(lines $short_options $long_options | LC_ALL=C sort)" "$(reply sorrel -)"
  expect "bash: sorrel --st" "--strict" "$(reply sorrel --st)"
  expect "bash: no hidden option (sorrel --de)" "" "$(reply sorrel --de)"
  expect "bash: no deprecated option (sorrel --in)" "" "$(reply sorrel --in)"
  expect "bash: sorrel -o" "$files" "$(reply sorrel -o '')"
  expect "bash: sorrel --output" "$files" "$(reply sorrel --output '')"
  expect "bash: sorrel -d" "sub" "$(reply sorrel -d '')"
  expect "bash: sorrel --files-dir" "sub" "$(reply sorrel --files-dir '')"
  expect "bash: sorrel (input file)" "$documents" "$(reply sorrel '')"
  expect "bash: sorrel -p (after a boolean)" "$documents" "$(reply sorrel -p '')"
  expect "bash: sorrel a" "a.yaml" "$(reply sorrel a)"
  # COMP_WORDBREAKS holds "=": --output=FILE is three words.
  expect "bash: sorrel --output=" "$files" "$(reply sorrel --output =)"
  expect "bash: sorrel --output=c" "c.json" "$(reply sorrel --output = c)"
  expect "bash: sorrel --files-dir=" "sub" "$(reply sorrel --files-dir =)"
  expect "bash: sorrel -d=" "sub" "$(reply sorrel -d =)"
  # Without "=" among the word breaks it is one.
  expect "bash: sorrel --output=c (one word)" "--output=c.json" "$(reply sorrel --output=c)"
  expect "bash: sorrel --files-dir=s (one word)" "--files-dir=sub" "$(reply sorrel --files-dir=s)"
  expect "bash: sorrel -- (then -)" "" "$(reply sorrel -- -)"
  expect "bash: sorrel -- (then the input file)" "$documents" "$(reply sorrel -- '')"

  # compgen runs the function with the word alone, as a script would.
  local generated
  # (compgen warns that -F "may not work as you expect", and fails when
  # nothing matches.)
  generated=$({ bash --norc --noprofile -c 'source "$1" && compgen -F _sorrel -- --s' \
    bash "$script" 2>/dev/null || true; } | LC_ALL=C sort)
  expect "bash: compgen -F _sorrel -- --s" "--strict" "$generated"
}

check_fish() {
  expect "fish: sorrel --" "$long_options" "$(offers 'sorrel --')"
  expect "fish: no hidden option (sorrel --de)" "" "$(offers 'sorrel --de')"
  expect "fish: no deprecated option (sorrel --in)" "" "$(offers 'sorrel --in')"
  expect "fish: sorrel -d" "sub/" "$(offers 'sorrel -d ')"
  expect "fish: sorrel --files-dir" "sub/" "$(offers 'sorrel --files-dir ')"
  expect "fish: sorrel -o" "$(lines a.yaml b.yml c.json sub/)" "$(offers 'sorrel -o ')"
  expect "fish: sorrel (input file)" "$(lines a.yaml b.yml sub/)" "$(offers 'sorrel ')"
  expect "fish: sorrel -- (then -)" "" "$(offers 'sorrel -- -')"
  expect "fish: sorrel -- (then the input file)" "$(lines a.yaml b.yml sub/)" "$(offers 'sorrel -- ')"
}

check_zsh() {
  local script=$docs/_sorrel
  if ! zsh -n "$script"; then
    fail "zsh -n $script"
    return
  fi
  local registered
  # compinit may remove its dump file even with -D (no dump), so the file it
  # is given must be a scratch one: never /dev/null.
  local dump=$tmp/zcompdump
  registered=$(zsh -f -c 'fpath=("$1" $fpath); autoload -U compinit; compinit -u -D -d "$2"
    print -r -- ${_comps[sorrel]}' zsh "$docs" "$dump")
  expect "zsh: compinit binds sorrel" "_sorrel" "$registered"

  if ! zsh -f -c 'zmodload zsh/zpty' 2>/dev/null; then
    echo "note: zsh/zpty is missing; only syntax and binding were checked" >&2
    return
  fi
  local out
  out=$(listing '--')
  has "sorrel --" "$out" $long_options '!--debug' '!--input'
  out=$(listing '-d ')
  has "sorrel -d" "$out" 'sorrel -d sub/' '!a.yaml' '!c.json'
  out=$(listing '')
  has "sorrel (input file)" "$out" a.yaml b.yml sub/ '!c.json' '!--'
  out=$(listing '-o ')
  has "sorrel -o" "$out" a.yaml b.yml c.json sub/
  out=$(listing '-- -')
  has "sorrel -- (then -)" "$out" '!--strict' '!--help'
}

# sorrel-check: the words of --format, directories after -d, and files and
# directories, any number, for the operands.
check_bash_check() {
  local files
  files=$(lines a.yaml b.yml c.json sub)
  expect "bash: sorrel-check --" "$long_options" "$(reply sorrel-check --)"
  expect "bash: sorrel-check --format" "$(lines github gnu json)" "$(reply sorrel-check --format '')"
  expect "bash: sorrel-check -f j" "json" "$(reply sorrel-check -f j)"
  expect "bash: sorrel-check --format=g" "$(lines github gnu)" "$(reply sorrel-check --format = g)"
  expect "bash: sorrel-check --format=g (one word)" "$(lines --format=github --format=gnu)" \
    "$(reply sorrel-check --format=g)"
  expect "bash: sorrel-check -d" "sub" "$(reply sorrel-check -d '')"
  expect "bash: sorrel-check (a file)" "$files" "$(reply sorrel-check '')"
  expect "bash: sorrel-check a.yaml (another file)" "$files" "$(reply sorrel-check a.yaml '')"
  expect "bash: sorrel-check -- (then a file)" "$files" "$(reply sorrel-check -- '')"
}

check_fish_check() {
  expect "fish: sorrel-check --" "$long_options" "$(offers 'sorrel-check --')"
  expect "fish: sorrel-check --format" "$(lines github gnu json)" "$(offers 'sorrel-check --format ')"
  expect "fish: sorrel-check -d" "sub/" "$(offers 'sorrel-check -d ')"
  expect "fish: sorrel-check (a file)" "$(lines a.yaml b.yml c.json sub/)" "$(offers 'sorrel-check ')"
  expect "fish: sorrel-check a.yaml (another file)" "$(lines a.yaml b.yml c.json sub/)" \
    "$(offers 'sorrel-check a.yaml ')"
}

check_zsh_check() {
  local script=$docs/_sorrel-check
  if ! zsh -n "$script"; then
    fail "zsh -n $script"
    return
  fi
  local registered
  registered=$(zsh -f -c 'fpath=("$1" $fpath); autoload -U compinit; compinit -u -D -d "$2"
    print -r -- ${_comps[sorrel-check]}' zsh "$docs" "$tmp/zcompdump")
  expect "zsh: compinit binds sorrel-check" "_sorrel-check" "$registered"
  zsh -f -c 'zmodload zsh/zpty' 2>/dev/null || return 0
  local out
  out=$(listing '--format ')
  has "sorrel-check --format" "$out" gnu json github '!a.yaml'
  out=$(listing '')
  has "sorrel-check (a file)" "$out" a.yaml b.yml c.json sub/
}

case $shell:$program in
  bash:sorrel) check_bash ;;
  fish:sorrel) check_fish ;;
  zsh:sorrel) check_zsh ;;
  bash:sorrel-check) check_bash_check ;;
  fish:sorrel-check) check_fish_check ;;
  zsh:sorrel-check) check_zsh_check ;;
  *)
    echo "FAIL: unknown shell $shell or program $program" >&2
    exit 1
    ;;
esac

if ((failures > 0)); then
  echo "$failures $shell completion check(s) failed" >&2
  exit 1
fi
echo "ok: the $shell completion of $program offers what it should"
