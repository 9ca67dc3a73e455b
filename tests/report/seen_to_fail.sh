# What a check of a shipped file that is also seen to fail shares, sourced by it: the options
# --change SED (the check runs on a copy edited by SED) and --expect-problem REGEX (the check
# must then find a problem matching REGEX), the edited copy, and the verdict on `problems`.
change='' expect=''
problems=()

ReadSeenToFailOptions() {
  while (($#)); do
    case $1 in
      --change) change=$2; shift 2 ;;
      --expect-problem) expect=$2; shift 2 ;;
      *) echo "unknown argument $1" >&2; exit 2 ;;
    esac
  done
}

# FILE as the check is to see it, written to COPY: edited by --change, which must change it.
ChangedCopy() {
  sed "$change" "$1" >"$2"
  if [[ -n $change ]] && cmp -s "$1" "$2"; then
    echo "the change did not apply"
    exit 1
  fi
}

# Ends the check on the problems found. With --expect-problem it passes when one matches;
# otherwise when none was found, saying the words given.
Verdict() {
  local p
  if [[ -n $expect ]]; then
    for p in "${problems[@]}"; do
      if grep -Eq -- "$expect" <<<"$p"; then
        echo "failed as expected: $(grep -Em 1 -- "$expect" <<<"$p")"
        exit 0
      fi
    done
    echo "expected a problem matching $expect, saw: ${problems[*]:-none}"
    exit 1
  fi
  if ((${#problems[@]})); then
    printf '%s\n' "${problems[@]}"
    exit 1
  fi
  printf '%s\n' "$@"
  exit 0
}
