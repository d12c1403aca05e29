# The shell tests' one way to check, sourced by each: `check NAME STATUS`
# counts a pass (STATUS 0) or a failure, naming it; `checks_done` prints the
# counts and fails when anything failed.
passed=0 failed=0
check() {
  if [ "$2" -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $1"; fi
}
checks_done() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
