# Sourced by the benchmark scripts: median_us RUNS COMMAND... prints the median wall time in
# microseconds of RUNS runs ("{run}" in an argument becomes the run's number).
median_us() {
  local runs=$1
  shift
  local times=()
  for ((i = 0; i < runs; i++)); do
    local start end
    start=${EPOCHREALTIME/./}  # microseconds, without starting a process
    "${@//\{run\}/$i}" >/dev/null
    end=${EPOCHREALTIME/./}
    times+=($((end - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}
