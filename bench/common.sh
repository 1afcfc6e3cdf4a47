# Shell pieces the benchmark scripts share; sourced, never run.

# bench_need TOOL...: exits 1, naming the missing ones, unless each is on PATH.
bench_need() {
  local missing=() tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
  done
  if [[ ${#missing[@]} -gt 0 ]]; then
    echo "run.sh: missing ${missing[*]}; run scripts/install-deps --bench" >&2
    exit 1
  fi
}

# bench_workdir KEEP NAME: sets `work` to KEEP, made if need be and kept
# after the run, or when KEEP is empty to a temporary directory removed at
# the end.
bench_workdir() {
  if [[ -n "$1" ]]; then
    work=$1
    mkdir -p "$work"
  else
    work=$(mktemp -d "${TMPDIR:-/tmp}/sorrel-bench-$2.XXXXXX")
    trap 'rm -rf "$work"' EXIT
  fi
}

# bench_machine: the line that says where the figures come from.
bench_machine() {
  local load cpu
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
  echo "machine: $(nproc) cores, ${cpu:-unknown CPU}, load average $load; $(hyperfine --version)"
}
