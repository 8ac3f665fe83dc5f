# Sourced by the benchmark scripts: sets $data to the folder holding the
# bacterial genomes (ecoli536.fa.gz, kpneumoniae1084.fa.gz), or says in one
# line where to point them and exits. Looks at $MOXIL_DATA, then bench/data,
# then ../shared/data beside the project.
for data in ${MOXIL_DATA:-} "$here/data" "$here/../../shared/data"; do
  [ -f "$data/ecoli536.fa.gz" ] && [ -f "$data/kpneumoniae1084.fa.gz" ] && break
  data=
done
if [ -z "$data" ]; then
  echo "no ecoli536.fa.gz and kpneumoniae1084.fa.gz in \$MOXIL_DATA, bench/data or ../shared/data: set MOXIL_DATA=/folder/with/them" >&2
  exit 1
fi
