#!/bin/sh
# A CUPS backend for the tests' private scheduler (cups_lib.sh): a printer device that keeps every
# byte it is sent. Its device URI is capture:DIR, DIR an absolute folder; job N's bytes go to
# DIR/job-N, what the scheduler said of the job to DIR/job-N.info, and the job's number is added
# to DIR/order once its bytes are all there, so DIR/order lists the jobs in the order they reached
# the device.
#
# The scheduler runs it as job-id user title copies options [file], DEVICE_URI in the environment;
# with no arguments a backend lists the devices it offers. A backend that is mode 0700 and owned
# by root runs as root, so the files are written whatever user the scheduler runs filters as.
set -u

if [ $# -eq 0 ]; then
  echo 'direct capture "Unknown" "Quire test capture device"'
  exit 0
fi
if [ $# -lt 5 ] || [ $# -gt 6 ]; then
  echo "Usage: capture job-id user title copies options [file]" >&2
  exit 1
fi

# Lines on standard error that start with ERROR: go to the scheduler's log with the job's number.
dir=${DEVICE_URI:-}
dir=${dir#capture:}
case $dir in
  /*) ;;
  *) echo "ERROR: capture: the device URI '${DEVICE_URI:-}' names no absolute folder" >&2; exit 1 ;;
esac
if [ ! -d "$dir" ]; then
  echo "ERROR: capture: no folder $dir" >&2
  exit 1
fi

job=$1
part=$dir/job-$job.part
if [ $# -eq 6 ]; then
  # Given the document itself, a backend makes the copies, as those of real devices do (the
  # scheduler passes a raw job to the backend as it was submitted, copies=N and all).
  copies=$4
  case $copies in '' | *[!0-9]*) copies=1 ;; esac
  : > "$part" || exit 1
  i=0
  while [ "$i" -lt "$copies" ]; do
    cat -- "$6" >> "$part" || exit 1
    i=$((i + 1))
  done
else
  cat > "$part" || exit 1
fi

printf 'user=%s\ntitle=%s\ncopies=%s\ncontent-type=%s\noptions=%s\n' \
  "$2" "$3" "$4" "${CONTENT_TYPE:-}" "$5" > "$dir/job-$job.info" || exit 1
# The bytes appear under their final name whole, and only then is the job counted as arrived.
mv -f "$part" "$dir/job-$job" || exit 1
echo "$job" >> "$dir/order" || exit 1
exit 0
