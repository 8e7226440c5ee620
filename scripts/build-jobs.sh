#!/usr/bin/env bash
# Prints how many compile jobs this machine can run at once: one per core, but
# no more than one per 2 GiB of available memory, since a sanitized compile of
# the bridge's Boost code takes well over a gigabyte.
cores="$(nproc)"
kib="$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null)"
jobs="$cores"
if [ -n "$kib" ]; then
  by_memory=$((kib / (2 * 1024 * 1024)))
  [ "$by_memory" -lt 1 ] && by_memory=1
  [ "$by_memory" -lt "$jobs" ] && jobs="$by_memory"
fi
echo "$jobs"
