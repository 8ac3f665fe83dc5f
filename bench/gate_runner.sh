# Shared by the identity gates: runs the jobs of $jobsfile ("name|moxil
# arguments" lines) in $dir, $jobs at a time, and records (mode record) or
# compares with cmp (mode check) stdout, filtered stderr and status.
# $err_filter: the shell filter the raw stderr goes through (CPU and
# real-time figures are masked before it). Sourced with moxil, dir, jobs,
# jobsfile, mode and err_filter set; ends the script with the gate's status.
suffix=$([ "$mode" = record ] && echo "" || echo ".new")
export moxil dir suffix err_filter
# Longest runs first, so the parallel runs end together.
sort -r "$jobsfile" | xargs -P "$jobs" -I{} sh -c '
  name=$(echo "{}" | cut -d"|" -f1); args=$(echo "{}" | cut -d"|" -f2)
  set +e
  $moxil $args > "$dir/$name.out$suffix" 2> "$dir/$name.err.raw$suffix"
  echo $? > "$dir/$name.status$suffix"
  sed -e "s/cpu-time = .*/cpu-time = */" -e "s/real-time spent = .*/real-time spent = */" \
    "$dir/$name.err.raw$suffix" | sh -c "$err_filter" > "$dir/$name.err$suffix"
  rm -f "$dir/$name.err.raw$suffix"'
status=0
if [ "$mode" = check ]; then
  while IFS='|' read -r name args; do
    for part in out err status; do
      if ! cmp -s "$dir/$name.$part" "$dir/$name.$part.new"; then
        echo "DIFFERS: $name.$part ($args)"
        status=1
      fi
    done
  done < "$jobsfile"
  [ $status = 0 ] && echo "$gate_name: all $(wc -l < "$jobsfile") runs identical"
else
  echo "recorded $(wc -l < "$jobsfile") runs in $dir"
fi
rm -f "$jobsfile"
exit $status
